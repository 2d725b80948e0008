//: the indexable skip list against std::map, widths included.
#include "larder/box/key.h"
#include "larder/util/indexable_skip_list.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace tunora::larder {
namespace {

struct IntCompare {
    int operator()(int a, int b) const { return a < b ? -1 : (a > b ? 1 : 0); }
};

using IntList = IndexableSkipList<int, int, IntCompare>;
using KeyList = IndexableSkipList<Key, int, KeyCompare>;

template <typename List, typename Model>
void expectSame(const List& list, const Model& model) {
    ASSERT_EQ(list.length(), model.size());
    auto it = model.begin();
    for (const auto& node : list) {
        ASSERT_EQ(node.key, it->first);
        ASSERT_EQ(node.value, it->second);
        ++it;
    }
    auto fault = list.checkInvariants();
    ASSERT_FALSE(fault) << *fault;
}

// Random inserts, removals, lookups and positional reads against std::map,
// with keys drawn by `draw(rng)` and values by rng().
template <typename List, typename Model, typename Draw>
void randomOperations(std::uint64_t seed, Draw draw) {
    std::mt19937 rng(std::uint32_t(seed * 7919));
    List list({}, seed);
    Model model;
    for (int step = 0; step < 20000; ++step) {
        const auto key = draw(rng);
        const int op = int(rng() % 10);
        const int previousHeight = list.height();
        if (op < 5) {
            const int value = int(rng());
            auto displaced = list.insert(key, value);
            auto found = model.find(key);
            if (found == model.end()) {
                ASSERT_FALSE(displaced);
                ASSERT_LE(list.height(), previousHeight + 1);
            } else {
                ASSERT_TRUE(displaced);
                ASSERT_EQ(*displaced, found->second);
                ASSERT_EQ(list.height(), previousHeight);
            }
            model[key] = value;
        } else if (op < 8) {
            auto removed = list.remove(key);
            auto found = model.find(key);
            if (found == model.end()) {
                ASSERT_FALSE(removed);
            } else {
                ASSERT_TRUE(removed);
                ASSERT_EQ(*removed, found->second);
                model.erase(found);
            }
            ASSERT_GE(list.height(), previousHeight - 1);
        } else {
            const int* got = list.get(key);
            auto found = model.find(key);
            ASSERT_EQ(got != nullptr, found != model.end());
            if (got) {
                ASSERT_EQ(*got, found->second);
            }
        }
        ASSERT_LE(list.height(), List::kMaxHeight);
        ASSERT_GE(list.height(), 1);
        ASSERT_EQ(list.length(), model.size());
        if (!model.empty() && step % 7 == 0) {
            // Positional access through the widths.
            const std::size_t index = rng() % model.size();
            auto it = std::next(model.begin(), std::ptrdiff_t(index));
            ASSERT_EQ(list.keyAt(index), it->first);
            ASSERT_EQ(list.valueAt(index), it->second);
            ASSERT_EQ(list.indexOf(it->first), index);
        }
        if (step % 997 == 0) {
            expectSame(list, model);
        }
    }
    expectSame(list, model);
    // Every position, once at the end.
    std::size_t index = 0;
    for (const auto& [k, v] : model) {
        ASSERT_EQ(list.keyAt(index), k);
        ASSERT_EQ(list.indexOf(k), index);
        ++index;
    }
    EXPECT_THROW(list.keyAt(model.size()), ProgramError);
    list.clear();
    EXPECT_EQ(list.length(), 0u);
    EXPECT_EQ(list.height(), 1);
    EXPECT_EQ(list.begin(), list.end());
}

TEST(SkipList, RandomOperationsAgainstStdMap) {
    for (std::uint64_t seed : {1u, 2u, 3u, 42u}) {
        const int range = seed == 42 ? 20000 : 300;
        randomOperations<IntList, std::map<int, int>>(
            seed, [range](std::mt19937& rng) { return int(rng() % std::uint32_t(range)); });
        IntList list(IntCompare{}, seed);
        EXPECT_FALSE(list.indexOf(range + 1));
        list.insert(5, 5);
        expectSame(list, std::map<int, int>{{5, 5}});
    }
}

// Box keys, whose compare decides most steps on the nodes' hints: texts of
// up to seven units from a small alphabet (shared prefixes, U+0000, units
// above any ASCII, surrogates) and a few integers.
TEST(SkipList, RandomBoxKeysAgainstStdMap) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        randomOperations<KeyList, std::map<Key, int, KeyLess>>(seed, [](std::mt19937& rng) {
            if (rng() % 8 == 0) {
                return Key(int(rng() % 5));
            }
            static constexpr char16_t units[] = {u'a', u'b', 0, 0xFFFF, 0xD800, 0xDC00};
            QString text;
            for (int n = int(rng() % 8); n > 0; --n) {
                text.append(QChar(units[rng() % 6]));
            }
            return Key(text);
        });
    }
}

// Fills a list from sorted entries, then checks it and goes on changing it
// at random; keyOf(i) gives the i-th key in key order.
template <typename List, typename Model, typename KeyOf>
void fillFromSortedThenChange(int size, KeyOf keyOf) {
    List list({}, std::uint64_t(size));
    Model model;
    std::vector<std::pair<typename Model::key_type, int>> entries;
    for (int i = 0; i < size; ++i) {
        entries.emplace_back(keyOf(i * 3), i);
        model[keyOf(i * 3)] = i;
    }
    list.assignSorted(entries);
    expectSame(list, model);
    for (int i = 0; i < size; ++i) {
        ASSERT_EQ(list.indexOf(keyOf(i * 3)), std::size_t(i));  // found by search
        ASSERT_FALSE(list.contains(keyOf(i * 3 + 1)));
    }
    // And it goes on as any other list.
    std::mt19937 rng{std::uint32_t(size)};
    for (int step = 0; step < 2000; ++step) {
        const auto key = keyOf(int(rng() % std::uint32_t(size * 3 + 10)));
        if (rng() % 2) {
            list.insert(key, step);
            model[key] = step;
        } else {
            list.remove(key);
            model.erase(key);
        }
    }
    expectSame(list, model);
    EXPECT_THROW(list.assignSorted({{keyOf(1), 1}}), ProgramError);
}

TEST(SkipList, FilledFromSortedEntriesItBehavesAsIfInsertedOneByOne) {
    for (int size : {0, 1, 2, 100, 5000}) {
        fillFromSortedThenChange<IntList, std::map<int, int>>(size, [](int i) { return i; });
        // Box keys, whose links carry hints: integers, then texts in order.
        fillFromSortedThenChange<KeyList, std::map<Key, int, KeyLess>>(size, [size](int i) {
            return i < size ? Key(i) : Key(QStringLiteral("key %1").arg(i, 6, 10, QLatin1Char('0')));
        });
    }
}

TEST(SkipList, HeightGrowsByAtMostOneAndNeverBeyondTwelve) {
    IntList list(IntCompare{}, 9);
    int maxHeight = 1;
    for (int i = 0; i < 200000; ++i) {
        const int before = list.height();
        list.insert(i, i);
        ASSERT_LE(list.height(), before + 1);
        maxHeight = std::max(maxHeight, list.height());
    }
    EXPECT_EQ(maxHeight, 12);
    auto fault = list.checkInvariants();
    ASSERT_FALSE(fault) << *fault;
}

TEST(SkipList, DeletingTheOnlyNodeOfTheTopLevelLowersTheHeight) {
    // Find a seed whose third insertion is the only one reaching level 2.
    for (std::uint64_t seed = 0; seed < 1000; ++seed) {
        IntList list(IntCompare{}, seed);
        list.insert(1, 1);
        const int h1 = list.height();
        list.insert(2, 2);
        const int h2 = list.height();
        if (h1 == 1 && h2 == 2) {
            list.remove(2);
            EXPECT_EQ(list.height(), 1);
            auto fault = list.checkInvariants();
            ASSERT_FALSE(fault) << *fault;
            return;
        }
    }
    FAIL() << "no seed found";
}

TEST(SkipList, KeyOrderOfBoxes) {
    KeyList list;
    for (const Key& k : {Key("b"), Key(10), Key("B"), Key(2), Key("a"), Key("ab"), Key("abc"), Key(""),
                         Key(QStringLiteral("\U00010000")), Key(QStringLiteral("\uFFFF"))}) {
        list.insert(k, 0);
    }
    std::vector<Key> keys;
    for (const auto& n : list) {
        keys.push_back(n.key);
    }
    // Integers first; texts by UTF-16 code units (U+10000 is D800 DC00, before U+FFFF).
    const std::vector<Key> expected = {Key(2),
                                       Key(10),
                                       Key(""),
                                       Key("B"),
                                       Key("a"),
                                       Key("ab"),
                                       Key("abc"),
                                       Key("b"),
                                       Key(QStringLiteral("\U00010000")),
                                       Key(QStringLiteral("\uFFFF"))};
    EXPECT_EQ(keys, expected);
    EXPECT_LT(defaultKeyComparator(Key(std::int64_t(0xFFFFFFFF)), Key("")), 0);
    EXPECT_GT(defaultKeyComparator(Key(""), Key(0)), 0);
    EXPECT_EQ(defaultKeyComparator(Key("x"), Key("x")), 0);
    EXPECT_LT(defaultKeyComparator(Key(-1), Key(0)), 0);
}

TEST(SkipList, IterationSurvivesChangesUnderIt) {
    IntList list(IntCompare{}, 5);
    for (int i = 0; i < 100; ++i) {
        list.insert(i, i);
    }
    std::vector<int> seen;
    for (auto it = list.begin(); it != list.end(); ++it) {
        seen.push_back(it->key);
        if (it->key == 10) {
            list.remove(10);  // the node it stands on
            list.remove(11);  // and the next one
            list.insert(1000, 0);
        }
        if (it->key == 50) {
            list.clear();
        }
    }
    // After 10 the walk goes on through the removed 11 (its old successor),
    // and after the clear through the old chain.
    ASSERT_GE(seen.size(), 51u);
    EXPECT_EQ(seen[10], 10);
    EXPECT_EQ(seen[11], 11);
    EXPECT_EQ(seen[12], 12);
    EXPECT_EQ(list.length(), 0u);
    // Values of a view are read when iterated, not when made.
    IntList other(IntCompare{}, 6);
    auto begin = other.begin();
    EXPECT_EQ(begin, other.end());
    other.insert(1, 1);
    EXPECT_NE(other.begin(), other.end());
}

}  // namespace
}  // namespace tunora::larder
