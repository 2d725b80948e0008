#pragma once

// SectionRowsModel: the shelves of a SectionListModel as the rows of one
// list, so a ListView builds only the rows in view. A shelf drawn as a
// column gives one row per item, between a row for its header (when it has
// a title) and a row for its footer ("Load More" or the ring; none while
// the shelf neither continues nor loads). Any other shelf (song pages,
// cards) is a single row of its own, and a shelf without items gives none.
//
// Rows answer "kind" ("shelf", "header", "item" or "footer"), "section"
// (the shelf's row in the SectionListModel) and "items" (its ItemListModel).
// An item row answers its item's roles by the ItemListModel's names and
// "itemRow", its row there, so it acts through its own shelf; the other rows
// answer the shelf's roles by the SectionListModel's names ("title" is the
// shelf's there).
//
// Changes reach the view as the smallest row changes: items a shelf gains,
// loses or moves (a next page added to the last shelf, a keyed republish of
// its items) are inserted, removed or moved rows, a shelf's header or footer
// coming or going is one row, shelves appended are rows appended. Only a
// new list of shelves resets the rows.

#include "app/views/section_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

namespace tunora::app {

class ItemListModel;

class SectionRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tunora::app::SectionListModel* sections READ sections WRITE setSections NOTIFY sectionsChanged)

  public:
    // Past the ItemListModel's roles, which item rows answer by their own
    // numbers. A shelf's role is its SectionListModel role plus ShelfRoles.
    enum Role {
        KindRole = Qt::UserRole + 100,
        SectionRole,
        ItemRowRole,  // -1 for a row that is not an item
        ShelfRoles = Qt::UserRole + 200,
    };
    static constexpr int shelfRole(SectionListModel::Role role) { return int(ShelfRoles) + int(role); }

    explicit SectionRowsModel(QObject* parent = nullptr);
    ~SectionRowsModel() override;

    SectionListModel* sections() const { return sections_; }
    void setSections(SectionListModel* sections);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

  Q_SIGNALS:
    void sectionsChanged();

  private:
    // How a shelf is laid out in rows.
    struct Block {
        enum Kind { Hidden, Whole, Column } kind = Hidden;
        bool header = false;
        int items = 0;
        bool footer = false;
        int rows() const;
        bool operator==(const Block&) const = default;
    };
    // What its items did, as the shelf's ItemListModel told it.
    struct ItemChange {
        enum Kind { Inserted, Removed, Moved } kind;
        int first;
        int last;
        int to = 0;  // Moved: the row the first moved item went before
    };
    struct Place {
        int section = -1;
        int offset = 0;  // the row's place in its shelf's block
    };

    Block blockOf(int section) const;
    ItemListModel* itemsOf(int section) const;
    int startOf(int section) const;
    Place placeOf(int row) const;
    // The rows of the shelves as they are now (inside a reset).
    void rebuild();
    void resetRows();
    void follow(int section);
    void shelvesInserted(int first, int last);
    // Brings shelf `section`'s rows to its present layout after `change`
    // (or after a change of the shelf itself).
    void update(int section, std::optional<ItemChange> change);
    // Inserts (or removes) rows first..last around `apply`, which brings the
    // blocks to the layout after the change.
    void changeRows(bool inserting, int first, int last, const std::function<void()>& apply);
    void replaceBlock(int section, const Block& next);
    // Inserts or removes the one row at `row` (a shelf's header or footer)
    // as `shown`, the block's flag for it, turns to `next`.
    void toggleRow(int row, bool& shown, bool next);
    void recount();
    void dropShelfConnections();

    QPointer<SectionListModel> sections_;
    std::vector<Block> blocks_;
    // The first row of each shelf's block, and the rows in all.
    std::vector<int> starts_;
    int rows_ = 0;
    QHash<int, QByteArray> roleNames_;
    // To the shelves' ItemListModels.
    std::vector<QMetaObject::Connection> shelfConnections_;
};

}  // namespace tunora::app
