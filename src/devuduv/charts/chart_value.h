#pragma once

// A ChartURL as a Value and back: the form it takes inside an item map (the
// "chartUrl" of a home-feed card) and as a route's extra, which cross QML as
// Values. The map is {"title", "url", "imageUrl"}, "imageUrl" null while the
// chart has no preview.

#include "devuduv/charts/chart_model.h"
#include "platform/value/value.h"

#include <optional>

namespace tunora::devuduv {

Value chartUrlToValue(const ChartURL& chart);
// Nothing for a value that is not such a map: one without a text "url"
// names no chart. A missing title reads as "", an image that is not a text
// as none.
std::optional<ChartURL> chartUrlFromValue(const Value& value);

}  // namespace tunora::devuduv
