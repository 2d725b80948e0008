/*
 * Keeps in blocks_ the layout last told to the view, one Block per shelf, and compares it with
 * blockOf(), the layout the shelves call for now. Row changes in the shelf model or in a shelf's
 * ItemListModel lead to update(), replaceBlock(), shelvesInserted() or a reset, which announce the
 * difference and bring blocks_ forward; recount() then derives starts_ and rows_ from it. Reading
 * goes the other way: data() turns a row into a shelf and an offset through placeOf(), then asks
 * the shelf or its item. Blocks, starts and total must agree by the time a begin/end pair closes.
 */
#include "app/views/section_rows_model.h"

#include "app/views/item_list_model.h"

#include <algorithm>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

int SectionRowsModel::Block::rows() const {
    switch (kind) {
        case Hidden: return 0;
        case Whole: return 1;
        case Column: return int(header) + items + int(footer);
    }
    return 0;
}

SectionRowsModel::SectionRowsModel(QObject* parent) : QAbstractListModel(parent) {
    // Two empty models are made just to read their role names, so the names here follow theirs.
    const ItemListModel items;
    roleNames_ = items.roleNames();
    const SectionListModel shelves;
    const QHash<int, QByteArray> shelfNames = shelves.roleNames();
    for (auto it = shelfNames.begin(); it != shelfNames.end(); ++it) {
        // A shelf's title answers by the item's title role.
        if (it.key() != SectionListModel::TitleRole) {
            // The offset keeps shelf roles clear of the item roles: with Qt::UserRole at 256,
            // ShownRole is 257 and becomes 456 + 257 = 713.
            roleNames_.insert(ShelfRoles + it.key(), it.value());
        }
    }
    roleNames_.insert(KindRole, "kind");
    roleNames_.insert(SectionRole, "section");
    roleNames_.insert(ItemRowRole, "itemRow");
}

SectionRowsModel::~SectionRowsModel() = default;

void SectionRowsModel::setSections(SectionListModel* sections) {
    if (sections_ == sections) {
        return;
    }
    if (sections_) {
        disconnect(sections_, nullptr, this, nullptr);
    }
    beginResetModel();
    sections_ = sections;
    // Runs before the connections below are made, but already follows each shelf's own
    // ItemListModel.
    rebuild();
    endResetModel();
    if (sections_) {
        // A new list of shelves: every shelf's ItemListModel goes with the
        // old one, so the rows are dropped before them.
        connect(sections_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            beginResetModel();
            dropShelfConnections();
        });
        connect(sections_, &QAbstractItemModel::modelReset, this, [this] {
            rebuild();
            endResetModel();
        });
        connect(sections_, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { shelvesInserted(first, last); });
        // Removed, moved or reordered shelves change the shelf numbers that the handlers made in
        // follow() have captured, so everything is rebuilt and connected again.
        connect(sections_, &QAbstractItemModel::rowsRemoved, this, &SectionRowsModel::resetRows);
        connect(sections_, &QAbstractItemModel::rowsMoved, this, &SectionRowsModel::resetRows);
        connect(sections_, &QAbstractItemModel::layoutChanged, this, &SectionRowsModel::resetRows);
        connect(sections_, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to) {
                    // The bound matters because update() reads blocks_.at(), which throws for a
                    // shelf that has no block.
                    for (int section = from.row(); section <= to.row() && section < int(blocks_.size()); ++section) {
                        update(section, std::nullopt);
                    }
                });
    }
    Q_EMIT sectionsChanged();
}

// Needs sections_ to be set; null when the role holds no ItemListModel.
ItemListModel* SectionRowsModel::itemsOf(int section) const {
    const QVariant items = sections_->data(sections_->index(section), SectionListModel::ItemsRole);
    return qobject_cast<ItemListModel*>(items.value<QObject*>());
}

// Reads the live models and never blocks_, so update() can hold the result against what the view
// was last told.
SectionRowsModel::Block SectionRowsModel::blockOf(int section) const {
    const QModelIndex at = sections_->index(section);
    const ItemListModel* items = itemsOf(section);
    if (items == nullptr || !at.data(SectionListModel::ShownRole).toBool()) {
        return Block{};
    }
    if (at.data(SectionListModel::BodyRole).toString() != u"column"_s) {
        return Block{.kind = Block::Whole};
    }
    return Block{
        .kind = Block::Column,
        .header = !at.data(SectionListModel::TitleRole).toString().isEmpty(),
        .items = items->rowCount(),
        .footer = at.data(SectionListModel::ContinuesRole).toBool() || at.data(SectionListModel::LoadingRole).toBool(),
    };
}

// Blocks of 6, 0 and 1 rows give the starts 0, 6, 6 and 7 rows in all. Must run after each change
// of a block's row count, as startOf() and placeOf() read only these results.
void SectionRowsModel::recount() {
    starts_.resize(blocks_.size());
    int row = 0;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        starts_[i] = row;
        row += blocks_[i].rows();
    }
    rows_ = row;
}

int SectionRowsModel::startOf(int section) const { return starts_.at(std::size_t(section)); }

SectionRowsModel::Place SectionRowsModel::placeOf(int row) const {
    // The last shelf starting at or before the row: shelves without rows
    // share their start with the next, which holds the row.
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), row);
    if (after == starts_.begin()) {
        return Place{};
    }
    const int section = int(after - starts_.begin()) - 1;
    return Place{.section = section, .offset = row - starts_[std::size_t(section)]};
}

void SectionRowsModel::dropShelfConnections() {
    for (const QMetaObject::Connection& connection : shelfConnections_) {
        disconnect(connection);
    }
    shelfConnections_.clear();
}

void SectionRowsModel::rebuild() {
    dropShelfConnections();
    blocks_.clear();
    const int count = sections_ ? sections_->rowCount() : 0;
    for (int section = 0; section < count; ++section) {
        blocks_.push_back(blockOf(section));
        follow(section);
    }
    recount();
}

void SectionRowsModel::resetRows() {
    beginResetModel();
    rebuild();
    endResetModel();
}

void SectionRowsModel::shelvesInserted(int first, int last) {
    if (first != int(blocks_.size())) {
        // Shelves only ever follow the ones shown; anything else starts over.
        resetRows();
        return;
    }
    // The new blocks are measured before blocks_ is touched, since beginInsertRows() needs the
    // final range while the old count still holds. With 6 rows shown, a shelf of 6 takes rows 6 to
    // 11.
    std::vector<Block> added;
    int rows = 0;
    for (int section = first; section <= last; ++section) {
        added.push_back(blockOf(section));
        rows += added.back().rows();
    }
    // Shelves without rows are still recorded below, but Qt accepts no empty insert range.
    if (rows > 0) {
        beginInsertRows(QModelIndex(), rows_, rows_ + rows - 1);
    }
    blocks_.insert(blocks_.end(), added.begin(), added.end());
    recount();
    if (rows > 0) {
        endInsertRows();
    }
    for (int section = first; section <= last; ++section) {
        follow(section);
    }
}

void SectionRowsModel::follow(int section) {
    ItemListModel* items = itemsOf(section);
    if (items == nullptr) {
        return;
    }
    // Makes a handler for one kind of change. The shelf number it captures stays right because
    // shelves are only appended in place; any other change of their order drops these connections
    // and makes new ones.
    const auto change = [this, section](ItemChange::Kind kind) {
        return [this, section, kind](const QModelIndex&, int first, int last) {
            update(section, ItemChange{.kind = kind, .first = first, .last = last});
        };
    };
    shelfConnections_.push_back(connect(items, &QAbstractItemModel::rowsInserted, this, change(ItemChange::Inserted)));
    shelfConnections_.push_back(connect(items, &QAbstractItemModel::rowsRemoved, this, change(ItemChange::Removed)));
    shelfConnections_.push_back(
        connect(items, &QAbstractItemModel::rowsMoved, this,
                [this, section](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                    update(section, ItemChange{.kind = ItemChange::Moved, .first = first, .last = last, .to = to});
                }));
    // A reset does not say which items changed, so the shelf's rows are replaced as a whole.
    shelfConnections_.push_back(connect(items, &QAbstractItemModel::modelReset, this,
                                        [this, section] { replaceBlock(section, blockOf(section)); }));
    shelfConnections_.push_back(
        connect(items, &QAbstractItemModel::dataChanged, this,
                [this, section](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                    const Block& block = blocks_.at(std::size_t(section));
                    if (block.kind != Block::Column) {
                        return;
                    }
                    // Item rows sit after the header: in a shelf starting at row 10 with a header,
                    // item 2 is row 13. The roles pass through unchanged, as item rows answer them
                    // by the same numbers.
                    const int first = startOf(section) + int(block.header);
                    Q_EMIT dataChanged(index(first + from.row()), index(first + to.row()), roles);
                }));
}

// Qt wants the begin call before the data changes and the end call after it, so `apply` and the
// recount happen between the two. The range includes both ends.
void SectionRowsModel::changeRows(bool inserting, int first, int last, const std::function<void()>& apply) {
    if (inserting) {
        beginInsertRows(QModelIndex(), first, last);
    } else {
        beginRemoveRows(QModelIndex(), first, last);
    }
    apply();
    recount();
    inserting ? endInsertRows() : endRemoveRows();
}

void SectionRowsModel::replaceBlock(int section, const Block& next) {
    Block& block = blocks_.at(std::size_t(section));
    // Stays valid through both steps below, since a shelf's start depends only on the blocks
    // before it.
    const int start = startOf(section);
    if (block.rows() > 0) {
        changeRows(false, start, start + block.rows() - 1, [&block] { block = Block{}; });
    }
    if (next.rows() > 0) {
        changeRows(true, start, start + next.rows() - 1, [&block, &next] { block = next; });
    }
    // Also records a layout that has no rows, for which neither step above stored anything of
    // `next`.
    block = next;
}

void SectionRowsModel::toggleRow(int row, bool& shown, bool next) {
    if (shown != next) {
        changeRows(next, row, row, [&shown, next] { shown = next; });
    }
}

// `block` is what the view knows and `next` what the shelf is now; the steps below lead from one
// to the other, one announced change at a time.
void SectionRowsModel::update(int section, std::optional<ItemChange> change) {
    Block& block = blocks_.at(std::size_t(section));
    const Block next = blockOf(section);
    const int start = startOf(section);
    if (block.kind == Block::Whole && next.kind == Block::Whole) {
        // The shelf's own views follow its items; its row hears of the rest.
        if (!change) {
            Q_EMIT dataChanged(index(start), index(start));
        }
        return;
    }
    // A move leaves the count alone; items 20 to 29 inserted give +10, the same range removed
    // gives -10.
    int grows = 0;
    if (change && change->kind != ItemChange::Moved) {
        grows = (change->last - change->first + 1) * (change->kind == ItemChange::Inserted ? 1 : -1);
    }
    // Single steps work only if this one change explains the new item count: 20 items laid out and
    // 10 inserted must now be 30. If not, or if the shelf changes its form, its rows are replaced.
    if (block.kind != Block::Column || next.kind != Block::Column || block.items + grows != next.items) {
        replaceBlock(section, next);
        return;
    }

    // The header row first, then the items, then the footer row: each step
    // counts its rows from the one before.
    toggleRow(start, block.header, next.header);
    // Taken after the header step, so it counts a header that has just come or gone. For a shelf
    // starting at row 10 with a header, inserting items 20 to 29 gives rows 31 to 40.
    const int first = start + int(block.header);
    if (change) {
        const int from = first + change->first;
        const int to = first + change->last;
        switch (change->kind) {
            case ItemChange::Inserted:
            case ItemChange::Removed:
                changeRows(change->kind == ItemChange::Inserted, from, to,
                           [&block, &next] { block.items = next.items; });
                break;
            case ItemChange::Moved:
                // beginMoveRows() returns false for a move that would change nothing, and
                // endMoveRows() may follow only a true one.
                if (beginMoveRows(QModelIndex(), from, to, QModelIndex(), first + change->to)) {
                    endMoveRows();
                }
                break;
        }
    }
    // Uses the item count as just updated: in the same example the footer is row 11 + 30 = 41.
    const int footer = first + block.items;
    toggleRow(footer, block.footer, next.footer);
    // Without an item change the shelf's own values may differ, so the rows that show them are
    // announced; item rows are not touched.
    if (!change) {
        if (block.header) {
            Q_EMIT dataChanged(index(start), index(start));
        }
        if (block.footer) {
            Q_EMIT dataChanged(index(footer), index(footer));
        }
    }
}

int SectionRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant SectionRowsModel::data(const QModelIndex& index, int role) const {
    // sections_ turns null by itself when the shelf model is destroyed.
    if (!index.isValid() || index.row() >= rows_ || !sections_) {
        return {};
    }
    const Place place = placeOf(index.row());
    if (place.section < 0) {
        return {};
    }
    const Block& block = blocks_[std::size_t(place.section)];
    const QModelIndex shelf = sections_->index(place.section);
    int itemRow = -1;
    QString kind = u"shelf"_s;
    if (block.kind == Block::Column) {
        // In a block of a header, 4 items and a footer, offset 0 is the header, 5 the footer, and
        // offset 1 is item 0.
        if (block.header && place.offset == 0) {
            kind = u"header"_s;
        } else if (block.footer && place.offset == block.rows() - 1) {
            kind = u"footer"_s;
        } else {
            kind = u"item"_s;
            itemRow = place.offset - int(block.header);
        }
    }
    switch (role) {
        case KindRole: return kind;
        case SectionRole: return place.section;
        case ItemRowRole: return itemRow;
        default: break;
    }
    // Undoes the constructor's offset: 713 - 456 = 257, which is ShownRole. The item and row roles
    // all lie below ShelfRoles.
    if (role > ShelfRoles) {
        return shelf.data(role - ShelfRoles);
    }
    if (itemRow >= 0) {
        const ItemListModel* items = itemsOf(place.section);
        return items != nullptr ? items->data(items->index(itemRow), role) : QVariant();
    }
    // The shelf's title was given no number of its own, so rows other than items answer it here
    // under the item's title role.
    return role == ItemListModel::TitleRole ? shelf.data(SectionListModel::TitleRole) : QVariant();
}

QHash<int, QByteArray> SectionRowsModel::roleNames() const { return roleNames_; }

}  // namespace tunora::app
