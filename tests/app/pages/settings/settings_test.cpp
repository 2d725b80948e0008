// The Settings tab's holders: the root page's, which only loads, the player
// settings page's, which follows the settings service until it is closed,
// and the program's web pages, which open only web addresses and only
// through the registry's opener.
#include "app/pages/player_settings/player_settings_cubit.h"
#include "app/pages/settings/settings_system_cubit.h"
#include "app/registry/service_locator.h"
#include "app/views/web_pages.h"
#include "larder/larder.h"
#include "platform/share/url_opener.h"
#include "services/settings/settings_manager.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

// The holder starts unloaded, and the single publish from load() is what tells the page to show.
TEST(SettingsSystem, LoadPublishesLoaded) {
    SettingsSystemCubit holder;
    EXPECT_FALSE(holder.loaded());
    QSignalSpy published(&holder, &PageCubit::published);
    holder.load();
    EXPECT_TRUE(holder.loaded());
    EXPECT_EQ(published.size(), 1);
}

struct PageCase {
    const char* name;
    // The support address given to the pages; an empty text makes an empty QUrl.
    const char* support;
    bool registered;
    // What the fake opener answers when it is asked, which makes the difference between `asked`
    // and `opened`.
    bool desktopTakesIt;
    bool opened;
    // Whether the desktop was asked at all.
    bool asked;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class WebPage : public testing::TestWithParam<PageCase> {
  protected:
    // The locator is shared by the whole process, so an opener left in it would reach the next
    // case, including the one that expects none.
    void TearDown() override { sl().clear(); }
};

TEST_P(WebPage, OpensOnlyAWebAddressTheDesktopTakes) {
    const PageCase& c = GetParam();
    // Made even when the case does not register it, so the test can still check that it was not
    // asked.
    auto opener = std::make_shared<FakeUrlOpener>();
    opener->answer = c.desktopTakesIt;
    if (c.registered) {
        // Registered under the interface type. Without the explicit argument the type would be
        // deduced as FakeUrlOpener, and a lookup for UrlOpener goes by type.
        sl().registerSingleton<UrlOpener>(opener, u"UrlOpener"_s);
    }
    const WebPages pages(QUrl(QString::fromUtf8(c.support)), QUrl(u"https://example.org/source"_s));
    EXPECT_EQ(pages.openSupport(), c.opened);
    EXPECT_EQ(opener->opened.size(), c.asked ? 1 : 0);
    if (c.asked) {
        EXPECT_EQ(opener->opened.front(), QUrl(QString::fromUtf8(c.support)));
    }
}

// An address has to pass two gates, its scheme and the opener's answer. A file or steam address
// stops at the first, so the opener is not asked although it would have said yes;
// DesktopCannotOpenIt passes the first and stops at the second.
INSTANTIATE_TEST_SUITE_P(
    Table, WebPage,
    testing::Values(PageCase{"WebAddress", "https://example.org/support", true, true, true, true},
                    PageCase{"DesktopCannotOpenIt", "https://example.org/support", true, false, false, true},
                    PageCase{"NoAddressInTheBuild", "", true, true, false, false},
                    PageCase{"ALocalFile", "file:///etc/passwd", true, true, false, false},
                    PageCase{"ACustomScheme", "steam://run/1", true, true, false, false},
                    PageCase{"NoOpenerRegistered", "https://example.org/support", false, true, false, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(WebPage, TheRepositoryOpensThroughTheSameOpener) {
    auto opener = std::make_shared<FakeUrlOpener>();
    sl().registerSingleton<UrlOpener>(opener, u"UrlOpener"_s);
    // The support address is empty, so the single opened address can come from the repository call
    // alone.
    const WebPages pages(QUrl(), QUrl(u"https://example.org/source"_s));
    EXPECT_TRUE(pages.openRepository());
    EXPECT_FALSE(pages.openSupport());
    ASSERT_EQ(opener->opened.size(), 1);
    EXPECT_EQ(opener->opened.front(), QUrl(u"https://example.org/source"_s));
    // This test has no fixture to clear the locator for it.
    sl().clear();
}

// The same setting is changed before and after close(). The first change publishes once, and the
// count must stay at 1 after the second.
TEST(PlayerSettings, FollowsTheSettingsUntilClosed) {
    test::TempDir dir;
    larder::Larder().init(dir.path());
    auto box = test::run(larder::Larder().openBox(u"SETTINGS"_s));
    {
        auto settings = std::make_shared<services::SettingsManager>();
        sl().registerSingleton(settings, u"SettingsManager"_s);
        PlayerSettingsCubit holder;
        EXPECT_EQ(holder.state(), PageCubit::State::Success);
        QSignalSpy published(&holder, &PageCubit::published);
        settings->setAutofetchSongs(false);
        EXPECT_EQ(published.size(), 1);
        holder.close();
        settings->setAutofetchSongs(true);
        EXPECT_EQ(published.size(), 1);
        // Drops the locator's share of the settings service, so the scope's end can destroy it
        // while the box is still open.
        sl().clear();
    }
    test::drainEvents();
    test::run(box->close());
}

// Nothing is registered and no box is opened, and the holder must still reach Success.
TEST(PlayerSettings, WithoutASettingsServiceItStillShows) {
    PlayerSettingsCubit holder;
    EXPECT_EQ(holder.state(), PageCubit::State::Success);
}

}  // namespace
}  // namespace tunora::app
