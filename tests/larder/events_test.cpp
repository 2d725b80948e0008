//: change events and the box listenable.
#include "test_util.h"

#include "larder/box/box_listenable.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

namespace tunora::larder {
namespace {

using tunora::test::drainEvents;

TEST(BoxEvents, ArriveLaterInOrder) {
    auto box = std::make_shared<test::FakeBox>();
    std::vector<BoxEvent> got;
    auto sub = box->watch().listen([&](const BoxEvent& e) { got.push_back(e); });
    for (int i = 0; i < 5; ++i) {
        box->put(i, Value(i * 10));
    }
    box->remove(2);
    box->putAll({{"x", "a"}, {"y", Value()}});
    EXPECT_TRUE(got.empty());  // never inside the store call
    drainEvents();
    const std::vector<BoxEvent> expected = {{0, 0},  {1, 10},      {2, 20},    {3, 30},
                                            {4, 40}, {2, Value()}, {"x", "a"}, {"y", Value()}};
    EXPECT_EQ(got, expected);
}

TEST(BoxEvents, OnlySubscribersPresentWhenSent) {
    auto box = std::make_shared<test::FakeBox>();
    std::vector<BoxEvent> early;
    std::vector<BoxEvent> late;
    auto first = box->watch().listen([&](const BoxEvent& e) { early.push_back(e); });
    box->put("a", 1);
    auto second = box->watch().listen([&](const BoxEvent& e) { late.push_back(e); });
    box->put("b", 2);
    drainEvents();
    EXPECT_EQ(early, (std::vector<BoxEvent>{{"a", 1}, {"b", 2}}));
    EXPECT_EQ(late, (std::vector<BoxEvent>{{"b", 2}}));
    // With no subscriber, events are dropped.
    first.cancel();
    second.cancel();
    box->put("c", 3);
    std::vector<BoxEvent> after;
    auto third = box->watch().listen([&](const BoxEvent& e) { after.push_back(e); });
    drainEvents();
    EXPECT_TRUE(after.empty());
    // A subscriber that cancels before delivery gets nothing.
    box->put("d", 4);
    third.cancel();
    drainEvents();
    EXPECT_TRUE(after.empty());
}

TEST(BoxEvents, CloseEndsTheStream) {
    auto box = std::make_shared<test::FakeBox>();
    std::vector<BoxEvent> got;
    bool done = false;
    auto sub = box->watch().listen([&](const BoxEvent& e) { got.push_back(e); }, [&] { done = true; });
    box->put("a", 1);
    box->close();
    // A late event (say a rollback after close) is dropped, not an error.
    box->keystore.insert(Frame::value("z", Value(1)));
    drainEvents();
    EXPECT_EQ(got, (std::vector<BoxEvent>{{"a", 1}}));
    EXPECT_TRUE(done);
}

TEST(BoxEvents, EqualityAndHash) {
    const BoxEvent a{"k", Map{{"x", 1}}};
    const BoxEvent b{"k", Map{{"x", 1}}};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a, (BoxEvent{"k", Value()}));
    EXPECT_NE(a, (BoxEvent{1, Map{{"x", 1}}}));
    EXPECT_EQ((BoxEvent{"k", Value()}), (BoxEvent{"k", Value()}));  // a deletion and a null write look alike
    EXPECT_EQ(a.toString(), "BoxEvent(key: k, value: {x: 1})");
}

TEST(BoxListenable, KeyFilter) {
    auto box = std::make_shared<test::FakeBox>();
    auto listenable = BoxX::listenable(box, std::vector<Key>{"APP_FOLDER"});
    int calls = 0;
    listenable->addListener([&] { ++calls; });
    box->put("OTHER", 1);
    drainEvents();
    EXPECT_EQ(calls, 0);
    box->put("APP_FOLDER", "/music");
    drainEvents();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(listenable->keys());
    EXPECT_TRUE(listenable->keys()->contains(Key("APP_FOLDER")));
    EXPECT_EQ(listenable->valueAs<test::FakeBox>(), box);
    // Without keys: every key.
    auto all = BoxX::listenable(box);
    EXPECT_FALSE(all->keys());
}

TEST(BoxListenable, OneCallPerChangedKey) {
    auto box = std::make_shared<test::FakeBox>();
    auto listenable = BoxX::listenable(box);
    int calls = 0;
    listenable->addListener([&] { ++calls; });
    box->putAll({{"a", 1}, {"b", 2}, {"c", 3}});
    drainEvents();
    EXPECT_EQ(calls, 3);
    // n keys, n notifications.
    std::vector<std::pair<Key, Value>> many;
    for (int i = 0; i < 50; ++i) {
        many.emplace_back(i, Value(i));
    }
    box->putAll(many);
    drainEvents();
    EXPECT_EQ(calls, 53);
    // A deletion of an absent key calls no one; an equal value does.
    box->remove("absent");
    drainEvents();
    EXPECT_EQ(calls, 53);
    box->put("a", 1);
    drainEvents();
    EXPECT_EQ(calls, 54);
    // Clearing calls once per removed key.
    box->keystore.clear();
    drainEvents();
    EXPECT_EQ(calls, 54 + 53);
}

TEST(BoxListenable, SeesTheStateTheWriteProduced) {
    auto box = std::make_shared<test::FakeBox>();
    auto listenable = BoxX::listenable(box, std::vector<Key>{"k"});
    std::vector<Value> seen;
    listenable->addListener([&] { seen.push_back(box->keystore.get("k")->value()); });
    box->put("k", 1);
    box->put("k", 2);
    drainEvents();
    // Both writes happened before the first listener call ran.
    EXPECT_EQ(seen, (std::vector<Value>{2, 2}));
}

TEST(BoxListenable, TokensAndSubscription) {
    auto box = std::make_shared<test::FakeBox>();
    auto listenable = BoxX::listenable(box);
    EXPECT_FALSE(listenable->isSubscribed());
    int calls = 0;
    auto callback = [&] { ++calls; };
    const auto t1 = listenable->addListener(callback);
    const auto t2 = listenable->addListener(callback);  // the same callback twice
    EXPECT_TRUE(listenable->isSubscribed());
    box->put("a", 1);
    drainEvents();
    EXPECT_EQ(calls, 2);
    listenable->removeListener(t1);
    box->put("a", 2);
    drainEvents();
    EXPECT_EQ(calls, 3);
    // Removing through another listenable of the same box changes nothing.
    auto other = BoxX::listenable(box);
    const auto t3 = other->addListener([] {});
    other->removeListener(t2);
    box->put("a", 3);
    drainEvents();
    EXPECT_EQ(calls, 4);
    other->removeListener(t3);
    // After the last listener goes, later events reach no one.
    listenable->removeListener(t2);
    EXPECT_FALSE(listenable->isSubscribed());
    EXPECT_FALSE(box->keystore.notifier().hasListener());
    box->put("a", 4);
    drainEvents();
    EXPECT_EQ(calls, 4);
    // A new listener subscribes again and gets only events sent after that.
    box->put("a", 5);
    listenable->addListener(callback);
    drainEvents();
    EXPECT_EQ(calls, 4);
    box->put("a", 6);
    drainEvents();
    EXPECT_EQ(calls, 5);
}

// A listenable counts its own listeners (one callable added twice counts
// twice); the box's stream counts one subscription per listenable that has
// any, so a page that leaves without removing its listener shows there.
TEST(BoxListenable, CountsItsListenersAndTheBoxItsSubscriptions) {
    auto box = std::make_shared<test::FakeBox>();
    auto first = BoxX::listenable(box);
    auto second = BoxX::listenable(box, std::vector<Key>{"k"});
    const auto callback = [] {};
    const auto t1 = first->addListener(callback);
    const auto t2 = first->addListener(callback);
    EXPECT_EQ(first->listenerCount(), 2u);
    EXPECT_EQ(box->watch().listenerCount(), 1u);
    const auto t3 = second->addListener(callback);
    EXPECT_EQ(second->listenerCount(), 1u);
    EXPECT_EQ(box->watch().listenerCount(), 2u);
    // Another listenable's token removes nothing here.
    first->removeListener(t3);
    EXPECT_EQ(first->listenerCount(), 2u);
    first->removeListener(t1);
    EXPECT_EQ(first->listenerCount(), 1u);
    EXPECT_EQ(box->watch().listenerCount(), 2u);
    first->removeListener(t2);
    EXPECT_EQ(first->listenerCount(), 0u);
    EXPECT_EQ(box->watch().listenerCount(), 1u);
    // A listenable dropped with its listener still in place lets go of the box.
    second.reset();
    EXPECT_EQ(box->watch().listenerCount(), 0u);
}

TEST(BoxListenable, RemovalDuringAPass) {
    auto box = std::make_shared<test::FakeBox>();
    auto listenable = BoxX::listenable(box);
    std::vector<int> order;
    BoxListenable::Token second = 0;
    listenable->addListener([&] {
        order.push_back(1);
        listenable->removeListener(second);
    });
    second = listenable->addListener([&] { order.push_back(2); });
    box->put("a", 1);
    box->put("b", 1);
    drainEvents();
    EXPECT_EQ(order, (std::vector<int>{1, 1}));
}

TEST(BoxListenable, ClosedBox) {
    auto box = std::make_shared<test::FakeBox>();
    auto listenable = BoxX::listenable(box);
    int calls = 0;
    listenable->addListener([&] { ++calls; });
    box->close();
    drainEvents();
    EXPECT_FALSE(listenable->isSubscribed());  // the stream ended
    // A listenable that would subscribe to a closed box fails.
    auto late = BoxX::listenable(box);
    EXPECT_EQ(test::larderErrorOf([&] { late->addListener([] {}); }), "Box has already been closed.");
    EXPECT_FALSE(late->hasListeners());
    EXPECT_EQ(calls, 0);
}

TEST(BoxListenable, DestroyedListenableIsNotCalled) {
    auto box = std::make_shared<test::FakeBox>();
    int calls = 0;
    {
        auto listenable = BoxX::listenable(box);
        listenable->addListener([&] { ++calls; });
        box->put("a", 1);  // queued, then the listenable goes away
    }
    drainEvents();
    EXPECT_EQ(calls, 0);
}

TEST(BoxListenable, RollbackEventsReachListeners) {
    auto box = std::make_shared<test::FakeBox>();
    auto listenable = BoxX::listenable(box, std::vector<Key>{"k"});
    int calls = 0;
    listenable->addListener([&] { ++calls; });
    ASSERT_TRUE(box->keystore.beginTransaction({Frame::value("k", Value(1))}));
    box->keystore.cancelTransaction();
    drainEvents();
    EXPECT_EQ(calls, 2);  // the write, then its rollback
    EXPECT_FALSE(box->keystore.containsKey("k"));
}

}  // namespace
}  // namespace tunora::larder
