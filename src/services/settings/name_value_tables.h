#pragma once

// The country and language tables the user chooses a location and a language
// from. Each row is a NameValueRow: a map of exactly "name" (the text shown)
// and "value" (the code stored under "LOCATION" / "LANGUAGE" and sent in the
// music service's request context as "gl" / "hl").
//
// Both tables are built once, on first use, and shared: every reader gets the
// same row maps, so a row found by one reader is identical() to the row the
// other lists. Readers must not change the rows.

#include "platform/value/value.h"

#include <QString>

namespace tunora::services {

using NameValueRow = Map;

// 110 rows sorted by English short name; "value" is the ISO 3166-1 alpha-2
// code in capitals. The default row is "India" "IN".
const List& countries();
// 83 rows, each language named in its own script; "value" is the tag the
// music service expects ("iw" for Hebrew, "en" for US English). The default
// row is "English (India)" "en-IN".
const List& languages();

inline constexpr char16_t kDefaultLocation[] = u"IN";
inline constexpr char16_t kDefaultLanguage[] = u"en-IN";

// The first row of the table whose "value" is `value`, or null.
Value findRow(const List& table, const Value& value);

}  // namespace tunora::services
