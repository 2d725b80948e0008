// What a restore does to the window's loop: 10,000 records written in one
// putAll while the library service, its QML provider and a box listener are
// alive, as the Saved section has them. Prints how long the loop was held
// at most (the longest gap between the ticks of a 1 ms timer), how long the
// write and its notifications took, and how often each follower was told.
//
//   bench_box_listeners [RECORDS]
#include "app/providers/service_providers.h"
#include "devuduv/devuduv.h"
#include "larder/larder.h"
#include "platform/async/once_per_pass.h"
#include "services/library/library_service.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora {
namespace {

int run(int records) {
    test::TempDir folder;
    larder::LarderImpl& store = larder::Larder();  // the services use the process's store
    store.init(folder.path());
    test::run(store.openBox(u"SETTINGS"_s));
    test::run(store.openBox(u"LIBRARY"_s));
    std::shared_ptr<larder::Box> box = store.box(u"LIBRARY"_s);

    test::FakeHttpServer service;
    devuduv::ServiceConfig config;
    config.origin = service.baseUrl().toString(QUrl::StripTrailingSlash);
    devuduv::DEVuduv client(devuduv::YTConfig(u"VISITOR"_s, u"en"_s, u"IN"_s), {}, {},
                            std::move(config));
    services::LibraryService library(client);
    app::LibraryProvider provider(nullptr);
    provider.attach(&library);

    int serviceTold = 0;
    int providerTold = 0;
    int holderTold = 0;
    const auto serviceToken = library.addListener([&] { ++serviceTold; });
    QObject::connect(&provider, &app::LibraryProvider::changed, [&] {
        ++providerTold;
        (void)provider.count();  // a view reads the count it shows
    });
    // A holder on the box itself, republishing once per pass as the pages do.
    OncePerPass republish([&] {
        ++holderTold;
        (void)library.playlists().size();
    });
    const std::shared_ptr<larder::BoxListenable> listenable = box->listenable();
    const auto holderToken = listenable->addListener([&] { republish.request(); });

    larder::BoxEntries entries;
    for (int i = 0; i < records; ++i) {
        const QString key = u"PL%1"_s.arg(i, 6, 10, QChar(u'0'));
        entries.emplace_back(larder::Key(key), Map{{u"playlistId"_s, key},
                                                   {u"title"_s, u"Playlist "_s + key},
                                                   {u"isPredefined"_s, true}});
    }

    QElapsedTimer sinceTick;
    qint64 longestGapNs = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    ticks.start();
    test::runUntil([] { return false; }, 50ms);
    longestGapNs = 0;

    QElapsedTimer total;
    total.start();
    sinceTick.restart();
    test::run(box->putAll(std::move(entries)), 120s);
    test::runUntil([&] { return holderTold > 0 && providerTold > 0; }, 120s);
    const double totalMs = double(total.nsecsElapsed()) / 1e6;
    test::runUntil([] { return false; }, 100ms);  // late notifications count too
    ticks.stop();

    std::printf("records written in one putAll: %d\n", records);
    std::printf("write and notifications: %.1f ms\n", totalMs);
    std::printf("longest stall of the loop: %.1f ms\n", double(longestGapNs) / 1e6);
    std::printf("told: library service %d, QML provider %d, box holder %d\n", serviceTold,
                providerTold, holderTold);
    listenable->removeListener(holderToken);
    library.removeListener(serviceToken);
    provider.attach(nullptr);
    return 0;
}

}  // namespace
}  // namespace tunora

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    return tunora::run(records);
}
