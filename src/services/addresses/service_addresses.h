#pragma once

// ServiceAddresses: where the services live that are made where they are
// used rather than once at start-up: the charts (the home and chart pages),
// the catalogue service (one per import), the release feed (the update
// check) and the support page. Start-up keeps the run's one set, the build's addresses with what
// the run names instead, so that a test run sends nothing past the loopback.

#include "devuduv/charts/charts_service.h"
#include "services/spotify/spotify_service.h"

#include <QString>
#include <QUrl>

namespace tunora::services {

struct ServiceAddresses {
    devuduv::ChartsConfig charts;
    SpotifyConfig catalogue;
    QUrl releaseFeed;
    // The web page where users can support the program; empty opens nothing.
    QUrl supportPage;

    static ServiceAddresses fromBuild();

    // The catalogue service's charts host (scheme, host, port, without a
    // trailing slash). The text that marks its chart addresses becomes the
    // host followed by "/", so that it stays a part of the host and of no
    // chart page address on another host.
    void setChartsHost(const QString& host);
    // The chart pages' host. The cover of an entry without an image moves
    // with it when it lay on the old host.
    void setChartPagesHost(const QString& host);
    // The catalogue's Web API base; "/v1" is appended to a base that lacks it.
    void setCatalogueApiBase(const QString& base);
    void setCatalogueTokenUrl(const QString& url);
    void setReleaseFeed(const QString& url);
};

}  // namespace tunora::services
