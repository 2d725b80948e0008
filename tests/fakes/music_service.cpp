/*
 * Gives a loopback server its fixed answers at construction, and builds routes whose answers
 * depend on the request. Answers read from the test data get their placeholders filled or their
 * artwork moved to a given host before they are served. A song request passes from servePaced's
 * handler through serveByteRanges to a pacedSource over the chosen range. A browse request is
 * reduced to a key by browseKey and looked up in the table browseTable holds.
 */
#include "music_service.h"

#include "platform/json/json.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {

FakeMusicService::FakeMusicService() {
    server.on("GET", u"/"_s,
              {.body = "<html><script>ytcfg.set({\"VISITOR_DATA\": \"RTJFVmlzaXRvcg\"});</script></html>"});
    server.onPrefix("POST", u"/youtubei/"_s, json("{}"));
    // The placeholders take the server's own address, so this needs the server member already
    // built.
    searchAnswer_ = endToEndAnswer(u"search.json"_s, kTitle.toUtf8());
    server.on("POST", u"/youtubei/v1/search"_s, json(searchAnswer_));
    server.onPrefix("GET", u"/art/"_s, artwork());
    // The chart pages' host (see EndToEnd::options()): its pages are 404,
    // the default chart icon a picture.
    server.onPrefix("GET", u"/chart-pages/wp-content/"_s, artwork());
}

QByteArray FakeMusicService::endToEndAnswer(const QString& file, const QByteArray& title) const {
    QByteArray answer = test::readFile(QStringLiteral(TUNORA_E2E_DATA "/") + file);
    answer.replace("@ORIGIN@", server.baseUrl().toString(QUrl::StripTrailingSlash).toUtf8());
    answer.replace("@TITLE@", title);
    answer.replace("@VIDEO_ID@", kVideoId.toUtf8());
    return answer;
}

test::FakeRoute FakeMusicService::artwork() {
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

test::FakeRoute FakeMusicService::json(QByteArray body) {
    test::FakeRoute route;
    route.headers.add("Content-Type", "application/json");
    route.body = std::move(body);
    return route;
}

// The song's bytes from [start, end), in pieces at the pace above. The
// first piece goes at once, as a host sends what it has; each later one
// waits for the time its predecessor takes to play at the pace.
ByteSource pacedSource(QByteArray bytes, qint64 bytesPerSecond) {
    // The position is shared because the lambda's captures are const: each call advances it, and
    // copies of the source continue from the same place. The captures live in the closure, not in
    // the coroutine's frame, so the source must outlive a task it has given.
    auto offset = std::make_shared<qsizetype>(0);
    return [bytes = std::move(bytes), offset, bytesPerSecond]() -> Task<std::optional<QByteArray>> {
        constexpr qsizetype kPiece = 8192;
        if (*offset >= bytes.size()) {
            co_return std::nullopt;
        }
        if (*offset > 0) {
            // At 20000 bytes a second the wait is 8192000 / 20000 = 409 ms, rounded down. A rate
            // of 0 would divide by zero here once a second piece is due.
            co_await delay(std::chrono::milliseconds(1000 * kPiece / bytesPerSecond));
        }
        const QByteArray piece = bytes.mid(*offset, kPiece);
        *offset += piece.size();
        co_return piece;
    };
}

void servePaced(test::FakeHttpServer& server, const QString& path, const QString& file) {
    const QByteArray song = test::readFile(file);
    // Twice the size over 120 seconds: a song of 1200000 bytes goes at 20000 a second, in about a
    // minute. Under 60 bytes the rate is 0, but such a song fits one piece and never waits.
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

QByteArray homeFixture(const char* member, const QUrl& artHost) {
    // Parsed once and kept for later calls; the replacement below changes only the freshly written
    // page.
    static const Value all =
        parseJson(QByteArrayView(test::readFile(QStringLiteral(TUNORA_FAKES_DATA "/home/home.json"))));
    QByteArray page = writeJson(all[QString::fromUtf8(member)]);
    return page.replace("https://lh3.googleusercontent.com/", artHost.resolved(QUrl(u"/art/"_s)).toString().toUtf8());
}

QString browseKey(const HttpServerRequest& request) {
    // Fully decoded, so a "%3D" in the address matches a table key written with "=".
    const QString key = request.query().queryItemValue(u"ctoken"_s, QUrl::FullyDecoded);
    return key.isEmpty() ? parseJson(QByteArrayView(request.body))[u"browseId"_s].textOr() : key;
}

test::FakeRoute browseTable(std::map<QString, QByteArray> answers) {
    test::FakeRoute route;
    route.handler = [answers = std::move(answers)](const HttpServerRequest& request, HttpResponder& responder) {
        const auto found = answers.find(browseKey(request));
        HttpHeaders headers;
        headers.add("Content-Type", "application/json");
        if (found == answers.end()) {
            return responder.send(404, std::move(headers), QByteArrayLiteral("{}"));
        }
        return responder.send(200, std::move(headers), found->second);
    };
    return route;
}

}  // namespace tunora::e2e
