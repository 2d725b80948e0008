#pragma once

// ItemListModel: the rows or cards of a list of ItemMaps, for QML. The model
// shares the list it was given (a shelf's "contents"): items appended to it
// in place are shown after itemsAppended().
//
// Roles give what the views draw, computed by the rules of item_rules.h;
// tap(), longPress(), cardTap() and cardLongPress() run the row's or card's
// action through itemActions().

#include "app/views/item_rules.h"
#include "app/views/keyed_list_model.h"
#include "platform/async/task.h"
#include "platform/value/value.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>

namespace tunora::app {

class ItemListModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Item lists are made by their shelf or page")

  public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        SubtitleRole,        // the row's subtitle
        CardSubtitleRole,    // the card's subtitle
        ThumbnailRole,       // first thumbnail's address (cards)
        RowThumbnailRole,    // first thumbnail at least 50 wide (rows)
        RowImageHeightRole,  // the row image's height at width 50
        AspectRatioRole,
        ExplicitRole,
        TypeRole,
        BrowsesRole,         // opens a browse page (shows a chevron)
        DescriptionRole,     // an episode's first description line
        RowImageRadiusRole,  // the row image's corner radius
        PlaysRole,           // has a "videoId": a tap plays it
    };

    explicit ItemListModel(List items = List(), QObject* parent = nullptr);

    // Which rules the rows follow (roles, tap and long press); shelves'
    // unless set. Changing them refreshes every row.
    RowRules rowRules() const { return rowRules_; }
    void setRowRules(RowRules rules);

    const List& items() const { return items_; }
    // Shows these items instead, keyed by itemKey(): rows kept stay, so the
    // view keeps its place.
    void setItems(List items);
    // Rows [from, size) were appended to the shared list.
    void itemsAppended(qsizetype from);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A subclass may act otherwise on a row (a saved list plays from it).
    Q_INVOKABLE virtual void tap(int row);
    Q_INVOKABLE virtual void longPress(int row);
    Q_INVOKABLE void cardTap(int row);
    Q_INVOKABLE void cardLongPress(int row);

  protected:
    // For a subclass whose rows are keyed otherwise than by itemKey().
    ItemListModel(KeyOf keyOf, QObject* parent);
    // The item map a row shows (the row itself, unless a subclass wraps its
    // items); an empty map for a row that is none.
    virtual Map itemAt(int row) const;

  private:
    List items_;
    RowRules rowRules_ = RowRules::Shelf;
};

// A chart row: searches the song by title and subtitle and plays the first
// song found, with the messages that say what happened. Only the newest tap
// of a chart row plays; a row without a title searches nothing ("Song not
// found").
Task<> playChartRow(Map item);

}  // namespace tunora::app
