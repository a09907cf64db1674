/*
 * Tests grow, which moves each edge of a polygon outwards by its own distance and joins the moved
 * lines again. Distance i belongs to the edge from point i to the next, so the two lists must be
 * equally long. Fixed shapes check the corners, the bevel at a sharp corner and the refused
 * inputs; random convex polygons are then compared with a formula for the grown area. Winding is
 * kept, so a clockwise polygon grows to a clockwise one.
 */
#include "geom/offset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geom/outline.h"

namespace oreth::geom {
namespace {

// Counter-clockwise from the origin, so a list of four distances means bottom, right, top, left.
const std::vector<P2> unit_square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Matching the bounding box alone would let a cut corner through; matching its area as well means
// the polygon fills the box. Outline reports area without sign, so callers check the winding
// themselves.
void expect_box(const std::vector<P2>& p, double x0, double y0, double x1, double y1) {
    const Outline o = Outline::make(p);
    EXPECT_NEAR(o.min.x, x0, 1e-15);
    EXPECT_NEAR(o.min.y, y0, 1e-15);
    EXPECT_NEAR(o.max.x, x1, 1e-15);
    EXPECT_NEAR(o.max.y, y1, 1e-15);
    EXPECT_NEAR(o.area, (x1 - x0) * (y1 - y0), 1e-14);
}

TEST(Grow, UnitSquareByATenthInEitherOrientation) {
    const std::vector<double> d(4, 0.1);
    const auto ccw = grow(unit_square, d);
    ASSERT_TRUE(ccw);
    ASSERT_EQ(ccw->size(), 4u);
    expect_box(*ccw, -0.1, -0.1, 1.1, 1.1);
    EXPECT_GT(signed_area(*ccw), 0.0);

    const std::vector<P2> cw(unit_square.rbegin(), unit_square.rend());
    const auto grown_cw = grow(cw, d);
    ASSERT_TRUE(grown_cw);
    ASSERT_EQ(grown_cw->size(), 4u);
    expect_box(*grown_cw, -0.1, -0.1, 1.1, 1.1);
    EXPECT_LT(signed_area(*grown_cw), 0.0);
}

TEST(Grow, UnequalDistancesMeetTheMovedLines) {
    const auto g = grow(unit_square, std::vector<double>{0.1, 0.2, 0.1, 0.2});
    ASSERT_TRUE(g);
    ASSERT_EQ(g->size(), 4u);
    // The left and right sides move by 0.2, the bottom and top by 0.1, and each corner sits where
    // its two moved lines meet.
    expect_box(*g, -0.2, -0.1, 1.2, 1.1);
}

TEST(Grow, NegativeZeroDistanceIsAccepted) {
    // The bottom edge stays at y = 0. A distance of zero is fine as long as another is positive,
    // and the sign of the zero must not get it refused as negative.
    const auto g = grow(unit_square, std::vector<double>{-0.0, 0.1, 0.1, 0.1});
    ASSERT_TRUE(g);
    expect_box(*g, -0.1, 0.0, 1.1, 1.1);
}

// A miter moves a corner by the distance divided by the cosine of half the turn. At (10, 0) the
// turn is about 174 degrees, which would throw the point some twenty distances out, so two points
// replace it; the other corners stay below 1.5 distances.
TEST(Grow, SharpSpikeGetsABevel) {
    const std::vector<P2> tri{{0, 0}, {10, 0}, {0, 1}};
    const auto g = grow(tri, std::vector<double>(3, 0.1));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->size(), 4u);  // two points at the sharp corner, miters at the other two
    // The bevel must still clear the original corner and not slice it off.
    for (const P2& p : tri) EXPECT_TRUE(inside_even_odd(*g, p.x, p.y));
}

TEST(Grow, RefusesWhatItCannotGrow) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string name;
        std::vector<P2> poly;
        std::vector<double> d;
    };
    // A case fails as a whole: one bad distance among four good ones yields no polygon at all. In
    // the empty case the list lengths agree, and it is refused all the same.
    const std::vector<Case> cases{
        {"all zeros", unit_square, {0, 0, 0, 0}},
        {"too few distances", unit_square, {0.1, 0.1, 0.1}},
        {"too many distances", unit_square, {0.1, 0.1, 0.1, 0.1, 0.1}},
        {"negative distance", unit_square, {0.1, -0.1, 0.1, 0.1}},
        {"infinite distance", unit_square, {0.1, inf, 0.1, 0.1}},
        {"not-a-number distance", unit_square, {0.1, std::nan(""), 0.1, 0.1}},
        {"two points", {{0, 0}, {1, 0}}, {0.1, 0.1}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(grow(c.poly, c.d));
    }
}

/// A convex polygon on an ellipse whose every turn stays below 110°, so every joint is a miter.
std::vector<P2> convex(std::mt19937_64& rng) {
    std::uniform_int_distribution<int> count(5, 14);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (;;) {
        const int n = count(rng);
        std::vector<double> a(static_cast<std::size_t>(n));
        for (double& x : a) x = unit(rng) * 2.0 * std::numbers::pi;
        std::sort(a.begin(), a.end());
        bool ok = true;
        for (std::size_t i = 0; i < a.size(); ++i) {
            // The last gap wraps round, from the largest angle to the smallest plus a full turn.
            // Without it, a large opening across angle zero would go unnoticed.
            const double next = i + 1 < a.size() ? a[i + 1] : a[0] + 2.0 * std::numbers::pi;
            ok = ok && next - a[i] < 1.9 && next - a[i] > 0.05;
        }
        if (!ok) continue;
        // The radii lie between 0.5 and 2.5, so the ellipse can be stretched up to five to one.
        // That sharpens some turns, which is why the gaps checked above do not suffice and the
        // turns are measured again.
        const double rx = 0.5 + unit(rng) * 2.0;
        const double ry = 0.5 + unit(rng) * 2.0;
        std::vector<P2> p;
        for (double x : a) p.push_back({3.0 + rx * std::cos(x), -1.0 + ry * std::sin(x)});
        // Every turn below 110 degrees keeps every joint a miter well within three distances.
        for (std::size_t i = 0; i < p.size() && ok; ++i) {
            const P2 e0 = p[(i + 1) % p.size()] - p[i];
            const P2 e1 = p[(i + 2) % p.size()] - p[(i + 1) % p.size()];
            // The points run counter-clockwise, so each turn is positive. At 110 degrees a miter
            // reaches 1 / cos 55°, about 1.74 distances.
            ok = std::atan2(cross(e0, e1), dot(e0, e1)) < 110.0 * std::numbers::pi / 180.0;
        }
        if (ok) return p;
    }
}

TEST(Grow, ConvexAreaFollowsTheClosedForm) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> dist(0.01, 0.3);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::vector<P2> p = convex(rng);
        // Odd rounds run clockwise, so half the rounds test outward growth with the opposite
        // winding.
        if (round % 2 == 1) std::reverse(p.begin(), p.end());
        const double d = dist(rng);
        const std::size_t n = p.size();
        // A' = A + P d + d² Σ tan(φ_i / 2), with φ_i the exterior turn at vertex i.
        double perimeter = 0.0;
        double tangents = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const P2 e0 = p[(i + 1) % n] - p[i];
            const P2 e1 = p[(i + 2) % n] - p[(i + 1) % n];
            perimeter += std::hypot(e0.x, e0.y);
            // Turns of a clockwise polygon are negative, while the formula needs their size, hence
            // fabs.
            tangents += std::tan(std::fabs(std::atan2(cross(e0, e1), dot(e0, e1))) / 2.0);
        }
        // For the unit square and d = 0.1 this gives 1 + 0.4 + 0.01 * 4 = 1.44, the area of a
        // square of side 1.2.
        const double expected = std::fabs(signed_area(p)) + perimeter * d + d * d * tangents;
        const auto g = grow(p, std::vector<double>(n, d));
        ASSERT_TRUE(g);
        // One point per corner shows that no joint was bevelled; a bevel would add a point and
        // make the formula wrong.
        EXPECT_EQ(g->size(), n);
        EXPECT_NEAR(std::fabs(signed_area(*g)), expected, 1e-12 * expected);
        EXPECT_EQ(signed_area(*g) > 0.0, signed_area(p) > 0.0);
    }
}

}  // namespace
}  // namespace oreth::geom
