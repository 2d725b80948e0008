// The router: go versus push, stacks kept across branch switches, the
// player over the shell, and the route table's nesting.
#include "app/router/router.h"
#include "app/router/route_table.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

// Lists the branch's stack from its root to the page on top. Only paths are compared, so a page's
// extra and key need checks of their own.
QStringList paths(const Router& router, int branch) {
    QStringList list;
    for (const Router::Entry& e : router.entries(branch)) {
        list.append(e.path);
    }
    return list;
}

TEST(RouteTable, NestingAndBranches) {
    const RouteSpec* playlist = findRoute(u"/saved/downloads_page/download_playlist_page"_s);
    // Stops the case here on a null route, since the lines below dereference it.
    ASSERT_NE(playlist, nullptr);
    EXPECT_EQ(playlist->branch, 2);
    QStringList chain;
    for (const RouteSpec* r : routeChain(*playlist)) {
        chain.append(r->path);
    }
    // The chain runs from the outermost route inwards and ends with the route itself, so a page
    // three levels deep gives three entries.
    EXPECT_EQ(chain, (QStringList{u"/saved"_s, u"/saved/downloads_page"_s,
                                  u"/saved/downloads_page/download_playlist_page"_s}));
    EXPECT_EQ(findRoute(u"/settings/player/equalizer"_s)->parent, u"/settings/player"_s);
    // The player belongs to no branch, which -1 marks; it lies over whichever branch is current.
    EXPECT_EQ(findRoute(u"/player"_s)->branch, -1);
    EXPECT_EQ(findRoute(u"/nowhere"_s), nullptr);
    // The query is left out of the lookup, so "/browse?x=1" finds the route of "/browse".
    EXPECT_EQ(findRoute(u"/browse?x=1"_s)->page, u"BrowsePage"_s);
}

TEST(Router, StartsAtHomeWithEveryBranchAtItsRoot) {
    Router router(nullptr);
    EXPECT_EQ(router.currentBranch(), 0);
    EXPECT_EQ(router.location(), u"/"_s);
    // A branch has its root entry before it is first visited, so taking the front or back of its
    // entries is valid from the start.
    for (int b = 0; b < kBranchCount; ++b) {
        EXPECT_EQ(router.entries(b).size(), 1);
    }
}

TEST(Router, GoReplacesTheLocationAndPushStacksOnIt) {
    Router router(nullptr);
    router.push(u"/browse"_s, QVariantMap{{u"endpoint"_s, QVariantMap{}}});
    router.push(u"/browse"_s);
    // The same path pushed twice makes two entries; duplicates are not merged.
    EXPECT_EQ(paths(router, 0), (QStringList{u"/"_s, u"/browse"_s, u"/browse"_s}));
    // A chip replaces the location: back returns to "/".
    router.go(u"/chip"_s, QVariantMap{{u"title"_s, u"Chill"_s}});
    EXPECT_EQ(paths(router, 0), (QStringList{u"/"_s, u"/chip"_s}));
    EXPECT_EQ(router.entries(0).back().extra.toMap().value(u"title"_s), u"Chill"_s);
    EXPECT_TRUE(router.pop());
    EXPECT_EQ(router.location(), u"/"_s);
    EXPECT_FALSE(router.pop()) << "the root page stays";
}

TEST(Router, BranchStacksSurviveSwitchingAndTheCurrentOneReturnsToItsRoot) {
    Router router(nullptr);
    router.push(u"/browse"_s);
    router.goBranch(2);
    router.push(u"/saved/history_page"_s);
    router.goBranch(0);
    EXPECT_EQ(router.location(), u"/browse"_s);
    router.goBranch(2);
    EXPECT_EQ(router.location(), u"/saved/history_page"_s);
    // Branch 2 is already current this time, so the call drops the history page instead of
    // restoring the stack as the one before did.
    router.goBranch(2);
    EXPECT_EQ(router.location(), u"/saved"_s) << "the current destination again: back to its root";
    EXPECT_EQ(paths(router, 0), (QStringList{u"/"_s, u"/browse"_s}));
}

TEST(Router, APagePushedFromAnotherBranchGoesBackToIt) {
    Router router(nullptr);
    router.goBranch(1);
    // The browse page lives in branch 0, so pushing it from branch 1 also switches branch.
    router.push(u"/browse"_s, QVariantMap{{u"endpoint"_s, QVariantMap{}}});
    EXPECT_EQ(router.currentBranch(), 0);
    router.push(u"/browse"_s, QVariantMap{{u"endpoint"_s, QVariantMap{}}});
    EXPECT_TRUE(router.pop());
    EXPECT_EQ(router.currentBranch(), 0) << "a page pushed within the branch goes back within it";
    // This pop removes the page that caused the switch, so it returns to branch 1 and leaves
    // branch 0 with its root alone. The earlier pop removed a page pushed from within branch 0 and
    // stayed there.
    EXPECT_TRUE(router.pop());
    EXPECT_EQ(router.currentBranch(), 1);
    EXPECT_EQ(router.location(), u"/search"_s);
    EXPECT_EQ(paths(router, 0), (QStringList{u"/"_s}));

    // From the player, back returns to the branch it covered.
    router.goBranch(2);
    router.push(u"/player"_s);
    router.push(u"/browse"_s, QVariantMap{{u"endpoint"_s, QVariantMap{}}});
    EXPECT_FALSE(router.playerOpen());
    // One pop is enough: the push closed the player, and going back lands on the saved page it
    // covered without opening the player again.
    EXPECT_TRUE(router.pop());
    EXPECT_EQ(router.location(), u"/saved"_s);
}

TEST(Router, GoToANestedRouteBuildsItsChainInItsBranch) {
    Router router(nullptr);
    router.goBranch(1);
    router.go(u"/saved/downloads_page"_s);
    EXPECT_EQ(router.currentBranch(), 2);
    EXPECT_EQ(paths(router, 2), (QStringList{u"/saved"_s, u"/saved/downloads_page"_s}));
    // Copied before the next go changes the stack, so the comparison below is with the root entry
    // as it was.
    const quint64 rootKey = router.entries(2).front().key;
    router.go(u"/saved/downloads_page/downloading_page"_s);
    EXPECT_EQ(router.entries(2).front().key, rootKey) << "pages kept on the way keep their identity";
    EXPECT_EQ(router.entries(2).size(), 3);
}

TEST(Router, PlayerCoversTheShellAndAGoElsewhereClosesIt) {
    Router router(nullptr);
    router.push(u"/saved/history_page"_s);
    router.push(u"/player"_s, u"videoId"_s);
    EXPECT_TRUE(router.playerOpen());
    EXPECT_EQ(router.playerExtra().toString(), u"videoId"_s);
    // While the player is open the location names it, though the branch's stack beneath still ends
    // in the history page.
    EXPECT_EQ(router.location(), u"/player"_s);
    EXPECT_TRUE(router.pop());
    EXPECT_FALSE(router.playerOpen());
    EXPECT_EQ(router.location(), u"/saved/history_page"_s) << "the stack under the player is unchanged";
    router.push(u"/player"_s);
    router.go(u"/browse"_s, QVariantMap{{u"endpoint"_s, QVariantMap{}}});
    EXPECT_FALSE(router.playerOpen());
    EXPECT_EQ(router.currentBranch(), 0);
    EXPECT_EQ(router.location(), u"/browse"_s);
}

TEST(Router, UnknownLocationOpensTheErrorPage) {
    Router router(nullptr);
    // A path with no route is not ignored: it adds an entry showing the error page to the current
    // branch, here 0.
    router.push(u"/nowhere"_s);
    EXPECT_EQ(router.entries(0).back().page, u"ErrorPage"_s);
    EXPECT_EQ(router.currentBranch(), 0);
}

}  // namespace
}  // namespace tunora::app
