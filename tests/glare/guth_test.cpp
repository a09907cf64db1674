/*
 * Checks the angles at which an observer sees a glare source, and the position index computed from
 * them. observer_angles takes eye, view direction and source point, and gives sigma, the angle off
 * the line of sight, and tau, the tilt from the vertical, both in degrees. It gives no value
 * outside the upper field of view, so callers must test the result before reading it.
 */
#include "glare/guth.h"

#include <gtest/gtest.h>

#include <cmath>

namespace oreth::glare::guth {
namespace {

using geom::V3;

TEST(ObserverAngles, SourceAheadAndAbove) {
    const auto a = observer_angles(V3{0, 0, 1.2}, V3{1, 0, 0}, V3{2, 0, 2.8});
    ASSERT_TRUE(a.has_value());
    EXPECT_NEAR(a->sigma, std::atan2(1.6, 2.0) * 180.0 / M_PI, 1e-12);
    EXPECT_DOUBLE_EQ(a->tau, 0.0);
}

TEST(ObserverAngles, SourceToTheSideIsMeasuredFromTheVertical) {
    // offset (0, 1, 1) across the line of sight: 45 degrees from the vertical
    const auto a = observer_angles(V3{0, 0, 1.2}, V3{2, 0, 0}, V3{1, 1, 2.2});
    // The view has length 2, so the angles must not depend on its length. The offset (1, 1, 1)
    // gives cos sigma = 1/√3, about 54.7 degrees.
    ASSERT_TRUE(a.has_value());
    EXPECT_NEAR(a->tau, 45.0, 1e-9);
    EXPECT_NEAR(a->sigma, std::acos(1.0 / std::sqrt(3.0)) * 180.0 / M_PI, 1e-9);
}

TEST(ObserverAngles, NoneOutsideTheUpperFieldOfView) {
    struct Case {
        const char* what;
        V3 view, source;
    };
    // The limits themselves are excluded: a source level with the eye at 1.2, or straight above
    // with no forward part, gives none.
    for (const Case& c : {Case{"below eye level", V3{1, 0, 0}, V3{2, 0, 1.0}},
                          Case{"at eye level", V3{1, 0, 0}, V3{2, 0, 1.2}},
                          Case{"straight above", V3{1, 0, 0}, V3{0, 0, 3.0}},
                          Case{"behind", V3{1, 0, 0}, V3{-1, 0, 3.0}},
                          Case{"at the eye", V3{1, 0, 0}, V3{0, 0, 1.2}},
                          Case{"no horizontal view", V3{0, 0, 1}, V3{2, 0, 2.8}}}) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(observer_angles(V3{0, 0, 1.2}, c.view, c.source).has_value());
    }
}

TEST(PositionIndex, IsOneOnTheLineOfSightAndGrowsOffIt) {
    EXPECT_DOUBLE_EQ(position_index(0.0, 0.0), 1.0);
    EXPECT_GT(position_index(30.0, 0.0), position_index(10.0, 0.0));
}

}  // namespace
}  // namespace oreth::glare::guth
