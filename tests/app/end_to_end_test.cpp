// The main road through the real program, driven like a user: its real
// start-up and root view in this process, against loopback fakes of the
// music service and of the video service with its media host. Keys typed
// into the search field and Enter become a search request; a click on the
// song row becomes the stream resolution's player request, the queue's
// request for what follows, and streamed ranges, which real libmpv plays
// into a PCM file (checked for the tone);
// the mini player and the now-playing page show the song's title, and the
// now-playing page's controls pause, resume and seek.
//
// Screenshots at 1280 and 700 wide are written into the folder named by
// TUNORA_E2E_SCREENSHOTS (kept as the test's artefacts).
#include "app/router/router.h"
#include "app/startup/service_locator.h"
#include "app/startup/startup.h"
#include "audio_service_kit.h"
#include "platform/async/task.h"
#include "platform/http/byte_range.h"
#include "platform/json/json.h"
#include "services/media_player/media_player.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"
#include "support/test_audio.h"
#include "tunora/build_config.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>

extern "C" {
const char* __lsan_default_options() { return "suppressions=" TUNORA_LSAN_SUPPRESSIONS; }
}

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora {
namespace {

const QString kVideoId = u"tUnoRaT0ne1"_s;
const QString kTitle = u"Loopback Tone in A"_s;
const QString kQuery = u"loopback tone"_s;
constexpr int kToneHz = 440;
constexpr double kToneSeconds = 120;
// The media host sends the song at about twice the rate it plays: libmpv's
// PCM output does not keep time, so the stream's pace is the playback's.
constexpr double kPace = 2.0;

// The music service: the home page's visitor id, the search answer, and an
// empty answer for everything else it is asked (suggestions, "next").
class FakeMusicService {
  public:
    FakeMusicService() {
        server.on("GET", u"/"_s,
                  {.body = "<html><script>ytcfg.set({\"VISITOR_DATA\": \"RTJFVmlzaXRvcg\"});</script></html>"});
        server.onPrefix("POST", u"/youtubei/"_s, json("{}"));
        QByteArray search = test::readFile(QStringLiteral(TUNORA_E2E_DATA "/search.json"));
        search.replace("@ORIGIN@", server.baseUrl().toString(QUrl::StripTrailingSlash).toUtf8());
        search.replace("@TITLE@", kTitle.toUtf8());
        search.replace("@VIDEO_ID@", kVideoId.toUtf8());
        server.on("POST", u"/youtubei/v1/search"_s, json(search));
        server.onPrefix("GET", u"/art/"_s, artwork());
    }
    // A plain square picture for the song's artwork.
    static test::FakeRoute artwork() {
        QImage image(120, 120, QImage::Format_RGB32);
        image.fill(QColor(0x2e, 0x7d, 0x6b));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        test::FakeRoute route;
        route.headers.add("Content-Type", "image/png");
        route.body = bytes;
        return route;
    }
    static test::FakeRoute json(QByteArray body) {
        test::FakeRoute route;
        route.headers.add("Content-Type", "application/json");
        route.body = std::move(body);
        return route;
    }
    test::FakeHttpServer server;
};

// The song's bytes from [start, end), in pieces at the pace above.
ByteSource pacedSource(QByteArray bytes, qint64 bytesPerSecond) {
    auto offset = std::make_shared<qsizetype>(0);
    return [bytes = std::move(bytes), offset, bytesPerSecond]() -> Task<std::optional<QByteArray>> {
        constexpr qsizetype kPiece = 8192;
        if (*offset >= bytes.size()) {
            co_return std::nullopt;
        }
        const QByteArray piece = bytes.mid(*offset, kPiece);
        *offset += piece.size();
        co_await delay(std::chrono::milliseconds(1000 * piece.size() / bytesPerSecond));
        co_return piece;
    };
}

void servePaced(test::FakeHttpServer& server, const QString& path, const QString& file) {
    const QByteArray song = test::readFile(file);
    const auto rate = static_cast<qint64>(kPace * static_cast<double>(song.size()) / kToneSeconds);
    test::FakeRoute route;
    route.handler = [song, rate](const HttpServerRequest&, HttpResponder& responder) -> Task<> {
        HttpHeaders headers;
        headers.add("Content-Type", "audio/webm");
        return serveByteRanges(responder, song.size(), std::move(headers),
                               [song, rate](qint64 start, qint64 end) -> Task<ByteSource> {
                                   co_return pacedSource(song.mid(start, end - start), rate);
                               });
    };
    server.on("", path, std::move(route));
}

// What libmpv's PCM output wrote: the WAV header's layout and the first
// channel's samples (16- or 32-bit integers, or 32-bit floats, scaled to
// the 16-bit range).
struct Pcm {
    int channels = 0;
    int rate = 0;
    std::vector<double> samples;
};

Pcm readPcm(const QString& path) {
    Pcm pcm;
    const QByteArray bytes = test::readFile(path);
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        return pcm;
    }
    int format = 0;
    int bits = 0;
    // Chunks: a four-byte name, a little-endian 32-bit size, the body. The
    // data chunk's size is written only at the end: it runs to the file's end.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray name = bytes.mid(at, 4);
        const auto size = static_cast<qsizetype>(qFromLittleEndian<quint32>(bytes.constData() + at + 4));
        const char* body = bytes.constData() + at + 8;
        if (name == "fmt " && at + 8 + 16 <= bytes.size()) {
            format = qFromLittleEndian<quint16>(body);
            pcm.channels = qFromLittleEndian<quint16>(body + 2);
            pcm.rate = static_cast<int>(qFromLittleEndian<quint32>(body + 4));
            bits = qFromLittleEndian<quint16>(body + 14);
            if (format == 0xFFFE && size >= 26) {  // extensible: the sub-format's tag
                format = qFromLittleEndian<quint16>(body + 24);
            }
        } else if (name == "data" && pcm.channels > 0 && (bits == 16 || bits == 32)) {
            const qsizetype frame = bits / 8 * pcm.channels;
            for (qsizetype i = at + 8; i + frame <= bytes.size(); i += frame) {
                const char* sample = bytes.constData() + i;
                if (bits == 16) {
                    pcm.samples.push_back(qFromLittleEndian<qint16>(sample));
                } else if (format == 3) {
                    pcm.samples.push_back(32767.0 * qFromLittleEndian<float>(sample));
                } else {
                    pcm.samples.push_back(qFromLittleEndian<qint32>(sample) / 65536.0);
                }
            }
            break;
        }
        at += 8 + size + (size & 1);
    }
    return pcm;
}

// The frequency of the loudest stretch by its zero crossings, and its level.
struct Tone {
    double hz = 0;
    double rms = 0;
};

Tone toneOf(const Pcm& pcm) {
    // Skip the first tenth of a second: the decoder's start.
    const std::size_t from = static_cast<std::size_t>(pcm.rate / 10);
    if (pcm.rate <= 0 || pcm.samples.size() < from + static_cast<std::size_t>(pcm.rate / 2)) {
        return {};
    }
    int crossings = 0;
    double sum = 0;
    for (std::size_t i = from + 1; i < pcm.samples.size(); ++i) {
        crossings += (pcm.samples[i - 1] < 0) != (pcm.samples[i] < 0) ? 1 : 0;
        sum += pcm.samples[i] * pcm.samples[i];
    }
    const double count = static_cast<double>(pcm.samples.size() - from - 1);
    return {.hz = crossings / 2.0 / (count / pcm.rate), .rms = std::sqrt(sum / count)};
}

// The first visible item of that objectName under `root` whose accept()
// holds, searching the visual tree.
QQuickItem* findItem(QQuickItem* root, const QString& name,
                     const std::function<bool(QQuickItem*)>& accept = [](QQuickItem*) { return true; }) {
    if (root == nullptr || !root->isVisible()) {
        return nullptr;
    }
    if (root->objectName() == name && accept(root)) {
        return root;
    }
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name, accept)) {
            return found;
        }
    }
    return nullptr;
}

// Runs the loop until a visible item of that objectName shows `text`.
bool waitForText(QQuickItem* root, const QString& name, const QString& text) {
    return test::runUntil([&] {
        const QQuickItem* item = findItem(root, name);
        return item != nullptr && item->property("text").toString() == text;
    });
}

QPoint centreOf(QQuickItem* item, double xFraction = 0.5) {
    return item->mapToScene(QPointF(item->width() * xFraction, item->height() / 2)).toPoint();
}

// Clicks the item once it has come to rest inside the window (pages turn
// and slide in).
void click(QQuickWindow* window, QQuickItem* item, double xFraction = 0.5) {
    QPoint last(-1, -1);
    EXPECT_TRUE(test::runUntil(
        [&] {
            const QPoint now = centreOf(item, xFraction);
            const bool still = now == last && QRect(QPoint(0, 0), window->size()).contains(now);
            last = now;
            if (!still) {
                QTest::qWait(50);
            }
            return still;
        },
        5s))
        << "the item did not come to rest in the window";
    QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(item, xFraction));
}

void screenshot(QQuickWindow* window, const QString& name) {
    const QString folder = QString::fromUtf8(TUNORA_E2E_SCREENSHOTS);
    QDir().mkpath(folder);
    test::runUntil([] { return false; }, 400ms);  // let the page settle
    const QImage image = window->grabWindow();
    EXPECT_FALSE(image.isNull()) << name.toStdString();
    EXPECT_TRUE(image.save(folder + u"/"_s + name + u".png"_s)) << name.toStdString();
}

qint64 fileSize(const QString& path) { return QFileInfo(path).size(); }

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        song_ = home_.file(u"tone.webm"_s);
        test::generateTone(song_, {.seconds = kToneSeconds, .frequencyHz = kToneHz, .sampleRate = 48000});
        const unspool::test::FakeAudioStream stream{
            .tag = 251, .bitrate = 64000, .size = QFileInfo(song_).size(), .path = u"/media/tone.webm"_s};
        video_.streams({stream});
        servePaced(video_.server, stream.path, song_);
        pcm_ = home_.file(u"played.pcm"_s);
    }

    app::StartupOptions options() const {
        app::StartupOptions options;
        options.dataFolder = home_.file(u"data"_s);
        options.downloadsFolder = home_.file(u"downloads"_s);
        options.musicOrigin = music_.server.baseUrl().toString(QUrl::StripTrailingSlash);
        options.videoOrigin = video_.server.baseUrl().toString(QUrl::StripTrailingSlash);
        options.audioOutput = u"pcm"_s;
        options.audioFile = pcm_;
        options.fontFolder = QString::fromUtf8(build::kFontFolder);
        return options;
    }

    test::TempDir home_;
    QString song_;
    QString pcm_;
    FakeMusicService music_;
    unspool::test::FakeVideoService video_;
};

TEST_F(EndToEnd, ASongFoundBySearchPlaysThroughTheWindow) {
    app::ProgramHandle program = test::run(app::startProgram(options()), 60s);
    QQuickWindow* window = app::programWindow(*program);
    ASSERT_NE(window, nullptr);
    window->resize(1280, 800);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QQuickItem* root = window->contentItem();

    // To the search branch as a user goes there, then type and press Enter.
    QQuickItem* searchDestination = findItem(root, u"rail1"_s);
    ASSERT_NE(searchDestination, nullptr);
    click(window, searchDestination);
    QQuickItem* field = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (field = findItem(root, u"searchField"_s)) != nullptr; }))
        << "the search page shows no search field";
    click(window, field);
    ASSERT_TRUE(test::runUntil([&] { return field->hasActiveFocus(); }, 3s)) << "the field takes no focus";
    for (const QChar c : kQuery) {
        QTest::keyClick(window, c.toLatin1());
    }
    QTest::keyClick(window, Qt::Key_Return);

    ASSERT_TRUE(test::runUntil([&] { return !music_.server.requestsTo(u"/youtubei/v1/search"_s).empty(); }))
        << "no search request";
    {
        const test::RecordedRequest search = music_.server.requestsTo(u"/youtubei/v1/search"_s).front();
        EXPECT_EQ(search.method, "POST");
        const Value body = parseJson(QByteArrayView(search.body));
        EXPECT_EQ(body[u"query"_s].toText(), kQuery);
        EXPECT_TRUE(body[u"context"_s][u"client"_s].isMap()) << search.body.toStdString();
        EXPECT_EQ(search.headers.value("X-Goog-Visitor-Id"), "RTJFVmlzaXRvcg");
    }

    // The song row, then a click on it.
    QQuickItem* tile = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (tile = findItem(root, u"songTile"_s)) != nullptr; }))
        << "no song row in the results";
    screenshot(window, u"e2e-search-1280"_s);
    click(window, tile, 0.3);

    ASSERT_TRUE(test::runUntil([&] { return video_.playerRequests() > 0; }, 20s)) << "no player request";
    {
        const test::RecordedRequest player = video_.server.requestsTo(u"/youtubei/v1/player"_s).front();
        EXPECT_EQ(parseJson(QByteArrayView(player.body))[u"videoId"_s].toText(), kVideoId);
    }
    // The queue asks the music service for what follows the song.
    ASSERT_TRUE(test::runUntil([&] { return !music_.server.requestsTo(u"/youtubei/v1/next"_s).empty(); }, 20s))
        << "no request for the songs that follow";
    {
        const test::RecordedRequest next = music_.server.requestsTo(u"/youtubei/v1/next"_s).front();
        const Value body = parseJson(QByteArrayView(next.body));
        EXPECT_EQ(body[u"videoId"_s].toText(), kVideoId) << next.body.toStdString();
        EXPECT_TRUE(body[u"context"_s][u"client"_s].isMap());
    }
    ASSERT_TRUE(test::runUntil([&] { return !video_.rangesAsked(u"/media/tone.webm"_s).isEmpty(); }, 20s))
        << "the media host was not asked";

    // Sound: the PCM output holds the tone.
    ASSERT_TRUE(test::runUntil([&] { return fileSize(pcm_) > 48000 * 2 * 2 * 2; }, 30s)) << "nothing played";
    const Tone tone = toneOf(readPcm(pcm_));
    EXPECT_NEAR(tone.hz, kToneHz, kToneHz * 0.03);
    EXPECT_GT(tone.rms, 1000) << "silence";

    // The mini player names the song; a click on its title opens the
    // now-playing page.
    ASSERT_TRUE(waitForText(root, u"miniPlayerTitle"_s, kTitle)) << "the mini player does not name the song";
    screenshot(window, u"e2e-mini-player-1280"_s);
    click(window, findItem(root, u"miniPlayerTitle"_s));
    ASSERT_TRUE(waitForText(root, u"nowPlayingTitle"_s, kTitle)) << "the now-playing page does not name the song";
    QQuickItem* playerLayer = findItem(root, u"playerLayer"_s);
    ASSERT_NE(playerLayer, nullptr);
    EXPECT_TRUE(test::runUntil([&] { return playerLayer->y() == 0; }, 5s)) << "the page did not slide in";
    screenshot(window, u"e2e-now-playing-1280"_s);

    auto& player = app::sl().get<services::MediaPlayer>();
    const auto state = [&] { return player.buttonState.value(); };
    ASSERT_TRUE(test::runUntil([&] { return state() == services::ButtonState::playing; }));

    // Pause: the button says so and nothing more is played.
    QQuickItem* playPause = findItem(root, u"playPauseButton"_s);
    ASSERT_NE(playPause, nullptr);
    click(window, playPause);
    ASSERT_TRUE(test::runUntil([&] { return state() == services::ButtonState::paused; }, 5s)) << "pause";
    test::runUntil([] { return false; }, 300ms);
    const qint64 pausedAt = fileSize(pcm_);
    test::runUntil([] { return false; }, 700ms);
    EXPECT_EQ(fileSize(pcm_), pausedAt) << "played on while paused";

    // Resume.
    click(window, playPause);
    ASSERT_TRUE(test::runUntil([&] { return state() == services::ButtonState::playing; }, 5s)) << "resume";
    EXPECT_TRUE(test::runUntil([&] { return fileSize(pcm_) > pausedAt; }, 5s)) << "nothing played after resuming";

    // Seek to three quarters of the song by a click on the seek bar.
    QQuickItem* seekBar = findItem(root, u"seekBar"_s);
    ASSERT_NE(seekBar, nullptr);
    ASSERT_TRUE(test::runUntil([&] { return seekBar->property("to").toDouble() > 60000; }))
        << "the seek bar knows no duration";
    const double before = seekBar->property("value").toDouble();
    ASSERT_LT(before, 60000);
    click(window, seekBar, 0.75);
    const double to = seekBar->property("to").toDouble();
    const double target = seekBar->property("from").toDouble() + 0.75 * (to - seekBar->property("from").toDouble());
    EXPECT_TRUE(test::runUntil([&] {
        return std::abs(player.player().position().count() - target) < 10000;
    }, 10s)) << "the player is at " << player.player().position().count() << " ms, not near " << target;
    EXPECT_TRUE(test::runUntil([&] { return seekBar->property("value").toDouble() > target - 10000; }, 5s))
        << "the seek bar did not follow";

    window->resize(700, 800);
    screenshot(window, u"e2e-now-playing-700"_s);
    app::Router::instance().pop();
    EXPECT_TRUE(test::runUntil([&] { return playerLayer->y() >= playerLayer->height(); }, 5s));
    screenshot(window, u"e2e-search-700"_s);
    player.player().pause();
}

}  // namespace
}  // namespace tunora

int main(int argc, char** argv) {
    // The program's application object and names, as its main() makes them.
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Tunora"_s);
    QApplication::setOrganizationName(u"Tunora"_s);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
