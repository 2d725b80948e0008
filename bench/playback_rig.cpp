/*
 * Brings the whole program up inside the benchmark's process and drives its window as a user
 * would. The constructor prepares everything start-up reads (the song, the fakes' routes, the
 * settings, the options), then starts the program and waits for an exposed window. From then on
 * the media route answers from its own copy of the song and stamps requests for its beginning into
 * a vector it shares with the rig. The page methods find items by name in the window's tree, click
 * them and wait for the effect, reporting failure as false. The free functions supply song maps
 * and heap and time figures.
 */
#include "playback_rig.h"

#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "app/startup/scene_graph.h"
#include "platform/core/heap.h"
#include "platform/http/byte_range.h"
#include "services/media_player/media_player.h"
#include "tunora/build_config.h"

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <malloc.h>

#include <stdexcept>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::bench {

std::unique_ptr<QApplication> makeApplication(int& argc, char** argv) {
    // Comes before the application object, whose own allocations then already happen under this
    // setting.
    keepFreedMemoryForReuse();
    auto application = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(u"Tunora"_s);
    QApplication::setOrganizationName(u"Tunora"_s);
    // Qt Quick settles its scene graph backend with the first window, so this has to run before
    // startProgram() makes one.
    app::chooseSceneGraph();
    return application;
}

namespace {

// Artwork of the size the service sends for the now-playing page (its
// addresses ask for up to 544 pixels): a JPEG of a gradient.
test::FakeRoute artwork(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Scaling by 255 / side in integers keeps both channels in range: for side 544 the
            // last column gives 543 * 255 / 544 = 254. Blue stays constant.
            image.setPixel(x, y, qRgb(x * 255 / side, y * 255 / side, 0x6b));
        }
    }
    QByteArray bytes;
    // The buffer writes straight into `bytes`, so the array is complete once save() returns, and
    // it has to be declared first to outlive the buffer.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    test::FakeRoute route;
    route.headers.add("Content-Type", "image/jpeg");
    route.body = bytes;
    return route;
}

}  // namespace

// The empty function tests false in the other constructor, which then starts the program with the
// options as it set them.
PlaybackRig::PlaybackRig(double songSeconds) : PlaybackRig(songSeconds, {}) {}

PlaybackRig::PlaybackRig(double songSeconds,
                         const std::function<void(app::StartupOptions&)>& adjust) {
    // One image answers every address under /art/, whatever size the address asks for, so the
    // addresses songMap() makes all resolve here.
    music.server.onPrefix("GET", u"/art/"_s, artwork(544));
    const QString song = home.file(u"song.webm"_s);
    // serveMedia() divides by this length and sends song_, so both must be set before the call
    // below; the length must not be zero.
    songSeconds_ = songSeconds;
    test::generateTone(song, {.seconds = songSeconds, .frequencyHz = 440, .sampleRate = 48000});
    const QByteArray bytes = test::readFile(song);
    // The size and path announced here have to agree with what serveMedia() serves: the same bytes
    // under the same kMediaPath.
    const unspool::test::FakeAudioStream stream{
        .tag = 251, .bitrate = 64000, .size = bytes.size(), .path = QString::fromUtf8(kMediaPath)};
    video.streams({stream});
    song_ = bytes;
    serveMedia(0);

    // Not the first start: the home page's support dialog would cover the
    // window.
    e2e::seedSettings(home.file(u"data"_s), u"has_seen_support_dialog"_s, true);
    app::StartupOptions options;
    options.dataFolder = home.file(u"data"_s);
    options.downloadsFolder = home.file(u"downloads"_s);
    options.musicOrigin = music.server.baseUrl().toString(QUrl::StripTrailingSlash);
    options.videoOrigin = video.server.baseUrl().toString(QUrl::StripTrailingSlash);
    // Every other service on the loopback, as in the end-to-end tests: the
    // charts on the music service's fake, which refuses them; nothing
    // answers the lyrics, the release feed or the catalogue.
    options.chartsHost = *options.musicOrigin + u"/catalogue-charts"_s;
    options.chartPagesHost = *options.musicOrigin + u"/chart-pages"_s;
    options.lyricsBase = u"http://127.0.0.1:9/"_s;
    options.releaseFeed = u"http://127.0.0.1:9/releases"_s;
    options.catalogueApiBase = u"http://127.0.0.1:9/catalogue"_s;
    options.catalogueTokenUrl = u"http://127.0.0.1:9/catalogue-token"_s;
    options.audioOutput = u"null"_s;
    options.untimedAudioOutput = true;
    options.fontFolder = QString::fromUtf8(build::kFontFolder);
    // Runs after all the defaults and before the start, so a caller can replace any option set
    // above.
    if (adjust) {
        adjust(options);
    }
    program_ = test::run(app::startProgram(options), 60s);
    window_ = app::programWindow(*program_);
    // A throw from here on skips the rig's destructor. The members are then destroyed in reverse
    // order of declaration, which still ends the program before the fake servers it talks to.
    if (window_ == nullptr) {
        throw std::runtime_error("the program has no window");
    }
    window_->resize(1280, 800);
    if (!QTest::qWaitForWindowExposed(window_)) {
        throw std::runtime_error("the window was not shown");
    }
}

void PlaybackRig::serveMedia(double pace) {
    const QByteArray bytes = song_;
    // Bytes per second: a song of 2,400,000 bytes lasting 300 s plays at 8,000, so a pace of 2
    // gives 16,000. The cast truncates, so a pace that yields less than one byte per second
    // becomes 0 and is served unpaced.
    const auto rate = static_cast<qint64>(pace * static_cast<double>(bytes.size()) / songSeconds_);
    test::FakeRoute media;
    // Everything is captured by value, so the handler needs nothing of the rig itself. It shares
    // the vector of stamps, which is why clearRecords() empties that vector and must not put a new
    // one in its place.
    media.handler = [bytes, rate, stamps = mediaRequests_](const HttpServerRequest& request,
                                                           HttpResponder& responder) -> Task<> {
        // The first range of a song; a song still playing asks further on.
        const QByteArray range = request.headers.value("range");
        // A request without a range also starts at the first byte. "bytes=0-" and "bytes=0-1023"
        // are counted; "bytes=65536-" and requests other than GET are not.
        if (request.method == "GET" && (range.isEmpty() || range.startsWith("bytes=0-"))) {
            stamps->push_back(Clock::now());
        }
        HttpHeaders headers;
        headers.add("Content-Type", "audio/webm");
        return serveByteRanges(responder, bytes.size(), std::move(headers),
                               [bytes, rate](qint64 start, qint64 end) -> Task<ByteSource> {
                                   // `end` is exclusive here: a start of 100 and an end of 300
                                   // take 200 bytes.
                                   QByteArray part = bytes.mid(start, end - start);
                                   co_return rate > 0 ? e2e::pacedSource(std::move(part), rate)
                                                      : bytesSource(std::move(part));
                               });
    };
    video.server.on("", QString::fromUtf8(kMediaPath), std::move(media));
}

PlaybackRig::~PlaybackRig() {
    // The player is reached through the service locator, so it is paused while the program is
    // still up. The program then goes before the fakes, which are members and outlive this body.
    player().player().pause();
    program_.reset();
}

services::MediaPlayer& PlaybackRig::player() const {
    return app::sl().get<services::MediaPlayer>();
}

QQuickItem* PlaybackRig::root() const { return window_->contentItem(); }

void PlaybackRig::clearRecords() {
    music.server.clearRequests();
    video.server.clearRequests();
    mediaRequests_->clear();
}

bool PlaybackRig::openNowPlaying(const QString& title) {
    // The mini player shows the title only once that song has reached it, so false here means the
    // wait ran out and nothing was clicked.
    if (!e2e::waitForText(root(), u"miniPlayerTitle"_s, title)) {
        return false;
    }
    e2e::click(window_, e2e::findItem(root(), u"miniPlayerTitle"_s));
    QQuickItem* layer = e2e::findItem(root(), u"playerLayer"_s);
    // The order matters: the null check on `layer` guards the lambda, which dereferences it. A y
    // of 0 is the layer's resting place at the top, reached when the slide has ended.
    return e2e::waitForText(root(), u"nowPlayingTitle"_s, title) && layer != nullptr &&
           test::runUntil([&] { return layer->y() == 0; }, 5s);
}

bool PlaybackRig::closeNowPlaying() {
    QQuickItem* close = e2e::findItem(root(), u"nowPlayingClose"_s);
    QQuickItem* layer = e2e::findItem(root(), u"playerLayer"_s);
    // Without both items there is nothing to close, and the click is not attempted.
    if (close == nullptr || layer == nullptr) {
        return false;
    }
    e2e::click(window_, close);
    // Closed once it has slid out and its page is gone.
    return test::runUntil([&] { return e2e::findItem(root(), u"nowPlayingPage"_s) == nullptr; },
                          5s);
}

Map songMap(int number, const QString& origin) {
    // Padded with zeros to at least three digits; longer numbers are kept whole, so 1234 gives
    // "soakSong1234" and ids stay distinct.
    const QString id = u"soakSong%1"_s.arg(number, 3, 10, QChar(u'0'));
    Map artist;
    // Songs share seven artists: 2, 9 and 16 all get "Soak Artist 2" with the same artist id.
    artist.insert(u"name"_s, Value(u"Soak Artist %1"_s.arg(number % 7)));
    artist.insert(u"id"_s, Value(u"UCsoakArtist%1"_s.arg(number % 7)));
    Map thumbnail;
    // The id is part of the address, so each song has artwork of its own address although the fake
    // sends the same image.
    thumbnail.insert(u"url"_s, Value(origin + u"/art/"_s + id + u"=w60-h60"_s));
    thumbnail.insert(u"width"_s, Value(60));
    thumbnail.insert(u"height"_s, Value(60));
    Map song;
    song.insert(u"videoId"_s, Value(id));
    song.insert(u"title"_s, Value(u"Soak Song %1"_s.arg(number)));
    song.insert(u"artists"_s, Value(List{Value(artist)}));
    song.insert(u"thumbnails"_s, Value(List{Value(thumbnail)}));
    song.insert(u"type"_s, Value(u"SONG"_s));
    return song;
}

long heapInUseKiB() {
    const struct mallinfo2 info = mallinfo2();
    // malloc serves large blocks by mmap and counts them in hblkhd, apart from uordblks, so the
    // sum covers both. The division drops a part of a KiB.
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

double millisBetween(Clock::time_point from, Clock::time_point to) {
    // Keeps fractions and sign: 1,500 microseconds give 1.5, and a `to` earlier than `from` gives
    // a negative number.
    return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace tunora::bench
