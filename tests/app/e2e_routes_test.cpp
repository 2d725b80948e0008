// Every route of the table through the real window: each page opens as its
// own (not the error page) and settles without a QML warning on the way; a
// location that matches no route shows the error page and its text.
#include "e2e_kit.h"

#include "app/router/route_table.h"
#include "app/router/router.h"
#include "app/views/value_variant.h"
#include "platform/json/json.h"

#include <QQuickItem>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

// The extra each route's callers hand over; none for the others. The chart
// has no address, so its page asks nothing.
QVariant extraOf(const QString& path) {
    const QByteArrayView json = path == u"/chip"_s            ? R"({"title": "Chill", "endpoint": {"params": "p1"}})"
                                : path == u"/browse"_s        ? R"({"endpoint": {"browseId": "UC1"}})"
                                : path == u"/chart_details"_s ? R"({"title": "Top songs"})"
                                : path == u"/saved/playlist_details"_s ? R"({"playlistkey": "CSTMPL1"})"
                                : path == u"/saved/downloads_page/download_playlist_page"_s ? R"({"playlistId": "PL1"})"
                                                                                            : QByteArrayView();
    return json.isEmpty() ? QVariant() : app::toVariant(parseJson(json));
}

// The type name of a page made from "<page>.qml".
bool madeFrom(const QObject* page, const QString& name) {
    const QString type = QString::fromUtf8(page->metaObject()->className());
    return type == name || type.startsWith(name + u"_QML"_s);
}

class RoutesEndToEnd : public SharedSessionTest<> {
  protected:
    // The top page of a branch once its view has settled; null when none.
    QObject* topPage(int branch) {
        if (!branchSettled(root_, branch)) {
            ADD_FAILURE() << "branch " << branch << " did not settle";
            return nullptr;
        }
        QQuickItem* view = findItem(root_, u"branch"_s + QString::number(branch));
        return view != nullptr ? view->property("currentItem").value<QObject*>() : nullptr;
    }
    // Lets what the page started arrive and draw.
    static void settle() {
        test::runUntil([] { return false; }, 300ms);
    }
};

TEST_F(RoutesEndToEnd, EveryRoutesPageOpensWithoutAQmlWarning) {
    const QmlWarnings warnings;
    app::Router& router = app::Router::instance();
    for (const app::RouteSpec& route : app::routeTable()) {
        SCOPED_TRACE(route.path.toStdString());
        if (route.branch < 0) {
            router.push(route.path);
            ASSERT_TRUE(test::runUntil([&] {
                const QQuickItem* layer = findItem(root_, u"playerLayer"_s);
                const QObject* page = layer != nullptr ? layer->property("item").value<QObject*>() : nullptr;
                return page != nullptr && madeFrom(page, route.page);
            })) << "no "
                << route.page.toStdString();
            settle();
            EXPECT_TRUE(router.pop());
            ASSERT_TRUE(test::runUntil([&] { return !router.playerOpen(); }));
            continue;
        }
        router.go(route.path, extraOf(route.path));
        const QObject* page = topPage(route.branch);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(madeFrom(page, route.page)) << page->metaObject()->className();
        settle();
    }
    for (const app::RouteSpec* root :
         {&app::branchRoot(3), &app::branchRoot(2), &app::branchRoot(1), &app::branchRoot(0)}) {
        router.go(root->path);
    }
    settle();
    EXPECT_EQ(warnings.taken(), QStringList());
}

TEST_F(RoutesEndToEnd, AnUnknownLocationShowsTheErrorPage) {
    const QmlWarnings warnings;
    app::Router& router = app::Router::instance();
    router.goBranch(0);
    router.go(u"/no/such/page"_s);
    QObject* page = topPage(0);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(madeFrom(page, u"ErrorPage"_s)) << page->metaObject()->className();
    EXPECT_TRUE(waitForText(root_, u"errorPageText"_s, u"Page not found"_s));
    screenshot(window_, u"e2e-routes-error-page"_s);

    // Going home leaves it as any page is left.
    router.go(u"/"_s);
    page = topPage(0);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(madeFrom(page, u"HomePage"_s));
    EXPECT_EQ(findItem(root_, u"errorPageText"_s), nullptr);
    EXPECT_EQ(warnings.taken(), QStringList());
}

}  // namespace
}  // namespace tunora::e2e
