/*
 * Checks the statistics of a list of levels and the pair of initial and maintained statistics. It
 * covers the plain ratios, the order of summation, input without a meaningful uniformity, NaN, and
 * scaling by a maintenance factor.
 */
#include "results/stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace oreth::results {
namespace {

TEST(Stats, UniformitiesAreMinOverAverageAndMinOverMax) {
    const std::vector<double> v{100.0, 200.0, 300.0, 400.0};  // avg 250
    const Stats s = stats::of(v);
    EXPECT_EQ(s.points, 4u);
    EXPECT_EQ(s.avg, 250.0);
    EXPECT_EQ(s.min, 100.0);
    EXPECT_EQ(s.max, 400.0);
    EXPECT_EQ(s.u0, 100.0 / 250.0);
    EXPECT_EQ(s.ud, 100.0 / 400.0);
}

TEST(Stats, SumsInListOrder) {
    // 1e16 + 1 + 1 − 1e16 in order is 0 (each 1 is lost), unlike any reordering that adds the
    // ones first.
    const std::vector<double> v{1e16, 1.0, 1.0, -1e16};
    // Adding the ones first would give a sum of 2 and an average of 0.5.
    EXPECT_EQ(stats::of(v).avg, 0.0);
}

TEST(Stats, EmptyListGivesZerosWithoutUniformities) {
    const Stats s = stats::of({});
    EXPECT_EQ(s, (Stats{0, 0.0, 0.0, 0.0, std::nullopt, std::nullopt}));
}

TEST(Stats, AllZeroValuesHaveNoUniformities) {
    const std::vector<double> v{0.0, 0.0, 0.0};
    const Stats s = stats::of(v);
    EXPECT_EQ(s.avg, 0.0);
    // Both ratios would be 0 / 0, so they are absent rather than NaN.
    EXPECT_FALSE(s.u0);
    EXPECT_FALSE(s.ud);
}

TEST(Stats, NegativeAverageWithPositiveMaximumKeepsOnlyUd) {
    const std::vector<double> v{-3.0, 1.0};
    const Stats s = stats::of(v);
    EXPECT_EQ(s.avg, -1.0);
    // Each ratio needs a positive divisor: the average is -1, but the maximum is 1, so ud is -3 /
    // 1.
    EXPECT_FALSE(s.u0);
    EXPECT_EQ(s.ud, -3.0);
}

TEST(Stats, MinimumAndMaximumIgnoreNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> v{nan, 5.0, 2.0, nan};
    const Stats s = stats::of(v);
    EXPECT_EQ(s.min, 2.0);
    EXPECT_EQ(s.max, 5.0);
    // The sum does not skip NaN as the extremes do.
    EXPECT_TRUE(std::isnan(s.avg));
}

TEST(Stats, MaintainedScalesLevelsAndKeepsUniformities) {
    const std::vector<double> v{500.0, 500.0};
    const Series<Stats> s = stats::series(v, 0.8);
    EXPECT_EQ(s.initial, (Stats{2, 500.0, 500.0, 500.0, 1.0, 1.0}));
    EXPECT_EQ(s.maintained, (Stats{2, 400.0, 400.0, 400.0, 1.0, 1.0}));
}

TEST(Stats, MaintainedUniformitiesAreCopiedNotRecomputed) {
    const std::vector<double> v{1.0, 2.0};
    const Series<Stats> s = stats::series(v, 0.3);
    // Dividing the scaled levels again could change the last bits.
    EXPECT_EQ(s.maintained.u0, s.initial.u0);
    EXPECT_EQ(s.maintained.ud, s.initial.ud);
    EXPECT_EQ(s.maintained.avg, 1.5 * 0.3);
}

}  // namespace
}  // namespace oreth::results
