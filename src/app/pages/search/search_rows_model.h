#pragma once

// SearchRowsModel: the search results as one list of rows, for a ListView
// that builds only the rows in view. Over the holder's SectionListModel,
// each shown shelf becomes a card of rows: its header (a results page's
// shelf with a title; never on a "more" page), then one row per item.
//
// An item row answers its shelf's item roles (the ItemListModel's, by the
// same names) and names that model and its row there, so the row acts
// through its own shelf. A header row answers "title" with the shelf's.
// Each row also tells where it sits in its card (firstInCard, lastInCard).
//
// The shelves' changes reach the view as row changes: shelves added at the
// end (the next page of a "more" page) or items added to the last shelf
// are inserted rows, so the list keeps its place; a new result is a reset.
//
// Not one model with SectionRowsModel, which flattens only the shelves drawn
// as a column, keeps every other shelf as a single row, adds footer rows
// ("Load More", the ring) and applies an item move or removal in place:
// here every shown shelf, whatever its layout, is a card of rows with no
// footer, a "more" page drops the headers, and the rows answer the card's
// own roles (isHeader, firstInCard, lastInCard, trailingText) that the
// search page's delegates read.

#include "app/views/section_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QPointer>

#include <vector>

namespace tunora::app {

class ItemListModel;

class SearchRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tunora::app::SectionListModel* sections READ sections WRITE setSections NOTIFY sectionsChanged)
    // A "more" page: its shelves show no header row.
    Q_PROPERTY(bool isMore READ isMore WRITE setIsMore NOTIFY isMoreChanged)

  public:
    enum Role {
        IsHeaderRole = Qt::UserRole + 100,
        SectionRole,       // the shelf's row in the SectionListModel
        ItemRowRole,       // the item's row in its shelf's items (-1 for a header)
        ItemsRole,         // the shelf's ItemListModel
        FirstInCardRole,   // the card's first row
        LastInCardRole,    // the card's last row
        TrailingTextRole,  // a header's trailing button, or ""
    };

    explicit SearchRowsModel(QObject* parent = nullptr);
    ~SearchRowsModel() override;

    SectionListModel* sections() const { return sections_; }
    void setSections(SectionListModel* sections);
    bool isMore() const { return isMore_; }
    void setIsMore(bool isMore);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

  Q_SIGNALS:
    void sectionsChanged();
    void isMoreChanged();

  private:
    struct Row {
        int section = 0;
        int item = -1;  // -1: the header
        bool first = false;
        bool last = false;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> layOut() const;
    // Brings the rows to the shelves' present layout (see the header).
    void relayout();
    void followShelves();
    ItemListModel* itemsOf(int section) const;

    QPointer<SectionListModel> sections_;
    bool isMore_ = false;
    std::vector<Row> rows_;
    // The first row of each shelf's items, by shelf (-1: not shown).
    std::vector<int> firstItemRow_;
    QHash<int, QByteArray> roleNames_;
    std::vector<QMetaObject::Connection> shelfConnections_;
};

}  // namespace tunora::app
