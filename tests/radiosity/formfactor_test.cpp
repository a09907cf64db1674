#include "radiosity/formfactor.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace oreth::radiosity::formfactor {
namespace {

// Element at the origin facing +z to the rectangle [0, a] x [0, b] at height c (one corner
// above the element): F = 1/(2π) [A/√(1+A²) atan(B/√(1+A²)) + B/√(1+B²) atan(A/√(1+B²))].
double corner_rectangle(double a, double b, double c) {
    const double A = a / c, B = b / c;
    const double sa = std::sqrt(1 + A * A), sb = std::sqrt(1 + B * B);
    return (A / sa * std::atan(B / sa) + B / sb * std::atan(A / sb)) / (2 * std::numbers::pi);
}

std::vector<V3> rect_at(double x0, double y0, double x1, double y1, double z) {
    return {V3{x0, y0, z}, V3{x1, y0, z}, V3{x1, y1, z}, V3{x0, y1, z}};
}

TEST(PointToPolygon, MatchesTheAnalyticElementToRectangleFactor) {
    struct Case {
        double a, b, c;
    };
    std::vector<V3> scratch;
    for (const Case& k : {Case{1, 1, 1}, Case{2, 0.5, 1}, Case{0.1, 3, 2.5}, Case{10, 10, 0.3}}) {
        SCOPED_TRACE(k.a);
        const double f = point_to_polygon(V3{0, 0, 0}, V3{0, 0, 1}, rect_at(0, 0, k.a, k.b, k.c), scratch);
        EXPECT_NEAR(f, corner_rectangle(k.a, k.b, k.c), 1e-12);
        // Either winding gives the same factor.
        const double r = point_to_polygon(V3{0, 0, 0}, V3{0, 0, 1}, rect_at(k.a, 0, 0, k.b, k.c), scratch);
        EXPECT_NEAR(r, f, 1e-15);
    }
    // Four corner rectangles make a centred square: 4 × the corner factor.
    const double centred = point_to_polygon(V3{0, 0, 0}, V3{0, 0, 1}, rect_at(-1, -1, 1, 1, 1), scratch);
    EXPECT_NEAR(centred, 4 * corner_rectangle(1, 1, 1), 1e-12);
}

TEST(PointToPolygon, ALargeSquareAboveFillsTheHemisphere) {
    std::vector<V3> scratch;
    const double f = point_to_polygon(V3{0, 0, 0}, V3{0, 0, 1}, rect_at(-1e4, -1e4, 1e4, 1e4, 1), scratch);
    EXPECT_NEAR(f, 1.0, 1e-4);
}

TEST(PointToPolygon, APolygonBehindOrInThePlaneGivesNothing) {
    std::vector<V3> scratch;
    EXPECT_EQ(point_to_polygon(V3{0, 0, 0}, V3{0, 0, 1}, rect_at(0, 0, 1, 1, -1), scratch), 0.0);
    EXPECT_EQ(point_to_polygon(V3{0, 0, 0}, V3{0, 0, 1}, rect_at(1, 1, 2, 2, 0), scratch), 0.0);
    EXPECT_EQ(point_to_polygon(V3{0, 0, 0}, V3{0, 0, 1}, {}, scratch), 0.0);
    // Only an edge in the plane, the rest behind.
    const std::vector<V3> hinge{V3{1, 0, 0}, V3{1, 1, 0}, V3{2, 1, -1}, V3{2, 0, -1}};
    EXPECT_EQ(point_to_polygon(V3{0, 0, 0}, V3{0, 0, 1}, hinge, scratch), 0.0);
}

TEST(PointToPolygon, APolygonAcrossThePlaneCountsOnlyItsFrontPart) {
    std::vector<V3> scratch;
    // A wall at x = 1 from z = -1 to z = 1 against the one from z = 0 to z = 1.
    const std::vector<V3> across{V3{1, -1, -1}, V3{1, 1, -1}, V3{1, 1, 1}, V3{1, -1, 1}};
    const std::vector<V3> front{V3{1, -1, 0}, V3{1, 1, 0}, V3{1, 1, 1}, V3{1, -1, 1}};
    const double a = point_to_polygon(V3{0, 0, 0}, V3{0, 0, 1}, across, scratch);
    const double b = point_to_polygon(V3{0, 0, 0}, V3{0, 0, 1}, front, scratch);
    EXPECT_GT(a, 0.0);
    EXPECT_NEAR(a, b, 1e-15);
    // The perpendicular element-to-rectangle factor, 1/(2π)(atan(1/Y) − Y/√(X²+Y²) atan(1/√(X²+Y²)))
    // with the rectangle's near edge along the element's plane: two halves of width 1, X = 1, Y = 1.
    const double half = (std::atan(1.0) - 1 / std::sqrt(2.0) * std::atan(1 / std::sqrt(2.0))) / (2 * std::numbers::pi);
    EXPECT_NEAR(a, 2 * half, 1e-12);
}

// Distance in units in the last place between two finite doubles of one sign.
std::int64_t ulps_apart(double a, double b) {
    std::int64_t ia = 0, ib = 0;
    std::memcpy(&ia, &a, sizeof a);
    std::memcpy(&ib, &b, sizeof b);
    return ia > ib ? ia - ib : ib - ia;
}

TEST(UpperAngle, StaysWithinTwoUlpOfTheExtendedPrecisionAngle) {
    // The branch points (0.66 and tan(3π/8)), the axes, signed zero, and ratios far from 1.
    struct Case {
        double y, x;
    };
    for (const Case& c : {Case{1, 0}, Case{1, -0.0}, Case{1, 1}, Case{1, -1}, Case{0.66, 1}, Case{0.66, -1},
                          Case{std::nextafter(0.66, 1.0), 1}, Case{2.41421356237309504880, 1},
                          Case{std::nextafter(2.41421356237309504880, 3.0), -1}, Case{1e-300, 1},
                          Case{1e-300, -1}, Case{1e300, 1e-300}, Case{3, 4}, Case{5e-9, -2e-9}}) {
        SCOPED_TRACE(c.y);
        SCOPED_TRACE(c.x);
        const double truth = static_cast<double>(std::atan2(static_cast<long double>(c.y), static_cast<long double>(c.x)));
        EXPECT_LE(ulps_apart(upper_angle(c.y, c.x), truth), 2);
    }
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::int64_t worst = 0;
    for (int k = 0; k < 200000; ++k) {
        const double y = std::ldexp(std::fabs(unit(rng)) + 1e-3, -(k % 40));
        const double x = std::ldexp(unit(rng), -(k % 23));
        const double truth = static_cast<double>(std::atan2(static_cast<long double>(y), static_cast<long double>(x)));
        worst = std::max(worst, ulps_apart(upper_angle(y, x), truth));
    }
    EXPECT_LE(worst, 2);
    EXPECT_EQ(upper_angle(1, 0), std::numbers::pi / 2);
}

}  // namespace
}  // namespace oreth::radiosity::formfactor
