/*
 * Keeps past searches as one box record per lower-cased query. recordSearch() holds the rules and
 * works on boxes given by reference; SearchHistory looks up the program's boxes and passes them to
 * small coroutines as shared pointers, which keep the boxes alive until the work is done.
 */
#include "services/history/search_history.h"

#include "larder/larder.h"
#include "services/core/service_support.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::services {

QString searchHistoryKey(const QString& query) { return query.toLower(); }

bool searchHistoryEnabled(const larder::Box& settings) {
    return boolSetting(settings, u"SEARCH_HISTORY"_s, true);
}

namespace {

// Turns the store's check, which reports a bad key by throwing LarderError, into a yes or no.
// Other exceptions pass through.
bool storableKey(const QString& key) {
    try {
        larder::checkStorableKey(key);
        return true;
    } catch (const larder::LarderError&) {
        return false;
    }
}

}  // namespace

Task<> recordSearch(const larder::Box& settings, larder::Box& history, QString query) {
    if (query.isEmpty() || !searchHistoryEnabled(settings)) {
        co_return;
    }
    const QString key = searchHistoryKey(query);
    if (!storableKey(key)) {
        co_return;
    }
    // Searching "Abba" and then "ABBA" meets the same key "abba": the old record goes and "ABBA"
    // is stored in its place.
    co_await history.remove(key);
    co_await history.put(key, query);
}

}  // namespace tunora::services

namespace tunora::services {

namespace {

const QString kSettingsBox = u"SETTINGS"_s;
const QString kHistoryBox = u"SEARCH_HISTORY"_s;

Task<> recordIn(std::shared_ptr<larder::Box> settings, std::shared_ptr<larder::Box> history,
                QString query) {
    co_await recordSearch(*settings, *history, std::move(query));
}

Task<> clearBox(std::shared_ptr<larder::Box> history) { co_await history->clear(); }

}  // namespace

Task<> SearchHistory::record(QString query) {
    // Not a coroutine itself: both lookups run during the call, so a box that is not open throws
    // here and not out of the task.
    return recordIn(larder::Larder().box(kSettingsBox), larder::Larder().box(kHistoryBox),
                    std::move(query));
}

QStringList SearchHistory::queries() {
    QStringList queries;
    for (const Value& query : larder::Larder().box(kHistoryBox)->values()) {
        if (query.isText()) {
            queries << query.toText();
        }
    }
    return queries;
}

Task<> SearchHistory::clear() { return clearBox(larder::Larder().box(kHistoryBox)); }

}  // namespace tunora::services
