/*
 * Pins down how nodes cuts [lo, hi] into grid lines: evenly when the step is absent or out of
 * range, otherwise with cells that double inward from both ends to an even middle. Both forms put
 * the end nodes exactly on lo and hi.
 */
#include "radiosity/grade.h"

#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace oreth::radiosity::grade {
namespace {

TEST(Nodes, UniformSpansGiveCeilIntervalsWithADeadBand) {
    struct Case {
        double lo, hi, size;
        std::size_t intervals;
    };
    // 3 / 0.8 = 3.75 rounds up to 4, while an excess of 1e-10 adds no interval and one of 0.01
    // does. A span of zero length still has one interval, with two equal nodes.
    for (const Case& c : {Case{0, 4, 1, 4}, Case{0, 4, 0.8, 5}, Case{0, 3, 0.8, 4}, Case{0, 2 + 1e-10, 1, 2},
                          Case{0, 2.01, 1, 3}, Case{1, 1.3, 1, 1}, Case{2, 2, 1, 1}}) {
        SCOPED_TRACE(c.hi);
        const std::vector<double> n = nodes(std::nullopt, c.lo, c.hi, c.size);
        ASSERT_EQ(n.size(), c.intervals + 1);
        EXPECT_EQ(n.front(), c.lo);
        for (std::size_t i = 0; i < n.size(); ++i)
            EXPECT_EQ(n[i], c.lo + (c.hi - c.lo) * static_cast<double>(i) / static_cast<double>(c.intervals));
    }
}

TEST(Nodes, GradedCellsDoubleFromBothEndsTowardAUniformMiddle) {
    const std::vector<double> n = nodes(0.025, 0.0, 1.0, 0.2);
    // Steps 0.025, 0.05, 0.1 (0.2 is not below the size); the middle 0.175 … 0.825 in 4 cells.
    ASSERT_EQ(n.size(), 11u);
    const std::vector<double> expect{0.0, 0.025, 0.075, 0.175};
    for (std::size_t i = 0; i < expect.size(); ++i) EXPECT_DOUBLE_EQ(n[i], expect[i]);
    // The middle is 0.65 long and 0.65 / 0.2 = 3.25, hence 4 cells of 0.1625 between n[3] and
    // n[7].
    EXPECT_DOUBLE_EQ(n[5], 0.175 + 0.65 * 2 / 4);
    EXPECT_DOUBLE_EQ(n[7], 0.825);
    EXPECT_DOUBLE_EQ(n[8], 0.925);
    EXPECT_DOUBLE_EQ(n[9], 0.975);
    EXPECT_EQ(n[10], 1.0);
    for (std::size_t i = 1; i < n.size(); ++i) EXPECT_LT(n[i - 1], n[i]);
}

TEST(Nodes, AShortSpanTakesNoGradedStepAndEndsExactlyAtTheTop) {
    const double hi = 0.1 + 0.2;  // not exactly representable as the sum of its nodes
    // One step of 0.2 from each end would need 0.4, more than the span of 0.3.
    const std::vector<double> n = nodes(0.2, 0.0, hi, 0.5);
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n.front(), 0.0);
    EXPECT_EQ(n.back(), hi);
}

TEST(Nodes, AStepOutsideTheOpenRangeMeansUniform) {
    // The step must lie strictly between 0 and the size of 1.0; NaN fails as well.
    for (const double step : {0.0, -0.1, 1.0, 2.0, double(NAN)}) {
        SCOPED_TRACE(step);
        EXPECT_EQ(nodes(step, 0.0, 3.0, 1.0), nodes(std::nullopt, 0.0, 3.0, 1.0));
    }
}

TEST(Nodes, AnEmptySpanHasNoNodes) {
    // Reversed infinities are what a running minimum and maximum hold before they have met a
    // point.
    EXPECT_TRUE(nodes(std::nullopt, INFINITY, -INFINITY, 1.0).empty());
    EXPECT_TRUE(nodes(0.025, INFINITY, -INFINITY, 1.0).empty());
    EXPECT_TRUE(nodes(std::nullopt, NAN, 1.0, 1.0).empty());
}

}  // namespace
}  // namespace oreth::radiosity::grade
