//: the value kinds, their bytes, round trips, decode failures, the
// type registry and the write checks.
#include "test_util.h"

#include "larder/adapters/big_int_adapter.h"
#include "larder/adapters/date_time_adapter.h"
#include "larder/binary/binary_reader_impl.h"
#include "larder/binary/binary_writer_impl.h"
#include "larder/binary/limits.h"
#include "larder/binary/storable.h"
#include "larder/object/larder_list.h"
#include "larder/util/utf8.h"

#include <gtest/gtest.h>

#include <vector>

#include <cmath>
#include <limits>

namespace tunora::larder {
namespace {

using test::decodeValue;
using test::encodeValue;
using test::fromHex;
using test::toHex;

// The text must be a decimal integer, as the parse result is used without a check.
Value bigInt(const std::string& text) { return BigInt::parse(text).value(); }

// Pins the exact bytes, which a round trip cannot do: a change made to both writer and reader
// would still round-trip, yet files already written would no longer read.
TEST(ValueBytes, GoldenVectors) {
    EXPECT_EQ(toHex(encodeValue(Value(QStringLiteral("h\u00e9")))), "04 03 00 00 00 68 C3 A9");
    // The key is a complete text value with its own type byte 04. The integer 1 is type byte 01
    // followed by the little-endian double 1.0, whose top bytes are F0 3F.
    EXPECT_EQ(toHex(encodeValue(Value(Map{{"a", 1}}))), "0B 01 00 00 00 04 01 00 00 00 61 01 00 00 00 00 00 00 F0 3F");
    // A general list stores a type byte with each element: 01 and the double 2.0 take nine bytes,
    // and null is the single byte 00.
    EXPECT_EQ(toHex(encodeValue(Value(List{2, nullptr}))), "0A 02 00 00 00 01 00 00 00 00 00 00 00 40 00");
    // A typed list names the kind once, in 09, so its elements have no type bytes: "x" is a count
    // of 1 and 78, and the empty text is just a count of 0.
    EXPECT_EQ(toHex(encodeValue(Value(List(ElementKind::Text, {"x", ""})))),
              "09 02 00 00 00 01 00 00 00 78 00 00 00 00");
    // The time is stored as a double of milliseconds, 1000.0 here, and the last byte is 01 for UTC
    // or 00 for local.
    EXPECT_EQ(toHex(encodeValue(Value(DateTime::fromMillis(1000, true)))), "12 00 00 00 00 00 40 8F 40 01");
    // A big integer is its decimal text after a single length byte: 02, then the characters - and
    // 5. That one byte is why at most 255 characters fit.
    EXPECT_EQ(toHex(encodeValue(bigInt("-5"))), "11 02 2D 35");
    // An empty list still carries its element kind in the type byte, 09 here against 0A for the
    // general list below.
    EXPECT_EQ(toHex(encodeValue(Value(List(ElementKind::Text)))), "09 00 00 00 00");
    EXPECT_EQ(toHex(encodeValue(Value(List()))), "0A 00 00 00 00");
    EXPECT_EQ(toHex(encodeValue(Value(true))), "03 01");
}

TEST(ValueBytes, EachKind) {
    struct Case {
        const char* name;
        Value value;
        const char* hex;
    };
    // Integer 3 and double 3.0 have the same body, so only the type byte 01 or 02 keeps the kinds
    // apart. A typed list that holds null falls back to type 0A, since a typed body has no place
    // to say that an element is null. In the larder list the count 2 comes first, then the box
    // name with a one-byte length, then the keys: 00 with a four-byte integer, and 01 with a
    // one-byte length and the text.
    const std::vector<Case> cases = {
        {"null", Value(), "00"},
        {"int 3", Value(3), "01 00 00 00 00 00 00 08 40"},
        {"double 3.0", Value(3.0), "02 00 00 00 00 00 00 08 40"},
        {"false", Value(false), "03 00"},
        {"empty string", Value(""), "04 00 00 00 00"},
        {"bytes", Value::bytes(QByteArray("\x01\xFF", 2)), "05 02 00 00 00 01 FF"},
        {"int list", Value(List(ElementKind::Integer, {1, -2})),
         "06 02 00 00 00 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 C0"},
        {"double list", Value(List(ElementKind::Double, {0.5})), "07 01 00 00 00 00 00 00 00 00 00 E0 3F"},
        {"bool list", Value(List(ElementKind::Bool, {true, false})), "08 02 00 00 00 01 00"},
        {"int list holding null", Value(List(ElementKind::Integer, {1, nullptr})),
         "0A 02 00 00 00 01 00 00 00 00 00 00 F0 3F 00"},
        {"general list of ints", Value(List{1}), "0A 01 00 00 00 01 00 00 00 00 00 00 F0 3F"},
        {"local date-time", Value(DateTime::fromMillis(-1, false)), "12 00 00 00 00 00 00 F0 BF 00"},
        {"date-time without zone", Value(DateTime::withoutZoneFromMicros(1000 * 1000)), "10 00 00 00 00 00 40 8F 40"},
        {"larder list", Value::object(std::make_shared<LarderList>("BOX", std::vector<Key>{Key(1), Key("k")})),
         "0C 02 00 00 00 03 42 4F 58 00 01 00 00 00 01 01 6B"},
    };
    for (const Case& c : cases) {
        // The expected text goes through bytes and back, so both sides are compared with the same
        // spacing and letter case.
        EXPECT_EQ(toHex(encodeValue(c.value)), toHex(fromHex(c.hex))) << c.name;
        // The two cases named here are stored with type byte 0A, which keeps no element kind, so
        // their expected type name is written out instead of being taken from the value that went
        // in.
        EXPECT_EQ(decodeValue(fromHex(c.hex)).typeName(),
                  std::string(c.name) == "int list holding null" || std::string(c.name) == "general list of ints"
                      ? QStringLiteral("List<dynamic>")
                      : c.value.typeName())
            << c.name;
    }
}

TEST(ValueRoundTrip, EveryKind) {
    // Integers are stored as doubles, which hold each whole number exactly only up to 2^53. The
    // next one, 9007199254740993, falls between two doubles and becomes 9007199254740992.
    const std::int64_t two53 = std::int64_t(1) << 53;
    struct Case {
        const char* name;
        Value in;
        Value out;  // what reads back
    };
    // The keys go in as z, a, m, which is not sorted order, so a map that sorted its keys on the
    // way would be caught by the order check after the loop.
    Map nested;
    nested.insert("z", 1);
    nested.insert("a", Map{{"y", List{Map{{"q", nullptr}}, List(ElementKind::Bool, {true})}}, {"b", "x"}});
    nested.insert("m", List(ElementKind::Double, {1.5, -0.0, std::numeric_limits<double>::infinity()}));
    Map song{{"videoId", "dQw4w9WgXcQ"},
             {"title", QStringLiteral("Never Gonna \u2014 \U0001F3B5")},
             {"duration", 213},
             {"explicit", false},
             {"artists", List{Map{{"name", "Rick"}, {"id", "UC1"}}}},
             {"thumbnails", List{Map{{"url", "https://i.example/1.jpg"}, {"width", 60}, {"height", 60}}}},
             {"createdAt", DateTime::fromMillis(1700000000123, true)}};
    // The second value differs from the first where the format loses something. The largest int64,
    // 2^63 - 1, becomes the double 2^63, which is out of range and saturates back to the same
    // number. Date-times round down to whole milliseconds, also before 1970: 1501 microseconds
    // become 1000, while -500 become -1000 and -1500 become -2000. Rounding toward zero would give
    // 0 and -1000 for those last two.
    const std::vector<Case> cases = {
        {"null", Value(), Value()},
        {"true", true, true},
        {"zero", 0, 0},
        {"negative", -5, -5},
        {"2^53", two53, two53},
        {"2^53 + 1 reads as 2^53", two53 + 1, two53},
        {"int64 min", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()},
        {"int64 max saturates back", std::numeric_limits<std::int64_t>::max(),
         std::numeric_limits<std::int64_t>::max()},
        {"double", 0.1, 0.1},
        {"negative zero", -0.0, -0.0},
        {"NaN", std::nan(""), std::nan("")},
        {"empty text", "", ""},
        {"text", QStringLiteral("h\u00e9 \u4e2d \U0001F600"), QStringLiteral("h\u00e9 \u4e2d \U0001F600")},
        {"bytes", Value::bytes(QByteArray("\0\1\2\xFF", 4)), Value::bytes(QByteArray("\0\1\2\xFF", 4))},
        {"empty bytes", Value::bytes({}), Value::bytes({})},
        {"int list", List(ElementKind::Integer, {1, -2, two53}), List(ElementKind::Integer, {1, -2, two53})},
        {"double list", List(ElementKind::Double, {0.25}), List(ElementKind::Double, {0.25})},
        {"bool list", List(ElementKind::Bool, {true, false}), List(ElementKind::Bool, {true, false})},
        {"string list", List(ElementKind::Text, {"a", QStringLiteral("\u00e9")}),
         List(ElementKind::Text, {"a", QStringLiteral("\u00e9")})},
        {"empty typed list", List(ElementKind::Integer), List(ElementKind::Integer)},
        {"list holding null", List{1, nullptr, "x"}, List{1, nullptr, "x"}},
        {"typed list holding null reads as a general list", List(ElementKind::Text, {"a", nullptr}),
         List{"a", nullptr}},
        {"general list of ints stays general", List{1, 2}, List{1, 2}},
        {"nested ordered maps", nested, nested},
        {"an item map", song, song},
        {"empty map", Map(), Map()},
        {"utc date-time before 1970", DateTime::fromMillis(-86400000LL * 365 * 30 - 7, true),
         DateTime::fromMillis(-86400000LL * 365 * 30 - 7, true)},
        {"local date-time", DateTime::fromMillis(1234567890123, false), DateTime::fromMillis(1234567890123, false)},
        {"date-time keeps whole milliseconds", DateTime::fromMicros(1501, true), DateTime::fromMicros(1000, true)},
        {"half a millisecond before the epoch", DateTime::fromMicros(-500, true), DateTime::fromMillis(-1, true)},
        {"without zone before 1970", DateTime::withoutZoneFromMicros(-1500), DateTime::withoutZoneFromMicros(-2000)},
        {"without zone", DateTime::withoutZoneFromMicros(1234000), DateTime::withoutZoneFromMicros(1234000)},
        {"date-time range end", DateTime::fromMillis(kMaxDateTimeMillis, true),
         DateTime::fromMillis(kMaxDateTimeMillis, true)},
        {"big integer 0", BigInt(0), BigInt(0)},
        {"big integer", bigInt("-123456789012345678901234567890"), bigInt("-123456789012345678901234567890")},
        {"big integer of 255 digits", bigInt(std::string(255, '7')), bigInt(std::string(255, '7'))},
        {"larder list", Value::object(std::make_shared<LarderList>("SONGS", std::vector<Key>{Key(4), Key("x")})),
         Value::object(std::make_shared<LarderList>("SONGS", std::vector<Key>{Key(4), Key("x")}))},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = encodeValue(c.in);
        const Value back = decodeValue(bytes);
        // The NaN case relies on value equality taking NaN as equal to NaN, unlike a comparison of
        // plain doubles.
        EXPECT_TRUE(back == c.out) << c.name << ": " << back.typeName().toStdString();
        // The kind is checked by name as well, so the test does not depend on how far equality
        // looks at kinds.
        EXPECT_EQ(back.typeName(), c.out.typeName()) << c.name;
        // Reading is stable: what was read writes the same bytes.
        EXPECT_EQ(toHex(encodeValue(back)), toHex(encodeValue(c.out))) << c.name;
        // Takes the value as it went in, not as it read back, and fails the test by throwing: what
        // the writer accepts, the check has to accept too.
        checkStorableValue(c.in, test::defaultRegistry());
    }
    // Map order survives.
    const Value back = decodeValue(encodeValue(nested));
    // Key order is compared on its own, as a list, so that the result does not rest on whether map
    // equality looks at order.
    EXPECT_EQ(back.toMap().keys(), (QStringList{"z", "a", "m"}));
    // Integer 3 and double 3.0 have one body and keep their kinds.
    EXPECT_TRUE(decodeValue(encodeValue(3)).isInteger());
    EXPECT_TRUE(decodeValue(encodeValue(3.0)).isDouble());
    // -0.0 and 0.0 compare equal as doubles, so the sign has to be asked for.
    EXPECT_TRUE(std::signbit(decodeValue(encodeValue(-0.0)).toDouble()));
    // A date-time in UTC stays UTC; local stays local.
    EXPECT_TRUE(decodeValue(encodeValue(DateTime::fromMillis(5, true))).toDateTime().isUtc());
    EXPECT_FALSE(decodeValue(encodeValue(DateTime::fromMillis(5, false))).toDateTime().isUtc());
    // Having no zone is a third state beside UTC and local. It has a type of its own, 16, rather
    // than another value of the flag byte in type 18.
    EXPECT_TRUE(decodeValue(encodeValue(DateTime::withoutZoneFromMicros(5000))).toDateTime().withoutZone());
}

// These bytes differ from what the writer produces, but the reader accepts them and has to settle
// on one meaning.
TEST(ValueRoundTrip, BoolBodyOfTwoIsTrueAndDuplicateMapKeysKeepTheFirstPlace) {
    // The writer stores true as 01. Here 02, and 07 in the list below, read as true as well, and
    // compare equal to an ordinary true.
    EXPECT_EQ(decodeValue(fromHex("03 02")), Value(true));
    EXPECT_EQ(decodeValue(fromHex("08 01 00 00 00 07")), Value(List(ElementKind::Bool, {true})));
    // {"a": 1, "b": 2, "a": 3} reads as {"a": 3, "b": 2}.
    const Value m =
        decodeValue(fromHex("0B 03 00 00 00 04 01 00 00 00 61 01 00 00 00 00 00 00 F0 3F "
                            "04 01 00 00 00 62 01 00 00 00 00 00 00 00 40 "
                            "04 01 00 00 00 61 01 00 00 00 00 00 00 08 40"));
    EXPECT_EQ(m, Value(Map{{"a", 3}, {"b", 2}}));
    // Integers truncate toward zero; huge ones saturate.
    EXPECT_EQ(decodeValue(fromHex("01 00 00 00 00 00 00 04 C0")), Value(-2));  // -2.5
    // Together with -2.5 above this tells truncation from rounding down, which would give 2 here
    // as well but -3 there.
    EXPECT_EQ(decodeValue(fromHex("01 00 00 00 00 00 00 04 40")), Value(2));   // 2.5
    // The body is the double 1e300, far beyond int64. Converting it directly would be undefined
    // behaviour in C++, so the limit has to be applied before the cast.
    EXPECT_EQ(decodeValue(fromHex("01 9C 75 00 88 3C E4 37 7E")), Value(std::numeric_limits<std::int64_t>::max()));
}

// A map's bytes with the entries given as a key and the bytes of its value,
// repeats included (the writer never repeats a key; a file from elsewhere may).
QByteArray rawMap(const std::vector<std::pair<QString, QByteArray>>& entries) {
    QByteArray out = fromHex("0B");
    // Repeats count as entries: three entries with two distinct keys store 3, although the map
    // read from them holds two.
    const auto count = std::uint32_t(entries.size());
    out.append(reinterpret_cast<const char*>(&count), 4);
    for (const auto& [key, value] : entries) {
        out.append(encodeValue(Value(key)));  // a key's bytes are a text's
        out.append(value);
    }
    return out;
}

// One reader decodes many maps (a whole box file): a key repeated in one map
// is merged there, and keys that other maps, nested or before, also use are
// no repeats.
TEST(ValueDecode, RepeatedKeysAreMergedInTheirOwnMapOnly) {
    const QString longKey(40, QChar(u'k'));  // past the length of shared keys
    const auto v = [](const Value& value) { return encodeValue(value); };
    struct Case {
        const char* name;
        QByteArray bytes;
        Value expected;
    };
    // A repeat replaces the value whatever its kind. In the third case the entry "a" first holds a
    // map and then 3, so the inner map is dropped and 3 takes its place before "c". In the first
    // case the outer "b" comes after an inner "b" and must still count as new to the outer map.
    const std::vector<Case> cases = {
        {"the inner map uses the outer map's keys", rawMap({{"a", rawMap({{"a", v(1)}, {"b", v(2)}})}, {"b", v(3)}}),
         Map{{"a", Map{{"a", 1}, {"b", 2}}}, {"b", 3}}},
        {"the inner map repeats a key, the outer does not",
         rawMap({{"a", rawMap({{"b", v(1)}, {"b", v(2)}})}, {"b", v(3)}}), Map{{"a", Map{{"b", 2}}}, {"b", 3}}},
        {"the outer map repeats the key of an inner map",
         rawMap({{"a", rawMap({{"a", v(1)}})}, {"c", v(2)}, {"a", v(3)}}), Map{{"a", 3}, {"c", 2}}},
        {"a long key repeated", rawMap({{longKey, v(1)}, {"b", v(2)}, {longKey, v(3)}}), Map{{longKey, 3}, {"b", 2}}},
        {"a long key beside a short one repeated", rawMap({{longKey, v(1)}, {"b", v(2)}, {"b", v(3)}}),
         Map{{longKey, 1}, {"b", 3}}},
    };
    QByteArray all = fromHex("0A");  // one list of every case, read by one reader
    // Each case is appended twice below, so the five cases make a count of 10. A wrong count would
    // also show up as bytes left over, or as too few, in decodeValue.
    const auto count = std::uint32_t(cases.size() * 2);
    all.append(reinterpret_cast<const char*>(&count), 4);
    for (const Case& c : cases) {
        // Decodes the case with a fresh reader first, so a failure only in the joined list points
        // at state kept from one map to the next.
        EXPECT_EQ(decodeValue(c.bytes), c.expected) << c.name;
        all.append(c.bytes);
        // The second copy meets a reader that has just seen the very same keys, the likeliest
        // place for an earlier map to be mistaken for the current one.
        all.append(c.bytes);
    }
    const Value read = decodeValue(all);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Case i stands at 2i and 2i + 1, so the long key repeated, case 3, is at 6 and 7.
        EXPECT_EQ(read[qsizetype(2 * i)], cases[i].expected) << cases[i].name;
        EXPECT_EQ(read[qsizetype(2 * i + 1)], cases[i].expected) << cases[i].name << ", read again";
    }
}

// Messages are compared in full, so changing the wording in the reader means changing it here.
TEST(ValueDecode, Failures) {
    struct Case {
        const char* name;
        const char* hex;
        QString message;
    };
    // Also the answer to a count larger than the input. FF FF FF FF means 4294967295 elements, and
    // as integers these would need 34359738360 bytes, more than 32 bits can express. The count
    // therefore has to be weighed against the remaining bytes in wider arithmetic, and before
    // space is reserved for the elements.
    const QString notEnough = QStringLiteral("Not enough bytes available.");
    // Covers each way for bytes to look like UTF-8 without being it. C3 28 lacks its continuation
    // byte, C0 AF and E0 80 AF spell a slash in more bytes than it needs, ED A0 80 is the
    // surrogate U+D800, F4 90 80 80 is U+110000, one past the last code point, and E2 82 stops
    // before its third byte.
    const QString badUtf8 = QStringLiteral("Cannot read text: it is not valid UTF-8. Frame might be corrupted.");
    // Date-times go through the same conversion from a double as integers, so NaN and infinity in
    // types 10 and 12 give this message and not one about dates.
    const QString notFinite =
        QStringLiteral("Cannot read integer: the stored number is not finite. Frame might be corrupted.");
    // The date-time cases show the order of the checks. Infinity fails as not finite. 1e300 is
    // finite, so it first saturates to 9223372036854775807, and that is the number the range
    // message quotes. 8640000000000001 is below 2^53, so the double holds it exactly and the range
    // can be tested one millisecond past its end.
    const std::vector<Case> cases = {
        {"nothing", "", notEnough},
        {"unknown type 13", "0D", "Cannot read, unknown typeId: 13. Did you forget to register an adapter?"},
        {"unknown type 255", "FF 00", "Cannot read, unknown typeId: 255. Did you forget to register an adapter?"},
        {"short integer", "01 00 00", notEnough},
        {"integer NaN", "01 00 00 00 00 00 00 F8 7F", notFinite},
        {"integer infinity", "01 00 00 00 00 00 00 F0 FF", notFinite},
        {"int list NaN", "06 01 00 00 00 00 00 00 00 00 00 F8 7F", notFinite},
        {"bool without body", "03", notEnough},
        {"string count beyond", "04 05 00 00 00 61", notEnough},
        {"string count 4G", "04 FF FF FF FF 61", notEnough},
        {"bad continuation", "04 02 00 00 00 C3 28", badUtf8},
        {"overlong slash", "04 02 00 00 00 C0 AF", badUtf8},
        {"overlong three-byte", "04 03 00 00 00 E0 80 AF", badUtf8},
        {"encoded surrogate", "04 03 00 00 00 ED A0 80", badUtf8},
        {"beyond U+10FFFF", "04 04 00 00 00 F4 90 80 80", badUtf8},
        {"truncated sequence", "04 02 00 00 00 E2 82", badUtf8},
        {"lone continuation", "04 01 00 00 00 80", badUtf8},
        {"byte F5", "04 01 00 00 00 F5", badUtf8},
        {"string list bad utf-8", "09 01 00 00 00 01 00 00 00 FF", badUtf8},
        {"byte list count beyond", "05 FF FF FF FF 00", notEnough},
        {"int list count 4G", "06 FF FF FF FF 00 00 00 00 00 00 F0 3F", notEnough},
        {"double list count beyond", "07 02 00 00 00 00 00 00 00 00 00 F0 3F", notEnough},
        {"bool list count beyond", "08 05 00 00 00 01 01", notEnough},
        {"string list count 4G", "09 FF FF FF FF 00 00 00 00", notEnough},
        {"list count 4G", "0A FF FF FF FF 00 00", notEnough},
        {"map count 4G", "0B FF FF FF FF 04 00 00 00 00 00", notEnough},
        {"map with integer key", "0B 01 00 00 00 01 00 00 00 00 00 00 F0 3F 00",
         "Cannot read map: a key of type id 1 is not a string; only maps with string keys can be read."},
        {"map with null key", "0B 01 00 00 00 00 00",
         "Cannot read map: a key of type id 0 is not a string; only maps with string keys can be read."},
        {"larder list bad key type", "0C 01 00 00 00 01 41 02 00", "Unsupported key type. Frame might be corrupted."},
        {"larder list name beyond", "0C 00 00 00 00 05 41", notEnough},
        {"larder list count 4G", "0C FF FF FF FF 01 41 00 01 00 00 00", notEnough},
        {"big integer not decimal", "11 03 31 32 61",
         "Cannot read big integer: \"12a\" is not a decimal integer. Frame might be corrupted."},
        {"big integer empty", "11 00",
         "Cannot read big integer: \"\" is not a decimal integer. Frame might be corrupted."},
        {"big integer count beyond", "11 05 31", notEnough},
        {"date-time beyond range", "12 00 00 00 00 00 00 F0 7F 01", notFinite},
        {"date-time 1e300 ms", "12 9C 75 00 88 3C E4 37 7E 01",
         "Cannot read date-time: 9223372036854775807 ms since the epoch is outside the range of the date-time "
         "type. Frame might be corrupted."},
        {"date-time just beyond range", "12 01 00 DC C2 08 B2 3E 43 01",
         "Cannot read date-time: 8640000000000001 ms since the epoch is outside the range of the date-time type. "
         "Frame might be corrupted."},
        {"date-time without flag", "12 00 00 00 00 00 40 8F 40", notEnough},
        {"zone-less date-time NaN", "10 00 00 00 00 00 00 F8 7F", notFinite},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = fromHex(c.hex);
        // The reader is built inside the closure, so an error thrown while constructing it would
        // be compared as well. The bytes live outside and outlast the reader.
        EXPECT_EQ(test::larderErrorOf([&] {
                      BinaryReaderImpl reader(bytes, test::defaultRegistry());
                      reader.read();
                  }),
                  c.message)
            << c.name;
    }
}

TEST(ValueDecode, NestingIsBounded) {
    // Each level is a list with one element, and the innermost holds null. Depth 2 gives 0A 01 00
    // 00 00 0A 01 00 00 00 00, in general 5 * depth + 1 bytes.
    const auto nestedLists = [](int depth) {
        QByteArray bytes;
        for (int i = 0; i < depth; ++i) {
            bytes += fromHex("0A 01 00 00 00");
        }
        bytes += fromHex("00");
        return bytes;
    };
    // The bound is inclusive: 512 levels read, 513 do not. The number in the message below ties
    // the text to the constant, so changing one without the other fails here.
    EXPECT_NO_THROW(decodeValue(nestedLists(kMaxNestingDepth)));
    EXPECT_EQ(test::larderErrorOf([&] { decodeValue(nestedLists(kMaxNestingDepth + 1)); }),
              "Cannot read value: lists and maps nested deeper than 512 levels. Frame might be corrupted.");
    // Far deeper input fails the same way, without exhausting the stack.
    EXPECT_FALSE(test::larderErrorOf([&] { decodeValue(nestedLists(100000)); }).isEmpty());

    // The writer keeps the same bound, so what it writes reads back.
    Value deepest = Value();
    // Even steps wrap in a map and odd ones in a list, so both kinds must count against the same
    // bound. A separate counter for each would see only 256 levels and let the value through one
    // level deeper.
    for (int i = 0; i < kMaxNestingDepth; ++i) {
        deepest = i % 2 ? Value(List{deepest}) : Value(Map{{"k", deepest}});
    }
    EXPECT_EQ(decodeValue(encodeValue(deepest)), deepest);
    checkStorableValue(deepest, test::defaultRegistry());
    // One more list around the deepest value makes 513 levels.
    const Value tooDeep = List{deepest};
    const QString writeMessage = QStringLiteral("Cannot write value: lists and maps nested deeper than 512 levels.");
    EXPECT_EQ(test::larderErrorOf([&] { encodeValue(tooDeep); }), writeMessage);
    // The check must refuse with the same words as the writer, so a caller gets one message
    // whichever of them meets the value first.
    EXPECT_EQ(test::larderErrorOf([&] { checkStorableValue(tooDeep, test::defaultRegistry()); }), writeMessage);
}

TEST(ValueEncode, RefusesWhatCannotBeReadBack) {
    struct Case {
        const char* name;
        Value value;
        QString message;
    };
    // An object that no adapter knows. Its type name is all that the error message can quote.
    class Opaque : public ValueObject {
    public:
        QString typeName() const override { return QStringLiteral("Opaque"); }
    };
    // The limit on big integers is on characters, not digits: a minus sign and 255 digits make 256
    // and are refused, while 255 digits without a sign pass in the round-trip test. The nested
    // object and the surrogate in a key show that the checks reach into lists, maps and keys. The
    // date-times lie one millisecond outside the range on either side; the zone-less one is built
    // from microseconds, -8640000000000001000, which still fits in an int64.
    const std::vector<Case> cases = {
        {"big integer of 256 digits", bigInt(std::string(256, '1')),
         "Cannot write big integer: its decimal text has 256 characters, at most 255 fit."},
        {"negative big integer of 256 characters", bigInt("-" + std::string(255, '1')),
         "Cannot write big integer: its decimal text has 256 characters, at most 255 fit."},
        {"unknown object", Value::object(std::make_shared<Opaque>()),
         "Cannot write, unknown type: Opaque. Did you forget to register an adapter?"},
        {"nested unknown object", List{1, Map{{"o", Value::object(std::make_shared<Opaque>())}}},
         "Cannot write, unknown type: Opaque. Did you forget to register an adapter?"},
        {"lone surrogate", Value(QString(QChar(0xDC00))),
         "Cannot write text with an unpaired surrogate: it has no UTF-8 form."},
        {"lone surrogate in a map key", Map{{QString(QChar(0xD800)) + "x", 1}},
         "Cannot write text with an unpaired surrogate: it has no UTF-8 form."},
        {"lone surrogate in a string list", List(ElementKind::Text, {QString(QChar(0xD800))}),
         "Cannot write text with an unpaired surrogate: it has no UTF-8 form."},
        {"date-time beyond range", DateTime::fromMillis(kMaxDateTimeMillis + 1, true),
         "Cannot write date-time: 8640000000000001 ms since the epoch is outside the range of the date-time type."},
        {"zone-less date-time beyond range", DateTime::withoutZoneFromMicros(-(kMaxDateTimeMillis + 1) * 1000),
         "Cannot write date-time: -8640000000000001 ms since the epoch is outside the range of the date-time type."},
        {"larder list with a long box name",
         Value::object(std::make_shared<LarderList>(QString(256, 'b'), std::vector<Key>{})),
         "Cannot write LarderList: the box name has more than 255 characters."},
        {"larder list with a bad key", Value::object(std::make_shared<LarderList>("B", std::vector<Key>{Key(-3)})),
         "Integer keys need to be in the range 0 - 0xFFFFFFFF"},
    };
    for (const Case& c : cases) {
        // Writing and checking are tried separately, since either one missing a case would let a
        // value pass in one place and fail in the other.
        EXPECT_EQ(test::larderErrorOf([&] { encodeValue(c.value); }), c.message) << c.name;
        EXPECT_EQ(test::larderErrorOf([&] { checkStorableValue(c.value, test::defaultRegistry()); }), c.message)
            << c.name;
    }
    // Without adapters a date-time has no type.
    TypeRegistryImpl bare(false);
    EXPECT_EQ(test::larderErrorOf([&] { checkStorableValue(DateTime::fromMillis(1), bare); }),
              "Cannot write, unknown type: DateTime. Did you forget to register an adapter?");
    EXPECT_EQ(test::larderErrorOf([&] {
                  // These bytes are well formed and with the default registry would read as the
                  // epoch in UTC. Only the missing adapter makes them fail, and the message gives
                  // the type byte 12 in decimal, as 18.
                  const QByteArray bytes = fromHex("12 00 00 00 00 00 00 00 00 01");
                  BinaryReaderImpl reader(bytes, bare);
                  reader.read();
              }),
              "Cannot read, unknown typeId: 18. Did you forget to register an adapter?");
}

TEST(TypeRegistry, DefaultsAndLookup) {
    const TypeRegistryImpl& r = test::defaultRegistry();
    ASSERT_TRUE(r.findAdapterForTypeId(18));
    ASSERT_TRUE(r.findAdapterForTypeId(16));
    ASSERT_TRUE(r.findAdapterForTypeId(17));
    // An unassigned id yields an empty result instead of an error; the reader's "unknown typeId"
    // message is for the same id.
    EXPECT_FALSE(r.findAdapterForTypeId(13));
    EXPECT_EQ(r.findAdapterForValue(DateTime::fromMillis(1))->typeId, 18);
    // The exact type beats the earlier registration of the supertype.
    EXPECT_EQ(r.findAdapterForValue(DateTime::withoutZoneFromMicros(1))->typeId, 16);
    EXPECT_EQ(r.findAdapterForValue(BigInt(3))->typeId, 17);
    // An integer has a type byte of its own in the format, so no adapter claims it.
    EXPECT_FALSE(r.findAdapterForValue(Value(1)));

    // Without the zone-less adapter, a zone-less date-time falls to its supertype.
    TypeRegistryImpl partial(false);
    partial.registerAdapter(std::make_shared<DateTimeWithTimezoneAdapter>());
    EXPECT_EQ(partial.findAdapterForValue(DateTime::withoutZoneFromMicros(1))->typeId, 18);

    // Built-in ids cannot be taken.
    struct Id4 : TypeAdapter {
        // 4 is the type byte of text. An adapter under this id would make stored texts ambiguous.
        std::uint8_t typeId() const override { return 4; }
        QString kindName() const override { return "x"; }
        AdapterMatch matches(const Value&) const override { return AdapterMatch::None; }
        Value read(BinaryReader&) const override { return {}; }
        void write(BinaryWriter&, const Value&) const override {}
    };
    TypeRegistryImpl custom;
    // Expects a ProgramError, not the LarderError used for bad data and values: a taken id is a
    // mistake in the calling code.
    EXPECT_THROW(custom.registerAdapter(std::make_shared<Id4>()), ProgramError);
}

// A custom adapter for an extension object: replaces and is found by id and value.
class Point : public ValueObject {
public:
    Point(int px, int py) : x(px), y(py) {}
    QString typeName() const override { return QStringLiteral("Point"); }
    // Compares by content, since the object read back is a new one and never the same pointer. The
    // cast gives null for an object of another class, which then counts as unequal.
    bool equals(const ValueObject& o) const override {
        auto* p = dynamic_cast<const Point*>(&o);
        return p && p->x == x && p->y == y;
    }
    int x, y;
};

struct PointAdapter : TypeAdapter {
    // 40 is 28 in hexadecimal, the byte looked for in the round-trip test below.
    std::uint8_t typeId() const override { return 40; }
    QString kindName() const override { return "Point"; }
    AdapterMatch matches(const Value& v) const override {
        // The kind is tested before the cast, so toObject() is called only on a value that holds
        // an object.
        return v.isObject() && dynamic_cast<const Point*>(v.toObject().get()) ? AdapterMatch::Exact
                                                                              : AdapterMatch::None;
    }
    Value read(BinaryReader& r) const override {
        // x is read in a statement of its own because C++ leaves the order of evaluating function
        // arguments open. With both reads inside the call, x and y could come back swapped.
        const int x = int(r.readInt());
        return Value::object(std::make_shared<Point>(x, int(r.readInt())));
    }
    void write(BinaryWriter& w, const Value& v) const override {
        // The cast is not checked here: the value must be one that matches() accepted.
        auto* p = dynamic_cast<const Point*>(v.toObject().get());
        w.writeInt(p->x);
        w.writeInt(p->y);
    }
};

TEST(TypeRegistry, CustomAdapterRoundTrip) {
    TypeRegistryImpl registry;
    registry.registerAdapter(std::make_shared<PointAdapter>());
    registry.registerAdapter(std::make_shared<PointAdapter>());  // replaces in place
    const Value point = Value::object(std::make_shared<Point>(3, -4));
    BinaryWriterImpl writer(registry);
    writer.write(List{point});
    // 17 characters are the first six bytes: the list type, a count of 1 and the adapter's id. The
    // id takes the place where a built-in element has its type byte, and the point's body after it
    // is left out of the comparison.
    EXPECT_EQ(toHex(writer.toBytes()).substr(0, 17), "0A 01 00 00 00 28");
    // The reader works on the writer's view of its bytes and needs the same registry, since the
    // default one has no adapter for id 40.
    BinaryReaderImpl reader(writer.toBytes(), registry);
    EXPECT_EQ(reader.read(), Value(List{point}));
}

TEST(LarderListValue, ResolvesThroughTheRegistryHook) {
    struct Resolver : LarderListResolver {
        // Mutable because resolve() is const, and the test has to count the calls.
        mutable int calls = 0;
        std::vector<Value> resolve(const QString& box, const std::vector<Key>& keys) const override {
            ++calls;
            std::vector<Value> out;
            for (const Key& k : keys) {
                // Leaves out keys it does not find, so the result can be shorter than the list of
                // keys and positions shift.
                if (k != Key("absent")) {
                    out.push_back(box + ":" + k.toString());
                }
            }
            return out;
        }
    };
    auto resolver = std::make_shared<Resolver>();
    TypeRegistryImpl registry;
    registry.setLarderListResolver(resolver);
    // Written with the default registry, which has no resolver: writing needs only the box name
    // and the keys.
    const QByteArray bytes = encodeValue(
        Value::object(std::make_shared<LarderList>("SONGS", std::vector<Key>{Key(1), Key("absent"), Key("b")})));
    BinaryReaderImpl reader(bytes, registry);
    const Value v = reader.read();
    const LarderList* list = asLarderList(v);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->boxName(), "SONGS");
    EXPECT_EQ(list->keys().size(), 3u);
    // Reading the list does not resolve it. The keys are available right away, and the first use
    // of the contents, length() on the next line, calls the resolver.
    EXPECT_FALSE(list->isResolved());
    // Counts the values found, not the keys: of 1, "absent" and "b" two remain. So index 1 below
    // is "b", although that is the third key.
    EXPECT_EQ(list->length(), 2);
    EXPECT_EQ(list->at(1), Value("SONGS:b"));
    EXPECT_EQ(list->values().size(), 2u);
    EXPECT_EQ(resolver->calls, 1);  // resolved once, then kept
    EXPECT_THROW(list->at(2), ProgramError);

    // Read without a resolver: using it fails as for a box that is not open.
    const Value unbound = decodeValue(bytes);
    // An unresolved list can be read and passed around. The error comes only when its contents are
    // asked for, and its type name below still works.
    EXPECT_EQ(test::larderErrorOf([&] { asLarderList(unbound)->values(); }),
              "To use this list, you have to open the box \"SONGS\" first.");
    EXPECT_EQ(unbound.typeName(), "LarderList");
}

// ASCII goes eight, then four units at a time: runs of every length around
// those, with other characters and surrogates before, inside and after them.
TEST(Utf8, EncodesAsciiRunsAroundOtherCharacters) {
    // One character for each encoded length above one byte, with the pair of surrogates for four,
    // and both ends of the range U+0080 to U+00FF, which fits in eight bits but is not ASCII.
    const QString others[] = {QStringLiteral("\u00e9"), QStringLiteral("\u4e2d"), QStringLiteral("\U0001F600"),
                              QStringLiteral("\u0080"), QStringLiteral("\u00ff")};
    // 17 is two groups of eight and one unit more, so the lengths pass 4, 8, 12 and 16 from both
    // sides, and 0 leaves no run at all.
    for (int run = 0; run <= 17; ++run) {
        for (const QString& other : others) {
            // The letter changes with the length, a for 0 up to r for 17, so a failure's text
            // shows which run it came from.
            const QString ascii(run, QLatin1Char('a' + run));
            for (const QString& text : {ascii, ascii + other, other + ascii, ascii + other + ascii + QChar(0x7F)}) {
                // A UTF-16 unit needs at most three bytes; a pair of surrogates needs four for its
                // two units. The extra byte keeps the buffer from being empty when the text is, so
                // data() is a real address.
                std::vector<std::uint8_t> out(std::size_t(text.size()) * 3 + 1);
                const std::uint8_t* end = utf8::encode(text, out.data());
                ASSERT_NE(end, nullptr);
                // encode() returns the end of what it wrote, so the length is the distance from
                // the start. Qt's own encoder gives the expected bytes.
                EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out.data()), end - out.data()), text.toUtf8())
                    << run;
            }
        }
        // A high surrogate with nothing after it must give null after a run of any of these
        // lengths, so the fast path may not step over it. The buffer is a temporary that lives
        // until the end of the whole expression, long enough for comparing the pointer.
        EXPECT_EQ(utf8::encode(QString(run, QLatin1Char('x')) + QChar(0xD800), std::vector<std::uint8_t>(40).data()),
                  nullptr);
    }
}

TEST(Utf8, EncodesAndValidatesStrictly) {
    const QString text = QStringLiteral("a\u00e9\u4e2d\U0001F600");
    // The four characters take one byte more each, 10 in all, which is the 0A in the count below.
    EXPECT_EQ(utf8::encodedLength(text), 1u + 2 + 3 + 4);
    EXPECT_EQ(toHex(encodeValue(Value(text))), "04 0A 00 00 00 61 C3 A9 E4 B8 AD F0 9F 98 80");
    EXPECT_TRUE(utf8::hasUnpairedSurrogate(QString(QChar(0xD83D))));
    // Both halves are there but in the wrong order, low before high, so neither has a partner.
    // Counting halves would not notice.
    EXPECT_TRUE(utf8::hasUnpairedSurrogate(QString(QChar(0xDE00)) + QChar(0xD83D)));
    EXPECT_FALSE(utf8::hasUnpairedSurrogate(QStringLiteral("\U0001F600")));
    // Every valid sequence boundary decodes; Qt's decoder agrees on valid input.
    for (const char* hex :
         {"7F", "C2 80", "DF BF", "E0 A0 80", "ED 9F BF", "EE 80 80", "EF BF BF", "F0 90 80 80", "F4 8F BF BF"}) {
        // The sequences stand at the edges of what is valid: 7F and C2 80 where one byte turns
        // into two, ED 9F BF and EE 80 80 on either side of the surrogates, and F4 8F BF BF for
        // U+10FFFF. The failure cases for reading lie just past some of these.
        const QByteArray b = fromHex(hex);
        auto decoded = utf8::decode(reinterpret_cast<const std::uint8_t*>(b.data()), std::size_t(b.size()));
        ASSERT_TRUE(decoded) << hex;
        EXPECT_EQ(*decoded, QString::fromUtf8(b)) << hex;
    }
}

// A text that begins with U+FEFF (a byte order mark in UTF-8) is text like any
// other: it reads back with the mark, as a value, inside lists and maps, and
// as a key.
TEST(Utf8, ALeadingByteOrderMarkReadsBack) {
    const QString bom(QChar(0xFEFF));
    // The doubled mark would show a decoder that drops only the first, and the mark after a letter
    // is the control that is not at the start.
    const QString texts[] = {bom, bom + bom, bom + QStringLiteral("title"), bom + QStringLiteral("\u00e9"),
                             QStringLiteral("a") + bom};
    for (const QString& text : texts) {
        const QByteArray utf8 = text.toUtf8();
        auto decoded = utf8::decode(reinterpret_cast<const std::uint8_t*>(utf8.data()), std::size_t(utf8.size()));
        ASSERT_TRUE(decoded);
        // A dropped mark shows up here as a length one short, easier to read than two texts that
        // look alike when printed.
        EXPECT_EQ(decoded->size(), text.size());
        EXPECT_EQ(*decoded, text);

        // Puts the text in each place where it is decoded as part of a value: alone, in a typed
        // list, as a map's key and value, and in a general list.
        const Value values[] = {Value(text), Value(List(ElementKind::Text, {text, "x"})), Value(Map{{text, text}}),
                                Value(List{text, nullptr})};
        for (const Value& value : values) {
            EXPECT_EQ(decodeValue(encodeValue(value)), value) << toHex(encodeValue(value));
        }

        // A frame's key is a Key and not a Value, so the round trips above do not cover it.
        const QByteArray frame = test::encodeFrame(Frame(Key(text), Value(1)));
        BinaryReaderImpl reader(frame, test::defaultRegistry());
        FramePtr read = reader.readFrame(0);
        // The frame pointer can be null, and the key is read through it next, so the test has to
        // stop here in that case.
        ASSERT_TRUE(read);
        EXPECT_EQ(read->key(), Key(text));
    }
}

}  // namespace
}  // namespace tunora::larder
