/*
 * Shows a list of section maps as rows of shelves, each with an item model of its own for the
 * nested view. The section list and the shelves run in parallel: row i is section i, and the row
 * count follows the shelves, so a list that has already grown shows its new rows only once
 * sectionsAppended() is called. Loading more items writes into the section's own map and list,
 * finds the shelf again by identity after the wait, and then tells both the item model and the
 * row's view. A shelf's button either opens a browse page or starts playback.
 */
#include "app/views/section_list_model.h"

#include "app/providers/media_player_provider.h"
#include "app/views/item_actions.h"
#include "app/views/item_list_model.h"
#include "app/views/item_rules.h"
#include "app/views/qml_guard.h"
#include "generated/l10n/s.h"

#include <QPointer>
#include <QQmlEngine>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

const Logger& log() {
    static const Logger logger("Sections");
    return logger;
}

// Without a "contents" list the result is a new empty list that is not part of the section, so
// appending to it does not change the shelf until it is inserted into the map.
List contentsOf(const Map& section) {
    const Value& contents = section.value(u"contents"_s);
    return contents.isList() ? contents.toList() : List();
}

// Plays the shelf's playlist; a failure (the queue playing stays) is told
// with the shelf's title. Takes its own copies: the shelf may be gone by then.
Task<> playShelf(Map endpoint, QString title) {
    try {
        co_await itemActions().startPlaylistSongs(std::move(endpoint));
    } catch (const std::exception& error) {
        log().warning(u"Playing a shelf failed: "_s + QString::fromUtf8(error.what()));
        itemActions().showMessage(MediaPlayerProvider::failureTextOf(title));
    }
}

}  // namespace

SectionListModel::SectionListModel(QObject* parent) : QAbstractListModel(parent) {}

SectionListModel::~SectionListModel() = default;

void SectionListModel::rebuildShelves(qsizetype from) {
    for (qsizetype i = from; i < sections_.size(); ++i) {
        const Value& section = sections_.at(i);
        Shelf shelf;
        // A section that is not a map still gets a shelf, with an empty map: leaving it out would
        // shift every later row against the section list. Having no contents, it reports itself as
        // not shown.
        shelf.section = section.isMap() ? section.toMap() : Map();
        shelf.items = std::make_unique<ItemListModel>(contentsOf(shelf.section));
        // The shelf owns its rows' model: one handed to a script through
        // data() must not be taken over and collected by the engine.
        QQmlEngine::setObjectOwnership(shelf.items.get(), QQmlEngine::CppOwnership);
        shelf.items->setRowRules(rowRules_);
        shelves_.push_back(std::move(shelf));
    }
}

void SectionListModel::setSections(List sections) {
    beginResetModel();
    sections_ = std::move(sections);
    // Dropping the shelves destroys their item models, so this happens inside the reset, when
    // views let go of the old rows.
    shelves_.clear();
    rebuildShelves(0);
    endResetModel();
}

void SectionListModel::sectionsAppended(qsizetype from) {
    // The list must already hold the new sections, and `from` must be the number of shelves built
    // so far. With 10 shelves and a list grown to 14, `from` is 10 and rows 10 to 13 are inserted;
    // a list that did not grow inserts nothing.
    if (sections_.size() <= from) {
        return;
    }
    beginInsertRows(QModelIndex(), int(from), int(sections_.size() - 1));
    rebuildShelves(from);
    endInsertRows();
}

void SectionListModel::setIsMore(bool isMore) {
    if (isMore_ == isMore) {
        return;
    }
    isMore_ = isMore;
    Q_EMIT isMoreChanged();
    // An empty model has no row to name in the signal. Only the body depends on this flag, so the
    // other roles are left alone.
    if (!shelves_.empty()) {
        Q_EMIT dataChanged(index(0), index(int(shelves_.size()) - 1), {BodyRole});
    }
}

void SectionListModel::setFirstShelfFull(bool full) {
    if (firstShelfFull_ == full) {
        return;
    }
    firstShelfFull_ = full;
    if (!shelves_.empty()) {
        Q_EMIT dataChanged(index(0), index(0), {BodyRole});
    }
}

void SectionListModel::setRowRules(RowRules rules) {
    // Kept as well as passed on, because shelves built later take their rules from here.
    rowRules_ = rules;
    for (Shelf& shelf : shelves_) {
        shelf.items->setRowRules(rules);
    }
}

int SectionListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shelves_.size()); }

QVariant SectionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(shelves_.size())) {
        return {};
    }
    const Shelf& shelf = shelves_[size_t(index.row())];
    const Map& section = shelf.section;
    switch (role) {
        case ShownRole: return !contentsOf(section).isEmpty();
        case TitleRole: return section.value(u"title"_s).textOr();
        case StraplineRole: return section.value(u"strapline"_s).textOr();
        case AvatarRole: {
            const Value& thumbnails = section.value(u"thumbnails"_s);
            return thumbnails.isList() && !thumbnails.toList().isEmpty() ? thumbnails[0][u"url"_s].textOr() : QString();
        }
        case TrailingTextRole: {
            const Value& trailing = section.value(u"trailing"_s);
            return trailing.isMap() ? trailing[u"text"_s].textOr() : QString();
        }
        case BodyRole:
            // A full first shelf is treated like a shelf of a "more" page, for row 0 only.
            switch (sectionBody(section, isMore_ || (firstShelfFull_ && index.row() == 0))) {
                case SectionBody::SongPages: return u"songs"_s;
                case SectionBody::Cards: return u"cards"_s;
                case SectionBody::Column: return u"column"_s;
            }
            return {};
        case ContinuesRole: return has(section, u"continuation"_s);
        case LoadingRole: return shelf.loading;
        case RowsPerPageRole: return rowsPerPage(int(contentsOf(section).size()));
        case PageCountRole: return pageCount(int(contentsOf(section).size()));
        case ItemsRole: return QVariant::fromValue<QObject*>(shelf.items.get());
        default: return {};
    }
}

QHash<int, QByteArray> SectionListModel::roleNames() const {
    return {
        {ShownRole, "shown"},
        {TitleRole, "title"},
        {StraplineRole, "strapline"},
        {AvatarRole, "avatar"},
        {TrailingTextRole, "trailingText"},
        {BodyRole, "body"},
        {ContinuesRole, "continues"},
        {LoadingRole, "loading"},
        {RowsPerPageRole, "rowsPerPage"},
        {PageCountRole, "pageCount"},
        {ItemsRole, "items"},
    };
}

int SectionListModel::rowOf(const Map& section) const {
    for (size_t i = 0; i < shelves_.size(); ++i) {
        // Compares identity, not content, so two shelves with equal entries are not mistaken for
        // each other.
        if (shelves_[i].section.identical(section)) {
            return int(i);
        }
    }
    return -1;
}

void SectionListModel::loadMore(int row) { detach(loadMoreTask(row), "loading more items of a shelf"); }

Task<> SectionListModel::loadMoreTask(int row) {
    if (row < 0 || row >= int(shelves_.size())) {
        co_return;
    }
    Shelf& shelf = shelves_[size_t(row)];
    // A handle to the same map the shelf holds, kept for use after the wait. The `shelf` reference
    // must not be used there, since setSections() or an append may have moved or destroyed the
    // shelf meanwhile.
    Map section = shelf.section;
    if (shelf.loading || !has(section, u"continuation"_s)) {
        co_return;
    }
    // Set before the wait, so that another call for this row returns early instead of requesting
    // the same continuation twice.
    shelf.loading = true;
    Q_EMIT dataChanged(index(row), index(row), {LoadingRole});

    const QString continuation = section.value(u"continuation"_s).textOr();
    QPointer<SectionListModel> self(this);
    Map answer;
    try {
        answer = co_await itemActions().getMoreItems(continuation);
    } catch (const std::exception&) {
        // Read as an answer with no items and no continuation: the shelf
        // ends, as after a failed request.
        answer = Map();
    }

    // The shelf keeps its new items even when the view is gone: the holder
    // that owns the list shows the longer shelf on its next build.
    List contents = contentsOf(section);
    // The index of the first new item: a shelf of 20 that receives 10 more reports rows 20 to 29
    // as added.
    const qsizetype before = contents.size();
    const Value& items = answer.value(u"items"_s);
    if (items.isList()) {
        // The list read above is then a new one outside the map; it has to be put in for the
        // appended items to belong to the shelf.
        if (!section.value(u"contents"_s).isList()) {
            section.insert(u"contents"_s, contents);
        }
        for (const Value& item : items.toList()) {
            contents.append(item);
        }
    }
    // Written whatever the answer was: a missing continuation replaces the old one with null,
    // which ends the shelf and stops the same page from being fetched again.
    section.insert(u"continuation"_s, answer.value(u"continuation"_s));

    // Everything since the wait has used only locals; from here on members are touched, which
    // needs the model to be alive.
    if (!self) {
        co_return;
    }
    // The row may have changed during the wait, or the shelf may have been replaced; in the latter
    // case there is no row left to update.
    const int now = rowOf(section);
    if (now < 0) {
        co_return;
    }
    shelves_[size_t(now)].loading = false;
    shelfGrew(now, before);
}

void SectionListModel::shelfGrew(int row, qsizetype from) {
    if (row < 0 || row >= int(shelves_.size())) {
        return;
    }
    Shelf& shelf = shelves_[size_t(row)];
    const List contents = contentsOf(shelf.section);
    // The item model holds another list when the section had no "contents" list before, and must
    // then take the new one whole. Otherwise it shares the grown list and needs only the insert,
    // which leaves its existing rows in place.
    if (!shelf.items->items().identical(contents)) {
        shelf.items->setItems(contents);
    } else {
        shelf.items->itemsAppended(from);
    }
    // Names no roles, so all are read again: the loading state, the continuation, the page count
    // and whether the shelf is shown can each have changed.
    Q_EMIT dataChanged(index(row), index(row));
}

void SectionListModel::trailingTap(int row) {
    guarded(log(), "A shelf's button", [&] {
        if (row < 0 || row >= int(shelves_.size())) {
            return;
        }
        const Map& section = shelves_[size_t(row)].section;
        const Value& trailing = section.value(u"trailing"_s);
        if (!trailing.isMap()) {
            return;
        }
        const Map trailingMap = trailing.toMap();
        const Value& playable = trailingMap.value(u"playable"_s);
        // Only an explicit false counts; a missing "playable" or one that is not a boolean means
        // the button plays. With false but no endpoint there is no page to open, so the shelf's
        // own items are played below.
        const bool explicitlyNotPlayable = playable.isBool() && !playable.toBool();
        if (explicitlyNotPlayable && has(trailingMap, u"endpoint"_s)) {
            itemActions().push(u"/browse"_s,
                               Map{{u"endpoint"_s, trailingMap.value(u"endpoint"_s)}, {u"isMore"_s, true}});
            return;
        }
        itemActions().showMessage(l10n::S().Songs_Will_Start_Playing_Soon());
        if (!has(trailingMap, u"endpoint"_s)) {
            // A deep copy, so that the queue shares no list or map with the shelf, whose list
            // grows in place when more items load.
            itemActions().playAll(contentsOf(section).deepCopy(), 0);
        } else {
            // guarded() may have returned before the playlist request fails, which is why
            // playShelf() handles its own failures.
            detach(playShelf(trailingMap.value(u"endpoint"_s).toMap(), section.value(u"title"_s).textOr()),
                   "playing a playlist");
        }
    });
}

}  // namespace tunora::app
