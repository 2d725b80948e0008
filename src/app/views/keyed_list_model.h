#pragma once

// KeyedListModel: a list model whose rows carry stable keys (a video id, a
// box key, a queue entry's identity). Replacing its rows applies removes,
// moves and inserts, and data changes for the rows kept, so a view keeps
// its scroll position, its current row and its delegates' own state (an open
// swipe); a reset is kept for a true change of everything.
//
// Rows are Values held in a List the model owns while it changes them
// step by step (a view reads every row between the begin and end of each
// step), so a list shared with others is never changed in place.

#include "platform/value/value.h"

#include <QAbstractListModel>
#include <QString>

#include <functional>
#include <vector>

namespace tunora::app {

class KeyedListModel : public QAbstractListModel {
    Q_OBJECT

  public:
    using KeyOf = std::function<QString(const Value&)>;

    // More moves than this in one change, or no row kept at all, and the
    // change is a reset: the steps would cost more than the view gains.
    static constexpr qsizetype kMostMoves = 256;
    // The same for runs of rows removed and inserted: each run is one copy
    // of the rows, so thousands of runs would cost what thousands of resets
    // cost, while a few runs of thousands of rows each stay steps.
    static constexpr qsizetype kMostRuns = 256;

    explicit KeyedListModel(KeyOf keyOf, QObject* parent = nullptr);

    // The keys of these rows, as the model matches them: a row's key and
    // how many earlier rows have the same key, so repeated and empty keys
    // match in their order.
    std::vector<QString> keysOf(const List& rows) const;

  protected:
    // Turns `rows` (the rows shown) into `next` by keyed steps. At the end
    // `rows` is `next` itself (the same list, shared). Returns whether it
    // took steps (false: it reset the model).
    bool replaceRows(List& rows, List next);

  private:
    KeyOf keyOf_;
};

// The usual key of an item map: its "videoId", else its "browseId", else its
// "playlistId"; empty for anything else.
QString itemKey(const Value& item);

}  // namespace tunora::app
