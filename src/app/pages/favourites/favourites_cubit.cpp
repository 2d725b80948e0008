/*
 * Sets up the shared stored-songs holder for the favourites shelf, in key order, with list
 * playback.
 */
#include "app/pages/favourites/favourites_cubit.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

FavouritesCubit::FavouritesCubit(QObject* parent)
    : StoredSongsCubit("FavouritesCubit", services::SongShelf::Favourites, Order::KeyOrder, parent) {
    songs()->setPlaysList(true);
}

}  // namespace tunora::app
