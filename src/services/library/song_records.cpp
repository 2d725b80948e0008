/*
 * Ties a shelf to its named box, hands the records out under the text of their keys and deletes an
 * entry found by that same text. The reads go straight to the box, so they show its present state,
 * while a follower on the same box name carries changes to the callback. Removal runs in a free
 * coroutine that holds the box but not the object.
 */
#include "services/library/song_records.h"

#include "larder/larder.h"
#include "platform/core/error.h"
#include "services/downloads/download_manager.h"

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tunora::services {

namespace {

QString boxOf(SongShelf shelf) {
    switch (shelf) {
        case SongShelf::Favourites: return u"FAVOURITES"_s;
        case SongShelf::PlayHistory: return u"SONG_HISTORY"_s;
        case SongShelf::Downloads: return u"DOWNLOADS"_s;
    }
    throw ProgramError(u"No box for this shelf"_s);
}

// The box's key whose text is `text`, or nothing.
std::optional<larder::Key> keyNamed(const larder::Box& box, const QString& text) {
    // A key that is itself text wins without a scan: with both text "12" and integer 12 in the
    // box, "12" finds the text key.
    if (box.containsKey(larder::Key(text))) {
        return larder::Key(text);
    }
    for (const larder::Key& key : box.keys()) {
        if (key.toString() == text) {
            return key;
        }
    }
    return std::nullopt;
}

// Both parameters are taken by value because the coroutine frame keeps them; references could
// dangle while the write is pending.
Task<> removeFrom(std::shared_ptr<larder::Box> box, QString text) {
    if (!box->isOpen()) {
        co_return;
    }
    const std::optional<larder::Key> key = keyNamed(*box, text);
    if (key) {
        Task<> removal = box->remove(*key);
        co_await std::move(removal);
    }
}

}  // namespace

SongRecords::SongRecords(SongShelf shelf, std::function<void()> changed)
    : shelf_(shelf),
      box_(larder::Larder().box(boxOf(shelf))),
      follower_(boxOf(shelf), std::move(changed)) {}

std::vector<std::pair<QString, Value>> SongRecords::entries() const {
    std::vector<std::pair<QString, Value>> entries;
    for (const auto& [key, value] : box_->toMap()) {
        entries.emplace_back(key.toString(), value);
    }
    return entries;
}

qsizetype SongRecords::count() const { return box_->length(); }

qsizetype SongRecords::listedDownloads() const {
    qsizetype listed = 0;
    for (const Value& record : box_->values()) {
        if (DownloadManager::isListed(record)) {
            ++listed;
        }
    }
    return listed;
}

// A plain function, not a coroutine: the ProgramError is thrown at the call itself, before there
// is a task to await.
Task<> SongRecords::remove(QString key) const {
    if (shelf_ == SongShelf::Downloads) {
        throw ProgramError(u"A download is removed by the download manager"_s);
    }
    return removeFrom(box_, std::move(key));
}

}  // namespace tunora::services
