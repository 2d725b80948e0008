// The window's side of the update check against a loopback release feed:
// the checking dialog closed by its own id, the update dialog over the
// branch it was asked from, the messages for the latest version and for a
// failed check, one automatic check per run, the message's Markdown made
// safe, and the addresses it opens.
#include "app/windows/update_check.h"

#include "app/registry/service_locator.h"
#include "app/shell/bottom_message.h"
#include "platform/share/url_opener.h"
#include "services/addresses/service_addresses.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

// Runs the update check against a feed, addresses and an opener that the fixture registers in the
// service locator, with the program's version fixed at 1.0.0. A case serves a body, runs the check
// as a task or through the event loop, and reads the outcome from signals, bottom messages or the
// opened addresses. The check, the message queue and the locator outlive a case, so they are set
// up before and put back after each one. The Markdown case at the end needs none of this.
class UpdateCheckTest : public testing::Test {
  protected:
    void SetUp() override {
        QCoreApplication::setApplicationVersion(u"1.0.0"_s);
        auto addresses = std::make_shared<services::ServiceAddresses>(services::ServiceAddresses::fromBuild());
        addresses->setReleaseFeed(server.url(u"/desktop_update.json"_s).toString());
        addresses->setDownloadPage(u"https://example.invalid/download"_s);
        addresses_ = addresses.get();
        sl().registerSingleton(addresses, u"ServiceAddresses"_s);
        // Registered as the interface the program looks up, while the fixture keeps the fake's own
        // type to read what was opened.
        sl().registerSingleton<UrlOpener>(opener, u"UrlOpener"_s);
        // The once-per-run state lives in the process-wide instance: without the reset, an
        // automatic check in one case would keep a later case's from running.
        UpdateCheck::instance().resetForTest();
        BottomMessage::instance().setDuration(10ms);
    }
    // A message left on show would reach the next case, so the queue runs out before the duration
    // is put back. The wait's result is dropped: a timeout here does not fail the case.
    void TearDown() override {
        (void)test::runUntil([] { return !BottomMessage::instance().showing(); });
        BottomMessage::instance().setDuration(BottomMessage::kDuration);
        sl().clear();
    }
    // Serving again replaces the earlier answer, which lets one case go through two results.
    void serve(QByteArray body, int status = 200) {
        server.on("GET", u"/desktop_update.json"_s, test::FakeRoute{.status = status, .body = std::move(body)});
    }
    // Every message shown, as it shows.
    QStringList& followMessages() {
        QObject::connect(&BottomMessage::instance(), &BottomMessage::textChanged, &context_, [this] {
            // The signal for an emptied queue is passed over, so both lists grow together and
            // durations_[i] belongs to messages_[i].
            if (BottomMessage::instance().showing()) {
                messages_.append(BottomMessage::instance().text());
                durations_.push_back(BottomMessage::instance().shownFor());
            }
        });
        // Handed out by reference, as the list goes on filling while the case runs.
        return messages_;
    }

    test::FakeHttpServer server;
    std::shared_ptr<FakeUrlOpener> opener = std::make_shared<FakeUrlOpener>();
    services::ServiceAddresses* addresses_ = nullptr;
    QObject context_;
    QStringList messages_;
    std::vector<std::chrono::milliseconds> durations_;
};

TEST_F(UpdateCheckTest, TheCheckingDialogClosesByItsIdBeforeTheUpdateDialogShows) {
    // Newer than 1.0.0, and written with two parts on purpose: the dialog must get it filled up to
    // 1.2.0.
    serve(R"({"version": "1.2"})");
    UpdateCheck& check = UpdateCheck::instance();
    QStringList events;
    QObject context;
    QObject::connect(&check, &UpdateCheck::checkingDialogRequested, &context,
                     [&](int id, int branch) { events.append(u"checking %1 over %2"_s.arg(id).arg(branch)); });
    QObject::connect(&check, &UpdateCheck::closeDialogRequested, &context,
                     [&](int id) { events.append(u"close %1"_s.arg(id)); });
    QObject::connect(&check, &UpdateCheck::updateDialogRequested, &context,
                     [&](int id, int branch, const QString& version, const QString&, const QString& url) {
                         events.append(u"update %1 over %2: %3 %4"_s.arg(id).arg(branch).arg(version, url));
                     });
    QSignalSpy checking(&check, &UpdateCheck::checkingChanged);
    // The task starts at once, so the check is already under way here. Holding it unfinished
    // leaves room for a second request in the middle.
    Task<> first = check.manualCheckTask();
    EXPECT_TRUE(check.checking());
    // A second request while the first runs does nothing.
    check.manualCheck();
    test::run(std::move(first));
    EXPECT_FALSE(check.checking());
    // One change to on and one to off; the ignored request adds none.
    EXPECT_EQ(checking.size(), 2);
    ASSERT_EQ(events.size(), 3) << events.join(u"; "_s).toStdString();
    // The number is not known beforehand, so it is read from the first event: "checking 7 over 0"
    // gives 7 as its second word.
    const int id = events[0].section(u' ', 1, 1).toInt();
    EXPECT_EQ(events[0], u"checking %1 over 0"_s.arg(id));
    EXPECT_EQ(events[1], u"close %1"_s.arg(id));
    EXPECT_TRUE(events[2].endsWith(u"over 0: 1.2.0 https://example.invalid/download"_s)) << events[2].toStdString();
    // With an id of its own, the update dialog cannot be closed by a close meant for the checking
    // one.
    EXPECT_NE(events[2].section(u' ', 1, 1).toInt(), id);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(UpdateCheckTest, TheLatestVersionAndAFailureSayWhatHappenedForFourSeconds) {
    QStringList& messages = followMessages();
    serve(R"({"version": "1.0.0"})");
    test::run(UpdateCheck::instance().manualCheckTask());
    serve("nope", 404);
    test::run(UpdateCheck::instance().manualCheckTask());
    // Each shows for its 4 s, one after the other.
    ASSERT_TRUE(test::runUntil([&] { return messages.size() == 2; }, 10s));
    EXPECT_EQ(messages, (QStringList{u"You are already on the latest version"_s, u"Could not check for updates"_s}));
    ASSERT_EQ(durations_.size(), 2u);
    for (const auto duration : durations_) {
        // The fixture's default is 10 ms, so 4000 ms can only have come with the message itself.
        EXPECT_EQ(duration, 4000ms);
    }
}

TEST_F(UpdateCheckTest, TheAutomaticCheckRunsOnceAndIsSilentButForAnUpdate) {
    QStringList& messages = followMessages();
    serve(R"({"version": "1.0.0"})");
    QSignalSpy dialogs(&UpdateCheck::instance(), &UpdateCheck::updateDialogRequested);
    QSignalSpy checking(&UpdateCheck::instance(), &UpdateCheck::checkingDialogRequested);
    UpdateCheck::instance().autoCheck();
    UpdateCheck::instance().autoCheck();
    ASSERT_TRUE(test::runUntil([&] { return server.requests().size() == 1; }));
    // The server having the request does not mean the check is over: the answer must still come
    // back before silence proves anything.
    test::drainEvents();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(dialogs.size(), 0);

    // Allows a second automatic check within the same process, this time with an update to find.
    UpdateCheck::instance().resetForTest();
    serve(R"({"version": "3"})");
    UpdateCheck::instance().autoCheck();
    ASSERT_TRUE(test::runUntil([&] { return dialogs.size() == 1; }));
    // The arguments stand in the signal's order: id, branch, version. A bare "3" is filled up to
    // 3.0.0.
    EXPECT_EQ(dialogs[0][1].toInt(), UpdateCheck::kShell);
    EXPECT_EQ(dialogs[0][2].toString(), u"3.0.0"_s);
    // This spy is older than the first automatic check, so the zero covers both rounds.
    EXPECT_EQ(checking.size(), 0);
}

TEST_F(UpdateCheckTest, WithoutAddressesTheCheckFailsQuietlyAndSendsNothing) {
    // Takes away what SetUp registered, both the addresses and the opener.
    sl().clear();
    QStringList& messages = followMessages();
    test::run(UpdateCheck::instance().manualCheckTask());
    EXPECT_EQ(messages, QStringList{u"Could not check for updates"_s});
    EXPECT_FALSE(UpdateCheck::instance().checking());
    // A web address that would otherwise open: it is refused here because no opener is registered.
    EXPECT_FALSE(UpdateCheck::instance().openLink(u"https://example.invalid/"_s));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdateCheckTest, OnlyWebAddressesOpen) {
    EXPECT_TRUE(UpdateCheck::instance().openDownloadPage(u"https://example.invalid/download"_s));
    EXPECT_TRUE(UpdateCheck::instance().openLink(u"http://example.invalid/notes"_s));
    EXPECT_FALSE(UpdateCheck::instance().openLink(u"file:///etc/passwd"_s));
    EXPECT_FALSE(UpdateCheck::instance().openLink(u"javascript:alert(1)"_s));
    EXPECT_FALSE(UpdateCheck::instance().openDownloadPage(QString()));
    // The refused addresses never reach the opener, and the accepted ones arrive in the order
    // asked.
    EXPECT_EQ(opener->opened,
              (QList<QUrl>{QUrl(u"https://example.invalid/download"_s), QUrl(u"http://example.invalid/notes"_s)}));
}

TEST(UpdateMessage, KeepsTextAndLinksAndDropsPicturesAndRawHtml) {
    const QString html = UpdateCheck::messageHtml(
        u"# New\n\nRead [the notes](https://example.invalid/notes).\n\n"
        "![shot](http://127.0.0.1:9/shot.png)\n\n<img src=\"http://127.0.0.1:9/raw.png\">\n\n"
        "<script>alert(1)</script>\n\n> quoted"_s);
    EXPECT_FALSE(html.contains(u"<img"_s, Qt::CaseInsensitive)) << html.toStdString();
    EXPECT_FALSE(html.contains(u"<script"_s, Qt::CaseInsensitive)) << html.toStdString();
    // Looked for apart from the tag, so that the picture's address does not survive as a link or
    // as text either.
    EXPECT_FALSE(html.contains(u"shot.png"_s)) << html.toStdString();
    EXPECT_TRUE(html.contains(u"href=\"https://example.invalid/notes\""_s)) << html.toStdString();
    EXPECT_TRUE(html.contains(u"the notes"_s));
    EXPECT_TRUE(html.contains(u"quoted"_s));
    EXPECT_TRUE(html.contains(u"font-size:22px"_s)) << html.toStdString();
    EXPECT_TRUE(html.contains(u"<body>"_s)) << html.toStdString();
    // A link is drawn in the colour asked for, else in the view's text colour.
    const QString markdown = u"Read [the notes](https://example.invalid/notes)."_s;
    const QString coloured = UpdateCheck::messageHtml(markdown, QColor(0x12, 0x34, 0x56));
    EXPECT_TRUE(coloured.contains(u"color:#123456"_s)) << coloured.toStdString();
    // Blue is the usual link colour of Qt's palette; finding it would mean the requested colour
    // had not replaced it.
    EXPECT_FALSE(coloured.contains(u"#0000ff"_s, Qt::CaseInsensitive)) << coloured.toStdString();
    const QString plain = UpdateCheck::messageHtml(markdown);
    // With no colour passed, none may be written at all, or the link could not take the view's.
    EXPECT_FALSE(plain.contains(u"color:"_s)) << plain.toStdString();
    // The fixed message reads as written.
    EXPECT_TRUE(UpdateCheck::messageHtml(u"A new version of Tunora Music is available. Please update to continue."_s)
                    .contains(u"A new version of Tunora Music is available. Please update to continue."_s));
}

}  // namespace
}  // namespace tunora::app
