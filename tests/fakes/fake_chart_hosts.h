#pragma once

// FakeChartHosts: the two hosts of the sixteen charts on the loopback, for
// the home and chart pages' tests. The catalogue service's charts host
// answers its top 50; the chart pages' host answers every chart page with
// the rows given, except the pages a test makes refuse or stall. Every image
// lies on the pages' host, so nothing shown is fetched past the loopback.

#include "devuduv/charts/charts_service.h"
#include "platform/json/json.h"
#include "support/fake_http_server.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <chrono>

namespace tunora::test {

struct FakeChartEntry {
    QString title;
    QString artist;
};

class FakeChartHosts {
  public:
    // `entries`: the rows of every chart page and of the top 50.
    explicit FakeChartHosts(QList<FakeChartEntry> entries = {{QStringLiteral("Chart Song"),
                                                              QStringLiteral("Chart Artist")}})
        : entries_(std::move(entries)) {
        data.on("GET", QStringLiteral("/public/v0/charts"), json(topFifty()));
        pages.onPrefix("GET", QStringLiteral("/charts/"), html(chartPage()));
        pages.onPrefix("GET", QStringLiteral("/art/"), {.headers = {{"Content-Type", "image/jpeg"}}, .body = jpeg()});
    }

    // The chart page at `path` ("/charts/hot-100/") answers with `status`.
    void refuse(const QString& path, int status = 404) { pages.on("GET", path, html("", status)); }
    // The chart page at `path` never answers.
    void stall(const QString& path) { pages.on("GET", path, {.delay = std::chrono::minutes(5)}); }
    void answerPage(const QString& path, QByteArray body) { pages.on("GET", path, html(std::move(body))); }
    void answerTopFifty(QByteArray body) { data.on("GET", QStringLiteral("/public/v0/charts"), json(std::move(body))); }

    devuduv::ChartsConfig config(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        devuduv::ChartsConfig c;
        c.chartPagesHost = pages.baseUrl().toString(QUrl::StripTrailingSlash);
        c.spotifyChartsHost = data.baseUrl().toString(QUrl::StripTrailingSlash);
        c.spotifyDomain = c.spotifyChartsHost + QLatin1Char('/');
        c.defaultChartIcon = defaultIcon();
        c.timeout = timeout;
        return c;
    }
    QString defaultIcon() const { return pages.url(QStringLiteral("/art/default-icon.png")).toString(); }
    // The cover of entry `index` (a row's image; the first one is a chart's
    // preview).
    QString cover(int index) const {
        return pages.url(QStringLiteral("/art/cover-%1-180x180.jpg").arg(index)).toString();
    }

    // A chart page holding these rows.
    QByteArray chartPage() const {
        QByteArray page = "<!DOCTYPE html><html><body><div class=\"chart-results-list\">";
        for (int i = 0; i < entries_.size(); ++i) {
            page +=
                "<div class=\"o-chart-results-list-row-container\"><ul class=\"o-chart-results-list-row\">"
                "<li><span class=\"c-label\">" +
                QByteArray::number(i + 1) + "</span></li><li><img data-lazy-src=\"" +
                pages.url(QStringLiteral("/art/cover-%1-344x344.jpg").arg(i)).toString().toUtf8() +
                "\"></li><li></li><li><h3 class=\"c-title\">" + escaped(entries_[i].title) +
                "</h3><span class=\"c-label\">" + escaped(entries_[i].artist) + "</span></li></ul></div>";
        }
        return page + "</div></body></html>";
    }
    QByteArray topFifty() const {
        QByteArray entries;
        for (int i = 0; i < entries_.size(); ++i) {
            entries += QByteArray(i > 0 ? "," : "") + R"({"trackMetadata":{"trackName":)" +
                       writeJson(Value(entries_[i].title)) + R"(,"artists":[{"name":)" +
                       writeJson(Value(entries_[i].artist)) + R"(}],"displayImageUri":)" + writeJson(Value(cover(i))) +
                       "}}";
        }
        return R"({"chartEntryViewResponses":[{"entries":[)" + entries + "]}]}";
    }

    FakeHttpServer pages;
    FakeHttpServer data;

  private:
    static FakeRoute html(QByteArray body, int status = 200) {
        return {.status = status, .headers = {{"Content-Type", "text/html; charset=UTF-8"}}, .body = std::move(body)};
    }
    static FakeRoute json(QByteArray body) {
        return {.headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
    }
    static QByteArray escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }
    // A plain square picture (the covers' addresses end in ".jpg").
    static QByteArray jpeg() {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(QColor(0x8e, 0x44, 0xad));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        return bytes;
    }

    QList<FakeChartEntry> entries_;
};

}  // namespace tunora::test
