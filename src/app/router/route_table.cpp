/*
 * Keeps the fixed list of page routes and answers lookups in it. findRoute() matches a location by
 * exact path, and routeChain() and branchRoot() build on it, so a path named as a parent or a
 * branch root has to stand in the table too. The table is built on first use and handed out as
 * const, so pointers into it hold for the rest of the run.
 */
#include "app/router/route_table.h"

#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

const QList<RouteSpec>& routeTable() {
    static const QList<RouteSpec> table = {
        {u"/"_s, u"HomePage"_s, 0, {}},
        {u"/chip"_s, u"ChipPage"_s, 0, u"/"_s},
        {u"/browse"_s, u"BrowsePage"_s, 0, u"/"_s},
        {u"/chart_details"_s, u"ChartDetailsPage"_s, 0, u"/"_s},
        {u"/search"_s, u"SearchPage"_s, 1, {}},
        {u"/saved"_s, u"LibraryPage"_s, 2, {}},
        {u"/saved/favourites_page"_s, u"FavouritesPage"_s, 2, u"/saved"_s},
        {u"/saved/downloads_page"_s, u"DownloadsPage"_s, 2, u"/saved"_s},
        {u"/saved/downloads_page/download_playlist_page"_s, u"DownloadPlaylistPage"_s, 2, u"/saved/downloads_page"_s},
        {u"/saved/downloads_page/downloading_page"_s, u"DownloadingPage"_s, 2, u"/saved/downloads_page"_s},
        {u"/saved/history_page"_s, u"HistoryPage"_s, 2, u"/saved"_s},
        {u"/saved/playlist_details"_s, u"PlaylistDetailsPage"_s, 2, u"/saved"_s},
        {u"/settings"_s, u"SettingsPage"_s, 3, {}},
        {u"/settings/player"_s, u"PlayerSettingsPage"_s, 3, u"/settings"_s},
        {u"/settings/player/equalizer"_s, u"EqualizerPage"_s, 3, u"/settings/player"_s},
        {u"/settings/services/devuduv"_s, u"DEVuduvPage"_s, 3, u"/settings"_s},
        {u"/settings/backup_storage"_s, u"BackupStoragePage"_s, 3, u"/settings"_s},
        {u"/settings/privacy"_s, u"PrivacyPage"_s, 3, u"/settings"_s},
        {u"/settings/about"_s, u"AboutPage"_s, 3, u"/settings"_s},
        {u"/player"_s, u"PlayerPage"_s, -1, {}},
    };
    return table;
}

const RouteSpec* findRoute(const QString& location) {
    // Only the path part counts: "/search?q=x" is looked up as "/search", while "/saved/" with its
    // last slash matches nothing.
    const QString path = QUrl(location).path();
    for (const RouteSpec& route : routeTable()) {
        if (route.path == path) {
            return &route;
        }
    }
    return nullptr;
}

QList<const RouteSpec*> routeChain(const RouteSpec& route) {
    QList<const RouteSpec*> chain;
    // Climbs through the parents and prepends each, so "/settings/player/equalizer" gives
    // "/settings", "/settings/player", then itself. Parents must not form a loop.
    for (const RouteSpec* r = &route; r != nullptr; r = r->parent.isEmpty() ? nullptr : findRoute(r->parent)) {
        chain.prepend(r);
    }
    return chain;
}

const RouteSpec& branchRoot(int branch) {
    // Ordered by the table's branch numbers: 2 gives "/saved". The caller keeps the index within 0
    // to 3.
    static const QString roots[kBranchCount] = {u"/"_s, u"/search"_s, u"/saved"_s, u"/settings"_s};
    return *findRoute(roots[branch]);
}

}  // namespace tunora::app
