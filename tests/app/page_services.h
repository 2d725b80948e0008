#pragma once

// PageServices: what a page's holder looks up in sl(), registered for
// one test and dropped with it: the music-service client, the run's
// addresses (the charts' hosts, the support page), a recording URL opener
// and the process-wide router.

#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "devuduv/devuduv.h"
#include "platform/share/url_opener.h"
#include "services/addresses/service_addresses.h"

#include <memory>

namespace tunora::test {

class PageServices {
  public:
    // `client` stays the caller's and must outlive the registration.
    PageServices(devuduv::DEVuduv* client, services::ServiceAddresses run)
        : addresses(std::make_shared<services::ServiceAddresses>(std::move(run))),
          urls(std::make_shared<FakeUrlOpener>()) {
        app::sl().clear();
        app::sl().registerSingleton(std::shared_ptr<app::Router>(&app::Router::instance(), [](app::Router*) {}),
                                    QStringLiteral("Router"));
        app::sl().registerSingleton(std::shared_ptr<devuduv::DEVuduv>(client, [](devuduv::DEVuduv*) {}),
                                    QStringLiteral("DEVuduv"));
        app::sl().registerSingleton(addresses, QStringLiteral("ServiceAddresses"));
        app::sl().registerSingleton<UrlOpener>(urls, QStringLiteral("UrlOpener"));
        app::Router::instance().reset();
    }
    ~PageServices() {
        app::sl().clear();
        app::Router::instance().reset();
    }
    PageServices(const PageServices&) = delete;
    PageServices& operator=(const PageServices&) = delete;

    std::shared_ptr<services::ServiceAddresses> addresses;
    std::shared_ptr<FakeUrlOpener> urls;
};

}  // namespace tunora::test
