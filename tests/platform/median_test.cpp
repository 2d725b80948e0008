// The median the benchmark programs print.
#include "support/median.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tunora {
namespace {

struct MedianCase {
    const char* name;
    std::vector<double> values;
    double median;
};

TEST(Median, IsTheMiddleValueOrTheMeanOfTheTwoMiddleValues) {
    // The even case sorts to 120, 284, 440, 500, so its median is (284 + 440) / 2 = 362, a value
    // that is not in the input.
    const MedianCase cases[] = {
        {"one value", {7}, 7},
        {"odd count, unsorted", {440, 120, 362}, 362},
        {"even count: the mean of the two middle values", {120, 440, 284, 500}, 362},
        {"two values", {1, 2}, 1.5},
        {"repeated middle values", {5, 5, 1, 9}, 5},
    };
    for (const MedianCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(test::median(c.values), c.median);
    }
    // No values give NaN, which needs isnan because NaN compares unequal even to itself.
    EXPECT_TRUE(std::isnan(test::median({})));
}

}  // namespace
}  // namespace tunora
