/*
 * Checks how light values are scaled by maintenance factors and how exact values are laid over a
 * masked grid. ExactLight::make turns the factors into one lamp factor, applied to direct plus
 * reflected light and to the patch values, and keeps rsmf apart. Separately, exact::grid hands a
 * packed value list to the usable cells and derives statistics from the cells that got one.
 */
#include "results/exact.h"

#include <gtest/gtest.h>

#include <vector>

namespace oreth::results {
namespace {

struct Factors {
    double llmf, lsf, lmf, rsmf;
};

TEST(ExactLight, LampFactorScalesDirectPlusReflected) {
    const std::vector<double> direct{100.0, 200.0, 300.0};
    const std::vector<double> reflected{10.0, 20.0};  // shorter: the values stop with it
    const std::vector<double> patch{50.0, 60.0};
    const ExactLight e = ExactLight::make(Factors{0.9, 1.0, 0.9, 1.0}, direct, reflected, patch);
    const double lamp = (0.9 * 1.0) * 0.9;
    EXPECT_EQ(e.lamp_factor, lamp);
    EXPECT_EQ(e.rsmf, 1.0);
    EXPECT_EQ(e.values, (std::vector<double>{lamp * 110.0, lamp * 220.0}));
    EXPECT_EQ(e.patch, (std::vector<double>{lamp * 50.0, lamp * 60.0}));
}

TEST(ExactLight, MultipliesTheFactorsInFixedOrder) {
    // (a × b) × c and a × (b × c) differ in the last bit for these factors.
    const double a = 0.1, b = 0.7, c = 0.3;
    ASSERT_NE((a * b) * c, a * (b * c));
    const ExactLight e = ExactLight::make(a, b, c, 0.5, {}, {}, {});
    // EXPECT_DOUBLE_EQ would let a last-bit difference through, so the comparison is exact.
    EXPECT_EQ(e.lamp_factor, (a * b) * c);
    EXPECT_EQ(e.rsmf, 0.5);
}

TEST(ExactGridTest, MaskedCellsTakeValuesInOrder) {
    const std::vector<bool> mask{true, false, true, true};
    const std::vector<double> values{4.0, 2.0};  // one cell runs out of values
    const ExactGrid g = exact::grid(mask, values);
    ASSERT_EQ(g.values.size(), 4u);
    EXPECT_EQ(g.values[0], 4.0);
    EXPECT_FALSE(g.values[1]);
    EXPECT_EQ(g.values[2], 2.0);
    EXPECT_FALSE(g.values[3]);
    // Cells holding 4 and 2 give mean 3, u0 = 2 / 3 and ud = 2 / 4; empty cells do not count.
    EXPECT_EQ(g.stats, (Stats{2, 3.0, 2.0, 4.0, 2.0 / 3.0, 0.5}));
}

// Average and maximum are both 0, so neither quotient has a value.
TEST(ExactGridTest, AllZeroGridHasNoUniformities) {
    const ExactGrid g = exact::grid({true, true}, std::vector<double>{0.0, 0.0});
    EXPECT_FALSE(g.stats.u0);
    EXPECT_FALSE(g.stats.ud);
}

}  // namespace
}  // namespace oreth::results
