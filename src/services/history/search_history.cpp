#include "services/history/search_history.h"

#include "larder/larder.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::services {

QString searchHistoryKey(const QString& query) { return query.toLower(); }

bool searchHistoryEnabled(const larder::Box& settings) {
    const Value stored = settings.get(u"SEARCH_HISTORY"_s, true);
    return !(stored.isBool() && !stored.toBool());
}

namespace {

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
    co_await history.remove(key);
    co_await history.put(key, query);
}

}  // namespace tunora::services
