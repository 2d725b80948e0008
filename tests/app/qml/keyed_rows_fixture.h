#pragma once

// KeyedRowsFixture ("Tunora.Testing"): an item list of songs "0".."n-1"
// that a Qt Quick Test case changes while a view shows it.

#include "app/views/item_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace tunora::app::test {

class KeyedRowsFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel* model READ model CONSTANT)

  public:
    explicit KeyedRowsFixture(QObject* parent = nullptr);

    QAbstractItemModel* model() { return &model_; }

    Q_INVOKABLE void fill(int count);
    // A new song with that id at `row`.
    Q_INVOKABLE void insertAt(int row, const QString& id);
    Q_INVOKABLE void removeAt(int row);
    Q_INVOKABLE void move(int from, int to);
    Q_INVOKABLE QString idAt(int row) const;

  private:
    List copy() const;
    ItemListModel model_;
};

}  // namespace tunora::app::test
