#pragma once

// ChartsService: the sixteen fixed music charts. The first is the catalogue
// service's global top 50, read as JSON from its charts endpoint; the other
// fifteen are chart web pages read with CSS selectors. It does not use the
// music-service client.
//
// The service holds nothing but its configuration; its tasks keep copies of
// what they need, so a task may outlive the service that started it. Every
// fetch has an HTTP client of its own and ends within the configured
// time-out, answered or not.
//
// Error contract:
// - getBillboardChart() fails with ChartsError "Error: " + the text of the
//   failure behind it (no connection, the time-out, a status other than 200
//   as "Failed to load page", a page the HTML reader cannot read), after
//   logging "Error while getting data from:" + the address under
//   "Billboard". A row without its list or with fewer than four cells is
//   left out with a warning; the other rows are kept.
// - getSpotifyTop50Chart() fails with ChartsError "Something went wrong
//   while parsing the page" for any failure, the underlying one dropped and
//   nothing logged.
// - getChartsWithPreviews() never fails.

#include "devuduv/charts/chart_model.h"
#include "platform/async/task.h"
#include "platform/core/error.h"
#include "platform/value/value.h"

#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace tunora::devuduv {

// A chart that could not be fetched or read.
class ChartsError : public Error {
  public:
    using Error::Error;
};

// Where the charts live. The program takes the build configuration; tests
// point the hosts at loopback fakes.
struct ChartsConfig {
    // Scheme and host (and port) without a trailing slash.
    QString chartPagesHost;
    QString spotifyChartsHost;
    // A chart address containing this text is read as the catalogue
    // service's JSON; it is part of spotifyChartsHost.
    QString spotifyDomain;
    // The cover of a chart page entry without an image.
    QString defaultChartIcon;
    // The longest one chart fetch may take, from its request to its last
    // byte; past it the fetch fails with HttpError(TimedOut).
    std::chrono::milliseconds timeout = std::chrono::seconds(10);

    static ChartsConfig fromBuild();
};

class ChartsService {
  public:
    // Sent with every chart page request, and the only header sent.
    static constexpr const char kUserAgent[] =
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/58.0.3029.110 Safari/537.3";

    explicit ChartsService(ChartsConfig config = ChartsConfig::fromBuild());

    const ChartsConfig& config() const { return config_; }

    // The sixteen charts in their fixed order, without previews. No I/O.
    std::vector<ChartURL> getAllBillboardCharts() const;
    // The charts of getAllBillboardCharts(), all fetched at once, each with
    // the image of its first entry as its preview when it could be fetched
    // and has an entry. A failed fetch is logged ("Error fetching preview
    // for …") and leaves only its own chart without a preview.
    Task<std::vector<ChartURL>> getChartsWithPreviews() const;
    // The preview of one chart, as getChartsWithPreviews() fetches it:
    // nothing when it could not be fetched (logged) or has no entry. Never
    // fails, and ends within the configured time-out.
    Task<std::optional<QString>> getChartPreview(ChartURL chart) const;
    // The entries of a chart page.
    Task<ChartModel> getBillboardChart(ChartURL chart) const;
    // The entries of the catalogue service's chart data.
    Task<ChartModel> getSpotifyTop50Chart(ChartURL chart) const;

    // Whether `chart` is read with getSpotifyTop50Chart() rather than
    // getBillboardChart().
    bool isSpotifyChart(const ChartURL& chart) const;

  private:
    ChartsConfig config_;
};

// The parsers behind the two fetches, for tests and benchmarks. `source`
// names the page in the warnings about rows left out.
ChartModel parseBillboardChart(const QString& html, const ChartsConfig& config, const QString& source);
// Throws ChartsError for an answer without the entries of a chart.
ChartModel parseSpotifyChart(const Value& answer);
// The cover of a chart page entry: `raw` with its size ending
// ("…-344x344.jpg") turned to 180x180, or the default icon for an empty
// address or the lazy-load placeholder.
QString chartImageUrl(const QString& raw, const ChartsConfig& config);

}  // namespace tunora::devuduv
