#pragma once

// The devuduv tests' data: our hand-made answers under tests/data/devuduv and
// the recorded real answers, each parsed once per run and shared read-only.

#include "platform/value/value.h"
#include "support/fixtures.h"

#include <QString>

#include <ostream>

namespace tunora::devuduv::test {

// tests/data/devuduv/<file>, parsed.
const Value& handMade(const QString& file);
// A recorded answer (sharedFixture("music/<file>")), parsed.
const Value& recorded(const QString& file);
// Inline JSON of a table row.
Value json(const char* text);

// The newer form of a next page (see devuduv/helpers/helpers.h): the entry
// that ends a list and names its next page, and an answer that appends
// `entries` and then, for a non-empty `token`, such an entry.
Value continuationItem(const QString& token);
Value appendedContinuation(const List& entries, const QString& token = {});

}  // namespace tunora::devuduv::test

namespace tunora {
// Failure messages show values as JSON.
void PrintTo(const Value& value, std::ostream* os);
void PrintTo(const Map& map, std::ostream* os);
void PrintTo(const List& list, std::ostream* os);
}  // namespace tunora
