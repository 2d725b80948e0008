#include "devuduv/helpers/helpers.h"

#include "test_data.h"

#include <gtest/gtest.h>

#include <vector>

namespace tunora::devuduv {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::json;

TEST(Nav, WalksMapsAndListsAndPropagatesNull) {
    const Value root = json(R"({"a": {"b": [{"c": "deep"}, 7], "n": null}, "e": []})");
    struct Case {
        const char* name;
        std::vector<Step> path;
        Value expected;
    };
    const Case cases[] = {
        {"key, key, position, key", {u"a"_s, u"b"_s, 0, u"c"_s}, u"deep"_s},
        {"last position", {u"a"_s, u"b"_s, 1}, 7},
        {"missing first key", {u"x"_s, u"b"_s, 0}, Value()},
        {"missing key deeper", {u"a"_s, u"z"_s}, Value()},
        {"null stays null past any step", {u"a"_s, u"n"_s, 5, u"k"_s}, Value()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nav(root, c.path), c.expected) << c.name;
    }
    EXPECT_TRUE(nav(Value(), {u"a"_s, 0}).isNull());
    EXPECT_TRUE(identical(nav(root, {}), root));
    EXPECT_TRUE(identical(nav(root, {u"a"_s, u"b"_s}), root["a"]["b"]));  // shares, never copies
}

TEST(Nav, StepsAValueCannotTakeFail) {
    const Value root = json(R"({"list": [1], "empty": [], "n": 3, "t": true, "s": "text", "m": {}})");
    struct Case {
        const char* name;
        std::vector<Step> path;
    };
    const Case cases[] = {
        {"position 0 of an empty list", {u"empty"_s, 0}},
        {"position past the end", {u"list"_s, 1}},
        {"negative position", {u"list"_s, -1}},
        {"key on a list", {u"list"_s, u"k"_s}},
        {"position on a map", {u"m"_s, 0}},
        {"step on a number", {u"n"_s, u"k"_s}},
        {"step on a truth value", {u"t"_s, 0}},
        {"step on a text", {u"s"_s, u"k"_s}},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(nav(root, c.path), NavError) << c.name;
    }
    try {
        nav(root, {u"list"_s, u"k"_s});
        ADD_FAILURE() << "a key on a list was walked";
    } catch (const ProgramError& e) {
        EXPECT_EQ(e.message(), u"Cannot walk list.k: a value of type 'List<dynamic>' cannot take the last step"_s);
    }
}

TEST(ContinuationString, CarriesTheTokenTwice) {
    EXPECT_EQ(getContinuationString(u"T0k=="_s), u"&ctoken=T0k==&continuation=T0k=="_s);
}

}  // namespace
}  // namespace tunora::devuduv
