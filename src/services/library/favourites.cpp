#include "app/windows/favourite_record.h"

#include "app/views/item_rules.h"
#include "larder/larder.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

QString keyOf(const Map& song) { return song.value(u"videoId"_s).textOr(); }

}  // namespace

Map makeFavouriteRecord(const Map& song, std::int64_t nowMillis) {
    Map record = shallowCopy(song);
    record.insert(u"createdAt"_s, nowMillis);
    return record;
}

bool isFavourite(const larder::Box& favourites, const Map& song) {
    const QString key = keyOf(song);
    return !key.isEmpty() && favourites.containsKey(key);
}

Task<> toggleFavourite(larder::Box& favourites, Map song, std::int64_t nowMillis) {
    const QString key = keyOf(song);
    if (key.isEmpty()) {
        co_return;
    }
    if (favourites.containsKey(key)) {
        co_await favourites.remove(key);
    } else {
        co_await favourites.put(key, makeFavouriteRecord(song, nowMillis));
    }
}

}  // namespace tunora::app
