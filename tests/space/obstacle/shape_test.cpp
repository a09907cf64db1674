/*
 * Checks that tidying an outline yields a clean counter-clockwise polygon, or nothing when too
 * little is left.
 */
#include "space/obstacle/shape.h"

#include <gtest/gtest.h>

namespace oreth::space::obstacle {
namespace {

using geom::P2;

TEST(Tidy, DropsRepeatsAndMidpointsAndTurnsCounterClockwise) {
    // A clockwise unit square; (0.5, 1.0001) is 0.1 mm off its side and the last point 0.5 mm from
    // the first, so both go.
    const std::vector<P2> rough{{0, 0}, {0, 1}, {0.5, 1.0001}, {1, 1}, {1, 0}, {0.0005, 0}};
    auto t = shape::tidy(rough);
    ASSERT_TRUE(t.has_value());
    ASSERT_EQ(t->size(), 4u);
    EXPECT_GT(shape::area(*t), 0.0);
    EXPECT_NEAR(shape::area(*t), 1.0, 1e-3);
}

TEST(Tidy, GivesNothingForTooFewPointsOrTooLittleArea) {
    // The last two points are 0.5 mm apart and count as one.
    EXPECT_FALSE(shape::tidy(std::vector<P2>{{0, 0}, {1, 0}, {1.0005, 0}}).has_value());
    EXPECT_FALSE(shape::tidy(std::vector<P2>{{0, 0}, {0.01, 0}, {0, 0.01}}).has_value());  // 0.5 cm²
    EXPECT_FALSE(shape::tidy(std::vector<P2>{{0, 0}, {1, 0}, {2, 0.0001}}).has_value());   // all on one line
    EXPECT_TRUE(shape::tidy(std::vector<P2>{{0, 0}, {0.02, 0}, {0, 0.02}}).has_value());  // 2 cm²
}

}  // namespace
}  // namespace oreth::space::obstacle
