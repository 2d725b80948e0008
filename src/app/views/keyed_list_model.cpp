#include "app/views/keyed_list_model.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

KeyedListModel::KeyedListModel(KeyOf keyOf, QObject* parent) : QAbstractListModel(parent), keyOf_(std::move(keyOf)) {}

std::vector<QString> KeyedListModel::keysOf(const List& rows) const {
    std::vector<QString> keys;
    keys.reserve(std::size_t(rows.size()));
    QHash<QString, int> seen;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString key = keyOf_(rows.at(i));
        const int earlier = seen[key]++;
        // U+001F cannot occur in an id, so a numbered key never meets a real one.
        keys.push_back(earlier == 0 ? key : key + u'\x1f' + QString::number(earlier));
    }
    return keys;
}

namespace {
// Which of the kept rows stay where they are: the longest run of them whose
// old order is also their new order (a longest increasing subsequence of
// their old positions, taken in the new order). Every other kept row moves.
QSet<QString> stayingRows(const std::vector<QString>& keptInOldOrder, const std::vector<QString>& wanted,
                          const QSet<QString>& kept) {
    QHash<QString, qsizetype> oldPosition;
    for (std::size_t i = 0; i < keptInOldOrder.size(); ++i) {
        oldPosition.insert(keptInOldOrder[i], qsizetype(i));
    }
    std::vector<QString> order;  // the kept keys in the new order
    std::vector<qsizetype> positions;
    for (const QString& key : wanted) {
        if (kept.contains(key)) {
            order.push_back(key);
            positions.push_back(oldPosition.value(key));
        }
    }
    // tails[k]: the index (into order) ending the best run of length k + 1.
    std::vector<std::size_t> tails;
    std::vector<std::ptrdiff_t> before(order.size(), -1);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto at =
            std::lower_bound(tails.begin(), tails.end(), positions[i],
                             [&](std::size_t tail, qsizetype position) { return positions[tail] < position; });
        if (at != tails.begin()) {
            before[i] = std::ptrdiff_t(*(at - 1));
        }
        if (at == tails.end()) {
            tails.push_back(i);
        } else {
            *at = i;
        }
    }
    QSet<QString> staying;
    for (std::ptrdiff_t i = tails.empty() ? -1 : std::ptrdiff_t(tails.back()); i >= 0; i = before[std::size_t(i)]) {
        staying.insert(order[std::size_t(i)]);
    }
    return staying;
}
// How many runs of neighbours in `keys` are not in `kept`: the steps that
// remove them (the rows shown) or insert them (the rows wanted).
qsizetype runsNotIn(const std::vector<QString>& keys, const QSet<QString>& kept) {
    qsizetype runs = 0;
    bool inRun = false;
    for (const QString& key : keys) {
        const bool out = !kept.contains(key);
        runs += out && !inRun ? 1 : 0;
        inRun = out;
    }
    return runs;
}

// `list` with `count` rows of `source` from `from` put in at `at` (or, with
// no source, `count` rows taken out at `at`), as a list of its own: one copy
// of the rows per step instead of one shift of the rows after it per row.
List splicedRun(const List& list, qsizetype at, qsizetype count, const List* source = nullptr, qsizetype from = 0) {
    const qsizetype size = source != nullptr ? list.size() + count : list.size() - count;
    List result = List::withCapacity(size);
    for (qsizetype i = 0; i < at; ++i) {
        result.append(list.at(i));
    }
    if (source != nullptr) {
        for (qsizetype i = 0; i < count; ++i) {
            result.append(source->at(from + i));
        }
    }
    for (qsizetype i = source != nullptr ? at : at + count; i < list.size(); ++i) {
        result.append(list.at(i));
    }
    return result;
}
}  // namespace

bool KeyedListModel::replaceRows(List& rows, List next) {
    std::vector<QString> shown = keysOf(rows);
    const std::vector<QString> wanted = keysOf(next);
    const QSet<QString> wantedSet(wanted.begin(), wanted.end());
    QSet<QString> kept;
    std::vector<QString> keptInOrder;
    for (const QString& key : shown) {
        if (wantedSet.contains(key)) {
            kept.insert(key);
            keptInOrder.push_back(key);
        }
    }
    const QSet<QString> staying = stayingRows(keptInOrder, wanted, kept);
    if ((kept.isEmpty() && !shown.empty() && !wanted.empty()) || kept.size() - staying.size() > kMostMoves ||
        runsNotIn(shown, kept) + runsNotIn(wanted, kept) > kMostRuns) {
        beginResetModel();
        rows = std::move(next);
        endResetModel();
        return false;
    }

    // The model's own copy of the rows, changed step by step.
    List working = List::withCapacity(std::max(rows.size(), next.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        working.append(rows.at(i));
    }
    rows = working;
    const auto positionOf = [&shown](const QString& key) {
        return qsizetype(std::find(shown.begin(), shown.end(), key) - shown.begin());
    };

    // Removes, last first, a run of neighbours at a time.
    for (qsizetype end = qsizetype(shown.size()) - 1; end >= 0; --end) {
        if (kept.contains(shown[std::size_t(end)])) {
            continue;
        }
        qsizetype start = end;
        while (start > 0 && !kept.contains(shown[std::size_t(start - 1)])) {
            --start;
        }
        beginRemoveRows(QModelIndex(), int(start), int(end));
        working = splicedRun(working, start, end - start + 1);
        rows = working;
        shown.erase(shown.begin() + std::ptrdiff_t(start), shown.begin() + std::ptrdiff_t(end) + 1);
        endRemoveRows();
        end = start;
    }

    // Moves: each moving row, in the new order, goes right after the kept
    // row that comes before it there (already in place, staying or moved).
    const QString* previous = nullptr;
    for (const QString& key : wanted) {
        if (!kept.contains(key)) {
            continue;
        }
        if (!staying.contains(key)) {
            const qsizetype from = positionOf(key);
            const qsizetype after = previous == nullptr ? -1 : positionOf(*previous);
            const qsizetype to = after + 1;  // the row it goes before, counted before the move
            if (from != to) {
                beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(to));
                const Value row = working.at(from);
                const qsizetype landing = from < to ? to - 1 : to;
                working.removeAt(from);
                working.insert(landing, row);
                shown.erase(shown.begin() + std::ptrdiff_t(from));
                shown.insert(shown.begin() + std::ptrdiff_t(landing), key);
                endMoveRows();
            }
        }
        previous = &key;
    }

    // Inserts, a run of new neighbours at a time, in the new order.
    for (qsizetype i = 0; i < qsizetype(wanted.size()); ++i) {
        if (kept.contains(wanted[std::size_t(i)])) {
            continue;
        }
        qsizetype end = i;
        while (end + 1 < qsizetype(wanted.size()) && !kept.contains(wanted[std::size_t(end + 1)])) {
            ++end;
        }
        beginInsertRows(QModelIndex(), int(i), int(end));
        working = splicedRun(working, i, end - i + 1, &next, i);
        rows = working;
        shown.insert(shown.begin() + std::ptrdiff_t(i), wanted.begin() + std::ptrdiff_t(i),
                     wanted.begin() + std::ptrdiff_t(end) + 1);
        endInsertRows();
        i = end;
    }

    // The rows are in place; those whose value is another one change.
    std::vector<qsizetype> changed;
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (!identical(working.at(i), next.at(i))) {
            changed.push_back(i);
        }
    }
    rows = std::move(next);
    for (std::size_t at = 0; at < changed.size();) {
        std::size_t end = at;
        while (end + 1 < changed.size() && changed[end + 1] == changed[end] + 1) {
            ++end;
        }
        Q_EMIT dataChanged(index(int(changed[at])), index(int(changed[end])));
        at = end + 1;
    }
    return true;
}

QString itemKey(const Value& item) {
    if (!item.isMap()) {
        return {};
    }
    for (const QString& name : {u"videoId"_s, u"browseId"_s, u"playlistId"_s}) {
        const Value& id = item[name];
        if (id.isText() && !id.toText().isEmpty()) {
            return id.toText();
        }
    }
    return {};
}

}  // namespace tunora::app
