/*
 * Checks parseJson and writeJson against literal expectations, against each other and, for a wide
 * table of inputs, against the separate reader test::referenceJson. Text goes in as a byte view
 * and comes out as a Value, whose number kinds, key order and contents are compared; malformed
 * text and values without a JSON form have to end in JsonError. The tests share no state, so their
 * order doesn't matter. Later ones also check that parsed parts outlive the parse and that two
 * threads can parse at once.
 */
#include "platform/json/json.h"

#include "support/fixtures.h"
#include "support/json_reference.h"

#include <gtest/gtest.h>

#include <thread>

namespace tunora {
namespace {

TEST(Json, KeyOrderAndNumberKindsSurviveParseAndWrite) {
    const QByteArray text = R"({"z":1,"a":{"y":2.5,"b":[1,2.0,-3,1e2]},"m":null,"t":true})";
    const Value v = parseJson(QByteArrayView(text));
    EXPECT_EQ(v.toMap().keys(), QStringList({"z", "a", "m", "t"}));
    EXPECT_EQ(v["a"].toMap().keys(), QStringList({"y", "b"}));
    EXPECT_TRUE(v["z"].isInteger());
    EXPECT_TRUE(v["a"]["b"][0].isInteger());
    EXPECT_TRUE(v["a"]["b"][1].isDouble());
    EXPECT_TRUE(v["a"]["b"][3].isDouble());
    // The number read from 1e2 is a double, so it is written as 100.0 and not 100; without the
    // fraction it would come back as an integer on the next parse.
    EXPECT_EQ(writeJson(v),
              QByteArray(R"({"z":1,"a":{"y":2.5,"b":[1,2.0,-3,100.0]},"m":null,"t":true})"));
    EXPECT_EQ(parseJson(QByteArrayView(writeJson(v))), v);
}

TEST(Json, AnEmptyInputIsAMalformedDocument) {
    // An empty body arrives as a view without any bytes behind it.
    EXPECT_THROW(parseJson(QByteArrayView()), JsonError);
    EXPECT_THROW(parseJson(QByteArrayView(QByteArray())), JsonError);
    EXPECT_THROW(parseJson(QString()), JsonError);
}

TEST(Json, ALeadingByteOrderMarkInATextIsKept) {
    // The mark stands as its three UTF-8 bytes in the key and the first text, and as a JSON escape
    // in the second. A decoder that took leading EF BB BF for an encoding signature would drop it,
    // and the key would no longer match.
    const Value v =
        parseJson(QByteArrayView("{\"\xEF\xBB\xBFk\":\"\xEF\xBB\xBFv\",\"a\":\"\\ufeffw\"}"));
    EXPECT_EQ(v.toMap().keys(), QStringList({QStringLiteral("\uFEFFk"), QStringLiteral("a")}));
    EXPECT_EQ(v[QStringLiteral("\uFEFFk")], Value(QStringLiteral("\uFEFFv")));
    EXPECT_EQ(v["a"], Value(QStringLiteral("\uFEFFw")));
}

TEST(Json, DuplicateKeyTakesLastValueAtFirstPosition) {
    const Value v = parseJson(QByteArrayView(R"({"a":1,"b":2,"a":3})"));
    EXPECT_EQ(v.toMap().keys(), QStringList({"a", "b"}));
    EXPECT_EQ(v["a"], Value(3));
}

TEST(Json, RepeatedKeysAroundNestedObjectsAndInLargeObjects) {
    // The nested object uses the repeated key too, between its two uses.
    const Value nested = parseJson(QByteArrayView(R"({"a":1,"b":{"a":2,"c":[{"a":4}]},"a":3})"));
    EXPECT_EQ(nested, Value(Map{{"a", 3}, {"b", Map{{"a", 2}, {"c", List{Map{{"a", 4}}}}}}}));
    QByteArray large = "{";
    Map expected;
    // Writes k0 to k39, each with a comma after it, so that the repeated keys can follow in the
    // same object.
    for (int i = 0; i < 40; ++i) {
        large += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
        expected.insert(QStringLiteral("k%1").arg(i), i);
    }
    // Here k7 and k39 come a second time in the outer object, while k7 is also a plain text and a
    // key of a nested object. Those two uses must not count as repeats of the outer key.
    large += R"("k7":"last","short":"k7","k39":{"k7":true}})";
    expected.insert("k7", "last");
    expected.insert("short", "k7");
    expected.insert("k39", Map{{"k7", true}});
    const Value v = parseJson(QByteArrayView(large));
    EXPECT_EQ(v, Value(expected));
    // Seven keys, k0 to k6, come before the first k7, so it stays at index 7 although its value
    // comes from the end of the text.
    EXPECT_EQ(v.toMap().keys().indexOf("k7"), 7);
}

TEST(Json, NumbersAtTheEdgesOfInt64) {
    EXPECT_EQ(parseJson(QByteArrayView("9223372036854775807")),
              Value(std::int64_t(9223372036854775807LL)));
    EXPECT_EQ(parseJson(QByteArrayView("-9223372036854775808")),
              Value(std::numeric_limits<std::int64_t>::min()));
    // One more than the largest int64, so the number turns into a double and is not refused or
    // wrapped around.
    EXPECT_TRUE(parseJson(QByteArrayView("9223372036854775808")).isDouble());
    EXPECT_TRUE(parseJson(QByteArrayView("1.0")).isDouble());
}

TEST(Json, NumbersPastSixtyFourBitsAreDoublesAndTooSmallOnesZero) {
    struct Case {
        const char* json;
        Value value;
    };
    // Integers outside int64 become the nearest double. Underflow gives a zero that keeps its
    // sign: 0.0000001e-320 is 1e-327, far below the smallest double of about 4.9e-324. A plain -0
    // has neither fraction nor exponent, so it is the integer 0 and has no sign to keep.
    const Case cases[] = {
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"18446744073709551616", 18446744073709551616.0},
        {"-9223372036854775809", -9223372036854775809.0},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"0.0000001e-320", 0.0},
        {"4.9e-324", 4.9e-324},
        {"-0", 0},
        {"1.5E+2", 150.0},
        {"[0,-0.0,1e0,2e-1]", List{0, -0.0, 1.0, 0.2}},
    };
    for (const Case& c : cases) {
        const Value v = parseJson(QByteArrayView(c.json));
        EXPECT_EQ(v, c.value) << c.json;
        // In C++ 0.0 and -0.0 compare equal, so the sign of a zero needs a check of its own.
        if (v.isDouble()) {
            EXPECT_EQ(std::signbit(v.toDouble()), std::signbit(c.value.toDouble())) << c.json;
        }
    }
    // Overflow is an error, unlike underflow. The last number lies just past the largest double,
    // about 1.7976931348623157e308, and would round to infinity.
    for (const char* tooLarge : {"1e400", "-1e400", "1.7976931348623159e308"}) {
        EXPECT_THROW(parseJson(QByteArrayView(tooLarge)), JsonError) << tooLarge;
    }
}

TEST(Json, EscapesAreUndoneInKeysAndTexts) {
    const Value v = parseJson(QByteArrayView(
        R"({"a\"b":"\"\\\/\b\f\n\r\t","\u00e9":"\ud83c\udfb5\u0000x","plain":"\u20ac and more text than thirty-two bytes"})"));
    EXPECT_EQ(v.toMap().keys(), (QStringList{QStringLiteral("a\"b"), QStringLiteral("\u00e9"),
                                             QStringLiteral("plain")}));
    EXPECT_EQ(v[QStringLiteral("a\"b")], Value(QStringLiteral("\"\\/\b\f\n\r\t")));
    EXPECT_EQ(v[QStringLiteral("\u00e9")],
              Value(QStringLiteral("\U0001F3B5") + QChar(0) + QStringLiteral("x")));
    EXPECT_EQ(v["plain"], Value(QStringLiteral("\u20ac and more text than thirty-two bytes")));
}

TEST(Json, AgreesWithAPlainReadingOfTheDocumentTree) {
    // Whatever the input, the reader gives what the plain reading gives, or
    // both refuse it.
    const char* inputs[] = {
        R"({"a":[1,2.5,-3,true,false,null,"x"],"b":{"c":{}},"d":[]})",
        R"( { "spaced" : [ 1 , { "x" : "y" } ] } )",
        "\t\n[\r\n1\n]\n",
        R"({"k":1,"k":{"k":2},"k":[3]})",
        "[1,2,]",
        "[1 2]",
        "{\"a\"}",
        "{\"a\":}",
        "{1:2}",
        "[,1]",
        "truex",
        "[true false]",
        "{\"a\":1 \"b\":2}",
        "[1]]",
        "{\"a\":1}}",
        "[[]",
        "nan",
        "Infinity",
        "-Infinity",
        "01.5",
        "2.",
        ".5",
        "-",
        "1e",
        "1e+",
        "\"\\x\"",
        "\"\\u12\"",
        "\"\\u12G4\"",
        "\"\\udc00\"",
        "\"\\ud800x\"",
        "\"\\ud800\\u0041\"",
        "\"abc",
        "[\"a\"x]",
        "{\"a\":1,}",
        "[null,]",
        "\"\\",
        "[\"\"]",
        "\"\"",
        "true false",
        "[truefalse]",
        "[1,null,\"\\u0041\"]",
        "{\"\":\"\"}",
        "[1.0e+2,-0.5E-1]",
    };
    for (const char* input : inputs) {
        const QByteArrayView bytes(input);
        const std::optional<Value> reference = test::referenceJson(bytes);
        std::optional<Value> mine;
        // Only JsonError counts as a refusal and leaves mine empty; another kind of exception
        // would escape and fail the test.
        try {
            mine = parseJson(bytes);
        } catch (const JsonError&) {
        }
        // Stops the test at a disagreement, so that the reference can be dereferenced below once
        // mine is known to hold a value.
        ASSERT_EQ(mine.has_value(), reference.has_value()) << input;
        if (mine) {
            EXPECT_EQ(*mine, *reference) << input;
        }
    }
    // Stands after the table because the inputs above need no fixtures, and before the loop that
    // reads them.
    TUNORA_NEED_SHARED_FIXTURES();
    for (const char* name :
         {"get_watch_playlist_20250630.json", "get_album_not_signed_in_20250611.json",
          "search_basic_top_result_20231228.json", "../player/web_watch_pbj_regular_2020.json",
          "../lrclib/api_get_200.json"}) {
        const QByteArray bytes = test::readFixture(
            test::sharedFixture(QStringLiteral("music/") + QString::fromUtf8(name)));
        // If the reference reader refused a recorded answer, value() would throw and fail the test
        // here.
        EXPECT_EQ(parseJson(QByteArrayView(bytes)),
                  test::referenceJson(QByteArrayView(bytes)).value())
            << name;
    }
}

TEST(Json, MalformedInputGivesAnError) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The bytes C0 AF spell a slash, U+002F, in two bytes where one is enough, which UTF-8
    // forbids. The last entry nests 600 arrays and must fail, while 500 below must pass, so the
    // depth bound lies between them.
    const Case cases[] = {
        {"empty", ""},
        {"truncated object", R"({"a":1)"},
        {"trailing comma", "[1,2,]"},
        {"single quotes", "{'a':1}"},
        {"unquoted key", "{a:1}"},
        {"bare word", "nul"},
        {"two roots", "1 2"},
        {"control character in string", "\"a\x01\""},
        {"bad escape", R"("\q")"},
        {"lone high surrogate escape", R"("\ud800")"},
        {"invalid UTF-8", "\"\xff\xfe\""},
        {"overlong UTF-8", "\"\xc0\xaf\""},
        {"leading zero", "012"},
        {"too deep", QByteArray(600, '[') + QByteArray(600, ']')},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(parseJson(QByteArrayView(c.bytes)), JsonError) << c.name;
    }
    // Deep but within the bound is fine.
    EXPECT_NO_THROW(parseJson(QByteArrayView(QByteArray(500, '[') + QByteArray(500, ']'))));
}

TEST(Json, WritesEscapesDoublesAndIndentation) {
    struct Case {
        const char* name;
        Value value;
        const char* json;
    };
    // A slash and é are written as they are, but an unpaired surrogate has no UTF-8 form and
    // becomes an escape. Doubles keep a fraction or an exponent: 0.000001 is still written out,
    // 1.5e-7 is not, and the exponent form starts again at 1e21. The byte array is given its
    // length, since its first byte is zero and would end a C string.
    const Case cases[] = {
        {"escapes", QString::fromUtf8("\"\\\n\t\x01/é"), R"("\"\\\n\t\u0001/é")"},
        {"unpaired surrogate", QString(QChar(0xD800)), R"("\ud800")"},
        {"paired surrogates", QString::fromUtf8("\xf0\x9f\x8e\xb5"), "\"\xf0\x9f\x8e\xb5\""},
        {"integral double", 100.0, "100.0"},
        {"negative zero", -0.0, "-0.0"},
        {"fraction", 0.1, "0.1"},
        {"small", 0.000001, "0.000001"},
        {"smaller", 1.5e-7, "1.5e-7"},
        {"large", 1e21, "1e+21"},
        {"below 1e21", 123456789012345680000.0, "123456789012345680000.0"},
        {"bytes", Value::bytes(QByteArray("\x00\xff", 2)), "[0,255]"},
        {"empty collections", Map{{"l", List{}}, {"m", Map{}}}, R"({"l":[],"m":{}})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(writeJson(c.value), QByteArray(c.json)) << c.name;
    }
    const Value nested = Map{{"a", List{1, Map{{"b", nullptr}}}}, {"c", Map{}}};
    // An indent puts members on lines of their own and a space after the colon, but the empty map
    // stays {}.
    EXPECT_EQ(
        writeJson(nested, "  "),
        QByteArray("{\n  \"a\": [\n    1,\n    {\n      \"b\": null\n    }\n  ],\n  \"c\": {}\n}"));
}

TEST(Json, RefusesValuesWithoutAJsonForm) {
    EXPECT_THROW(writeJson(std::numeric_limits<double>::infinity()), JsonError);
    EXPECT_THROW(writeJson(List{std::nan("")}), JsonError);
    EXPECT_THROW(writeJson(DateTime::fromMillis(0)), JsonError);
    // The type decides here and not the size: 5 would fit an ordinary integer, yet a BigInt is
    // refused.
    EXPECT_THROW(writeJson(BigInt(5)), JsonError);
}

TEST(Json, RecordedAnswersRoundTrip) {
    TUNORA_NEED_SHARED_FIXTURES();
    for (const char* name :
         {"get_watch_playlist_20250630.json", "get_album_not_signed_in_20250611.json",
          "search_basic_top_result_20231228.json"}) {
        const QByteArray bytes = test::readFixture(
            test::sharedFixture(QStringLiteral("music/") + QString::fromUtf8(name)));
        const Value v = parseJson(QByteArrayView(bytes));
        ASSERT_TRUE(v.isMap()) << name;
        // Compares values and not bytes, because the spelling may change on the way: 1e2, for one,
        // is written as 100.0.
        EXPECT_EQ(parseJson(QByteArrayView(writeJson(v))), v) << name;
        EXPECT_EQ(parseJson(QByteArrayView(writeJson(v, "  "))), v) << name;
    }
}

TEST(Json, TextsOfEverySizeAndWidthReadBackAndOutliveTheParse) {
    // Around the bound of texts shared within an answer (32 bytes) and of
    // texts laid out together (a quarter of a block), in one, two, three and
    // four bytes a character, often enough to fill many blocks.
    Map expected;
    int key = 0;
    for (int repeat = 0; repeat < 8; ++repeat) {
        // Here n counts characters, not bytes: 8 of the four-byte unit already make 32 bytes of
        // UTF-8. With 8 repeats, 16 lengths and 4 units the map gets 512 texts.
        for (int n : {0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 100, 1022, 1023, 1024, 1025, 3000}) {
            for (const QString& unit : {QStringLiteral("a"), QStringLiteral("\u00e9"),
                                        QStringLiteral("\u20ac"), QStringLiteral("\U0001F3B5")}) {
                expected.insert(QStringLiteral("k%1").arg(key++), unit.repeated(n));
            }
        }
    }
    QString kept;
    {
        // The written text is a temporary that is gone after this statement, so parsed must not
        // point into it.
        const Value parsed = parseJson(QByteArrayView(writeJson(expected)));
        EXPECT_EQ(parsed, Value(expected));
        // Keys k0 to k3 hold the empty texts and k4 a single a, which makes k5 the first é. The
        // copy is read after parsed has been destroyed.
        kept = parsed["k5"].toText();  // one é
    }
    EXPECT_EQ(kept, QStringLiteral("\u00e9"));
}

TEST(Json, PartsOfAParsedAnswerStayUsableAndChangeableAfterIt) {
    Value kept;
    {
        const Value v =
            parseJson(QByteArrayView(R"({"a":[{"x":1,"y":[true,"s"]},{"x":2}],"b":{"c":null}})"));
        kept = v["a"];
    }
    // A second parse after the first document is gone: if it reused memory that kept still refers
    // to, the text written next would show it.
    const Value again = parseJson(QByteArrayView(R"({"z":[1,2,3]})"));
    EXPECT_EQ(writeJson(kept), QByteArray(R"([{"x":1,"y":[true,"s"]},{"x":2}])"));
    // Copies of a List or Map share their contents with the value they came from, so what is
    // changed through list and first shows up in kept below.
    List list = kept.toList();
    list.append(Map{{QStringLiteral("x"), 3}});
    Map first = list.at(0).toMap();
    first.insert(QStringLiteral("z"), 9);
    // The key x exists already, so it gets the new value in its old place, while the new key z
    // goes to the end.
    first.insert(QStringLiteral("x"), 0);
    kept[0]["y"].toList().append(2.5);
    EXPECT_EQ(writeJson(kept), QByteArray(R"([{"x":0,"y":[true,"s",2.5],"z":9},{"x":2},{"x":3}])"));
    EXPECT_EQ(writeJson(again), QByteArray(R"({"z":[1,2,3]})"));
}

TEST(Json, DocumentsParsedOnTwoThreadsAtOnceReadBackWhole) {
    // Two documents of different sizes, so a buffer or parser the threads
    // shared would hand one of them the other's bytes.
    const auto document = [](const QString& tag, int records) {
        Map map;
        for (int i = 0; i < records; ++i) {
            map.insert(tag + QString::number(i),
                       Map{{QStringLiteral("title"), tag.repeated(1 + i % 7)},
                           {QStringLiteral("n"), i},
                           {QStringLiteral("list"), List{1.5, i, tag}}});
        }
        return Value(map);
    };
    const Value small = document(QStringLiteral("s"), 300);
    const Value large = document(QStringLiteral("large"), 3000);
    const QByteArray smallText = writeJson(small);
    const QByteArray largeText = writeJson(large);
    constexpr int kRounds = 40;
    const auto parseAll = [](const QByteArray& text, const Value& expected) {
        int whole = 0;
        for (int round = 0; round < kRounds; ++round) {
            // An exception that left the thread's function would end the whole process; caught
            // here, it just leaves the round uncounted.
            try {
                whole += parseJson(QByteArrayView(text)) == expected ? 1 : 0;
            } catch (const JsonError&) {
            }
        }
        return whole;
    };
    int largeWhole = 0;
    std::thread worker([&] { largeWhole = parseAll(largeText, large); });
    const int smallWhole = parseAll(smallText, small);
    // The join has to come before largeWhole is read, since the worker writes it through a
    // reference.
    worker.join();
    EXPECT_EQ(smallWhole, kRounds);
    EXPECT_EQ(largeWhole, kRounds);
}

}  // namespace
}  // namespace tunora
