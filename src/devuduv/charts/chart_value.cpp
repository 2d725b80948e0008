/*
 * Writes a ChartURL into a map and reads it back; both directions share three keys, so a key
 * changed in one must change in the other.
 */
#include "devuduv/charts/chart_value.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::devuduv {

Value chartUrlToValue(const ChartURL& chart) {
    return Map{{u"title"_s, chart.title},
               {u"url"_s, chart.url},
               {u"imageUrl"_s, chart.imageUrl ? Value(*chart.imageUrl) : Value()}};
}

std::optional<ChartURL> chartUrlFromValue(const Value& value) {
    // The map test comes first, so the key is looked up only in a map.
    if (!value.isMap() || !value[u"url"_s].isText()) {
        return std::nullopt;
    }
    ChartURL chart{value[u"title"_s].textOr(), value[u"url"_s].toText(), std::nullopt};
    if (const Value& image = value[u"imageUrl"_s]; image.isText()) {
        chart.imageUrl = image.toText();
    }
    return chart;
}

}  // namespace tunora::devuduv
