#pragma once

// The records of the charts service: the offered charts, one fetched chart
// and its entries. Plain values; "nothing" is an empty optional.

#include <QString>

#include <optional>
#include <vector>

namespace tunora::devuduv {

// One offered chart. The chart details page receives it with its route.
struct ChartURL {
    QString title;
    // The address of the chart page (or of the chart data).
    QString url;
    // The preview image; nothing until ChartsService::getChartsWithPreviews
    // fills it in.
    std::optional<QString> imageUrl;

    friend bool operator==(const ChartURL&, const ChartURL&) = default;
};

// One chart entry.
struct ChartItemModel {
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> imageUrl;

    friend bool operator==(const ChartItemModel&, const ChartItemModel&) = default;
};

// One fetched chart, first place first.
struct ChartModel {
    std::vector<ChartItemModel> items;

    friend bool operator==(const ChartModel&, const ChartModel&) = default;
};

}  // namespace tunora::devuduv
