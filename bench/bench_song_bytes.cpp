// Bytes asked of the media host per song played through to its end, through
// the real program and its window against loopback fakes: a list of songs
// played with "play all", each a video of its own with a stream of its own
// on the media host, libmpv's null output untimed (each song plays as fast
// as it decodes, the next one opened ahead as it ends). The video service's
// answer lists a video-only stream before the audio ones, as the service's
// own answers do, and its addresses carry an expiry six hours ahead.
//
// For each song: the media GETs and HEADs, the watch pages and player
// answers, the bytes the media GETs asked for (the sum of their ranges) and
// the bytes the host sent, each against the stream's length; aim ≤ 1.1 for
// both. Then the same list once more: new entries of the same songs, which
// take the streams resolved the first time while their addresses are valid.
//
//   xvfb-run -a -s "-screen 0 1400x900x24" bench_song_bytes [SONGS]
#include "playback_rig.h"

#include "app/views/item_actions.h"
#include "platform/audio/audio_player_interface.h"
#include "platform/json/json.h"
#include "services/media_player/media_player.h"

#include <QDateTime>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

using namespace tunora;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kSongSeconds = 20;

struct PerSong {
    int gets = 0;
    int heads = 0;
    int watchPages = 0;
    int players = 0;
    qint64 asked = 0;
    qint64 sent = 0;
};

// What the media host and the video service saw, by video id.
struct Tally {
    std::map<QString, PerSong> songs;
};

QString idOfMediaPath(const QString& path) {
    const QString name = path.section(u'/', -1);
    return name.section(u'.', 0, 0);
}

// The bytes a GET's "bytes=a-b" (or "bytes=a-") asks of a body of `size`.
qint64 askedBytes(const QByteArray& range, qint64 size) {
    if (range.isEmpty()) {
        return size;
    }
    const QByteArray spec = range.mid(range.indexOf('=') + 1);
    const qint64 first = spec.left(spec.indexOf('-')).toLongLong();
    const QByteArray last = spec.mid(spec.indexOf('-') + 1);
    const qint64 end = last.isEmpty() ? size : std::min(size, last.toLongLong() + 1);
    return std::max<qint64>(0, end - first);
}

// The player answer for the video the request names: a video-only stream
// first, then the song's audio-only stream, both at addresses of its own.
void answerPlayers(bench::PlaybackRig& rig, qint64 size, const std::shared_ptr<Tally>& tally) {
    const QString origin = rig.video.server.baseUrl().toString(QUrl::StripTrailingSlash);
    test::FakeRoute player;
    player.handler = [origin, size, tally](const HttpServerRequest& request,
                                           HttpResponder& responder) -> Task<> {
        const QString id = parseJson(QByteArrayView(request.body))[u"videoId"_s].textOr(QString());
        ++tally->songs[id].players;
        const qint64 expire = QDateTime::currentSecsSinceEpoch() + 6 * 3600;
        const QString query = u"?expire=%1&ratebypass=yes"_s.arg(expire);
        const QString formats =
            uR"([{"itag":137,"url":"%1/video/%2.mp4%3","mimeType":"video/mp4; codecs=\"avc1.640028\"","bitrate":4000000,"width":1920,"height":1080,"fps":30,"qualityLabel":"1080p","contentLength":"%4"},)"
            uR"({"itag":251,"url":"%1/media/%2.webm%3","mimeType":"audio/webm; codecs=\"opus\"","bitrate":64000,"contentLength":"%5"}])"_s
                .arg(origin, id, query)
                .arg(size * 40)
                .arg(size);
        HttpHeaders headers;
        headers.add("Content-Type", "application/json");
        co_await responder.send(
            200, std::move(headers),
            uR"({"playabilityStatus":{"status":"OK"},"streamingData":{"adaptiveFormats":%1}})"_s
                .arg(formats)
                .toUtf8());
    };
    rig.video.server.on("POST", u"/youtubei/v1/player"_s, std::move(player));
}

// Every media address serves the one generated song by ranges, counting
// what each video's address was asked and what it sent.
void serveCounted(bench::PlaybackRig& rig, const QByteArray& song,
                  const std::shared_ptr<Tally>& tally) {
    test::FakeRoute media;
    media.handler = [song, tally](const HttpServerRequest& request,
                                  HttpResponder& responder) -> Task<> {
        PerSong& counts = tally->songs[idOfMediaPath(request.path)];
        if (request.method == "HEAD") {
            ++counts.heads;
        } else {
            ++counts.gets;
            counts.asked += askedBytes(request.headers.value("range"), song.size());
        }
        HttpHeaders headers;
        headers.add("Content-Type", "audio/webm");
        const QString path = request.path;
        return serveByteRanges(
            responder, song.size(), std::move(headers),
            [song, tally, path](qint64 start, qint64 end) -> Task<ByteSource> {
                ByteSource bytes = bytesSource(song.mid(start, end - start), 64 * 1024);
                co_return [bytes, tally, path]() -> Task<std::optional<QByteArray>> {
                    std::optional<QByteArray> piece = co_await bytes();
                    if (piece) {
                        tally->songs[idOfMediaPath(path)].sent += piece->size();
                    }
                    co_return piece;
                };
            });
    };
    rig.video.server.onPrefix("", u"/media/"_s, media);
    rig.video.server.onPrefix("", u"/video/"_s, std::move(media));
}

void countWatchPages(bench::PlaybackRig& rig, const std::shared_ptr<Tally>& tally) {
    for (const auto& request : rig.video.server.requestsTo(u"/watch"_s)) {
        const QString query = QString::fromUtf8(request.query);
        const QString id = query.section(u"v="_s, 1).section(u'&', 0, 0);
        ++tally->songs[id].watchPages;
    }
}

void report(const Tally& tally, const QStringList& ids, qint64 length) {
    std::printf("  %-12s %5s %5s %6s %7s %10s %10s\n", "song", "GETs", "HEADs", "watch", "players",
                "asked/len", "sent/len");
    double worstAsked = 0;
    double worstSent = 0;
    double sumAsked = 0;
    double sumSent = 0;
    for (const QString& id : ids) {
        const auto found = tally.songs.find(id);
        const PerSong s = found != tally.songs.end() ? found->second : PerSong{};
        const double asked = double(s.asked) / double(length);
        const double sent = double(s.sent) / double(length);
        worstAsked = std::max(worstAsked, asked);
        worstSent = std::max(worstSent, sent);
        sumAsked += asked;
        sumSent += sent;
        std::printf("  %-12s %5d %5d %6d %7d %10.2f %10.2f\n", qPrintable(id), s.gets, s.heads,
                    s.watchPages, s.players, asked, sent);
    }
    const auto songs = double(ids.size());
    std::printf("  bytes asked per song / stream length: mean %.2f, worst %.2f (aim <= 1.1)\n",
                sumAsked / songs, worstAsked);
    std::printf("  bytes sent per song / stream length:  mean %.2f, worst %.2f (aim <= 1.1)\n",
                sumSent / songs, worstSent);
}

}  // namespace

int main(int argc, char** argv) {
    auto application = bench::makeApplication(argc, argv);
    const int songs = argc > 1 ? std::max(2, QByteArray(argv[1]).toInt()) : 4;
    bench::PlaybackRig rig(kSongSeconds);
    const QByteArray song = test::readFile(rig.home.file(u"song.webm"_s));
    auto tally = std::make_shared<Tally>();
    answerPlayers(rig, song.size(), tally);
    serveCounted(rig, song, tally);

    services::MediaPlayer& player = rig.player();
    const QString origin = rig.music.server.baseUrl().toString(QUrl::StripTrailingSlash);
    List list;
    QStringList ids;
    for (int number = 1; number <= songs; ++number) {
        const Map map = bench::songMap(number, origin);
        ids << map.value(u"videoId"_s).toText();
        list.append(Value(map));
    }
    int completed = 0;
    const Subscription completions =
        player.player().playerStateStream().listen([&](const PlayerState& state) {
            if (state.processingState == ProcessingState::completed) {
                ++completed;
            }
        });
    const auto playThrough = [&] {
        *tally = {};
        rig.clearRecords();
        completed = 0;
        app::itemActions().playAll(list, 0);
        // The queue ends on the last song; the player then waits at its start.
        const bool ended = test::runUntil(
            [&] { return completed > 0 && player.player().currentIndex() == songs - 1; },
            std::chrono::seconds(30 * songs));
        test::runUntil([] { return false; }, 1s);
        countWatchPages(rig, tally);
        return ended;
    };
    std::printf("%d songs of %.0f s (%lld bytes each)\n", songs, kSongSeconds,
                static_cast<long long>(song.size()));
    for (const char* round : {"played through with play all",
                              "the same list again: new entries of songs resolved before"}) {
        if (!playThrough()) {
            std::fprintf(stderr, "the %d songs did not play to the end of the queue\n", songs);
            return 1;
        }
        std::printf("%s\n", round);
        report(*tally, ids, song.size());
    }
    std::fflush(stdout);
    return 0;
}
