/*
 * Reads and flips a song's favourite mark, which is nothing but the presence of a record under its
 * id. The free functions hold the rules and take the box by reference; FavouritesFollower applies
 * them to a shared box and listens to it for as long as it lives. A follower built on a null box
 * answers false and toggles nothing.
 */
#include "services/library/favourites.h"

#include "larder/larder.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::services {

namespace {

QString keyOf(const Map& song) { return song.value(u"videoId"_s).textOr(); }

// Holds the box by shared pointer until the write ends, since toggleFavourite() itself has only a
// reference.
Task<> toggleIn(std::shared_ptr<larder::Box> favourites, Map song, std::int64_t nowMillis) {
    co_await toggleFavourite(*favourites, std::move(song), nowMillis);
}

}  // namespace

Map makeFavouriteRecord(const Map& song, std::int64_t nowMillis) {
    // One place more than the song has keys, for "createdAt".
    Map record = Map::withCapacity(song.size() + 1);
    for (const auto& [key, value] : song) {
        record.insert(key, value);
    }
    // Has to follow the loop: inserted earlier, it would be overwritten by a "createdAt" the song
    // carries.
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

FavouritesFollower::FavouritesFollower(std::shared_ptr<larder::Box> favourites,
                                       std::function<void()> changed)
    : favourites_(std::move(favourites)) {
    if (favourites_) {
        // The listener goes with the follower: removed from this very
        // listenable on destruction.
        listenable_ = favourites_->listenable();
        token_ = listenable_->addListener(std::move(changed));
    }
}

FavouritesFollower::~FavouritesFollower() {
    // Null when the follower was built without a box; no listener was added then.
    if (listenable_) {
        listenable_->removeListener(token_);
    }
}

std::shared_ptr<larder::Box> FavouritesFollower::programBox() {
    return larder::Larder().box(u"FAVOURITES"_s);
}

bool FavouritesFollower::isFavourite(const Map& song) const {
    // The qualifier is needed because this member hides the free function of the same name.
    return favourites_ && services::isFavourite(*favourites_, song);
}

Task<> FavouritesFollower::toggle(Map song, std::int64_t nowMillis) const {
    if (!favourites_) {
        // Without a box the caller still gets a task it can await; it does nothing.
        return []() -> Task<> { co_return; }();
    }
    return toggleIn(favourites_, std::move(song), nowMillis);
}

}  // namespace tunora::services
