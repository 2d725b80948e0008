// A live QML window follows the interface language: texts change in place,
// counted texts re-run, and Urdu mirrors the layout.
#include "generated/l10n/accessor_base.h"
#include "generated/l10n/qml_types.h"
#include "generated/l10n/s.h"

#include "platform/core/error.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace tunora::l10n {
namespace {

// The songs binding evaluates S.localeName first and discards it through the comma operator.
// Reading that property is what makes the binding run again on a language change, since a method
// call such as nSongs(2) alone gives QML nothing to watch.
constexpr char kWindow[] = R"(
import QtQuick
import Tunora.L10n

Window {
    width: 200; height: 100; visible: true
    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: S.rightToLeft
        LayoutMirroring.childrenInherit: true
        Row {
            objectName: "row"
            Text { objectName: "home"; text: S.Home }
            Text { objectName: "songs"; text: S.localeName, S.nSongs(2) }
        }
    }
}
)";

class LiveWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to come before setData, which compiles the QML and resolves its Tunora.L10n import.
        registerQmlTypes();
        applyInterfaceLanguage(u"it"_s);
        QQmlComponent component(&engine_);
        // The URL only names the source for messages and relative paths; the QML itself comes from
        // kWindow.
        component.setData(kWindow, QUrl::fromLocalFile(u"/l10n_test/window.qml"_s));
        window_.reset(qobject_cast<QQuickWindow*>(component.create()));
        // A fatal failure in SetUp keeps the test body from running with a null window.
        ASSERT_TRUE(window_) << component.errorString().toStdString();
    }

    // A missing item yields an empty string, so a wrong object name fails the comparison.
    QString text(const char* name) const {
        auto* item = window_->findChild<QQuickItem*>(QString::fromLatin1(name));
        return item ? item->property("text").toString() : QString();
    }
    QQuickItem* child(const char* name) const {
        return window_->findChild<QQuickItem*>(QString::fromLatin1(name));
    }

    // Declared before the window so that it is destroyed after it; the window's objects need their
    // engine while they live.
    QQmlEngine engine_;
    std::unique_ptr<QQuickWindow> window_;
};

TEST_F(LiveWindow, RelabelsWhenTheLanguageChanges) {
    EXPECT_EQ(text("home"), u"Home"_s);
    EXPECT_EQ(text("songs"), u"2 brani"_s);
    applyInterfaceLanguage(u"tr"_s);
    EXPECT_EQ(text("home"), u"Ana Sayfa"_s);
    EXPECT_EQ(text("songs"), u"2 Şarkı"_s);
    applyInterfaceLanguage(u"en-IN"_s);
    EXPECT_EQ(text("home"), u"Home"_s);
    EXPECT_EQ(text("songs"), u"2 Songs"_s);
}

// Mirroring swaps the two texts inside the row, so comparing their x positions reveals the
// direction.
TEST_F(LiveWindow, UrduLaysOutRightToLeft) {
    QQuickItem* row = child("row");
    ASSERT_NE(row, nullptr);
    const auto firstIsLeft = [&] { return child("home")->x() < child("songs")->x(); };
    EXPECT_TRUE(firstIsLeft());
    applyInterfaceLanguage(u"ur"_s);
    EXPECT_EQ(text("home"), u"ہوم"_s);
    // Texts change at once through their bindings, but the row positions its children in a later
    // layout pass, which needs the event loop.
    QCoreApplication::processEvents();
    EXPECT_FALSE(firstIsLeft());
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    // Going back to Spanish checks that both the mirroring and the application-wide direction are
    // undone.
    applyInterfaceLanguage(u"es"_s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(firstIsLeft());
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

TEST_F(LiveWindow, AccessorOfAnObjectInTheWindow) {
    EXPECT_NE(S::maybeOf(child("home")), nullptr);
    EXPECT_EQ(S::of(child("home")).Home(), u"Home"_s);
    // A bare QObject belongs to no QML context: maybeOf answers null for it, and of throws.
    QObject outside;
    EXPECT_EQ(S::maybeOf(&outside), nullptr);
    EXPECT_THROW(S::of(&outside), ProgramError);
}

}  // namespace
}  // namespace tunora::l10n
