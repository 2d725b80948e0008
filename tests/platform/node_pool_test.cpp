#include "platform/value/node_pool.h"
#include "platform/value/value.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tunora {
namespace {

using detail::NodePool;

TEST(NodePool, ReusesFreedBlocksOfTheSameClassAndPassesLargeOnesThrough) {
    NodePool::trim();
    void* a = NodePool::allocate(100);
    NodePool::deallocate(a, 100);
    EXPECT_EQ(NodePool::cachedBytes(), 112u);  // 100 rounded up to its class
    // Any size of the same class gets the block back.
    void* b = NodePool::allocate(97);
    EXPECT_EQ(b, a);
    EXPECT_EQ(NodePool::cachedBytes(), 0u);
    NodePool::deallocate(b, 97);

    void* large = NodePool::allocate(NodePool::kMaxPooledBytes + 1);
    NodePool::deallocate(large, NodePool::kMaxPooledBytes + 1);
    EXPECT_EQ(NodePool::cachedBytes(), 112u);
    NodePool::trim();
    EXPECT_EQ(NodePool::cachedBytes(), 0u);
}

TEST(NodePool, KeepsNoMoreThanItsLimit) {
    NodePool::trim();
    constexpr std::size_t kBlock = 1024;
    std::vector<void*> blocks(NodePool::kMaxCachedBytes / kBlock + 10);
    for (void*& b : blocks) {
        b = NodePool::allocate(kBlock);
    }
    for (void* b : blocks) {
        NodePool::deallocate(b, kBlock);
    }
    EXPECT_EQ(NodePool::cachedBytes(), NodePool::kMaxCachedBytes);
    NodePool::trim();
}

// Values are shared across threads by reference: a body made on one thread
// and freed on another goes to the freeing thread's cache, which gives it
// back to the heap when that thread ends (the sanitizers see any leak).
TEST(NodePool, BodiesOutliveTheThreadThatMadeThemAndFreeOnAnother) {
    Value made;
    std::thread maker([&] {
        Map m = Map::withCapacity(3);
        m.appendRead(QStringLiteral("a"), List{1, 2, 3});
        m.appendRead(QStringLiteral("b"), Map{{QStringLiteral("c"), QStringLiteral("text")}});
        made = Value(std::move(m));
    });
    maker.join();
    EXPECT_EQ(made["a"][2], Value(3));
    EXPECT_EQ(made["b"]["c"], Value(QStringLiteral("text")));

    std::thread freer([moved = std::move(made)]() mutable {
        const Value keep = moved["a"];
        moved = Value();
        EXPECT_GT(NodePool::cachedBytes(), 0u);
        EXPECT_EQ(keep.toList().size(), 3);
    });
    freer.join();
}

TEST(NodePool, ReusedBodiesStartEmpty) {
    for (int round = 0; round < 3; ++round) {
        List list = List::withCapacity(4, ElementKind::Integer);
        EXPECT_EQ(list.size(), 0);
        EXPECT_EQ(list.elementKind(), ElementKind::Integer);
        Map map = Map::withCapacity(2);
        EXPECT_TRUE(map.isEmpty());
        EXPECT_TRUE(map.value(QStringLiteral("k")).isNull());
        for (int i = 0; i < 20; ++i) {  // grows past the body's room into an array
            list.append(i);
            map.insert(QStringLiteral("k%1").arg(i), i);
        }
        EXPECT_EQ(list.at(19), Value(19));
        EXPECT_EQ(map.value(QStringLiteral("k19")), Value(19));
    }
}

}  // namespace
}  // namespace tunora
