#pragma once

// The median of a sample, for the figures the benchmark programs print: the
// middle value, or the mean of the two middle values of an even count; NaN
// for no values.

#include <algorithm>
#include <cmath>
#include <vector>

namespace tunora::test {

inline double median(std::vector<double> values) {
    if (values.empty()) {
        return std::nan("");
    }
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2 == 1) {
        return *middle;
    }
    // The lower middle value is the largest of those before the upper one.
    const double lower = *std::max_element(values.begin(), middle);
    return (lower + *middle) / 2;
}

}  // namespace tunora::test
