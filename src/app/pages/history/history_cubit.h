#pragma once

// HistoryCubit: the state holder of the history page, over the
// "SONG_HISTORY" box, most recently played first (by "updatedAt"; a record
// without a number there counts as 0 and stands at the end). A song played
// again moves its row to the top; a tap on a row plays that song alone.

#include "app/holders/stored_songs_cubit.h"

#include <QtQml/qqmlregistration.h>

namespace tunora::app {

class HistoryCubit : public tunora::app::StoredSongsCubit {
    Q_OBJECT
    QML_ELEMENT

  public:
    explicit HistoryCubit(QObject* parent = nullptr);
};

}  // namespace tunora::app
