/*
 * Turns each playback record into a list of row maps and lets showRows() put it in place of the
 * old rows. The user's actions run the other way: they look the identity up in the player's own
 * queue, call the player and then, for a move or a removal, build the changed row list themselves.
 * Row positions and queue positions are therefore two separate numberings here, joined by identity
 * alone. Without a playback service the list stays empty and the actions do nothing.
 */
#include "app/pages/now_playing/queue_list_model.h"

#include "app/providers/media_player_provider.h"
#include "app/registry/service_locator.h"
#include "platform/core/log.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

const Logger& log() {
    static const Logger logger("QueueList");
    return logger;
}

// The key function handed to the base class. rowOf() and remove() use it too, so lookups and the
// model's keys agree on what an entry is.
QString identityOf(const Value& row) { return row[u"identity"_s].textOr(); }

}  // namespace

QueueListModel::QueueListModel(QObject* parent) : KeyedListModel(&identityOf, parent) {
    // Leaves player_ null, which queued() answers with none; play(), move() and remove() then stop
    // before they touch the player.
    if (!sl().has<services::MediaPlayer>()) {
        return;
    }
    player_ = &sl().get<services::MediaPlayer>();
    stream_ = player_->currentTrackStream();
    // The callback captures this, so it must not run once the model is gone; the subscription is a
    // member for that reason.
    subscription_ = stream_->listen([this](const services::CurrentTrack& track) { show(track); });
}

// Taking the row out first shifts everything behind it up by one. From 1 dropped at 3 gives 2,
// from 3 dropped at 1 gives 1, and dropping at 2 or 3 leaves row 2 where it is.
int QueueListModel::dropTarget(int from, int drop) { return drop > from ? drop - 1 : drop; }

void QueueListModel::show(const services::CurrentTrack& track) {
    const int current = track.currentIndex.value_or(0);
    List next;
    // A record without a sequence leaves the list empty, which clears the drawer.
    if (track.sequence) {
        int index = 0;
        for (const AudioSourcePtr& source : *track.sequence) {
            Map row{{u"identity"_s, source->identity()}, {u"current"_s, index == current}};
            // An entry without a tag still gets a row, so rows and sequence keep the same length;
            // its text roles read as empty and hasItem is false.
            if (const std::optional<MediaItem>& item = source->tag()) {
                row.insert(u"hasItem"_s, true);
                row.insert(u"title"_s, item->title);
                row.insert(u"subtitle"_s, MediaPlayerProvider::pageSubtitleOf(*item));
                row.insert(u"thumbnail"_s, MediaPlayerProvider::thumbnailOf(*item));
                row.insert(u"songKey"_s, item->id);
            } else {
                row.insert(u"hasItem"_s, false);
            }
            next.append(Value(std::move(row)));
            ++index;
        }
    }
    // Updated ahead of showRows(), so whoever reads currentRow while the rows change already gets
    // the new index.
    if (current != currentRow_) {
        currentRow_ = current;
        Q_EMIT currentRowChanged();
    }
    showRows(std::move(next));
}

void QueueListModel::showRows(List next) {
    // count() reads rows_, so the old size has to be taken before the replacement. A pure reorder
    // keeps the size and emits no countChanged.
    const int before = count();
    replaceRows(rows_, std::move(next));
    if (count() != before) {
        Q_EMIT countChanged();
    }
}

// A flat list: a valid parent is itself a row, and rows have no children.
int QueueListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant QueueListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) {
        return {};
    }
    const Value& row = rows_.at(index.row());
    switch (role) {
        case IdentityRole: return row[u"identity"_s].textOr();
        case TitleRole: return row[u"title"_s].textOr();
        case SubtitleRole: return row[u"subtitle"_s].textOr();
        case ThumbnailRole: return row[u"thumbnail"_s].textOr();
        case SongKeyRole: return row[u"songKey"_s].textOr();
        case HasItemRole: return row[u"hasItem"_s].isBool() && row[u"hasItem"_s].toBool();
        case CurrentRole: return row[u"current"_s].isBool() && row[u"current"_s].toBool();
        default: return {};
    }
}

QHash<int, QByteArray> QueueListModel::roleNames() const {
    return {{IdentityRole, "identity"},   {TitleRole, "title"},     {SubtitleRole, "subtitle"},
            {ThumbnailRole, "thumbnail"}, {SongKeyRole, "songKey"}, {HasItemRole, "hasItem"},
            {CurrentRole, "current"}};
}

int QueueListModel::rowOf(const QString& identity) const {
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (identityOf(rows_.at(i)) == identity) {
            return int(i);
        }
    }
    return -1;
}

// Searches the player's live queue rather than rows_, so the position is valid for a player call
// made right after it.
std::optional<int> QueueListModel::queued(const QString& identity) const {
    if (player_ == nullptr) {
        return std::nullopt;
    }
    const AudioQueue& queue = player_->player().queue();
    for (std::size_t i = 0; i < queue.size(); ++i) {
        if (queue[i]->identity() == identity) {
            return int(i);
        }
    }
    return std::nullopt;
}

void QueueListModel::play(const QString& identity) {
    const std::optional<int> index = queued(identity);
    if (!index) {
        return;
    }
    // Called from QML, and Qt does not carry exceptions through its calls, so a refusal by the
    // player ends in the log.
    try {
        player_->player().seek(Milliseconds(0), *index);
    } catch (const std::exception& error) {
        log().warning(u"Could not play the queue entry: "_s + QString::fromUtf8(error.what()));
    }
}

// Takes two positions of the same entry: shown in the rows and from in the queue. With A B C D in
// both, dragging A to drop 2 finds C at 2, moves A to queue position 1, and inserts its row at 1
// as well: B A C D.
void QueueListModel::move(const QString& identity, int drop) {
    const int shown = rowOf(identity);
    const std::optional<int> from = queued(identity);
    if (shown < 0 || !from) {
        return;
    }
    const int last = int(player_->player().queue().size()) - 1;
    // The entry was just found, so the queue is not empty and last is at least 0, as std::clamp
    // needs its bounds in order.
    const int to = std::clamp(queueTarget(identity, drop, *from), 0, last);
    if (to == *from) {
        return;
    }
    // The player goes first; when it throws, the rows keep their order.
    try {
        player_->player().moveAudioSource(*from, to);
    } catch (const std::exception& error) {
        log().warning(u"Could not move the queue entry: "_s + QString::fromUtf8(error.what()));
        return;
    }
    // A new list: the rows' own list is the model's and shared with it.
    List next;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (i != shown) {
            next.append(rows_.at(i));
        }
    }
    // next is one row short here, so its size is a valid insert position meaning the end. With
    // four rows, row 1 dropped at 4 gives 3, which appends it.
    next.insert(std::clamp(dropTarget(shown, drop), 0, int(next.size())), rows_.at(shown));
    showRows(std::move(next));
}

// Example with the rows behind the queue: rows A B C D, queue A C D, and D (queue position 2)
// dropped at 1. B is no longer queued and is passed over, C sits at 1, so the target is 1 and the
// queue becomes A D C.
int QueueListModel::queueTarget(const QString& identity, int drop, int from) const {
    // The row the dragged one lands before, and the first row after it that
    // the player still holds: its place in the player's queue now is the
    // target. While an update of the queue is on its way the rows and the
    // queue need not agree on positions, only on identities.
    for (int row = std::max(0, drop); row < count(); ++row) {
        const QString anchor = identityOf(rows_.at(row));
        // Nothing still queued lies between the drop and the entry itself, so it stays; move()
        // then sees to equal to from and returns.
        if (anchor == identity) {
            return from;
        }
        if (const std::optional<int> at = queued(anchor)) {
            return dropTarget(from, *at);
        }
    }
    // Below the last row: the end of the queue.
    return int(player_->player().queue().size()) - 1;
}

bool QueueListModel::remove(const QString& identity) {
    const std::optional<int> index = queued(identity);
    if (!index) {
        return false;
    }
    try {
        player_->player().removeAudioSourceAt(*index);
    } catch (const std::exception& error) {
        log().warning(u"Could not remove the queue entry: "_s + QString::fromUtf8(error.what()));
        return false;
    }
    // Built after the player accepted, and filtered by identity because the row may sit at another
    // index than the queue entry.
    List next;
    for (const Value& row : rows_) {
        if (identityOf(row) != identity) {
            next.append(row);
        }
    }
    showRows(std::move(next));
    return true;
}

}  // namespace tunora::app
