// The window's shared QML pieces, made by a real engine on the offscreen
// platform: the offline guard's screen and buttons, the back button, the
// card's defaults, and the C++ helpers as QML sees them.
#include "app/router/router.h"
#include "app/shell/bottom_message.h"
#include "app/startup/qml_types.h"
#include "devuduv/client/client.h"
#include "support/event_loop.h"

#include <QDateTime>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

class Controls : public ::testing::Test {
  protected:
    void SetUp() override {
        registerQmlTypes();
        engine_.addImportPath(u"qrc:/"_s);
        Router::instance().go(u"/"_s);
    }

    std::unique_ptr<QObject> make(const QByteArray& body) {
        QQmlComponent component(&engine_);
        component.setData("import QtQuick\nimport Tunora.App\nimport Tunora.State\n" + body, QUrl(u"qrc:/t.qml"_s));
        std::unique_ptr<QObject> object(component.create());
        EXPECT_NE(object, nullptr) << component.errorString().toStdString();
        return object;
    }

    static QObject* child(QObject* root, const char* name) {
        QObject* found = root->findChild<QObject*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    static void click(QObject* button) { QMetaObject::invokeMethod(button, "clicked"); }

    QQmlEngine engine_;
};

void failARequest() {
    auto& time = devuduv::YTClient::lastConnectionErrorTime();
    time.setValue(std::max<std::int64_t>(time.value() + 1, QDateTime::currentMSecsSinceEpoch()));
}

TEST_F(Controls, TheOfflineScreenCoversThePageUntilRetry) {
    failARequest();  // from before the guard: it does not count
    auto guard = make(R"(InternetGuard {
        width: 400; height: 600
        property int offlineCalls: 0
        property int restoreCalls: 0
        onWentOffline: offlineCalls++
        onRestored: restoreCalls++
        Item { objectName: "page" }
    })");
    ASSERT_NE(guard, nullptr);
    QObject* screen = child(guard.get(), "offlineScreen");
    EXPECT_FALSE(screen->property("visible").toBool());
    EXPECT_NE(child(guard.get(), "page"), nullptr) << "the page is built beneath";

    failARequest();
    EXPECT_TRUE(screen->property("visible").toBool());
    EXPECT_EQ(guard->property("offlineCalls").toInt(), 1);

    click(child(guard.get(), "retry"));
    EXPECT_FALSE(screen->property("visible").toBool());
    EXPECT_EQ(guard->property("restoreCalls").toInt(), 1);
    test::drainEvents();
}

TEST_F(Controls, GoToDownloadsOpensTheDownloadsPageAndTheGuardStaysOffline) {
    auto guard = make("InternetGuard { width: 400; height: 600 }");
    ASSERT_NE(guard, nullptr);
    failARequest();
    click(child(guard.get(), "goToDownloads"));
    EXPECT_EQ(Router::instance().location(), u"/saved/downloads_page"_s);
    EXPECT_EQ(Router::instance().currentBranch(), 2);
    EXPECT_TRUE(guard->property("offline").toBool());
    test::drainEvents();
}

TEST_F(Controls, TheBackButtonClosesTheTopPageAndDoesNothingAtARoot) {
    auto button = make("AdaptiveBackButton {}");
    ASSERT_NE(button, nullptr);
    click(button.get());
    EXPECT_EQ(Router::instance().location(), u"/"_s);

    Router::instance().go(u"/settings"_s);
    Router::instance().push(u"/settings/about"_s);
    ASSERT_EQ(Router::instance().location(), u"/settings/about"_s);
    click(button.get());
    EXPECT_EQ(Router::instance().location(), u"/settings"_s);
}

TEST_F(Controls, TheAppBarOffersBackOnlyAboveAnotherPage) {
    // The page in the stack is the scaffold itself, or a root of the page's
    // own that holds it (as a page's focus scope and offline guard do).
    struct Case {
        const char* name;
        const char* page;
    };
    const Case cases[] = {
        {"the scaffold is the page",
         R"(AdaptiveScaffold { property var bar: appBar; appBar: AdaptiveAppBar { title: "T" } })"},
        {"the scaffold lies in the page",
         R"(FocusScope { property var bar: scaffold.appBar
                Item { anchors.fill: parent
                    AdaptiveScaffold { id: scaffold; anchors.fill: parent; appBar: AdaptiveAppBar { title: "T" } } } })"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stack = make(QStringLiteral(R"(import QtQuick.Controls
            StackView {
                width: 300; height: 300
                Component { id: page; %1 }
                initialItem: page
                function pushPage() { push(page, {}, StackView.Immediate) }
            })")
                              .arg(QString::fromUtf8(c.page))
                              .toUtf8());
        ASSERT_NE(stack, nullptr);
        const auto backShown = [&] {
            auto* top = stack->property("currentItem").value<QObject*>();
            auto* bar = top->property("bar").value<QObject*>();
            return bar->property("canGoBack").toBool();
        };
        EXPECT_FALSE(backShown());
        QMetaObject::invokeMethod(stack.get(), "pushPage");
        EXPECT_TRUE(backShown());
    }
}

TEST_F(Controls, ACardTakesItsDefaultsUnlessGiven) {
    auto plain = make("Adaptivecard { Item { width: 10; height: 10 } }");
    auto given = make("Adaptivecard { radius: 3; padding: 5; Item { width: 10; height: 10 } }");
    ASSERT_TRUE(plain && given);
    EXPECT_EQ(child(plain.get(), "cardSurface")->property("radius").toReal(), 8);
    EXPECT_EQ(plain->property("implicitWidth").toReal(), 10 + 2 * (12 + 1));
    EXPECT_EQ(child(given.get(), "cardSurface")->property("radius").toReal(), 3);
    EXPECT_EQ(given->property("implicitWidth").toReal(), 10 + 2 * (5 + 1));
}

TEST_F(Controls, EveryControlIsMadeWithoutErrors) {
    const char* const controls[] = {
        "AdaptiveScaffold { appBar: AdaptiveAppBar { title: \"Title\" } Item {} }",
        "AdaptiveButton { text: \"Go\" }",
        "AdaptiveFilledButton { text: \"Go\"; backgroundColor: AppTheme.secondary; radius: 4 }",
        "AdaptiveOutlinedButton { text: \"Retry\"; icon.name: AdaptiveIcons.refresh }",
        "AdaptiveIconButton { icon.name: AdaptiveIcons.play }",
        "AdaptiveInkWell { padding: 4; Text { text: \"x\" } }",
        "AdaptiveListTile { width: 300; title: \"T\"; subtitle: \"S\"; description: \"D\"; compact: true;"
        " leading: Component { AdaptiveIcon { name: AdaptiveIcons.album } } }",
        "AdaptiveProgressRing {}",
        "AdaptiveTextField { placeholderText: \"Search\"; prefix: Component { AdaptiveIcon { name: "
        "AdaptiveIcons.search } } }",
    };
    for (const char* control : controls) {
        EXPECT_NE(make(control), nullptr) << control;
    }
}

TEST_F(Controls, ACompactRowUsesTheSmallerSizesAndGaps) {
    auto normal = make("AdaptiveListTile { title: \"T\"; subtitle: \"S\" }");
    auto compact = make("AdaptiveListTile { title: \"T\"; subtitle: \"S\"; compact: true }");
    ASSERT_TRUE(normal && compact);
    EXPECT_EQ(normal->property("iconSize").toInt(), 28);
    EXPECT_EQ(normal->property("textGap").toInt(), 4);
    EXPECT_EQ(compact->property("iconSize").toInt(), 24);
    EXPECT_EQ(compact->property("textGap").toInt(), 2);
    EXPECT_LT(compact->property("implicitHeight").toReal(), normal->property("implicitHeight").toReal());
}

TEST_F(Controls, QmlReachesTheHelpersAndTheMessageQueue) {
    auto item = make(R"(Item {
        property string broken: StringMani.breakWord("ab")
        Component.onCompleted: BottomMessage.showText("Added")
    })");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->property("broken").toString(), u"a\u200Bb\u200B"_s);
    EXPECT_EQ(BottomMessage::instance().text(), u"Added"_s);
}

}  // namespace
}  // namespace tunora::app
