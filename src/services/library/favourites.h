#pragma once

// FavouriteRecord: the value of the "FAVOURITES" box. Its key is the song's
// "videoId"; a song is a favourite exactly when the box holds that key. The
// value is a copy of the song's map with every key it carries, plus
// "createdAt": the time of adding in whole milliseconds since the epoch
// (over any "createdAt" the copy had).

#include "platform/async/task.h"
#include "platform/value/value.h"

#include <QString>

#include <cstdint>

namespace tunora::larder {
class Box;
}

namespace tunora::app {

Map makeFavouriteRecord(const Map& song, std::int64_t nowMillis);

// False for a song without a text "videoId".
bool isFavourite(const larder::Box& favourites, const Map& song);

// Adds the song's record when the box lacks it, else deletes the key; the
// write is complete when the task is. A song without a "videoId" changes
// nothing. Store errors reach the caller.
Task<> toggleFavourite(larder::Box& favourites, Map song, std::int64_t nowMillis);

}  // namespace tunora::app
