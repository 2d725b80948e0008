// tunora_demo_server: every service the program talks to, on 127.0.0.1, and
// the program started against them in a data folder of its own, so that a
// person can walk the whole window by hand without a network (scripts/demo
// builds it and starts it).
//
// It lives beside the tests rather than under src/: it is a developer's
// tool, never installed or shipped, and it is made of the end-to-end tests'
// own fakes (tests/fakes), so that what a person walks through is what the
// tests check. What it adds is the walk's: richer answers from the recorded
// and hand-made test data, fault switches that change while it runs, a log
// of every request, and a watch on the program's connections.
//
//   tunora_demo_server --work FOLDER --program PATH [--fault NAME]...
//                      [-- PROGRAM ARGUMENTS]
//
// Exit status: the program's, or 3 when something left the loopback (a
// connection of the program to another address, or a request that named
// another host); 2 for a wrong command line.

#include "demo_faults.h"
#include "fake_chart_hosts.h"
#include "lyrics_service.h"
#include "music_service.h"
#include "platform/json/json.h"
#include "socket_table.h"
#include "support/catalogue_fakes.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"
#include "support/test_audio.h"
#include "tunora/build_config.h"
#include "youtube_unspool/audio_service_kit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <set>

#include <unistd.h>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::demo {
namespace {

// The last signal not yet dealt with, 0 for none. There is one slot, so a signal that arrives
// before the poll in run() has looked replaces the one before it.
std::atomic<int> pendingSignal{0};

// Only stores the number: hardly anything may be called from a signal handler, so the printing and
// the switching wait for the timer in run().
void noteSignal(int signal) { pendingSignal = signal; }

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

// Qt::endl flushes, so a line appears at once even when the output is a pipe, and keeps its place
// among the lines the program itself prints to the same output.
void say(const QString& line) { out() << "tunora demo: " << line << Qt::endl; }

// Knows one name, "localhost"; otherwise the text must be a numeric address. Another host name, or
// an empty one, parses to a null address and counts as off the loopback, without any name lookup.
bool loopbackHost(const QString& host) {
    if (host == u"localhost"_s) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The tone twice: Opus in WebM, which playback prefers, and AAC in MP4,
// which a download takes.
const QString kWebmPath = u"/media/tone.webm"_s;
const QString kMp4Path = u"/media/tone.m4a"_s;
const QString kHostileImage = u"/hostile.png"_s;
const QString kReleaseFeed = u"/desktop_update.json"_s;
const QString kDownloadPage = u"/download"_s;
const QString kPlaylistId = u"DEMOMIX"_s;
const QString kAlbumId = u"DEMOALBUM"_s;

// The text of a JSON string's inside: what can stand between its quotes.
QByteArray jsonInside(const QString& text) { return writeJson(Value(text)).chopped(1).sliced(1); }

// Every request, one JSON line each, and what the report on exit counts.
class RequestLog {
  public:
    // Truncates, so the log holds one run only. The exception leaves run() and is printed by main,
    // which then returns 1.
    explicit RequestLog(const QString& path) : file_(path) {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
            throw std::runtime_error("cannot write " + path.toStdString());
        }
    }

    // Called from the servers' fronts before an answer is chosen, so a request is logged and
    // counted even when a fault replaces its answer.
    void note(const QString& service, const HttpServerRequest& request, const QString& fault) {
        const QString host = QString::fromLatin1(request.headers.value("host"));
        const QString url = u"http://"_s + host + QString::fromLatin1(request.target);
        Map line{{u"time"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                 {u"service"_s, service},
                 {u"method"_s, QString::fromLatin1(request.method)},
                 {u"url"_s, url}};
        if (const QByteArray range = request.headers.value("range"); !range.isEmpty()) {
            line.insert(u"range"_s, QString::fromLatin1(range));
        }
        if (!fault.isEmpty()) {
            line.insert(u"fault"_s, fault);
        }
        file_.write(writeJson(Value(line)) + '\n');
        // Flushed line by line, so the file can be followed while the demo runs and holds what was
        // logged even if the demo is killed.
        file_.flush();
        ++count_;
        const QString hostName = QUrl(url).host();
        if (!loopbackHost(hostName)) {
            offLoopback_.insert(u"a request naming "_s + (host.isEmpty() ? u"no host"_s : host));
        }
        // Goes by the path alone, whichever server was asked. The hostile texts carry this address
        // inside an image tag, so a request for it means that some text was treated as markup.
        if (request.path == kHostileImage) {
            ++hostileImage_;
        }
    }
    void noteConnection(const QString& what) {
        // The watch sees a lasting connection again at each look. insert reports true only for a
        // new entry, so it is announced once and then waits for the report on exit.
        if (offLoopback_.insert(what).second) {
            say(u"the program connected off the loopback: "_s + what);
        }
    }

    QString path() const { return file_.fileName(); }
    int count() const { return count_; }
    const std::set<QString>& offLoopback() const { return offLoopback_; }
    int hostileImage() const { return hostileImage_; }

  private:
    QFile file_;
    int count_ = 0;
    std::set<QString> offLoopback_;
    int hostileImage_ = 0;
};

HttpHeaders contentType(const char* type) {
    HttpHeaders headers;
    headers.add("Content-Type", type);
    return headers;
}

// The answer of a fault in a service's place.
HttpHandler faultAnswer(const Fault& fault, const QString& service,
                        const std::shared_ptr<const QByteArray>& song) {
    // Media needs answers of its own for some kinds, because a player first probes a stream with
    // HEAD and then fetches ranges, and the fault is meant to strike the ranges.
    const bool media = service == u"media"_s;
    switch (fault.kind) {
        case FaultKind::Refused:
        case FaultKind::ServerError: {
            const int status = fault.kind == FaultKind::Refused ? 403 : 500;
            if (media && fault.kind == FaultKind::Refused) {
                // The probe still passes: every range is refused.
                return [status, song](const HttpServerRequest& request,
                                      HttpResponder& responder) -> Task<> {
                    // A HEAD answer has no body, so an empty source is enough here. The size is
                    // the real song's, and the probe therefore sees the stream it expects.
                    if (request.method == "HEAD") {
                        HttpHeaders headers = contentType("audio/webm");
                        co_await serveByteRanges(
                            responder, song->size(), std::move(headers),
                            [](qint64, qint64) -> Task<ByteSource> { co_return bytesSource({}); });
                        co_return;
                    }
                    co_await responder.send(status, contentType("text/plain"),
                                            QByteArrayLiteral("refused\n"));
                };
            }
            // The body repeats the status as JSON, for example {"error": {"code": 500}}. A server
            // error on media is answered here too, its HEAD included.
            return [status](const HttpServerRequest&, HttpResponder& responder) {
                return responder.send(status, contentType("application/json"),
                                      QByteArrayLiteral("{\"error\": {\"code\": ") +
                                          QByteArray::number(status) + QByteArrayLiteral("}}"));
            };
        }
        case FaultKind::Stall:
            if (media) {
                // The handler shares ownership of the song's bytes. A coroutine lambda keeps its
                // captures in the closure and not in the coroutine's frame, so the handler has to
                // stay alive until the answer has ended.
                return [song](const HttpServerRequest& request,
                              HttpResponder& responder) -> Task<> {
                    HttpHeaders headers = contentType("audio/webm");
                    const RangeAnswer plan = answerRange(request, song->size(), headers);
                    // Announces the full length of the range although less will follow. For a
                    // range of 200000 bytes the client is promised 200000, receives 65536 and is
                    // left waiting for the rest.
                    co_await responder.start(plan.status, std::move(headers), plan.range.length());
                    if (request.method == "HEAD") {
                        co_await responder.finish();
                        co_return;
                    }
                    // qMin keeps a range shorter than 64 KiB within its own length. Such a range
                    // arrives whole, and the connection still stays open after it.
                    co_await responder.write(
                        song->mid(plan.range.start, qMin<qint64>(plan.range.length(), 64 * 1024)));
                    co_await responder.untilClosed();
                };
            }
            // Not even a status line is sent; the handler just waits until the client gives up.
            return [](const HttpServerRequest&, HttpResponder& responder) {
                return responder.untilClosed();
            };
        case FaultKind::Empty:
            return [](const HttpServerRequest&, HttpResponder& responder) {
                return responder.send(200);
            };
        case FaultKind::Garbled:
            if (media) {
                // Takes a copy of the size and leaves the song itself alone. The bytes are
                // generated from the offset asked for, and end is exclusive, so end - start is
                // their number.
                return [size = song->size()](const HttpServerRequest&, HttpResponder& responder) {
                    return serveByteRanges(responder, size, contentType("audio/webm"),
                                           [](qint64 start, qint64 end) -> Task<ByteSource> {
                                               co_return bytesSource(test::FakeHttpServer::pattern(
                                                   start, end - start));
                                           });
                };
            }
            return [](const HttpServerRequest&, HttpResponder& responder) {
                // The bytes 0xFF and 0xFE cannot occur in UTF-8 and what follows is no JSON, so
                // reading fails both as text and as data, although the status and the type claim
                // success.
                return responder.send(200, contentType("application/json"),
                                      QByteArrayLiteral("\xff\xfe<not json>{{[\x01\x02"));
            };
        case FaultKind::Slow: break;  // the delay is the front's own
    }
    // Only Slow comes this far, and guard handles that kind itself without calling this function.
    return {};
}

// Which service a request to a server stands for: its pictures are the
// images service, the video service's stream addresses the media host.
using Classify = std::function<QString(const QString& path)>;

// For a server whose paths all belong to one service, whatever the path.
Classify fixedService(const QString& service) {
    return [service](const QString&) { return service; };
}

// What the command line gave. DemoServices keeps a reference to it, so it has to outlive the
// services.
struct Settings {
    QString work;
    QString program;
    QStringList programArguments;
    QStringList faults;
};

// Holds the fake servers and fits them out. The constructor first fills in the routes and then
// puts a front before each server, which logs a request and lets the current fault step in ahead
// of the route. Settings, faults and log belong to run() and are only referred to, so a switch
// changed there or through the control address is seen by the next request.
class DemoServices {
  public:
    DemoServices(const Settings& settings, Faults& faults, RequestLog& log)
        : settings_(settings), faults_(faults), log_(log) {
        // Has to come first: serveVideo takes the stream sizes from the songs loaded here, and
        // songAt throws when there are none.
        makeSong();
        serveMusic();
        serveVideo();
        serveCharts();
        serveLyrics();
        serveReleases();
        serveCatalogue();
        serveControl();
        // One server plays two services, told apart by path, so that "images-403" breaks the
        // pictures while the music answers go on, and the other way round.
        guard(music_.server, [](const QString& path) {
            return path.startsWith(u"/art/"_s) || path == kHostileImage ? u"images"_s : u"music"_s;
        });
        guard(video_.server, [](const QString& path) {
            return path.startsWith(u"/media/"_s) ? u"media"_s : u"video"_s;
        });
        guard(charts_.data, fixedService(u"charts"_s));
        guard(charts_.pages, [](const QString& path) {
            return path.startsWith(u"/art/"_s) || path.startsWith(u"/wp-content/"_s) ? u"images"_s
                                                                                     : u"charts"_s;
        });
        guard(lyrics_, fixedService(u"lyrics"_s));
        guard(releases_, fixedService(u"releases"_s));
        guard(catalogue_.tokens, fixedService(u"catalogue"_s));
        guard(catalogue_.api, fixedService(u"catalogue"_s));
        // The control server logs its requests but never consults the faults, so the switches can
        // still be changed while "all" is failing.
        control_.setFront([this](const HttpServerRequest& request) {
            log_.note(u"control"_s, request, {});
            return test::FakeHttpServer::FrontAnswer{};
        });
    }

    // What start-up reads, pointing at these services.
    QProcessEnvironment environment() const {
        // Starts from the caller's environment, so that the program still finds its display,
        // locale and search path.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const auto origin = [](const test::FakeHttpServer& server) {
            // Without the trailing slash, so that a path beginning with one can be put straight
            // after it.
            return server.baseUrl().toString(QUrl::StripTrailingSlash);
        };
        // A folder chosen by the caller wins; unset and empty both mean the work folder's own. The
        // service addresses below are overwritten without asking, so a value from the caller's
        // environment cannot lead the program to another server.
        if (env.value(u"TUNORA_DATA_DIR"_s).isEmpty()) {
            env.insert(u"TUNORA_DATA_DIR"_s, QDir(settings_.work).filePath(u"data"_s));
        }
        if (env.value(u"TUNORA_DOWNLOADS_DIR"_s).isEmpty()) {
            env.insert(u"TUNORA_DOWNLOADS_DIR"_s, QDir(settings_.work).filePath(u"downloads"_s));
        }
        env.insert(u"TUNORA_MUSIC_ORIGIN"_s, origin(music_.server));
        env.insert(u"TUNORA_VIDEO_ORIGIN"_s, origin(video_.server));
        env.insert(u"TUNORA_LYRICS_BASE"_s, lyrics_.url(u"/"_s).toString());
        env.insert(u"TUNORA_CHARTS_HOST"_s, origin(charts_.data));
        env.insert(u"TUNORA_CHART_PAGES_HOST"_s, origin(charts_.pages));
        env.insert(u"TUNORA_RELEASE_FEED_URL"_s, releases_.url(kReleaseFeed).toString());
        env.insert(u"TUNORA_DOWNLOAD_PAGE_URL"_s, releases_.url(kDownloadPage).toString());
        env.insert(u"TUNORA_CATALOGUE_API_BASE"_s, origin(catalogue_.api));
        env.insert(u"TUNORA_CATALOGUE_TOKEN_URL"_s,
                   catalogue_.tokens.url(u"/api/token"_s).toString());
        return env;
    }

    QString controlAddress() const { return control_.baseUrl().toString(QUrl::StripTrailingSlash); }

    void printAddresses() const {
        const QProcessEnvironment env = environment();
        for (const QString& name : env.keys()) {
            // Goes by the prefix and not by a list, so TUNORA_ variables inherited from the caller
            // are printed as well.
            if (name.startsWith(u"TUNORA_"_s)) {
                say(name + u"="_s + env.value(name));
            }
        }
        say(u"fault switches: "_s + controlAddress() +
            u"/_control/fault?set=NAME (or ?clear=NAME, ?clear=all), "_s +
            u"SIGUSR1 steps through "_s + Faults::cycle().join(u", "_s));
        // The links have the form the import accepts, and their last parts are the ids that
        // serveCatalogue registers. Both sides use the same constants.
        say(u"an import finds its playlist at https://"_s +
            QString::fromUtf8(build::kCatalogueLinkDomain) + u"/playlist/"_s + kPlaylistId +
            u" and its album at https://"_s + QString::fromUtf8(build::kCatalogueLinkDomain) +
            u"/album/"_s + kAlbumId);
    }

  private:
    void makeSong() {
        for (const QString& path : {kWebmPath, kMp4Path}) {
            const QString file =
                QDir(settings_.work).filePath(path.sliced(path.lastIndexOf(u'/') + 1));
            // An existing file is used again, which saves making the tone at each start. After a
            // change to its length, pitch or format the old files in the work folder must be
            // deleted by hand. The path "/media/tone.webm" becomes tone.webm in that folder.
            if (!QFileInfo::exists(file)) {
                test::generateTone(file, {.seconds = e2e::kToneSeconds,
                                          .frequencyHz = e2e::kToneHz,
                                          .sampleRate = 48000});
            }
            songFiles_[path] = file;
            // Held as shared constant bytes, so that a fault's handler can keep the song alive
            // without copying it.
            songs_[path] = std::make_shared<const QByteArray>(test::readFile(file));
        }
    }
    // guard asks for a song whenever a replacing fault is on, whatever the service, so a path such
    // as a search request must yield something too. The WebM tone stands in for those.
    std::shared_ptr<const QByteArray> songAt(const QString& path) const {
        const auto found = songs_.find(path);
        return found != songs_.end() ? found->second : songs_.at(kWebmPath);
    }

    // Each of the server's requests logged, and answered by the fault its
    // service serves now, if any.
    void guard(test::FakeHttpServer& server, Classify classify) {
        server.setFront([this, classify = std::move(classify)](const HttpServerRequest& request) {
            const QString service = classify(request.path);
            // Looked up anew for each request, so a switch takes effect with the next one, while
            // an answer already under way goes on as it began.
            const std::optional<Fault> fault = faults_.of(service);
            log_.note(service, request, fault ? faultName(service) : QString());
            test::FakeHttpServer::FrontAnswer answer;
            // Slow leaves the route in charge and only puts the delay before it. The other kinds
            // put a handler in the route's place.
            if (fault && fault->kind == FaultKind::Slow) {
                answer.delay = fault->slowBy;
            } else if (fault) {
                answer.instead = faultAnswer(*fault, service, songAt(request.path));
            }
            return answer;
        });
    }
    QString faultName(const QString& service) const {
        for (const QString& name : faults_.describe().split(u' ')) {
            if (name.startsWith(service + u'-') || name.startsWith(u"all-"_s)) {
                return name;
            }
        }
        return u"on"_s;
    }

    // A route whose answer follows the hostile switch.
    test::FakeRoute switched(QByteArray plain, QByteArray hostile) {
        test::FakeRoute route;
        // Both answers are made once, when the routes are set up, and copied into the handler. The
        // flag is read when a request comes, so the texts change without setting the route again.
        route.handler = [this, plain, hostile](const HttpServerRequest&, HttpResponder& responder) {
            return responder.send(200, contentType("application/json"),
                                  faults_.hostile() ? hostile : plain);
        };
        return route;
    }

    QString hostileTitle() const {
        // The image tag points at the music server itself, so a title drawn as markup causes a
        // request that the log can count, and it stays on the loopback. The repeated phrase makes
        // the title long enough to test cutting and wrapping.
        return u"<b>Bold</b> <img src=\""_s + music_.server.url(kHostileImage).toString() +
               u"\"> نغمة الحلقة 🎵🔥 "_s + u"a very long title that goes on "_s.repeated(12);
    }
    // U+202B opens a right-to-left run and U+202C closes it, so the Arabic is set from the right
    // while the emoji and the tag after it are not drawn into that run.
    static QString hostileArtist() { return u"\u202Bفرقة الحلقة\u202C 🎻 <i>Ensemble</i>"_s; }

    // The search answer: the end-to-end tests' song shelf, then the browse
    // tests' album, artist and playlists.
    QByteArray searchAnswer(const QString& title, const QString& artist) const {
        const QByteArray origin =
            music_.server.baseUrl().toString(QUrl::StripTrailingSlash).toUtf8();
        // The title lands between the quotes of a JSON string in the prepared answer. The hostile
        // one has quotes of its own, which would end that string early if they were not escaped
        // first.
        QByteArray songs = music_.endToEndAnswer(u"search.json"_s, jsonInside(title));
        songs.replace("Loopback Ensemble", jsonInside(artist));
        QByteArray more = test::readFile(QStringLiteral(TUNORA_DEMO_DATA "/browse/search.json"));
        // The prepared pages carry a placeholder where an address belongs, because the server's
        // address is known only at run time.
        more.replace("@ORIGIN@", origin);
        const auto shelves = [](const Value& answer) {
            return answer[u"contents"_s][u"tabbedSearchResultsRenderer"_s][u"tabs"_s][0]
                         [u"tabRenderer"_s][u"content"_s][u"sectionListRenderer"_s][u"contents"_s]
                             .toList();
        };
        const Value answer = parseJson(QByteArrayView(songs));
        List into = shelves(answer);
        for (const Value& shelf : shelves(parseJson(QByteArrayView(more)))) {
            into.append(shelf);
        }
        return writeJson(answer);
    }

    void serveMusic() {
        const QByteArray origin =
            music_.server.baseUrl().toString(QUrl::StripTrailingSlash).toUtf8();
        music_.server.on("POST", u"/youtubei/v1/search"_s,
                         switched(searchAnswer(e2e::kTitle, u"Loopback Ensemble"_s),
                                  searchAnswer(hostileTitle(), hostileArtist())));
        music_.server.on(
            "POST", u"/youtubei/v1/next"_s,
            switched(music_.endToEndAnswer(u"next.json"_s, e2e::kTitle.toUtf8()),
                     music_.endToEndAnswer(u"next.json"_s, jsonInside(hostileTitle()))));
        music_.server.on(
            "POST", u"/youtubei/v1/music/get_search_suggestions"_s,
            e2e::FakeMusicService::json(music_.endToEndAnswer(u"suggestions.json"_s, {})));

        // One table for the first pages and for those that continue them: HOME2 and HOME3 stand
        // beside FEmusic_home, each under its own key.
        std::map<QString, QByteArray> pages;
        // The first entry spells out std::pair, which gives the list its element type; the other
        // entries are converted to it.
        for (const auto& [key, member] : {std::pair{"FEmusic_home", "homeFirst"},
                                          {"HOME2", "homeSecond"},
                                          {"HOME3", "homeThird"},
                                          {"FEmusic_moods_and_genres_category", "chipFirst"},
                                          {"CHIP2", "chipSecond"},
                                          {"CHIP3", "chipThird"}}) {
            pages[QString::fromLatin1(key)] = e2e::homeFixture(member, music_.server.baseUrl());
        }
        const Value browse = parseJson(
            QByteArrayView(test::readFile(QStringLiteral(TUNORA_DEMO_DATA "/browse/pages.json"))));
        for (const auto& [key, member] : {std::pair{"UCartist", "artist"},
                                          {"VLPLloopback", "playlist"},
                                          {"PL2", "playlistNext"},
                                          {"PL3", "playlistLast"},
                                          {"VLPLhostile", "hostile"}}) {
            pages[QString::fromLatin1(key)] =
                writeJson(browse[QString::fromLatin1(member)]).replace("@ORIGIN@", origin);
        }
        QByteArray album = test::readFile(
            QStringLiteral(TUNORA_DEMO_FIXTURES "/music/get_album_not_signed_in_20250611.json"));
        // The recorded answer names pictures on a public host. Moving them under /art/ on this
        // server keeps the program on the loopback, and the front then counts them as the images
        // service.
        album.replace("https://lh3.googleusercontent.com/", origin + "/art/");
        pages[u"MPREb_album"_s] = album;
        // The artist and albums the other answers link to open pages too.
        pages[u"UCloopback"_s] = pages[u"UCartist"_s];
        for (const char* key :
             {"UC19EAE9HP6ECxNiMctMSvrg", "UC2XdaAVUannpujzv32jcouQ", "UCCHvnRSPfVLVkGp7GrUqjDQ"}) {
            pages[QString::fromLatin1(key)] = pages[u"UCartist"_s];
        }
        for (const char* key : {"MPREb_one", "MPREb_two", "MPREb_loopback"}) {
            pages[QString::fromLatin1(key)] = album;
        }
        music_.server.onPrefix("POST", u"/youtubei/v1/browse"_s,
                               e2e::browseTable(std::move(pages)));
        // The listening pings are taken and forgotten.
        music_.server.onPrefix("GET", u"/api/stats/"_s, {.status = 204});
        // A real picture, so that a title drawn as markup shows it on screen as well as in the
        // log's count.
        music_.server.on("GET", kHostileImage, e2e::FakeMusicService::artwork());
    }

    void serveVideo() {
        // The announced size is that of the bytes loaded from the same file that is served below.
        // The two have to agree, because the ranges a player asks for are worked out from the
        // announced size.
        const unspool::test::FakeAudioStream webm{
            .tag = 251, .bitrate = 64000, .size = songAt(kWebmPath)->size(), .path = kWebmPath};
        const unspool::test::FakeAudioStream mp4{
            .tag = 140,
            .bitrate = 128000,
            .size = songAt(kMp4Path)->size(),
            .path = kMp4Path,
            .mimeType = uR"(audio/mp4; codecs=\"mp4a.40.2\")"_s};
        video_.streams({webm, mp4});
        video_.serveFile(webm, songFiles_.at(kWebmPath));
        video_.server.serveFile(kMp4Path, songFiles_.at(kMp4Path), "audio/mp4");
        video_.server.onPrefix("GET", u"/api/stats/"_s, {.status = 204});
    }

    void serveCharts() {
        // Adds only the pictures under this path; the chart entries come from the titles given to
        // charts_ where it is declared.
        charts_.pages.onPrefix("GET", u"/wp-content/"_s, e2e::FakeMusicService::artwork());
    }

    void serveLyrics() {
        const auto answer = [this](bool hostile) {
            const QStringList hostileLines = {
                u"<img src=\""_s + music_.server.url(kHostileImage).toString() +
                    u"\"> <b>bold</b> <a href=\"x\">a link</a>"_s,
                u"كلمات الأغنية من اليمين إلى اليسار"_s,
                u"🎵🎶🔥✨ emoji 👩‍👩‍👧‍👦"_s,
                u"a very long line that goes on "_s.repeated(20),
            };
            const QString synced = test::lrcLines(60, 2, [&](int i) {
                return hostile ? hostileLines[i % hostileLines.size()]
                               : u"Line %1 of the loopback tone"_s.arg(i);
            });
            // The title follows the same switch as the search answer's, so that the lyrics still
            // belong to the song on show when hostile text is on.
            const QString title = hostile ? hostileTitle() : e2e::kTitle;
            return writeJson(Value(test::lyricsRecord(title, u"Loopback Ensemble"_s, 120,
                                                      u"The loopback tone"_s, synced)));
        };
        const QByteArray plain = answer(false);
        const QByteArray hostile = answer(true);
        lyrics_.on("GET", u"/api/get"_s, switched(plain, hostile));
        // A search answers with a list, so the single record is wrapped in brackets to make a JSON
        // array of one.
        lyrics_.on("GET", u"/api/search"_s, switched("[" + plain + "]", "[" + hostile + "]"));
    }

    void serveReleases() {
        releases_.on("GET", kReleaseFeed, e2e::FakeMusicService::json(R"({"version": "1.2.0"})"));
        releases_.on("GET", kDownloadPage,
                     {.headers = contentType("text/html; charset=utf-8"),
                      .body = "<!DOCTYPE html><html><body><h1>Tunora 1.2.0</h1></body></html>"});
    }

    void serveCatalogue() {
        catalogue_.answerToken(u"demo-token"_s);
        // The removed entry stands in the middle on purpose: the import has to get past it and
        // still reach the third tone.
        catalogue_.servePlaylist(
            kPlaylistId, u"Loopback Mix"_s,
            List{services::test::playlistItem(e2e::kTitle, {u"Loopback Ensemble"_s}),
                 services::test::playlistItem(u"Second Tone"_s, {u"Loopback Quartet"_s}),
                 services::test::removedPlaylistItem(),
                 services::test::playlistItem(u"Third Tone"_s, {u"Loopback Ensemble"_s})});
        catalogue_.serveAlbum(
            kAlbumId, u"Loopback Album"_s,
            List{services::test::albumTrack(e2e::kTitle, {u"Loopback Ensemble"_s}),
                 services::test::albumTrack(u"Album Tone"_s, {u"Loopback Ensemble"_s})});
    }

    void serveControl() {
        test::FakeRoute route;
        // Both parameters may be repeated, and their order in the address does not matter, because
        // apply clears before it sets: "?set=music-500&clear=all" leaves just music-500.
        route.handler = [this](const HttpServerRequest& request, HttpResponder& responder) {
            const QUrlQuery query = request.query();
            const QStringList problems =
                faults_.apply(query.allQueryItemValues(u"clear"_s, QUrl::FullyDecoded),
                              query.allQueryItemValues(u"set"_s, QUrl::FullyDecoded));
            const QString now = faults_.describe();
            say(u"faults now: "_s + now);
            // The problems come first, a line each, then the switches now set. The status is 400
            // as soon as one name was wrong, although the other names have taken effect by then.
            const QString body =
                (problems.isEmpty() ? QString() : problems.join(u'\n') + u'\n') + now + u'\n';
            return responder.send(problems.isEmpty() ? 200 : 400,
                                  contentType("text/plain; charset=utf-8"), body.toUtf8());
        };
        control_.on("GET", u"/_control/fault"_s, route);
        // The same handler under a second path. Asked without parameters it changes nothing and
        // just tells which switches are set.
        control_.on("GET", u"/_control/faults"_s, route);
    }

    const Settings& settings_;
    Faults& faults_;
    RequestLog& log_;
    std::map<QString, QString> songFiles_;
    std::map<QString, std::shared_ptr<const QByteArray>> songs_;

    // The servers are members, so they exist before the constructor's body runs. The answers built
    // there can therefore already contain their addresses.
    e2e::FakeMusicService music_;
    unspool::test::FakeVideoService video_;
    test::FakeChartHosts charts_{{{e2e::kTitle, u"Loopback Ensemble"_s},
                                  {u"Second Tone"_s, u"Loopback Quartet"_s},
                                  {u"Third Tone"_s, u"Loopback Ensemble"_s}}};
    test::FakeHttpServer lyrics_;
    test::FakeHttpServer releases_;
    services::test::CatalogueFakes catalogue_;
    test::FakeHttpServer control_;
};

// The program's connections to addresses off the loopback, read from /proc:
// its sockets (/proc/PID/fd) and their remote ends in the tables of its
// network namespace. A connection that fails at once can slip between two
// looks; one that waits for an answer (as any does without a network) is
// seen.
class ConnectionWatch {
  public:
    ConnectionWatch(qint64 pid, RequestLog& log) : pid_(pid), log_(log) {
        timer_.setInterval(200);
        // The timer is a member, so the connection that captures this ends together with the
        // object.
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }
    void look() {
        const QString proc = u"/proc/"_s + QString::number(pid_);
        std::set<QString> sockets;
        const QDir fds(proc + u"/fd"_s);
        for (const QString& fd :
             fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char target[256] = {};
            // readlink adds no terminating zero and returns -1 on failure, for example when the
            // program has closed the descriptor since the listing. The length then counts as 0,
            // and the empty text fails the test below.
            const ssize_t length =
                ::readlink(fds.filePath(fd).toLocal8Bit().constData(), target, sizeof target - 1);
            const QByteArray link(target, length > 0 ? length : 0);
            if (link.startsWith("socket:[") && link.endsWith(']')) {
                // "socket:[12345]" loses its first eight characters and the closing bracket, which
                // leaves 12345 as the tables write it.
                sockets.insert(QString::fromLatin1(link.sliced(8).chopped(1)));
            }
        }
        if (sockets.empty()) {
            return;
        }
        // These tables list the sockets of the whole network namespace, those of other processes
        // included. Only the numbers collected above tell which rows are this program's.
        for (const char* table : {"tcp", "tcp6", "udp", "udp6"}) {
            QFile file(proc + u"/net/"_s + QString::fromLatin1(table));
            if (!file.open(QIODevice::ReadOnly)) {
                // A table may be missing, for example where IPv6 is switched off; the others are
                // still read.
                continue;
            }
            file.readLine();  // the heading
            while (!file.atEnd()) {
                // The columns are padded with spaces, which simplified() reduces to one each.
                // Counted from 0, column 2 is the remote end and column 9 the socket's number, so
                // a shorter row is passed over.
                const QList<QByteArray> fields = file.readLine().simplified().split(' ');
                if (fields.size() < 10 || !sockets.contains(QString::fromLatin1(fields[9]))) {
                    continue;
                }
                const QString remote = offLoopbackEnd(fields[2]);
                // An empty text means there is nothing to report: the far end is on the loopback
                // or the socket is not connected.
                if (!remote.isEmpty()) {
                    log_.noteConnection(QString::fromLatin1(table) + u' ' + remote);
                }
            }
        }
    }

  private:
    qint64 pid_;
    RequestLog& log_;
    QTimer timer_;
};

// Returns the exit status as well as printing, so that run() can end with a single return.
int usage(const QString& problem) {
    QTextStream err(stderr);
    err << "tunora demo: " << problem << "\n"
        << "usage: tunora_demo_server --work FOLDER --program PATH [--fault NAME]... [-- PROGRAM "
           "ARGUMENTS]\n"
        << "fault switches: hostile, or SERVICE-KIND with SERVICE one of all "
        << kServices.join(u' ') << " and KIND one of 403 500 stall slow=N empty garbled\n";
    return 2;
}

// Reads the command line, sets up the services, starts the program against them and stays in the
// event loop until it ends; then comes the report. Faults, log and services are declared in that
// order because the later ones refer to the earlier, and locals are destroyed in reverse.
int run(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Settings settings;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // An option that stands last without its value matches none of the branches and is
        // reported as an unknown argument.
        const bool hasValue = i + 1 < args.size();
        if (arg == u"--"_s) {
            // What follows "--" goes to the program untouched, even if it looks like an option of
            // this one.
            settings.programArguments = args.mid(i + 1);
            break;
        } else if (arg == u"--work"_s && hasValue) {
            settings.work = args[++i];
        } else if (arg == u"--program"_s && hasValue) {
            settings.program = args[++i];
        } else if (arg == u"--fault"_s && hasValue) {
            settings.faults << args[++i];
        } else if (arg.startsWith(u"--fault="_s)) {
            // "--fault=" has eight characters, so "--fault=music-500" leaves "music-500".
            settings.faults << arg.sliced(8);
        } else {
            return usage(u"unknown argument: "_s + arg);
        }
    }
    if (settings.work.isEmpty() || settings.program.isEmpty()) {
        return usage(u"--work and --program are needed"_s);
    }
    Faults faults;
    for (const QString& name : settings.faults) {
        // Checked before anything is created, so a wrong name leaves no folder, log or server
        // behind.
        if (!faults.set(name)) {
            return usage(u"no such fault switch: "_s + name);
        }
    }
    // Has to exist before the log is opened and the tones are written into it.
    QDir().mkpath(settings.work);

    RequestLog log(QDir(settings.work).filePath(u"requests.jsonl"_s));
    DemoServices services(settings, faults, log);
    say(u"work folder "_s + settings.work);
    say(u"request log "_s + log.path());
    services.printAddresses();
    say(u"faults now: "_s + faults.describe());

    QProcess program;
    // The program writes straight to this terminal, its output among the demo's own lines.
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.setProcessEnvironment(services.environment());
    int exitCode = 1;
    std::unique_ptr<ConnectionWatch> watch;
    QObject::connect(&program, &QProcess::finished, [&](int code, QProcess::ExitStatus status) {
        if (watch) {
            watch->look();
        }
        if (status != QProcess::NormalExit) {
            say(u"the program crashed"_s);
        }
        // After a crash the code means nothing, so 1 is reported in its place.
        exitCode = status == QProcess::NormalExit ? code : 1;
        // Only ends the event loop. The status to report travels in exitCode, so that the summary
        // can still be printed.
        QCoreApplication::exit(0);
    });
    QObject::connect(&program, &QProcess::errorOccurred, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            say(u"the program does not start: "_s + program.errorString());
            exitCode = 1;
            QCoreApplication::exit(0);
        }
    });

    // Without these handlers an interrupt would end the demo at once, with no report and with the
    // program left running.
    std::signal(SIGINT, noteSignal);
    std::signal(SIGTERM, noteSignal);
    std::signal(SIGUSR1, noteSignal);
    // The place in Faults::cycle(), with -1 for the state in which no switch is set.
    int step = -1;
    QTimer signalPoll;
    signalPoll.setInterval(100);
    QObject::connect(&signalPoll, &QTimer::timeout, [&] {
        // Reads and clears in one step. With a separate read and write, a signal arriving between
        // the two would be lost.
        const int signal = pendingSignal.exchange(0);
        if (signal == SIGUSR1) {
            // Wipes whatever was set, by the command line or the control address too, so that only
            // the step's own switch is on afterwards.
            faults.clearAll();
            // The cycle has nine names, so the steps run from 0 to 8. After 8 the sum 9 is no
            // longer below the size, step goes back to -1 with nothing set, and the next signal
            // starts at 0 again.
            step = step + 1 < Faults::cycle().size() ? step + 1 : -1;
            if (step >= 0) {
                faults.set(Faults::cycle()[step]);
            }
            say(u"faults now: "_s + faults.describe());
        } else if (signal != 0 && program.state() != QProcess::NotRunning) {
            say(u"ending the program"_s);
            // Asks the program to end and does not leave the loop here. The finished handler does
            // that, so the report is printed in this case too.
            program.terminate();
        }
    });
    signalPoll.start();

    program.start(settings.program, settings.programArguments);
    if (program.waitForStarted(30000)) {
        // The process number exists only once the program has started, so the watch is made this
        // late, and the finished handler has to allow for there being none.
        watch = std::make_unique<ConnectionWatch>(program.processId(), log);
        say(u"the program runs, process "_s + QString::number(program.processId()));
    }
    QCoreApplication::exec();

    say(QString::number(log.count()) + u" requests, each a line of "_s + log.path());
    if (log.offLoopback().empty()) {
        say(u"nothing left the loopback"_s);
    } else {
        for (const QString& what : log.offLoopback()) {
            say(u"OFF THE LOOPBACK: "_s + what);
        }
    }
    // Reported but not reflected in the exit status, which speaks only of the program and of the
    // loopback.
    if (log.hostileImage() > 0) {
        say(u"THE HOSTILE IMAGE WAS FETCHED "_s + QString::number(log.hostileImage()) +
            u" times: a title or lyric was drawn as markup"_s);
    } else {
        say(u"the hostile image was never fetched"_s);
    }
    say(u"the program ended with "_s + QString::number(exitCode));
    // A failure of the program's own comes first: with something off the loopback, an exit code of
    // 0 becomes 3, while a 5 stays 5.
    return !log.offLoopback().empty() && exitCode == 0 ? 3 : exitCode;
}

}  // namespace
}  // namespace tunora::demo

int main(int argc, char** argv) {
    // Catches what the set-up throws, such as a log that cannot be written, and turns it into one
    // line and status 1.
    try {
        return tunora::demo::run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tunora demo: %s\n", error.what());
        return 1;
    }
}
