#pragma once

#include <QString>

#include <optional>

namespace tunora::unspool {

// The value of `name` in a query string ("a=1&url=https%3A%2F%2F…"): pairs
// split at "&", "+" read as a blank, percent escapes decoded as UTF-8, a pair
// without "=" read as an empty value. When a name occurs more than once the
// last value counts.
std::optional<QString> queryParameter(const QString& query, const QString& name);

}  // namespace tunora::unspool
