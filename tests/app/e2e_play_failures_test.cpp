// Songs that cannot play, through the real window. A song clicked in the
// search results whose media host refuses every range, whose media host
// stalls, or whose stream resolution answers 500 ends on the play icon with
// one bottom message naming it; the queue (the song and the follow-ups the
// music service named) stays as it was. A Play All on a playlist page whose
// queue request fails keeps the queue and the song playing, and says so.
#include "e2e_kit.h"

#include "app/providers/media_player_provider.h"
#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "app/shell/bottom_message.h"
#include "app/views/value_variant.h"
#include "platform/json/json.h"
#include "services/media_player/media_player.h"
#include "support/fixtures.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

const QString kMediaPath = u"/media/tone.webm"_s;
const QString kNext = u"/youtubei/v1/next"_s;

// Every text the bottom message showed while it lives.
class ShownMessages {
  public:
    ShownMessages() {
        QObject::connect(&app::BottomMessage::instance(), &app::BottomMessage::textChanged, &context_, [this] {
            if (app::BottomMessage::instance().showing()) {
                texts.append(app::BottomMessage::instance().text());
            }
        });
    }
    qsizetype count(const QString& text) const { return texts.count(text); }
    QStringList texts;

  private:
    QObject context_;
};

// The identities of the queue's entries and the current index.
struct QueueState {
    QStringList identities;
    std::optional<int> index;
    friend bool operator==(const QueueState&, const QueueState&) = default;
};

QueueState queueState() {
    const AudioPlayerInterface& player = app::sl().get<services::MediaPlayer>().player();
    QueueState state;
    for (const AudioSourcePtr& source : player.queue()) {
        state.identities << source->identity();
    }
    state.index = player.currentIndex();
    return state;
}

// The probe's HEAD of the media, answered as the host does.
Task<> answerHead(HttpResponder& responder, qint64 size) {
    HttpHeaders headers;
    headers.add("Content-Type", "audio/webm");
    co_await serveByteRanges(responder, size, std::move(headers),
                             [](qint64, qint64) -> Task<ByteSource> { co_return bytesSource({}); });
}

class PlayFailures : public EndToEnd {
  protected:
    void SetUp() override {
        EndToEnd::SetUp();
        serveWatchNext(music_);
    }
    void TearDown() override {
        *stalled_ = false;
        EndToEnd::TearDown();
    }

  public:
    // Every GET of the media answers 403 (the probe's HEAD still passes),
    // once the follow-up songs are queued, so the player has entries to go
    // on to.
    void refuseMedia() {
        test::FakeRoute refuse;
        refuse.handler = [size = fileSize(song_)](const HttpServerRequest& request,
                                                  HttpResponder& responder) -> Task<> {
            if (request.method == "HEAD") {
                co_await answerHead(responder, size);
                co_return;
            }
            while (app::sl().get<services::MediaPlayer>().player().queue().size() < 2) {
                co_await delay(10ms);
            }
            co_await responder.send(403, {}, QByteArrayLiteral("refused"));
        };
        video_.server.on("", kMediaPath, std::move(refuse));
    }
    // Every GET of the media sends nothing until the case ends.
    void stallMedia() {
        test::FakeRoute stall;
        stall.handler = [size = fileSize(song_), stalled = stalled_](const HttpServerRequest& request,
                                                                     HttpResponder& responder) -> Task<> {
            if (request.method == "HEAD") {
                co_await answerHead(responder, size);
                co_return;
            }
            // Bounded: the case ends long before.
            for (int turn = 0; *stalled && turn < 3000; ++turn) {
                co_await delay(50ms);
            }
            co_await responder.send(503, {}, QByteArrayLiteral("gone"));
        };
        video_.server.on("", kMediaPath, std::move(stall));
    }
    // The stream resolution's player answer is 500.
    void failResolution() {
        test::FakeRoute failure;
        failure.status = 500;
        failure.body = QByteArrayLiteral("{\"error\": \"boom\"}");
        video_.server.on("POST", u"/youtubei/v1/player"_s, std::move(failure));
    }

  protected:
    std::shared_ptr<bool> stalled_ = std::make_shared<bool>(true);
};

struct Fault {
    const char* name;
    void (PlayFailures::*arrange)();
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class UnplayableSong : public PlayFailures, public ::testing::WithParamInterface<Fault> {};

TEST_P(UnplayableSong, SaysOnceThatTheSongCouldNotBePlayedAndKeepsTheQueue) {
    (this->*GetParam().arrange)();
    app::ProgramHandle program;
    QQuickWindow* window = startWindow(program);
    ASSERT_NE(window, nullptr);
    QQuickItem* root = window->contentItem();
    const QString name = QString::fromUtf8(GetParam().name);
    const bool narrow = name == u"refused"_s;
    const QString shotName = name + (narrow ? u"-dark-420"_s : u"-1280"_s);
    QQuickItem* row = searchForSongRow(window, kQuery);
    ASSERT_NE(row, nullptr);
    if (narrow) {
        setDarkTheme(true);
        resizeAndSettle(window, 420, 800);
        ASSERT_TRUE(test::runUntil([&] { return (row = findItem(root, u"songTile"_s)) != nullptr; }));
        ASSERT_TRUE(waitForRest(window, row));
    }

    ShownMessages messages;
    const QString told = app::MediaPlayerProvider::failureTextOf(kTitle);
    auto& player = app::sl().get<services::MediaPlayer>();
    click(window, row, 0.3);
    ASSERT_TRUE(test::runUntil([&] { return player.currentSongNotifier.value().has_value(); }, 10s))
        << "the click played nothing";
    // The bubble shows the text, over the window.
    QQuickItem* bubble = nullptr;
    ASSERT_TRUE(test::runUntil(
        [&] {
            bubble = findItem(root, u"bottomMessage"_s);
            return bubble != nullptr && showsText(bubble, told);
        },
        90s))
        << "no message; shown: " << messages.texts.join(u" | "_s).toStdString();
    // Shot once it has faded in: the refused case narrow and dark, where
    // the bubble sits over the mini player and the bar.
    test::runUntil([&] { return bubble->opacity() >= 1.0; }, 2s);
    EXPECT_LE(sceneRectOf(bubble).right(), window->width());
    screenshot(window, u"e2e-play-failure-%1"_s.arg(shotName));
    ASSERT_TRUE(test::runUntil([&] { return player.buttonState.value() == services::ButtonState::paused; }, 20s))
        << "the button does not show paused";

    // Once, and the queue stays where it is.
    const QueueState failed = queueState();
    test::runUntil([] { return false; }, 3s);
    EXPECT_EQ(messages.count(told), 1) << messages.texts.join(u" | "_s).toStdString();
    EXPECT_EQ(queueState(), failed);
    EXPECT_EQ(failed.index, 0);
    EXPECT_GT(failed.identities.size(), 1) << "no follow-up songs were queued";
    EXPECT_EQ(player.buttonState.value(), services::ButtonState::paused);
    EXPECT_TRUE(waitForText(root, u"miniPlayerTitle"_s, kTitle));
    program.reset();
}

INSTANTIATE_TEST_SUITE_P(Faults, UnplayableSong,
                         ::testing::Values(Fault{"refused", &PlayFailures::refuseMedia},
                                           Fault{"stalled", &PlayFailures::stallMedia},
                                           Fault{"resolution", &PlayFailures::failResolution}),
                         [](const ::testing::TestParamInfo<Fault>& fault) { return std::string(fault.param.name); });

TEST_F(PlayFailures, APlayAllWhoseQueueRequestFailsKeepsTheQueueAndSaysSo) {
    app::ProgramHandle program;
    QQuickWindow* window = startPlaying(program, options());
    ASSERT_NE(window, nullptr);
    QQuickItem* root = window->contentItem();
    auto& player = app::sl().get<services::MediaPlayer>();
    ASSERT_TRUE(test::runUntil([&] { return player.player().queue().size() > 1; }, 10s)) << "no follow-ups";
    ASSERT_TRUE(test::runUntil([&] { return player.buttonState.value() == services::ButtonState::playing; }, 20s));
    const QueueState playing = queueState();

    // A playlist page, then its queue request refused.
    const QString origin = music_.server.baseUrl().toString(QUrl::StripTrailingSlash);
    const Value pages = parseJson(QByteArrayView(test::readFixture(test::testData(u"browse/pages.json"_s))));
    QByteArray page = writeJson(pages[u"playlist"_s]);
    page.replace("@ORIGIN@", origin.toUtf8());
    music_.server.on("POST", u"/youtubei/v1/browse"_s, FakeMusicService::json(page));
    test::FakeRoute refused;
    refused.status = 500;
    refused.body = QByteArrayLiteral("{\"error\": \"boom\"}");
    music_.server.on("POST", kNext, std::move(refused));
    app::Router::instance().push(u"/browse"_s,
                                 app::toVariant(Map{{u"endpoint"_s, Map{{u"browseId"_s, u"VLPLloopback"_s}}}}));
    QQuickItem* browse = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (browse = findItem(root, u"browsePage"_s)) != nullptr; }));
    ASSERT_TRUE(waitForRest(window, browse));
    ASSERT_TRUE(waitForText(browse, u"browseTitle"_s, u"Loopback Mix"_s));
    QQuickItem* playAll = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (playAll = findItem(browse, u"playAll"_s)) != nullptr; }));
    ASSERT_TRUE(waitForRest(window, playAll));
    test::runUntil([] { return false; }, 500ms);

    ShownMessages messages;
    const std::size_t asked = music_.server.requestsTo(kNext).size();
    click(window, playAll);
    ASSERT_TRUE(test::runUntil([&] { return music_.server.requestsTo(kNext).size() > asked; }, 10s))
        << "Play All asked nothing";
    ASSERT_TRUE(test::runUntil([&] { return messages.texts.size() >= 2; }, 10s))
        << "shown: " << messages.texts.join(u" | "_s).toStdString();
    test::runUntil([] { return false; }, 1s);
    // The old queue plays on; the mini player still names its song.
    EXPECT_EQ(queueState(), playing);
    EXPECT_EQ(player.buttonState.value(), services::ButtonState::playing);
    EXPECT_TRUE(player.player().playing());
    EXPECT_TRUE(waitForText(root, u"miniPlayerTitle"_s, kTitle));
    EXPECT_EQ(messages.texts.last(), u"The songs could not be played."_s)
        << messages.texts.join(u" | "_s).toStdString();
    screenshot(window, u"e2e-play-all-failure-1280"_s);
    stopPlaying(program);
}

}  // namespace
}  // namespace tunora::e2e
