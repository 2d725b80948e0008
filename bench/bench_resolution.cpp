// Cost of resolving one video to its stream manifest against a loopback copy
// of the video service that answers at once, so what is measured is the
// program's own work per resolution (the loopback server shares the event
// loop; its part is small beside the parsing). Prints ms per resolution and
// the requests each makes, for a small and a full-size watch page, with and
// without the DASH and HLS manifests, then the parsing stages on their own.
//
//   bench_resolution   (the recorded player answer, DASH manifest and HLS playlist)

#include "bench_util.h"
#include "platform/http/http_server.h"
#include "platform/json/json.h"
#include "youtube_unspool/reverse_engineering/dash_manifest.h"
#include "youtube_unspool/reverse_engineering/hls_manifest.h"
#include "youtube_unspool/reverse_engineering/html_document.h"
#include "youtube_unspool/reverse_engineering/player_response.h"
#include "youtube_unspool/reverse_engineering/watch_page.h"
#include "youtube_unspool/youtube_unspool.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

namespace {

using namespace tunora;
using namespace tunora::unspool;
using tunora::bench::secondsPerRun;

QByteArray fixture(const char* path) {
    QFile file(QStringLiteral(TUNORA_FIXTURES "/") + QLatin1String(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(1);
    }
    return file.readAll();
}

// A watch page with what resolution reads (the player element, og:url, the
// ytcfg block) and `padding` bytes of the rest a real page carries: an inline
// data script and a plain element tree, about half each.
QByteArray watchPage(qsizetype padding) {
    QByteArray page =
        "<!DOCTYPE html><html><head>"
        "<meta property=\"og:url\" content=\"https://video.example/watch?v=dQw4w9WgXcQ\">"
        "<script>ytcfg.set({\"INNERTUBE_CONTEXT\":{\"client\":{\"visitorData\":\"CgtWaXNpdG9y\","
        "\"hl\":\"en\"}},\"STS\":19950});</script><script>var ytInitialData = \"";
    page += QByteArray(padding / 2, 'd');
    page += "\";</script></head><body><div id=\"player\"></div><div id=\"content\">";
    while (page.size() < padding) {
        page +=
            "<div class=\"item\"><a href=\"/watch?v=abcdefghijk\">A "
            "title</a><span>1:23</span></div>";
    }
    return page + "</div></body></html>";
}

// The recorded player answer with its stream addresses on `origin` and,
// when `manifests` is set, DASH and HLS manifests there too.
QByteArray playerAnswer(const QString& origin, bool manifests) {
    Value player;
    for (const Value& part :
         parseJson(QByteArrayView(fixture("player/web_watch_pbj_regular_2020.json"))).toList()) {
        if (part.isMap() && part.toMap().contains(QStringLiteral("playerResponse"))) {
            player = part["playerResponse"];
        }
    }
    Map streamingData = player["streamingData"].toMap();
    for (const char* key : {"formats", "adaptiveFormats"}) {
        for (const Value& format : streamingData.value(QLatin1String(key)).toList()) {
            format.toMap().insert(
                QStringLiteral("url"),
                origin + QStringLiteral("/stream/") + QString::number(format["itag"].toInteger()));
        }
    }
    if (manifests) {
        streamingData.insert(QStringLiteral("dashManifestUrl"), origin + QStringLiteral("/dash"));
        streamingData.insert(QStringLiteral("hlsManifestUrl"), origin + QStringLiteral("/hls"));
    }
    return writeJson(player);
}

// The loopback service: answers every request at once and counts them.
class Service {
  public:
    Service() {
        server_.listen();
        server_.setFallback([this](const HttpServerRequest& request, HttpResponder& responder) {
            ++requests;
            auto [contentType, body] = answer(request.path);
            return responder.send(200, HttpHeaders{{"Content-Type", contentType}}, body);
        });
    }

    QUrl origin() const { return server_.baseUrl(); }

    QByteArray page, player, dash = fixture("dash/vod_static_ondemand_2015.mpd"),
                             hls = fixture("hls/master_live_2020.m3u8");
    int requests = 0;

  private:
    // Content type and body of a path; a stream address (a HEAD) gets no body.
    std::pair<QByteArray, QByteArray> answer(const QString& path) const {
        if (path == QLatin1String("/watch")) {
            return {"text/html; charset=utf-8", page};
        }
        if (path == QLatin1String("/youtubei/v1/player")) {
            return {"application/json", player};
        }
        if (path == QLatin1String("/dash")) {
            return {"application/dash+xml", dash};
        }
        if (path == QLatin1String("/hls")) {
            return {"application/vnd.apple.mpegurl", hls};
        }
        return {"video/mp4", QByteArray()};
    }

    HttpServer server_;
};

// The number of streams of one resolution.
Task<std::size_t> resolveOnce(StreamClient& client, VideoId video,
                              std::vector<YoutubeApiClient> contexts) {
    const StreamManifest manifest = co_await client.getManifest(video, std::move(contexts));
    co_return manifest.streams().size();
}

void resolution(Service& service, YoutubeUnspool& unspool, const char* what) {
    const VideoId video(QStringLiteral("dQw4w9WgXcQ"));
    const std::vector<YoutubeApiClient> contexts{
        YoutubeApiClient::androidVrContext(service.origin())};
    std::size_t streams = 0;
    const auto resolve = [&] {
        streams = QCoro::waitFor(resolveOnce(unspool.videos().streamClient(), video, contexts));
    };
    service.requests = 0;
    resolve();
    const int requests = service.requests;
    const double seconds = secondsPerRun(resolve);
    std::printf("  %-44s %8.3f ms  %d requests  %zu streams\n", what, seconds * 1e3, requests,
                streams);
}

void stage(const char* what, const std::function<void()>& f) {
    std::printf("  %-44s %8.3f ms\n", what, secondsPerRun(f) * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The recorded live playlist's variants are each logged as unusable.
    QLoggingCategory::setFilterRules(QStringLiteral("YoutubeUnspool.*=false"));

    Service service;
    UnspoolConfig config;
    config.videoOrigin = service.origin();
    config.rateLimitDomain = QStringLiteral("rate-limit.invalid");
    YoutubeUnspool unspool(config);

    const QByteArray smallPage = watchPage(0);
    const QByteArray fullPage = watchPage(1024 * 1024);
    std::printf(
        "resolution against a loopback service without latency "
        "(watch page %lld B or %lld B):\n",
        qlonglong(smallPage.size()), qlonglong(fullPage.size()));
    for (const bool manifests : {false, true}) {
        service.player = playerAnswer(service.origin().toString(), manifests);
        for (const auto& [page, name] :
             {std::pair{&smallPage, "small page"}, std::pair{&fullPage, "full-size page"}}) {
            service.page = *page;
            const QByteArray what =
                QByteArray(name) + (manifests ? ", formats + DASH + HLS" : ", formats only");
            resolution(service, unspool, what.constData());
        }
    }

    std::printf("stages:\n");
    const QString fullText = QString::fromUtf8(fullPage);
    stage("watch page: HTML parse alone (full size)", [&] { HtmlDocument document(fullText); });
    stage("watch page: parse, checks, ytcfg (full size)", [&] {
        const WatchPage watchPage(std::make_shared<HtmlDocument>(fullText), {});
        if (!watchPage.isOk() || !watchPage.isVideoAvailable() || watchPage.ytCfg().isNull()) {
            std::abort();
        }
    });
    const QString playerText = QString::fromUtf8(service.player);
    stage("player answer: parse and entries", [&] {
        if (PlayerResponse::parse(playerText).streams().size() != 7) {
            std::abort();
        }
    });
    const QString dashText = QString::fromUtf8(service.dash);
    stage("DASH manifest: parse and entries", [&] {
        if (DashManifest::parse(dashText).streams().size() != 4) {
            std::abort();
        }
    });
    const QString hlsText = QString::fromUtf8(service.hls);
    stage("HLS playlist: parse and entries", [&] {
        const HlsManifest hls = HlsManifest::parse(hlsText);
        if (hls.entries().size() != 6 || !hls.streams().empty()) {
            std::abort();
        }
    });
    return 0;
}
