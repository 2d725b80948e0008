// The playback service over the real audio player: libmpv decodes what the
// fake media host serves, the follow-up songs come from the fake music
// service.

#include "services/media_player/media_player.h"

#include "devuduv/devuduv.h"
#include "platform/audio/audio_player.h"
#include "platform/http/byte_range.h"
#include "platform/json/json.h"
#include "services/settings/settings_manager.h"
#include "youtube_unspool/yt_audio_stream/youtube_audio_source.h"

#include "services_test_kit.h"
#include "support/audio_player_kit.h"
#include "support/event_loop.h"
#include "support/log_capture.h"
#include "support/media_player_kit.h"
#include "support/temp_dir.h"
#include "support/test_audio.h"
#include "youtube_unspool/audio_service_kit.h"

#include <QFile>

#include <algorithm>

namespace tunora::services {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using tunora::test::runUntil;

// Video ids of the service's form: eleven characters.
const QString kFirst = u"song0000001"_s;
const QString kSecond = u"song0000002"_s;
const QString kThird = u"song0000003"_s;

class MediaPlayerPlaybackTest : public test::ServicesTest {
  protected:
    // The tone in `file`, the one audio stream the media host serves for
    // every video.
    static unspool::test::FakeAudioStream serveTone(unspool::test::FakeVideoService& media,
                                                    const QString& file,
                                                    const tunora::test::ToneSpec& spec) {
        tunora::test::generateTone(file, spec);
        const unspool::test::FakeAudioStream stream{251, 64000, QFile(file).size(), u"/a251"_s};
        media.streams({stream});
        media.serveFile(stream, file);
        return stream;
    }
    // Byte-range entries from the media host, and no statistics timer.
    static MediaPlayer::Options optionsFor(unspool::test::FakeVideoService& media) {
        MediaPlayer::Options options;
        options.streamSource = [&media](QString videoId, QString quality,
                                        MediaItem item) -> AudioSourcePtr {
            return std::make_shared<unspool::YouTubeAudioSource>(
                std::move(videoId), std::move(quality), std::move(item), media.config());
        };
        options.startTimer = [](Milliseconds, std::function<void()>) {
            return std::shared_ptr<void>();
        };
        return options;
    }
};

TEST_F(MediaPlayerPlaybackTest, SongsPlayInSequenceWithFollowUpsAndAnUnplayableOneShowsPaused) {
    tunora::test::TempDir dir;
    unspool::test::FakeVideoService media;
    const unspool::test::FakeAudioStream stream = serveTone(
        media, dir.file(u"tone.wav"_s), {.seconds = 1.0, .frequencyHz = 440, .sampleRate = 8000});

    // The watch-next list of the first song follows it with the second; the
    // second has nothing after it.
    HttpHeaders json;
    json.add("Content-Type", "application/json");
    service.on(
        "POST", u"/youtubei/v1/next"_s,
        tunora::test::FakeRoute{.handler = [json](const HttpServerRequest& request,
                                                  HttpResponder& responder) -> Task<> {
            const bool first =
                parseJson(QByteArrayView(request.body))[u"videoId"_s] == Value(kFirst);
            const QStringList ids = first ? QStringList{kFirst, kSecond} : QStringList{kSecond};
            co_await responder.send(200, json, writeJson(test::watchNextAnswer(ids)));
        }});

    const auto client = makeClient();
    SettingsManager settings;
    auto audio = std::make_unique<AudioPlayer>(tunora::test::nullOutput());
    AudioPlayer& real = *audio;
    tunora::test::PlaybackEventLog events(real);
    QStringList recorded;
    MediaPlayer::Options options = optionsFor(media);
    auto player = std::make_unique<MediaPlayer>(
        std::move(audio), settings, *client,
        [&recorded](devuduv::ItemMap song) -> Task<> {
            recorded << song[u"videoId"_s].toText();
            co_return;
        },
        std::move(options));

    std::vector<ButtonState> buttons;
    player->buttonState.addListener([&] { buttons.push_back(player->buttonState.value()); });
    Milliseconds longestTotal{0};
    player->progressNotifier.addListener(
        [&] { longestTotal = std::max(longestTotal, player->progressNotifier.value().total); });

    tunora::test::run(player->playSong(test::songMap(kFirst)), 30s);
    // The first plays, the follow-up is appended and played after it; at the
    // end of the queue the button shows paused and the position is back at 0.
    ASSERT_TRUE(runUntil(
        [&] {
            return recorded.size() == 2 && real.processingState() == ProcessingState::ready &&
                   !real.playing() && real.currentIndex() == 1;
        },
        30s))
        << recorded.join(u',').toStdString();
    EXPECT_EQ(recorded, (QStringList{kFirst, kSecond}));
    EXPECT_EQ(test::RecordingAudioPlayer::idsOf(real.queue()), kFirst + u","_s + kSecond);
    EXPECT_EQ(player->currentSongNotifier.value()->id, kSecond);
    EXPECT_EQ(player->buttonState.value(), ButtonState::paused);
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), ButtonState::playing), buttons.end());
    EXPECT_GE(longestTotal, 900ms);
    EXPECT_LE(longestTotal, 1100ms);
    EXPECT_TRUE(runUntil([&] { return player->progressNotifier.value().current == 0ms; }));
    EXPECT_TRUE(events.errors().isEmpty()) << events.errors().join(u'\n').toStdString();

    // The media host refuses from now on: the song cannot play.
    media.failMedia(stream, 403);
    tunora::test::LogCapture log("MediaPlayer");
    tunora::test::run(player->playSong(test::songMap(kThird)), 30s);
    EXPECT_EQ(player->buttonState.value(), ButtonState::paused);
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages().first().startsWith(u"Error playing song: Failed to load audio: "_s))
        << log.messages().first().toStdString();
    EXPECT_TRUE(runUntil([&] { return !events.errors().isEmpty(); }));
    // A song that never played is not recorded.
    tunora::test::drainEvents();
    EXPECT_EQ(recorded, (QStringList{kFirst, kSecond}));

    player.reset();
    tunora::test::drainEvents();
}

// The first byte of a "bytes=a-b" range header.
qint64 rangeStart(const QByteArray& header) {
    const QByteArray spec = header.mid(header.indexOf('=') + 1);
    return spec.left(spec.indexOf('-')).toLongLong();
}

TEST_F(MediaPlayerPlaybackTest, AQueuePickStartsAtTheStartWhereverThePreviousSongWas) {
    struct Case {
        const char* name;
        // Where the playing song is sought to before the pick; none: it
        // plays on from its start.
        std::optional<Milliseconds> seekTo;
        // The entry picked, from the first of three.
        int pick;
        // The page seeks where the song before was while the pick loads.
        bool staleSeek = false;
    };
    const Case cases[] = {
        {"mid-song, the entry after next", std::nullopt, 2},
        {"after a seek, the entry after next", 40s, 2},
        {"after a seek, the next entry", 40s, 1},
        {"after a seek, a seek from the page while the pick loads", 40s, 2, true},
        {"mid-song, a seek from the page while the next entry loads", std::nullopt, 1, true},
    };
    tunora::test::TempDir dir;
    unspool::test::FakeVideoService media;
    const unspool::test::FakeAudioStream stream =
        serveTone(media, dir.file(u"tone.webm"_s),
                  {.seconds = 60.0, .frequencyHz = 440, .sampleRate = 48000});

    const auto client = makeClient();
    SettingsManager settings;
    settings.setAutofetchSongs(false);
    // In real time: the pick comes while the song plays.
    auto audio = std::make_unique<AudioPlayer>(tunora::test::nullOutput(false));
    AudioPlayer& real = *audio;
    MediaPlayer::Options options = optionsFor(media);
    auto player = std::make_unique<MediaPlayer>(
        std::move(audio), settings, *client, [](devuduv::ItemMap) -> Task<> { co_return; },
        std::move(options));
    tunora::test::drainEvents();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tunora::test::run(player->playAll(List{test::songMap(kFirst), test::songMap(kSecond),
                                               test::songMap(kThird)}),
                          30s);
        ASSERT_TRUE(runUntil([&] { return real.queue().size() == 3; }, 10s));
        ASSERT_TRUE(runUntil(
            [&] {
                return real.processingState() == ProcessingState::ready &&
                       real.position() >= 1500ms;
            },
            30s));
        if (c.seekTo) {
            real.seek(*c.seekTo);
            ASSERT_TRUE(runUntil([&] { return real.position() >= *c.seekTo; }, 30s));
            ASSERT_TRUE(runUntil([&] { return real.position() >= *c.seekTo + 1s; }, 30s));
        }

        // The position the page showed for the song before: what its seek
        // bar (or a lyrics line) still holds while the picked entry loads.
        const Milliseconds shown = real.position();
        // Every position the picked entry reports from its start on.
        const qsizetype asked = media.rangesAsked(stream.path).size();
        std::vector<Milliseconds> positions;
        Subscription watch = real.positionStream().listen([&](const Milliseconds& position) {
            if (real.currentIndex() == c.pick && real.processingState() == ProcessingState::ready) {
                positions.push_back(position);
            }
        });
        real.seek(Milliseconds(0), c.pick);
        if (c.staleSeek) {
            // A seek for no entry in particular, sent before the picked one
            // has loaded: it was meant for the song before.
            real.seek(shown);
        }
        ASSERT_TRUE(runUntil(
            [&] {
                return real.currentIndex() == c.pick &&
                       real.processingState() == ProcessingState::ready && real.position() >= 1s;
            },
            30s));
        ASSERT_FALSE(positions.empty());
        EXPECT_LT(positions.front().count(), 1000) << "the picked entry started part-way";
        EXPECT_LT(real.position().count(), 5000);
        EXPECT_LT(player->progressNotifier.value().current.count(), 5000);
        // The picked entry's bytes are asked from its first byte (the next
        // entry may have been opened ahead, before the pick; a read the song
        // before still had under way may come in between).
        const QList<QByteArray> ranges = media.rangesAsked(stream.path).mid(asked);
        if (c.pick == 2) {
            EXPECT_TRUE(std::any_of(ranges.begin(), ranges.end(), [](const QByteArray& range) {
                return rangeStart(range) == 0;
            })) << QByteArrayList(ranges).join(' ').toStdString();
        }
        real.pause();
        tunora::test::drainEvents();
    }
    player.reset();
    tunora::test::drainEvents();
}

// Songs played one after another through to their ends, each opened ahead
// by libmpv while the one before ends: every song's stream is asked for
// once, with one resolution and no probe, and the media host sends each
// byte of it once. In real time: libmpv opens the next song ahead as soon
// as it has read the current one, seconds before its turn, as it does with
// real songs (without a clock the two can meet, and the turn's own first
// fetch then goes ahead beside the one opened ahead).
TEST_F(MediaPlayerPlaybackTest, SongsPlayedThroughAreEachFetchedOnce) {
    tunora::test::TempDir dir;
    unspool::test::FakeVideoService media;
    const unspool::test::FakeAudioStream stream = serveTone(
        media, dir.file(u"tone.webm"_s), {.seconds = 6.0, .frequencyHz = 440, .sampleRate = 48000});
    const QByteArray bytes = tunora::test::readFile(dir.file(u"tone.webm"_s));
    auto sent = std::make_shared<qint64>(0);
    tunora::test::FakeRoute counted;
    counted.handler = [bytes, sent](const HttpServerRequest&, HttpResponder& responder) {
        HttpHeaders headers;
        headers.add("Content-Type", "audio/webm");
        return serveByteRanges(responder, bytes.size(), std::move(headers),
                               [bytes, sent](qint64 start, qint64 end) -> Task<ByteSource> {
                                   ByteSource part = bytesSource(bytes.mid(start, end - start));
                                   co_return [part, sent]() -> Task<std::optional<QByteArray>> {
                                       std::optional<QByteArray> piece = co_await part();
                                       *sent += piece ? piece->size() : 0;
                                       co_return piece;
                                   };
                               });
    };
    media.server.on("", stream.path, std::move(counted));

    const auto client = makeClient();
    SettingsManager settings;
    settings.setAutofetchSongs(false);
    auto audio = std::make_unique<AudioPlayer>(tunora::test::nullOutput(false));
    AudioPlayer& real = *audio;
    auto player = std::make_unique<MediaPlayer>(
        std::move(audio), settings, *client, [](devuduv::ItemMap) -> Task<> { co_return; },
        optionsFor(media));
    tunora::test::drainEvents();
    tunora::test::run(
        player->playAll(List{test::songMap(kFirst), test::songMap(kSecond), test::songMap(kThird)}),
        30s);
    ASSERT_TRUE(runUntil([&] { return real.queue().size() == 3; }, 10s));
    // Played through: the last entry's bytes all sent and the player done
    // with it. At the end of the queue the player goes back to the last
    // song's start, paused, at once; the completed state may be gone by the
    // time the loop looks.
    ASSERT_TRUE(runUntil(
        [&] {
            return real.currentIndex() == 2 && *sent >= 3 * bytes.size() &&
                   (real.processingState() == ProcessingState::completed || !real.playing());
        },
        60s))
        << "at entry " << real.currentIndex().value_or(-1) << " in state "
        << int(real.processingState()) << " at " << real.position().count()
        << " ms; media requests " << media.server.requestsTo(stream.path).size();
    tunora::test::runUntil([] { return false; }, 300ms);

    QList<QByteArray> asked;
    for (const auto& request : media.server.requestsTo(stream.path)) {
        asked << request.method + ' ' + request.headers.value("range");
    }
    const QByteArray whole = "GET bytes=0-" + QByteArray::number(bytes.size() - 1);
    EXPECT_EQ(asked, (QList<QByteArray>{whole, whole, whole}));
    EXPECT_EQ(*sent, 3 * bytes.size());
    EXPECT_EQ(media.playerRequests(), 3u);
    player.reset();
    tunora::test::drainEvents();
}

}  // namespace
}  // namespace tunora::services
