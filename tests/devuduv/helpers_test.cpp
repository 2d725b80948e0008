/*
 * Checks the helpers that walk service answers and find the tokens for their next pages. nav()
 * follows a path of keys and positions, and the tests separate a path that ends in null from one
 * that throws. The token tests then follow paging: a token is read from a page in one of several
 * forms, turned into query text, and the rows of a continuation answer are gathered. Null passes
 * through these helpers, so their calls can be chained without checks in between.
 */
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
    // Keys step into maps and positions into lists: a, b, 0, c reaches "deep", and a, b, 1 reaches
    // 7. An absent key gives null, and once the value is null the remaining steps are not tested
    // against it, whatever their kind.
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
    // An empty path must return the root itself and not merely an equal value, hence identical()
    // in place of a plain comparison.
    EXPECT_TRUE(identical(nav(root, {}), root));
    EXPECT_TRUE(identical(nav(root, {u"a"_s, u"b"_s}), root["a"]["b"]));  // shares, never copies
}

TEST(Nav, StepsAValueCannotTakeFail) {
    const Value root = json(R"({"list": [1], "empty": [], "n": 3, "t": true, "s": "text", "m": {}})");
    struct Case {
        const char* name;
        std::vector<Step> path;
    };
    // Only an absent key is forgiven. A position outside its list, negative ones included, throws
    // just as a step of the wrong kind does, so callers cannot probe a list's length by looking
    // for null.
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
    // EXPECT_THROW would hide the message, so the exception is caught by hand, and as ProgramError
    // to show that a handler for the base type receives it. The text joins the steps with dots, up
    // to and including the one that failed.
    try {
        nav(root, {u"list"_s, u"k"_s});
        ADD_FAILURE() << "a key on a list was walked";
    } catch (const ProgramError& e) {
        EXPECT_EQ(e.message(), u"Cannot walk list.k: a value of type 'List<dynamic>' cannot take the last step"_s);
    }
}

TEST(ContinuationString, CarriesTheTokenTwice) {
    // The "==" stays as it is: the token is not percent-encoded on its way into the query text.
    EXPECT_EQ(getContinuationString(u"T0k=="_s), u"&ctoken=T0k==&continuation=T0k=="_s);
    EXPECT_EQ(continuationOf(Value(u"T"_s)), Value(u"&ctoken=T&continuation=T"_s));
    // Null in gives null out, so the result of nextToken() can be passed on even when there is no
    // further page.
    EXPECT_TRUE(continuationOf(Value()).isNull());
}

TEST(Continuations, TheTokenInEitherForm) {
    struct Case {
        const char* name;
        const char* holder;
        Value token;
    };
    // The newer form counts only as the last entry of the contents; the same item followed by a
    // row yields null. Its token may sit directly in the endpoint or inside a list of commands,
    // where entries of other kinds are passed over.
    const Case cases[] = {
        {"older form", R"({"contents": [{}], "continuations": [{"nextContinuationData": {"continuation": "OLD"}}]})",
         u"OLD"_s},
        {"a continuation item ending the contents", R"({"contents": [{"row": 1}, {"continuationItemRenderer":
            {"continuationEndpoint": {"continuationCommand": {"token": "NEW"}}}}]})",
         u"NEW"_s},
        {"its command among others", R"({"contents": [{"continuationItemRenderer": {"continuationEndpoint":
            {"commandExecutorCommand": {"commands": [{"playlistVotingRefreshPopupCommand": {}},
            {"continuationCommand": {"token": "WRAPPED"}}]}}}}]})",
         u"WRAPPED"_s},
        {"a continuation item elsewhere than at the end", R"({"contents": [{"continuationItemRenderer":
            {"continuationEndpoint": {"continuationCommand": {"token": "NEW"}}}}, {"row": 1}]})",
         Value()},
        {"a continuation item without a token", R"({"contents": [{"continuationItemRenderer": {}}]})", Value()},
        {"empty contents", R"({"contents": []})", Value()},
        {"nothing", R"({})", Value()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nextToken(json(c.holder)), c.token) << c.name;
    }
    EXPECT_TRUE(nextToken(Value()).isNull());
}

TEST(Continuations, AppendedItemsOfEveryActionWithoutTheContinuationItems) {
    const AppendedItems appended = appendedContinuationItems(json(R"({"onResponseReceivedActions": [
        {"appendContinuationItemsAction": {"continuationItems": [{"row": 1}, {"continuationItemRenderer":
            {"continuationEndpoint": {"continuationCommand": {"token": "FIRST"}}}}]}},
        {"otherAction": {}},
        {"appendContinuationItemsAction": {"continuationItems": [{"row": 2}, {"continuationItemRenderer":
            {"continuationEndpoint": {"continuationCommand": {"token": "LAST"}}}}]}}]})"));
    EXPECT_TRUE(appended.present);
    EXPECT_EQ(Value(appended.items), json(R"([{"row": 1}, {"row": 2}])"));
    // Both append actions carry a token, and the later one wins, while their rows are joined in
    // order.
    EXPECT_EQ(appended.token, Value(u"LAST"_s));

    const AppendedItems last = appendedContinuationItems(test::appendedContinuation({json(R"({"row": 3})")}));
    // The `present` flag tells a final page, which has rows but no token, from an answer without
    // any append action, as in the loop below.
    EXPECT_TRUE(last.present);
    EXPECT_EQ(Value(last.items), json(R"([{"row": 3}])"));
    EXPECT_TRUE(last.token.isNull());

    for (const char* answer :
         {R"({})", R"({"onResponseReceivedActions": []})", R"({"onResponseReceivedActions": [{"otherAction": {}}]})"}) {
        EXPECT_FALSE(appendedContinuationItems(json(answer)).present) << answer;
    }
    EXPECT_FALSE(appendedContinuationItems(Value()).present);
}

}  // namespace
}  // namespace tunora::devuduv
