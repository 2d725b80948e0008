/*
 * Changes a list model under a view by whole-list replacement. Each edit copies the model's rows,
 * alters the copy and passes it to setItems(), so the model is never told which row changed. Rows
 * and ids go unchecked: callers keep rows in range.
 */
#include "qml/keyed_rows_fixture.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::app::test {
namespace {
Value song(const QString& id) { return Map{{u"videoId"_s, id}, {u"title"_s, u"Song "_s + id}}; }
}  // namespace

KeyedRowsFixture::KeyedRowsFixture(QObject* parent) : QObject(parent) {}

List KeyedRowsFixture::copy() const {
    List list;
    for (qsizetype i = 0; i < model_.items().size(); ++i) {
        list.append(model_.items().at(i));
    }
    return list;
}

void KeyedRowsFixture::fill(int count) {
    List list;
    for (int i = 0; i < count; ++i) {
        list.append(song(QString::number(i)));
    }
    model_.setItems(list);
}

void KeyedRowsFixture::insertAt(int row, const QString& id) {
    List list = copy();
    list.insert(row, song(id));
    model_.setItems(list);
}

void KeyedRowsFixture::removeAt(int row) {
    List list = copy();
    list.removeAt(row);
    model_.setItems(list);
}

void KeyedRowsFixture::move(int from, int to) {
    List list = copy();
    const Value row = list.at(from);
    list.removeAt(from);
    // `to` counts after the removal: with 0,1,2,3, move(0, 2) gives 1,2,0,3.
    list.insert(to, row);
    model_.setItems(list);
}

QString KeyedRowsFixture::idAt(int row) const { return model_.items().at(row)[u"videoId"_s].textOr(); }

}  // namespace tunora::app::test
