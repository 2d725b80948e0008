#pragma once

// FavouritesCubit: the state holder of the favourites page, over the
// "FAVOURITES" box in the box's key order (the songs stand in order of their
// video ids, not of their adding). A tap on a row plays the whole list from
// that song.

#include "app/holders/stored_songs_cubit.h"

#include <QtQml/qqmlregistration.h>

namespace tunora::app {

class FavouritesCubit : public tunora::app::StoredSongsCubit {
    Q_OBJECT
    QML_ELEMENT

  public:
    explicit FavouritesCubit(QObject* parent = nullptr);
};

}  // namespace tunora::app
