#include "results/display.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace oreth::results::display {
namespace {

// A 3 x 2 coarse grid of 1 m cells with centres at x = 0.5, 1.5, 2.5 and y = 0.5, 1.5.
grid::Grid coarse() {
    grid::Grid g;
    g.nx = 3;
    g.ny = 2;
    g.first = {0.5, 0.5};
    g.cell = {1.0, 1.0};
    g.mask.assign(6, true);
    return g;
}

TEST(Bilinear, InterpolatesBetweenFourCells) {
    const std::vector<std::optional<double>> v{0.0, 10.0, 20.0, 100.0, 110.0, 120.0};
    EXPECT_DOUBLE_EQ(bilinear(coarse(), v, 0.5, 0.5), 0.0);
    EXPECT_DOUBLE_EQ(bilinear(coarse(), v, 1.0, 0.5), 5.0);
    EXPECT_DOUBLE_EQ(bilinear(coarse(), v, 1.0, 1.0), 55.0);
    EXPECT_DOUBLE_EQ(bilinear(coarse(), v, 2.0, 1.25), 90.0);
}

TEST(Bilinear, ClampsBeyondTheLastCentre) {
    const std::vector<std::optional<double>> v{0.0, 10.0, 20.0, 100.0, 110.0, 120.0};
    EXPECT_DOUBLE_EQ(bilinear(coarse(), v, 2.9, 0.5), 20.0);
    EXPECT_DOUBLE_EQ(bilinear(coarse(), v, 3.5, 1.9), 120.0);
    EXPECT_DOUBLE_EQ(bilinear(coarse(), v, -1.0, -1.0), 0.0);
}

TEST(Bilinear, RenormalisesOverPresentCorners) {
    const std::vector<std::optional<double>> v{std::nullopt, 10.0, 20.0, 100.0, 110.0, 120.0};
    // at (1, 1) the corners (0,0) absent, (1,0) 10, (0,1) 100, (1,1) 110, weights 1/4 each
    EXPECT_DOUBLE_EQ(bilinear(coarse(), v, 1.0, 1.0), (10.0 + 100.0 + 110.0) / 3.0);
}

TEST(Bilinear, FallsBackToNearestPresentCell) {
    const std::vector<std::optional<double>> v{std::nullopt, std::nullopt, 20.0, std::nullopt, 110.0, std::nullopt};
    // at the centre of cell 0 only cell 0 has weight, and it is absent: nearest present is 4 at
    // (1.5, 1.5), distance² 2, against cell 2 at (2.5, 0.5), distance² 4
    EXPECT_DOUBLE_EQ(bilinear(coarse(), v, 0.5, 0.5), 110.0);
    // at (2, 1) the present corners 2 and 4 take part with equal weights
    EXPECT_DOUBLE_EQ(bilinear(coarse(), v, 2.0, 1.0), (20.0 + 110.0) / 2.0);
    // a tie between present cells goes to the lower index
    const std::vector<std::optional<double>> tie{std::nullopt, 7.0, std::nullopt, 9.0, std::nullopt, std::nullopt};
    EXPECT_DOUBLE_EQ(bilinear(coarse(), tie, 0.5, 0.5), 7.0);  // cells 1 and 3 both at distance² 1
}

TEST(Bilinear, NoValuesGiveZero) {
    const std::vector<std::optional<double>> none(6);
    EXPECT_DOUBLE_EQ(bilinear(coarse(), none, 1.0, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(bilinear(coarse(), {}, 1.0, 1.0), 0.0);
}

}  // namespace
}  // namespace oreth::results::display
