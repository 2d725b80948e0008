#pragma once

// Play history: per song, how often and when the user played it, kept in the
// "SONG_HISTORY" box under the song's "videoId", and the report of each play
// to the music service's watch history.
//
// A HistoryRecord is a copy of the song map as it was at the first recorded
// play (later plays do not refresh its song keys), plus
//   "plays"      integer, 1 at the first play, +1 at each later one
//   "CreatedAt"  epoch ms of the first play (capital C, as stored)
//   "updatedAt"  epoch ms of the latest play
//
// Two booleans of the "SETTINGS" box switch the halves, each true when
// absent (or not a boolean): "PLAYBACK_HISTORY" the record,
// "PERSONALISED_CONTENT" the report, never made for a song whose "status" is
// "DOWNLOADED".

#include "devuduv/mixins/parsers.h"
#include "platform/async/task.h"
#include "services/core/service_support.h"

#include <QString>

#include <functional>

namespace tunora::devuduv {
class DEVuduv;
}

namespace tunora::services {

// The report of one play; addHistory() starts it and does not wait for it
// (its failure is logged).
using HistoryReport = std::function<Task<>(const QString& videoId)>;

// The report through the music-service client's history ping. The client
// must outlive every report started.
HistoryReport watchHistoryReport(devuduv::DEVuduv& client);

// Records the play of the song as the settings ask. Completes when the
// record is written; the report is started without waiting, after it, and
// goes out even when the record fails. Fails as addLocalHistory() does, and
// with LarderError when the "SETTINGS" box is not open.
Task<> addHistory(devuduv::ItemMap song, HistoryReport report, Clock clock = systemMillis);

// Counts the play in "SONG_HISTORY" and completes when the write has.
// ProgramError, before anything is written, for a song without a text
// "videoId" or a stored record whose "plays" is not a number; the store's
// error for a failed write.
Task<> addLocalHistory(devuduv::ItemMap song, Clock clock = systemMillis);

// Deletes every play of "SONG_HISTORY"; complete when the store is.
// LarderError, before anything is deleted, when the box is not open.
Task<> clearPlayHistory();

}  // namespace tunora::services
