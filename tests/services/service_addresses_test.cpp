// The run's own service addresses in place of the build's: the charts keep
// telling the catalogue's chart from the chart pages, and the default cover
// follows the pages' host.
#include "services/addresses/service_addresses.h"

#include "tunora/build_config.h"

#include <gtest/gtest.h>

namespace tunora::services {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(ServiceAddresses, TheChartsFollowTheHostsARunNames) {
    ServiceAddresses addresses = ServiceAddresses::fromBuild();
    // One loopback server for both hosts, told apart by their paths.
    addresses.setChartsHost(u"http://127.0.0.1:9/catalogue-charts/"_s);
    addresses.setChartPagesHost(u"http://127.0.0.1:9/chart-pages"_s);
    const devuduv::ChartsService charts(addresses.charts);
    const std::vector<devuduv::ChartURL> all = charts.getAllBillboardCharts();
    ASSERT_EQ(all.size(), 16u);
    for (const devuduv::ChartURL& chart : all) {
        const bool catalogue = chart.title == u"Spotify Top 50 Global"_s;
        EXPECT_EQ(charts.isSpotifyChart(chart), catalogue) << chart.url.toStdString();
        EXPECT_TRUE(chart.url.startsWith(catalogue ? u"http://127.0.0.1:9/catalogue-charts/"_s
                                                   : u"http://127.0.0.1:9/chart-pages/charts/"_s))
            << chart.url.toStdString();
    }
    const QString icon = QString::fromUtf8(build::kChartDefaultIcon);
    const QString buildHost = QString::fromUtf8(build::kChartPagesHost);
    if (icon.startsWith(buildHost + u'/')) {
        EXPECT_EQ(addresses.charts.defaultChartIcon,
                  u"http://127.0.0.1:9/chart-pages"_s + icon.mid(buildHost.size()));
    }
}

TEST(ServiceAddresses, ACatalogueBaseGetsItsApiVersion) {
    const struct {
        const char* base;
        const char* api;
    } cases[] = {
        {"http://127.0.0.1:9", "http://127.0.0.1:9/v1"},
        {"http://127.0.0.1:9/", "http://127.0.0.1:9/v1"},
        {"http://127.0.0.1:9/v1", "http://127.0.0.1:9/v1"},
        {"http://127.0.0.1:9/v1/", "http://127.0.0.1:9/v1"},
    };
    for (const auto& c : cases) {
        ServiceAddresses addresses = ServiceAddresses::fromBuild();
        addresses.setCatalogueApiBase(QString::fromUtf8(c.base));
        EXPECT_EQ(addresses.catalogue.baseUrl, QUrl(QString::fromUtf8(c.api))) << c.base;
    }
}

}  // namespace
}  // namespace tunora::services
