/*
 * Checks Value, its lists, maps, date-times and big integers, and the arena that readers build
 * trees in. Copying a Value, List or Map shares one body, so a change through one handle shows in
 * the others, while deepCopy makes separate bodies. The tests therefore use identical() for the
 * same body and == for equal content. Readers take a faster path than insert(): they append
 * entries unchecked and then merge repeated keys, or hand over members gathered beforehand, and
 * the results are compared with collections built the ordinary way. The arena tests keep parts of
 * a tree after the arena and root are gone, change them, and release them on several threads.
 */
#include "platform/value/value.h"
#include "platform/core/error.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tunora {
namespace {

TEST(Value, CopiesShareCollectionsAndDeepCopyDoesNot) {
    Map inner{{QStringLiteral("x"), 1}};
    Map outer{{QStringLiteral("inner"), inner}, {QStringLiteral("list"), List{1, 2}}};
    Value a = outer;
    Value shared = a;
    Value copy = a.deepCopy();

    // The shared value has the same body; the deep copy is equal in content but has bodies of its
    // own, nested ones included.
    EXPECT_TRUE(identical(a, shared));
    EXPECT_FALSE(identical(a, copy));
    EXPECT_EQ(a, copy);
    EXPECT_FALSE(identical(a["inner"], copy["inner"]));

    // A change through one handle is seen through every shared handle, never
    // through the deep copy.
    inner.insert(QStringLiteral("y"), 2);
    // toList() returns a handle to the same body, so appending to this temporary changes the list
    // inside a.
    a["list"].toList().append(3);
    EXPECT_EQ(shared["inner"]["y"], Value(2));
    EXPECT_EQ(shared["list"].toList().size(), 3);
    EXPECT_TRUE(copy["inner"]["y"].isNull());
    EXPECT_EQ(copy["list"].toList().size(), 2);
    EXPECT_NE(a, copy);
}

TEST(Value, EqualityCountsKindsElementKindsAndOrder) {
    struct Case {
        const char* name;
        Value a, b;
        bool equal;
    };
    // Equality converts nothing: 3 and 3.0 differ, and so do a typed and a general list with the
    // same elements. Map order counts. NaN equals NaN here, unlike with plain doubles. 5000
    // microseconds and 5 milliseconds are the same count, yet a date-time without a zone differs
    // from one with a zone.
    const Case cases[] = {
        {"integer vs double", 3, 3.0, false},
        {"nan equals nan", std::nan(""), std::nan(""), true},
        {"text", "é", QStringLiteral("é"), true},
        {"bytes vs text", Value::bytes("a"), "a", false},
        {"typed vs general list", List(ElementKind::Integer, {1}), List{1}, false},
        {"same typed lists", List(ElementKind::Text, {"a"}), List(ElementKind::Text, {"a"}), true},
        {"map order", Map{{"a", 1}, {"b", 2}}, Map{{"b", 2}, {"a", 1}}, false},
        {"nested maps", Map{{"a", Map{{"b", List{}}}}}, Map{{"a", Map{{"b", List{}}}}}, true},
        {"date-time zone flag", DateTime::fromMillis(5, true), DateTime::fromMillis(5, false),
         false},
        {"date-time without zone", DateTime::withoutZoneFromMicros(5000),
         DateTime::fromMillis(5, false), false},
        {"big integers", BigInt::parse("-007").value(), BigInt(-7), true},
        {"null vs false", Value(), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
    }
}

TEST(Value, MapKeepsInsertionOrderAndFindsKeysAtAnySize) {
    for (int size : {3, 8, 9, 200}) {
        Map m;
        // Inserting from high to low makes insertion order differ from numeric order: size 3 gives
        // the keys 2, 1, 0.
        for (int i = size - 1; i >= 0; --i) {
            m.insert(QString::number(i), i);
        }
        m.insert(QString::number(size - 1), -1);  // replacing keeps the position
        ASSERT_EQ(m.size(), size);
        EXPECT_EQ(m.keys().first(), QString::number(size - 1));
        EXPECT_EQ(m[QString::number(size - 1)], Value(-1));
        // Stops before size - 1, whose value was replaced by -1 above.
        for (int i = 0; i < size - 1; ++i) {
            ASSERT_EQ(m[QString::number(i)], Value(i)) << size;
        }
        EXPECT_TRUE(m[QStringLiteral("missing")].isNull());
        // find() tells a missing key by a null pointer, while operator[] gives a null value for
        // it.
        EXPECT_EQ(m.find(QStringLiteral("missing")), nullptr);

        // Removal closes the gap and lookups still find every other key.
        EXPECT_TRUE(m.remove(QString::number(size / 2)));
        // The key is already gone, so the second removal reports false and must leave the size
        // alone.
        EXPECT_FALSE(m.remove(QString::number(size / 2)));
        ASSERT_EQ(m.size(), size - 1);
        for (int i = 0; i < size - 1; ++i) {
            if (i != size / 2) {
                ASSERT_EQ(m[QString::number(i)], Value(i)) << size;
            }
        }
        // A new key goes to the end, not into the place the removal freed.
        m.insert(QStringLiteral("new"), 1);
        EXPECT_EQ(m.keys().last(), QStringLiteral("new"));
        EXPECT_EQ(m[QStringLiteral("new")], Value(1));

        // The span of items is the entries in insertion order, as iteration gives them.
        const auto items = m.items();
        ASSERT_EQ(qsizetype(items.size()), m.size());
        // Equal addresses show that the span looks into the map's own entries and is not a copy.
        EXPECT_EQ(items.data(), m.begin());
        EXPECT_EQ(items.back().first, QStringLiteral("new"));
    }
    EXPECT_TRUE(Map().items().empty());
}

TEST(Value, EveryKindCopiesMovesAndAssignsWithItsContent) {
    // The smallest object that can be held, so that the table below covers this kind too.
    struct Thing : ValueObject {
        QString typeName() const override { return QStringLiteral("Thing"); }
    };
    const Value values[] = {Value(),
                            Value(true),
                            Value(-5),
                            Value(2.5),
                            Value("text"),
                            Value::bytes(QByteArray("ab")),
                            Value(List{1, "a"}),
                            Value(Map{{"k", 1}}),
                            Value(DateTime::fromMillis(7)),
                            Value(BigInt::parse("123456789012345678901234567890").value()),
                            Value::object(std::make_shared<const Thing>())};
    for (const Value& v : values) {
        const QString name = v.typeName();
        Value copy = v;
        EXPECT_EQ(copy, v) << name.toStdString();
        EXPECT_TRUE(identical(copy, v)) << name.toStdString();
        // Starts as an integer, so the assignment has to replace content of another kind for most
        // rows.
        Value assigned = 1;
        assigned = v;
        EXPECT_EQ(assigned, v) << name.toStdString();
        Value taker = std::move(copy);
        EXPECT_EQ(taker, v) << name.toStdString();
        // A moved-from value keeps its kind; a moved-from map, for example, still answers as a
        // map.
        EXPECT_EQ(copy.kind(), v.kind()) << name.toStdString();  // NOLINT(bugprone-use-after-move)
        // Assigning through a reference makes this self-assignment, by copy and by move, and both
        // must leave the content whole.
        Value& alias = taker;
        taker = alias;
        taker = std::move(alias);
        EXPECT_EQ(taker, v) << name.toStdString();
    }
    // A value given a part of itself.
    Value tree = Map{{"a", Map{{"b", List{1, Map{{"c", 2}}}}}}};
    // The source lives inside the body that tree itself holds. Letting go of the old body before
    // taking the new content would destroy the source in the middle of the assignment.
    tree = tree["a"];
    EXPECT_EQ(tree, Value(Map{{"b", List{1, Map{{"c", 2}}}}}));
    // Two levels down: element 1 of the list under "b" is the map {"c": 2}.
    tree = tree["b"][1];
    EXPECT_EQ(tree, Value(Map{{"c", 2}}));
}

TEST(Value, ListsAndMapsReadInPlaceAreTheSameCollections) {
    const Value v = Map{{"l", List{1}}};
    // asMap() and toMap() lead to the same body, so changing between them does not change which
    // collection is seen.
    EXPECT_TRUE(v.asMap().identical(v.toMap()));
    EXPECT_TRUE(v["l"].asList().identical(v["l"].toList()));
    // The value is a map, so reading it as a list throws instead of giving an empty list.
    EXPECT_THROW(v.asList(), ProgramError);
    EXPECT_THROW(v["l"].asMap(), ProgramError);
}

TEST(Value, MovedFromCollectionsAreEmptyAndUsable) {
    Map map{{"a", 1}};
    Map taker = std::move(map);
    EXPECT_EQ(taker.size(), 1);
    // NOLINTBEGIN(bugprone-use-after-move): reading a moved-from map is the point
    EXPECT_TRUE(map.isEmpty());
    EXPECT_EQ(map.begin(), map.end());
    EXPECT_TRUE(map.value("a").isNull());
    EXPECT_FALSE(map.remove("a"));
    EXPECT_EQ(map, Map());
    Map copy = map;
    // Copies normally share a body, but a copy of a moved-from map does not. The insert into map
    // below therefore stays out of copy, which is still empty at the end.
    EXPECT_FALSE(copy.identical(map));
    map.insert("b", 2);
    EXPECT_EQ(map, (Map{{"b", 2}}));
    EXPECT_EQ(taker, (Map{{"a", 1}}));
    EXPECT_TRUE(copy.isEmpty());

    List list(ElementKind::Integer, {1});
    List listTaker = std::move(list);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.begin(), list.end());
    EXPECT_THROW(list.at(0), ProgramError);
    // The element kind is gone too: a typed list never equals a general one, and this equals
    // List(). That is why the moved-from Integer list accepts a text next.
    EXPECT_EQ(list.deepCopy(), List());
    list.append("text");
    EXPECT_EQ(list, List{"text"});
    EXPECT_EQ(listTaker, List(ElementKind::Integer, {1}));

    Value value = Map{{"a", 1}};
    Value valueTaker = std::move(value);
    // The value is still a map after the move, so toMap() and lookups work and find nothing.
    ASSERT_TRUE(value.isMap());
    EXPECT_TRUE(value.toMap().isEmpty());
    EXPECT_TRUE(value["a"].isNull());
    EXPECT_EQ(valueTaker["a"], Value(1));
    // NOLINTEND(bugprone-use-after-move)
}

TEST(Value, ListMutationsKeepOrderThroughGrowthAndStayShared) {
    // The list holds 23 elements at its fullest, so room for 0 or 2 has to grow on the way and
    // room for 50 does not.
    for (qsizetype room : {0, 2, 50}) {
        List list = List::withCapacity(room);
        // Taken before the first append, so it shows that growth and each later change stay
        // visible through an older handle.
        List shared = list;
        std::vector<int> expected;
        for (int i = 0; i < 20; ++i) {
            list.append(i);
            expected.push_back(i);
        }
        list.insert(0, -1);
        expected.insert(expected.begin(), -1);
        list.insert(10, 100);
        expected.insert(expected.begin() + 10, 100);
        list.insert(list.size(), 200);
        expected.push_back(200);
        // The list now starts -1, 0, 1, 2, so this removes the 2. Index 5 then holds 5, which the
        // next step replaces with 55. The vector goes through the same steps for comparison.
        list.removeAt(3);
        expected.erase(expected.begin() + 3);
        list.set(5, 55);
        expected[5] = 55;
        ASSERT_EQ(shared.size(), qsizetype(expected.size())) << room;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(shared.at(qsizetype(i)), Value(expected[i])) << room << " at " << i;
        }
        EXPECT_TRUE(shared.identical(list));
        const List copy = list.deepCopy();
        // Clearing empties the shared body, so the other handle sees it too; the deep copy keeps
        // its 22 elements.
        list.clear();
        EXPECT_TRUE(shared.isEmpty());
        EXPECT_EQ(copy.size(), qsizetype(expected.size()));
        list.append("again");
        EXPECT_EQ(shared, List{"again"});
    }
    List typed = List::withCapacity(3, ElementKind::Double);
    EXPECT_EQ(typed.elementKind(), ElementKind::Double);
    // An integer is not converted to fit a list of doubles.
    EXPECT_THROW(typed.append(1), ProgramError);
    // The kind is right but the position is not: the list is empty, and reserved room does not
    // count as size.
    EXPECT_THROW(typed.insert(2, 1.0), ProgramError);
}

// Readers append entries unchecked and merge repeats afterwards: the result
// must be what insert() would have built, at every size and position, with
// keys that are equal texts but not shared ones.
TEST(Value, MapReadersMergeRepeatedKeysAsInsertDoes) {
    const auto key = [](int i) { return QString::number(i % 1000).prepend(QLatin1Char('k')); };
    struct Case {
        int size;
        std::vector<std::pair<int, int>> repeats;  // {position of the repeat, key index repeated}
    };
    // The repeats are inserted one after another, so each position refers to the list as it stands
    // by then. In the 40-key case, the two repeats of key 1 have moved key 38 to index 40; its
    // repeat at 39 therefore comes first, and the original entry is the one that later overrides
    // the value.
    const Case cases[] = {
        {2, {}},
        {2, {{1, 0}}},
        {8, {{7, 3}}},
        {16, {{15, 0}}},
        {17, {{16, 0}}},
        {17, {}},
        {40, {{5, 1}, {30, 1}, {39, 38}}},
        {300, {{299, 0}, {150, 149}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<QString, int>> read;
        for (int i = 0; i < c.size; ++i) {
            read.emplace_back(key(i), i);
        }
        for (const auto& [position, repeated] : c.repeats) {
            // For {2, {{1, 0}}} this gives k0=0, k0=-1, k1=1. Merging keeps the first place and
            // the last value: k0=-1, k1=1. The negative value shows which entry won.
            read.insert(read.begin() + position, {key(repeated), -position});
        }
        Map expected;
        Map map = Map::withCapacity(qsizetype(read.size()));
        for (const auto& [k, v] : read) {
            expected.insert(k, v);
            // Built from pointer and length, the key gets its own characters, so the merge cannot
            // succeed by comparing addresses.
            map.appendRead(QString(k.data(), k.size()), Value(v));
        }
        // Has to follow the last append: until then the map may hold a key twice.
        map.mergeRepeatedKeys();
        EXPECT_EQ(map, expected) << c.size;
        // Each repeat folds into an existing key, so the number of distinct keys remains.
        EXPECT_EQ(map.size(), qsizetype(c.size)) << c.size;
        EXPECT_EQ(map.value(key(0)), expected.value(key(0))) << c.size;
    }
}

TEST(Value, MapTellsAbsentFromNull) {
    Map m{{QStringLiteral("n"), nullptr}};
    // A key with a null value is present. value() and operator[] give null for both cases, so only
    // contains() and find() tell them apart.
    EXPECT_TRUE(m.contains(QStringLiteral("n")));
    EXPECT_NE(m.find(QStringLiteral("n")), nullptr);
    EXPECT_FALSE(m.contains(QStringLiteral("x")));
}

TEST(Value, TypedListsRefuseOtherKindsButAcceptNull) {
    List ints(ElementKind::Integer);
    ints.append(1);
    ints.append(nullptr);
    EXPECT_THROW(ints.append(1.5), ProgramError);
    EXPECT_THROW(ints.append("1"), ProgramError);
    EXPECT_THROW(ints.set(0, true), ProgramError);
    // Two elements: the refused calls left nothing behind, and the null counts as an element.
    EXPECT_EQ(ints.size(), 2);
    EXPECT_EQ(Value(ints).typeName(), QStringLiteral("List<int>"));
    EXPECT_EQ(ints.deepCopy().elementKind(), ElementKind::Integer);

    List texts(ElementKind::Text, {"a", "b"});
    // a, b becomes a, c, b; removing index 0 leaves c, b.
    texts.insert(1, "c");
    texts.removeAt(0);
    EXPECT_EQ(texts, List(ElementKind::Text, {"c", "b"}));
    EXPECT_THROW(texts.at(2), ProgramError);
}

TEST(Value, StrictAccessorsAndLookupsThrowOnTheWrongKind) {
    const Value text = "x";
    EXPECT_THROW(text.toInteger(), ProgramError);
    // A text has no members to look up, so this throws and does not read as null.
    EXPECT_THROW(text["key"], ProgramError);
    EXPECT_THROW(Value(1)[0], ProgramError);
    // An index past the end of a list throws, unlike a missing map key, which gives null.
    EXPECT_THROW(Value(List{})[0], ProgramError);
    // A lookup in null gives null, so a chain through absent parts needs no check at each step.
    EXPECT_TRUE(Value()["a"][3]["b"].isNull());
    EXPECT_DOUBLE_EQ(Value(2).toDouble(), 2.0);
    // textOr() converts nothing: an integer is not a text, so the fallback comes back.
    EXPECT_EQ(Value(7).textOr(QStringLiteral("none")), QStringLiteral("none"));
}

TEST(Value, DateTimeMillisFloorTowardThePast) {
    EXPECT_EQ(DateTime::fromMicros(1500).millis(), 1);
    // -500 microseconds is -0.5 ms, which floors to -1 where integer division would give 0. In the
    // same way -1001 gives -2, while -1000 is exactly -1.
    EXPECT_EQ(DateTime::fromMicros(-500).millis(), -1);
    EXPECT_EQ(DateTime::fromMicros(-1000).millis(), -1);
    EXPECT_EQ(DateTime::fromMicros(-1001).millis(), -2);
    EXPECT_EQ(DateTime::fromMillis(-86400000LL * 365).toQDateTime().date().year(), 1969);
}

TEST(Value, BigIntParsesCanonicalDecimalText) {
    struct Case {
        const char* in;
        const char* out;  // nullptr: refused
    };
    // A sign and leading zeros are read but not kept, and zero loses its minus. An empty text, a
    // lone sign, a space or a letter refuses the whole text.
    const Case cases[] = {
        {"0", "0"},      {"-0", "0"},
        {"+12", "12"},   {"000123", "123"},
        {"-00", "0"},    {"", nullptr},
        {"-", nullptr},  {"1a", nullptr},
        {" 1", nullptr}, {"123456789012345678901234567890", "123456789012345678901234567890"},
    };
    for (const Case& c : cases) {
        auto parsed = BigInt::parse(c.in);
        if (!c.out) {
            EXPECT_FALSE(parsed) << c.in;
        } else {
            ASSERT_TRUE(parsed) << c.in;
            EXPECT_EQ(parsed->toString(), c.out) << c.in;
        }
    }
}

// A tree as readers build it in an arena: maps and lists of several sizes,
// enough of them to take several blocks, and one body larger than a block.
Map arenaTree(ValueArena& arena, int items) {
    // Room for the three keys added at the end: items, big and wide.
    Map root = Map::withCapacity(3, arena);
    // Larger than the first block, smaller than a body that gets a block alone.
    Map wide = Map::withCapacity(40, arena);
    for (int i = 0; i < 40; ++i) {
        wide.appendRead(QStringLiteral("k%1").arg(i), Value(i));
    }
    List list = List::withCapacity(items, ElementKind::Any, arena);
    for (int i = 0; i < items; ++i) {
        // Each item is complete before it is moved into the list: the tags go into the item first,
        // then the item into the list.
        Map item = Map::withCapacity(2, arena);
        item.appendRead(QStringLiteral("id"), Value(i));
        List tags = List::withCapacity(1, ElementKind::Text, arena);
        tags.append(QStringLiteral("tag %1").arg(i));
        item.appendRead(QStringLiteral("tags"), Value(std::move(tags)));
        list.append(std::move(item));
    }
    root.appendRead(QStringLiteral("items"), Value(std::move(list)));
    // Room for 5000 integers but none added. Equality looks at the elements and their kind, not at
    // room, so this equals the empty Integer list in heapTree.
    root.appendRead(QStringLiteral("big"),
                    Value(List::withCapacity(5000, ElementKind::Integer, arena)));
    root.appendRead(QStringLiteral("wide"), Value(std::move(wide)));
    return root;
}

// The same tree made with ordinary calls and no arena. The keys must be added in the order
// arenaTree uses, because map equality counts order.
Map heapTree(int items) {
    List list;
    for (int i = 0; i < items; ++i) {
        list.append(Map{
            {QStringLiteral("id"), i},
            {QStringLiteral("tags"), List(ElementKind::Text, {QStringLiteral("tag %1").arg(i)})}});
    }
    Map wide;
    for (int i = 0; i < 40; ++i) {
        wide.insert(QStringLiteral("k%1").arg(i), i);
    }
    return Map{{QStringLiteral("items"), list},
               {QStringLiteral("big"), List(ElementKind::Integer)},
               {QStringLiteral("wide"), wide}};
}

TEST(ValueArena, BodiesOutliveTheArenaAndTheTreeTheyCameFrom) {
    Value kept;
    Value grown;
    {
        ValueArena arena;
        const Value root = arenaTree(arena, 200);
        EXPECT_EQ(root, Value(heapTree(200)));
        // Keeps one item and, separately, the list that contains it, so both handles lead to the
        // same item body.
        kept = root["items"][150];
        grown = root["items"];
    }  // the arena and the root go; the bodies taken from them stay
    EXPECT_EQ(
        kept,
        Value(Map{{QStringLiteral("id"), 150},
                  {QStringLiteral("tags"), List(ElementKind::Text, {QStringLiteral("tag 150")})}}));
    EXPECT_TRUE(identical(kept, grown[150]));

    // Changes past the room a body was made with, and copies.
    Map item = kept.toMap();
    // The item was made with room for two entries, so the third has to grow it. The change goes
    // through a handle and so must also show in kept and grown.
    item.insert(QStringLiteral("extra"), QStringLiteral("x"));
    // Replacing the value leaves id in first place, as the key list below confirms.
    item.insert(QStringLiteral("id"), 7);
    EXPECT_EQ(item.keys(),
              (QStringList{QStringLiteral("id"), QStringLiteral("tags"), QStringLiteral("extra")}));
    EXPECT_EQ(grown[150]["id"], Value(7));
    List tags = item.value(QStringLiteral("tags")).toList();
    // This list had room for one tag; ten more make the 11 that kept sees.
    for (int i = 0; i < 10; ++i) {
        tags.append(QStringLiteral("more"));
    }
    // The list keeps its Text kind after growing out of its first room, so an integer is still
    // refused.
    EXPECT_THROW(tags.append(1), ProgramError);
    EXPECT_EQ(kept["tags"].toList().size(), 11);
    const Value copy = grown.deepCopy();
    // Lets go of the original list while the deep copy and kept live on; the copy was made after
    // the changes, so its item 150 equals kept.
    grown = Value();
    EXPECT_EQ(copy[150], kept);
    EXPECT_EQ(copy.toList().size(), 200);
}

TEST(ValueArena, MapsInAnArenaMergeRepeatedKeysAndMoveLikeOthers) {
    ValueArena arena(64);
    Map map = Map::withCapacity(3, arena);
    map.appendRead(QStringLiteral("a"), Value(1));
    map.appendRead(QStringLiteral("b"), Value(2));
    map.appendRead(QStringLiteral("a"), Value(3));
    // The second "a" gives its value 3 to the first and disappears, so the order stays a, b.
    map.mergeRepeatedKeys();
    EXPECT_EQ(map, (Map{{QStringLiteral("a"), 3}, {QStringLiteral("b"), 2}}));
    Map moved = std::move(map);
    EXPECT_TRUE(map.isEmpty());  // NOLINT(bugprone-use-after-move): moved-from maps read as empty
    // The moved-from map takes new entries of its own, and moved keeps its two.
    map.insert(QStringLiteral("c"), 4);
    EXPECT_EQ(moved.size(), 2);
    EXPECT_EQ(map.size(), 1);
    ValueArena unused;  // an arena that never made a body holds nothing
}

TEST(ValueArena, ListsAndMapsTakeOverMembersGatheredBeforeThem) {
    Value kept;
    {
        ValueArena arena;
        // Storage the members are built in, then taken from: it holds no
        // live values afterwards and is freed as raw bytes.
        auto* items = static_cast<Value*>(::operator new(3 * sizeof(Value)));
        // The storage is raw, so the values are constructed in place. Plain assignment would treat
        // bytes that are not yet a Value as an old one.
        new (items) Value(QStringLiteral("text that is long enough to own its body"));
        new (items + 1) Value(Map{{"a", List{1, 2}}});
        new (items + 2) Value(2.5);
        const List list = List::takeRead(items, 3, arena);
        ::operator delete(items);
        auto* entries = static_cast<Map::Entry*>(::operator new(2 * sizeof(Map::Entry)));
        // The list goes into the entry as a shared handle, so the local list and the finished map
        // lead to the same body until the scope ends.
        new (entries) Map::Entry(QStringLiteral("list"), list);
        new (entries + 1) Map::Entry(QStringLiteral("none"), Value());
        kept = Map::takeRead(entries, 2, arena);
        ::operator delete(entries);
        // No members and no storage is a valid input and gives an empty collection.
        EXPECT_TRUE(List::takeRead(nullptr, 0, arena).isEmpty());
        EXPECT_TRUE(Map::takeRead(nullptr, 0, arena).isEmpty());
    }
    EXPECT_EQ(kept,
              Value(Map{{"list", List{QStringLiteral("text that is long enough to own its body"),
                                      Map{{"a", List{1, 2}}}, 2.5}},
                        {"none", Value()}}));
    kept["list"].toList().append(3);  // grows past its room like any other
    EXPECT_EQ(kept["list"].toList().size(), 4);
}

TEST(ValueArena, BodiesOfOneArenaCanBeReleasedOnManyThreads) {
    std::vector<Value> parts;
    {
        ValueArena arena;
        const Value root = arenaTree(arena, 400);
        for (const Value& item : root["items"].toList()) {
            // Holds each item by itself; the root and the arena are gone after this scope, and the
            // items must still be readable.
            parts.push_back(item);
        }
    }
    const auto release = [](std::vector<Value> mine) {
        for (Value& v : mine) {
            // The copy shares the body and lives to the end of the pass, so clearing v is not the
            // last release made here. Counts go up and down on four threads for bodies that came
            // from one arena.
            Value copy = v;
            if (copy["tags"].toList().size() != 1) {
                // Ends the process at once, since this runs on a worker thread and reports nothing
                // to the test.
                std::abort();
            }
            v = Value();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The 400 items split into four runs of 100, so each item goes to one thread. These are
        // copies, and parts still shares the bodies.
        std::vector<Value> mine(parts.begin() + t * 100, parts.begin() + (t + 1) * 100);
        threads.emplace_back(release, std::move(mine));
    }
    // Runs while the threads may still be working, so the last reference to an item can go on this
    // thread or on theirs.
    parts.clear();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

}  // namespace
}  // namespace tunora
