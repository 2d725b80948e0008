#pragma once

// SectionListModel: the shelves (SectionMaps) of a result page, for QML.
// It shares the list and the shelves it shows: "Load More" appends the next
// items to a shelf's own "contents" and overwrites its "continuation", so the
// holder that owns the list keeps the longer shelf across rebuilds.
//
// Each shelf's items are a nested ItemListModel (role "items"), made once
// per shelf and owned by this model.

#include "app/views/item_rules.h"
#include "platform/async/task.h"
#include "platform/value/value.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>

#include <memory>
#include <vector>

namespace tunora::app {

class ItemListModel;

class SectionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // A shelf of a "more" page shows all its rows in one column.
    Q_PROPERTY(bool isMore READ isMore WRITE setIsMore NOTIFY isMoreChanged)

  public:
    enum Role {
        ShownRole = Qt::UserRole + 1,  // false for a shelf without items
        TitleRole,                     // "" without a header row
        StraplineRole,
        AvatarRole,        // first "thumbnails" entry's address, or ""
        TrailingTextRole,  // "" without a trailing button
        BodyRole,          // "songs", "cards" or "column"
        ContinuesRole,     // a "Load More" button is offered
        LoadingRole,       // its next items are on their way
        RowsPerPageRole,
        PageCountRole,
        ItemsRole,  // the nested ItemListModel
    };

    explicit SectionListModel(QObject* parent = nullptr);
    ~SectionListModel() override;

    const List& sections() const { return sections_; }
    void setSections(List sections);
    // Sections [from, size) were appended to the shared list.
    void sectionsAppended(qsizetype from);
    // Items [from, size) were appended to the "contents" of shelf `row`
    // (or the shelf was given its first "contents" list).
    void shelfGrew(int row, qsizetype from);

    bool isMore() const { return isMore_; }
    void setIsMore(bool isMore);
    // The first shelf (so also a lone one) shows all its rows in one column,
    // as a shelf of a "more" page does; the others keep their own form.
    bool firstShelfFull() const { return firstShelfFull_; }
    void setFirstShelfFull(bool full);

    // The rules of every shelf's rows (see ItemListModel::setRowRules).
    void setRowRules(RowRules rules);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Appends the shelf's next items; nothing without a continuation or
    // while its items are loading.
    Q_INVOKABLE void loadMore(int row);
    // The header's trailing button: opens the shelf's "more" page, or plays.
    Q_INVOKABLE void trailingTap(int row);

    // The finished part of loadMore(), for tests: the loading of `row` ends.
    Task<> loadMoreTask(int row);

  Q_SIGNALS:
    void isMoreChanged();

  private:
    struct Shelf {
        Map section;
        std::unique_ptr<ItemListModel> items;
        bool loading = false;
    };
    void rebuildShelves(qsizetype from);
    int rowOf(const Map& section) const;

    List sections_;
    std::vector<Shelf> shelves_;
    bool isMore_ = false;
    bool firstShelfFull_ = false;
    RowRules rowRules_ = RowRules::Shelf;
};

}  // namespace tunora::app
