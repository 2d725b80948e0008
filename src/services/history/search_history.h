#pragma once

// The search-history record of the "SEARCH_HISTORY" box: the key is the
// query exactly as searched (not trimmed) in lower case, the value the query
// as searched (case kept). One record per lower-cased query: searching the
// same letters in another case leaves one record holding the latest text.
// The music-service client reads the values back as history suggestions.
//
// Records are written only while the setting "SEARCH_HISTORY" of "SETTINGS"
// is on; an absent setting counts as on.

#include "platform/async/task.h"

#include <QString>
#include <QStringList>

namespace tunora::larder {
class Box;
}

namespace tunora::services {

QString searchHistoryKey(const QString& query);

// Whether searches are recorded: anything but a stored false is on.
bool searchHistoryEnabled(const larder::Box& settings);

// Deletes the query's key and then stores key and query, each write awaited
// (the delete first, so that the record moves to where a new key goes).
// Writes nothing for an empty query, with the setting off, or for a query
// whose key the store cannot hold (over 255 bytes of UTF-8, or an unpaired
// surrogate): such a search runs unrecorded rather than failing. Store
// errors reach the caller.
Task<> recordSearch(const larder::Box& settings, larder::Box& history, QString query);

// SearchHistory: the one owner of the program's search history, on the
// store's open "SETTINGS" and "SEARCH_HISTORY" boxes: the search page
// records, the music-service client lists the past queries as suggestions,
// and the privacy page clears. Each call finds the boxes open at that
// moment; a box that is not open fails the call itself with LarderError.
class SearchHistory {
  public:
    // recordSearch() on the program's boxes.
    static Task<> record(QString query);
    // The text values, in the box's key order (anything else stored is no
    // query).
    static QStringList queries();
    // Empties the box; complete when the store is.
    static Task<> clear();
};

}  // namespace tunora::services
