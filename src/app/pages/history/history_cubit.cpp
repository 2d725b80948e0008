/*
 * Sets up the shared stored-songs holder for the play history shelf, newest first.
 */
#include "app/pages/history/history_cubit.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

HistoryCubit::HistoryCubit(QObject* parent)
    : StoredSongsCubit("HistoryCubit", services::SongShelf::PlayHistory, Order::NewestFirst, parent) {}

}  // namespace tunora::app
