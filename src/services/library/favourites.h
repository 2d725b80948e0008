#pragma once

// The "FAVOURITES" box's record, written here alone. Its key is the song's
// "videoId"; a song is a favourite exactly when the box holds that key. The
// value is a copy of the song's map with every key it carries, plus
// "createdAt": the time of adding in whole milliseconds since the epoch
// (over any "createdAt" the copy had).
//
// FavouritesFollower: a view's hold on the box: whether a song is a
// favourite, the toggle, and a call after every change of the box while the
// follower lives.

#include "platform/async/task.h"
#include "platform/value/value.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace tunora::larder {
class Box;
class BoxListenable;
}  // namespace tunora::larder

namespace tunora::services {

Map makeFavouriteRecord(const Map& song, std::int64_t nowMillis);

// False for a song without a text "videoId".
bool isFavourite(const larder::Box& favourites, const Map& song);

// Adds the song's record when the box lacks it, else deletes the key; the
// write is complete when the task is. A song without a "videoId" changes
// nothing. Store errors reach the caller.
Task<> toggleFavourite(larder::Box& favourites, Map song, std::int64_t nowMillis);

class FavouritesFollower {
  public:
    // `changed` is called after every change of `favourites` until the
    // follower is destroyed.
    FavouritesFollower(std::shared_ptr<larder::Box> favourites, std::function<void()> changed);
    ~FavouritesFollower();
    FavouritesFollower(const FavouritesFollower&) = delete;
    FavouritesFollower& operator=(const FavouritesFollower&) = delete;

    // The store's own "FAVOURITES" box, opened at start-up; throws when the
    // store has none.
    static std::shared_ptr<larder::Box> programBox();

    bool isFavourite(const Map& song) const;
    // As toggleFavourite(); the task keeps the box alive.
    Task<> toggle(Map song, std::int64_t nowMillis) const;

  private:
    std::shared_ptr<larder::Box> favourites_;
    std::shared_ptr<larder::BoxListenable> listenable_;
    std::uint64_t token_ = 0;
};

}  // namespace tunora::services
