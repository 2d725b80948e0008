/*
 * Flattens the shelves of a section model into one list of rows, where each row stores only its
 * shelf's and item's positions and its place in the card; everything else is read live from the
 * shelf when asked for. Changes in the section model or in a shelf's items rebuild the layout and
 * compare it with the current rows, so that the view hears of the smallest change this can
 * express. The shelf connections and the table of first item rows derive from the rows, so they
 * are refreshed after each layout.
 */
#include "app/pages/search/search_rows_model.h"

#include "app/views/item_list_model.h"

namespace tunora::app {

SearchRowsModel::SearchRowsModel(QObject* parent) : QAbstractListModel(parent) {
    // The item role names come from a throwaway ItemListModel, so delegates can use the same names
    // here as on a shelf's own model.
    const ItemListModel probe;
    roleNames_ = probe.roleNames();
    roleNames_.insert(IsHeaderRole, "isHeader");
    roleNames_.insert(SectionRole, "section");
    roleNames_.insert(ItemRowRole, "itemRow");
    roleNames_.insert(ItemsRole, "items");
    roleNames_.insert(FirstInCardRole, "firstInCard");
    roleNames_.insert(LastInCardRole, "lastInCard");
    roleNames_.insert(TrailingTextRole, "trailingText");
}

SearchRowsModel::~SearchRowsModel() = default;

void SearchRowsModel::setSections(SectionListModel* sections) {
    if (sections_ == sections) {
        return;
    }
    // Only the section model's signals are cut here; those of the old shelves go when
    // followShelves() runs below.
    if (sections_) {
        disconnect(sections_, nullptr, this, nullptr);
    }
    sections_ = sections;
    if (sections_) {
        // A new result: every shelf's model is new, whatever the layout.
        connect(sections_, &QAbstractItemModel::modelReset, this, [this] {
            beginResetModel();
            rows_ = layOut();
            endResetModel();
            followShelves();
        });
        connect(sections_, &QAbstractItemModel::rowsInserted, this, [this] { relayout(); });
        connect(sections_, &QAbstractItemModel::rowsRemoved, this, [this] { relayout(); });
        connect(sections_, &QAbstractItemModel::rowsMoved, this, [this] { relayout(); });
        connect(sections_, &QAbstractItemModel::dataChanged, this, [this] { relayout(); });
    }
    beginResetModel();
    rows_ = layOut();
    endResetModel();
    followShelves();
    Q_EMIT sectionsChanged();
}

void SearchRowsModel::setIsMore(bool isMore) {
    if (isMore_ == isMore) {
        return;
    }
    isMore_ = isMore;
    beginResetModel();
    rows_ = layOut();
    endResetModel();
    // Gaining or losing headers shifts the item rows, so the first item rows must be worked out
    // again.
    followShelves();
    Q_EMIT isMoreChanged();
}

ItemListModel* SearchRowsModel::itemsOf(int section) const {
    if (!sections_) {
        return nullptr;
    }
    const QVariant items = sections_->data(sections_->index(section), SectionListModel::ItemsRole);
    return qobject_cast<ItemListModel*>(items.value<QObject*>());
}

// Two titled shelves of 2 and 3 items give a header at row 0, items at 1 and 2, a header at 3 and
// items at 4 to 6. With isMore_ set the items take rows 0 to 4. A titled shelf without items is a
// lone header, both first and last in its card.
std::vector<SearchRowsModel::Row> SearchRowsModel::layOut() const {
    std::vector<Row> rows;
    if (!sections_) {
        return rows;
    }
    for (int section = 0; section < sections_->rowCount(); ++section) {
        const QModelIndex at = sections_->index(section);
        const ItemListModel* items = itemsOf(section);
        if (!at.data(SectionListModel::ShownRole).toBool() || items == nullptr) {
            continue;
        }
        const bool header = !isMore_ && !at.data(SectionListModel::TitleRole).toString().isEmpty();
        const std::size_t first = rows.size();
        if (header) {
            rows.push_back(Row{.section = section, .item = -1});
        }
        for (int item = 0; item < items->rowCount(); ++item) {
            rows.push_back(Row{.section = section, .item = item});
        }
        if (rows.size() > first) {
            rows[first].first = true;
            rows.back().last = true;
        }
    }
    return rows;
}

// Compares the rows by place alone. Growing from 3 rows to 5 with the first 3 in place inserts
// rows 3 and 4; a shelf that grows ahead of another shifts the rows after it, so the places differ
// midway and the model resets.
void SearchRowsModel::relayout() {
    std::vector<Row> next = layOut();
    const auto samePlace = [](const Row& a, const Row& b) { return a.section == b.section && a.item == b.item; };
    std::size_t kept = 0;
    while (kept < rows_.size() && kept < next.size() && samePlace(rows_[kept], next[kept])) {
        ++kept;
    }
    if (kept == rows_.size() && next.size() > rows_.size()) {
        beginInsertRows(QModelIndex(), int(rows_.size()), int(next.size()) - 1);
        std::swap(rows_, next);
        endInsertRows();
    } else if (kept == next.size() && next.size() < rows_.size()) {
        beginRemoveRows(QModelIndex(), int(next.size()), int(rows_.size()) - 1);
        std::swap(rows_, next);
        endRemoveRows();
    } else if (kept == next.size() && kept == rows_.size()) {
        // The places are equal but the first and last flags may not be, so the new rows are still
        // taken over.
        std::swap(rows_, next);
    } else {
        beginResetModel();
        rows_ = std::move(next);
        endResetModel();
        followShelves();
        return;
    }
    // The rows kept may have changed their content (a shelf's items moved
    // or changed) and their place in their card: all are told once.
    if (kept > 0) {
        Q_EMIT dataChanged(index(0), index(int(kept) - 1));
    }
    followShelves();
}

void SearchRowsModel::followShelves() {
    for (const QMetaObject::Connection& connection : shelfConnections_) {
        disconnect(connection);
    }
    shelfConnections_.clear();
    // Stays -1 for a shelf that is hidden or has no items, whose data changes then have no row to
    // reach.
    firstItemRow_.assign(sections_ ? std::size_t(sections_->rowCount()) : 0, -1);
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        const Row& at = rows_[row];
        if (at.item == 0) {
            firstItemRow_[std::size_t(at.section)] = int(row);
        }
    }
    for (int section = 0; section < int(firstItemRow_.size()); ++section) {
        ItemListModel* items = itemsOf(section);
        if (items == nullptr) {
            continue;
        }
        const auto structural = [this] { relayout(); };
        shelfConnections_.push_back(connect(items, &QAbstractItemModel::rowsInserted, this, structural));
        shelfConnections_.push_back(connect(items, &QAbstractItemModel::rowsRemoved, this, structural));
        shelfConnections_.push_back(connect(items, &QAbstractItemModel::rowsMoved, this, structural));
        shelfConnections_.push_back(connect(items, &QAbstractItemModel::modelReset, this, structural));
        shelfConnections_.push_back(
            connect(items, &QAbstractItemModel::dataChanged, this,
                    [this, section](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                        // Looked up when the signal arrives, as the offset belongs to the latest
                        // layout. With the first item at row 4, a change to items 1 to 2 is told
                        // as rows 5 to 6.
                        const int first = firstItemRow_.at(std::size_t(section));
                        if (first >= 0) {
                            Q_EMIT dataChanged(index(first + from.row()), index(first + to.row()), roles);
                        }
                    }));
    }
}

int SearchRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant SearchRowsModel::data(const QModelIndex& index, int role) const {
    // The section model is held weakly, so rows can outlast it; they then answer nothing.
    if (!index.isValid() || index.row() >= int(rows_.size()) || !sections_) {
        return {};
    }
    const Row& row = rows_[std::size_t(index.row())];
    const QModelIndex section = sections_->index(row.section);
    switch (role) {
        case IsHeaderRole: return row.item < 0;
        case SectionRole: return row.section;
        case ItemRowRole: return row.item;
        case ItemsRole: return section.data(SectionListModel::ItemsRole);
        case FirstInCardRole: return row.first;
        case LastInCardRole: return row.last;
        case TrailingTextRole: return section.data(SectionListModel::TrailingTextRole);
        default: break;
    }
    // A header has no item to ask, so other item roles come back empty.
    if (row.item < 0) {
        return role == ItemListModel::TitleRole ? section.data(SectionListModel::TitleRole) : QVariant();
    }
    const ItemListModel* items = itemsOf(row.section);
    return items != nullptr ? items->data(items->index(row.item), role) : QVariant();
}

QHash<int, QByteArray> SearchRowsModel::roleNames() const { return roleNames_; }

}  // namespace tunora::app
