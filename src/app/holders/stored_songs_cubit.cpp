/*
 * Turns the entries of a record box into rows and keys for a list model, and removes records once
 * the user has confirmed. A change of the box only requests a pass of republish_, which runs
 * emitState() to read the whole box again. A removal therefore touches no row itself: it reaches
 * the list through the box's own change. When the box cannot be listened to, records_ stays null
 * and the other methods do nothing.
 */
#include "app/holders/stored_songs_cubit.h"

#include "app/views/value_variant.h"
#include "app/windows/modals.h"
#include "generated/l10n/s.h"

#include <QStringList>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

// The holder's state is not touched after the sheet answers: the holder may
// be gone by then, and only the ticket says so.
Task<> confirmThenRemove(PageCubit::Ticket ticket, std::shared_ptr<const services::SongRecords> records, QString key) {
    Task<bool> ask = Modals::instance().showConfirmBottomModal(l10n::S().Remove_Message());
    const bool confirmed = co_await std::move(ask);
    // The ticket is tested after the answer, since the page can close while the sheet is up. The
    // records object is alive either way, as this coroutine holds a share of it.
    if (!confirmed || !ticket.open()) {
        co_return;
    }
    Task<> removal = records->remove(std::move(key));
    co_await std::move(removal);
}

}  // namespace

double updatedAtOf(const Value& record) {
    if (!record.isMap()) {
        return 0;
    }
    const Value& at = record[u"updatedAt"_s];
    return at.isNumber() ? at.toDouble() : 0;
}

StoredSongsCubit::StoredSongsCubit(const char* category, services::SongShelf shelf, Order order, QObject* parent)
    : PageCubit(category, parent),
      order_(order),
      republish_([this] { emitState(); }),
      songs_(new StoredSongListModel(this)) {
    try {
        // Made in the body, not in the initializer list, so a throw can be caught here and
        // published. The callback needs republish_, which exists by now.
        records_ = std::make_shared<services::SongRecords>(shelf, [this] { republish_.request(); });
    } catch (const std::exception& error) {
        logFailure("listening to the box", describe(error));
        publishError(describe(error));
        return;
    }
    emitState();
}

// A removal under way can keep the records object alive past this point, and its callback captures
// this holder.
StoredSongsCubit::~StoredSongsCubit() { stopListening(); }

void StoredSongsCubit::stopListening() {
    if (records_) {
        records_->stop();
    }
}

void StoredSongsCubit::closing() { stopListening(); }

QVariant StoredSongsCubit::playlist() const { return toVariant(playlist_); }

void StoredSongsCubit::emitState() {
    // A requested pass can still run after closing. With null records_, returning keeps the Error
    // state the constructor published.
    if (isClosed() || !records_) {
        return;
    }
    try {
        List records;
        QStringList keys;
        for (const auto& [key, value] : records_->entries()) {
            if (value.isMap()) {
                records.append(value);
                keys.append(key);
            }
        }
        if (order_ == Order::NewestFirst) {
            // Sorts indexes, not records, so that one order rearranges both lists and each key
            // stays with its record. Times 5, 9, 5 turn indexes 0, 1, 2 into 1, 0, 2.
            std::vector<qsizetype> order(std::size_t(records.size()));
            std::iota(order.begin(), order.end(), 0);
            // Stable: records played at the same time keep their key order.
            std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
                return updatedAtOf(records.at(a)) > updatedAtOf(records.at(b));
            });
            List sorted = List::withCapacity(records.size());
            QStringList sortedKeys;
            sortedKeys.reserve(keys.size());
            for (const qsizetype i : order) {
                sorted.append(records.at(i));
                sortedKeys.append(keys.at(i));
            }
            records = std::move(sorted);
            keys = std::move(sortedKeys);
        }
        // Rows and playlist_ change before the publish, because QML reads count and playlist again
        // on stateChanged.
        songs_->setSongs(records, keys);
        playlist_ = Map{{u"songs"_s, songs_->songsCopy()}};
        publishSuccess();
    } catch (const std::exception& error) {
        logFailure("reading the box", describe(error));
        publishError(describe(error));
    }
}

Task<> StoredSongsCubit::remove(QString key) {
    if (!records_) {
        // This method is no coroutine, so it must return a task even with nothing to remove: one
        // that ends without doing anything.
        return []() -> Task<> { co_return; }();
    }
    return records_->remove(std::move(key));
}

void StoredSongsCubit::askRemove(const QString& key) {
    if (isClosed() || !records_) {
        return;
    }
    start(confirmThenRemove(currentRequest(), records_, key), "removing a song");
}

}  // namespace tunora::app
