/*
 * Fills the set of service addresses from the build's constants and lets single addresses be
 * replaced afterwards. The two charts setters also rewrite the value that is derived from the host
 * they change.
 */
#include "services/addresses/service_addresses.h"

#include "tunora/build_config.h"

namespace tunora::services {

namespace {

QString withoutTrailingSlashes(QString text) {
    while (text.endsWith(u'/')) {
        text.chop(1);
    }
    return text;
}

}  // namespace

ServiceAddresses ServiceAddresses::fromBuild() {
    return {devuduv::ChartsConfig::fromBuild(), SpotifyConfig::fromBuild(),
            QUrl(QString::fromUtf8(build::kReleaseFeedUrl)),
            QUrl(QString::fromUtf8(build::kSupportPageUrl))};
}

void ServiceAddresses::setChartsHost(const QString& host) {
    charts.spotifyChartsHost = withoutTrailingSlashes(host);
    charts.spotifyDomain = charts.spotifyChartsHost + u'/';
}

void ServiceAddresses::setChartPagesHost(const QString& host) {
    // Taken before the host is replaced. The slash is part of the match but is kept by mid(): with
    // old host "h", icon "h/i.png" leaves "/i.png" for the new host, while "hx/i.png" does not
    // match.
    const QString old = charts.chartPagesHost + u'/';
    charts.chartPagesHost = withoutTrailingSlashes(host);
    if (charts.defaultChartIcon.startsWith(old)) {
        charts.defaultChartIcon =
            charts.chartPagesHost + charts.defaultChartIcon.mid(old.size() - 1);
    }
}

void ServiceAddresses::setCatalogueApiBase(const QString& base) {
    catalogue.baseUrl = SpotifyConfig::webApiBase(base);
}

void ServiceAddresses::setCatalogueTokenUrl(const QString& url) { catalogue.tokenUrl = QUrl(url); }

void ServiceAddresses::setReleaseFeed(const QString& url) { releaseFeed = QUrl(url); }

}  // namespace tunora::services
