/*
 * Turns one play into up to two effects: a counter record in the "SONG_HISTORY" box and a detached
 * report to the music service. addHistory() lets addLocalHistory() finish first and holds back its
 * exception, so that the report still starts, then rethrows it at the end. Each half has its own
 * settings switch and takes the id from the same song map.
 */
#include "services/history/add_history.h"

#include "devuduv/devuduv.h"
#include "larder/larder.h"
#include "services/settings/settings_manager.h"

#include <cmath>
#include <exception>
#include <utility>

namespace tunora::services {

using namespace Qt::Literals::StringLiterals;

HistoryReport watchHistoryReport(devuduv::DEVuduv& client) {
    return [&client](const QString& videoId) { return client.addYoutubeHistory(videoId); };
}

Task<> addHistory(devuduv::ItemMap song, HistoryReport report, Clock clock) {
    std::exception_ptr recordError;
    if (SettingsManager::playbackHistory()) {
        try {
            Task<> record = addLocalHistory(song, std::move(clock));
            co_await std::move(record);
        } catch (...) {
            recordError = std::current_exception();
        }
    }
    const QString videoId = song.value(u"videoId"_s).textOr();
    const bool downloaded = song.value(u"status"_s) == Value(u"DOWNLOADED"_s);
    // A song without an id reads as empty text here and is not reported. An empty `report` has to
    // be ruled out too, since calling an empty std::function throws.
    if (SettingsManager::personalisedContent() && !downloaded && !videoId.isEmpty() && report) {
        detach(report(videoId), "history report");
    }
    if (recordError) {
        std::rethrow_exception(recordError);
    }
}

Task<> addLocalHistory(devuduv::ItemMap song, Clock clock) {
    const Value& videoId = song.value(u"videoId"_s);
    if (!videoId.isText()) {
        throw ProgramError(u"A song without a video id cannot be recorded"_s);
    }
    const std::shared_ptr<larder::Box> history = larder::Larder().box(u"SONG_HISTORY"_s);
    const Value stored = history->get(videoId.toText());
    // One reading serves both stamps, so a first play stores equal "CreatedAt" and "updatedAt".
    const std::int64_t now = clock();
    Map record;
    if (stored.isNull()) {
        record = copyOf(song);
        record.insert(u"plays"_s, 1);
        record.insert(u"CreatedAt"_s, now);
        record.insert(u"updatedAt"_s, now);
    } else {
        const Value& plays = stored[u"plays"_s];
        // NaN and the infinities have no integer value to count on from, so they are refused like
        // a text would be.
        if (!plays.isInteger() && !(plays.isDouble() && std::isfinite(plays.toDouble()))) {
            throw ProgramError(u"A history record whose plays is not a number: "_s +
                               videoId.toText());
        }
        // A stored double loses its fraction and becomes an integer again: 3.7 gives 3, and the
        // new record holds 4.
        const std::int64_t count =
            plays.isInteger() ? plays.toInteger() : std::int64_t(plays.toDouble());
        // The stored record is the base, so "CreatedAt" and the song keys of the first play
        // survive; the song passed in contributes only its id.
        record = copyOf(stored.toMap());
        record.insert(u"plays"_s, count + 1);
        record.insert(u"updatedAt"_s, now);
    }
    // No wait between the read above and this put, which changes the box's
    // memory at once: overlapping plays of one song each count.
    Task<> write = history->put(videoId.toText(), std::move(record));
    co_await std::move(write);
}

Task<> clearPlayHistory() {
    // The box comes in as a parameter because a coroutine keeps its parameters, while captures
    // would die with the temporary lambda. The lookup runs before the coroutine is entered, so its
    // failure is thrown by the call itself.
    return [](std::shared_ptr<larder::Box> history) -> Task<> {
        co_await history->clear();
    }(larder::Larder().box(u"SONG_HISTORY"_s));
}

}  // namespace tunora::services
