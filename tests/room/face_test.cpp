/*
 * Checks Face, a flat polygon with holes placed in space by a frame, from its construction to its
 * area, box, coordinates and hit tests. Small cases worked by hand fix the expected numbers, and
 * seeded random shapes compare the results with a separate calculation. The contains and
 * crossed_by methods must decide exactly as contains_plain and crossed_by_plain do, so two helpers
 * supply awkward outlines and coordinates for that comparison. The last test covers
 * region_centroid, including what it returns when no area is left.
 */
#include "room/face.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace oreth::room {
namespace {

using geom::cross;
using geom::dot;
using geom::len;

constexpr double inf = std::numeric_limits<double>::infinity();

TEST(FaceKind, KeepsItsFixedNumbering) {
    const FaceKind kinds[] = {FaceKind::Floor,     FaceKind::Ceiling, FaceKind::Wall,  FaceKind::Riser,
                              FaceKind::Cove,      FaceKind::Aperture, FaceKind::Furniture, FaceKind::Solid,
                              FaceKind::Fixed,     FaceKind::Portal};
    // Stops compilation when a kind is added without extending the list above, so the loop cannot
    // skip a new one.
    static_assert(sizeof(kinds) / sizeof(kinds[0]) == face_kind_count);
    // Moving or inserting an enumerator changes the values behind it and fails here.
    for (std::size_t i = 0; i < face_kind_count; ++i) EXPECT_EQ(static_cast<std::size_t>(kinds[i]), i);
}

TEST(Face, UprightOverTwoMetresIsSixSquareMetres) {
    const Face f = Face::upright(FaceKind::Wall, 3, {1, 1}, {1, 3}, 0.0, 3.0, -1.0, 0.0);
    EXPECT_EQ(f.kind, FaceKind::Wall);
    EXPECT_EQ(f.index, 3u);
    EXPECT_EQ(f.area, 6.0);
    EXPECT_EQ(f.min, (V3{1, 1, 0}));
    EXPECT_EQ(f.max, (V3{1, 3, 3}));
    EXPECT_EQ(f.origin, (V3{1, 1, 0}));
    EXPECT_EQ(f.u, (V3{0, 1, 0}));
    EXPECT_EQ(f.v, (V3{0, 0, 1}));
    // The normal is the one the caller passed, not one derived from the axes: u × v would be (1,
    // 0, 0), the opposite side.
    EXPECT_EQ(f.normal, (V3{-1, 0, 0}));
    EXPECT_EQ(f.outline, (std::vector<P2>{{0, 0}, {2, 0}, {2, 3}, {0, 3}}));
    EXPECT_TRUE(f.holes.empty());
    EXPECT_FALSE(f.patch);
    EXPECT_FALSE(f.grade);
    EXPECT_FALSE(f.occluder);
    EXPECT_FALSE(f.holed);
}

TEST(Face, UprightOverAZeroLengthSegmentHasNoAreaAndNoNotANumber) {
    // Normalising the segment's direction would divide zero by zero; the exact comparisons below
    // would fail on a not-a-number. The box still spans the height from 1 to 2 above the point.
    const Face f = Face::upright(FaceKind::Riser, 0, {2, 2}, {2, 2}, 1.0, 2.0, 0.0, 1.0);
    EXPECT_EQ(f.area, 0.0);
    EXPECT_EQ(f.min, (V3{2, 2, 1}));
    EXPECT_EQ(f.max, (V3{2, 2, 2}));
}

TEST(Face, AreaSubtractsHolesOfEitherOrientation) {
    const FaceFrame flat{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const std::vector<P2> outline{{0, 0}, {5, 0}, {5, 2}, {0, 2}};  // 10 m²
    const std::vector<P2> hole2{{1, 0.5}, {1, 1.5}, {3, 1.5}, {3, 0.5}};  // 2 m², clockwise
    const Face f = Face::make(FaceKind::Floor, 0, flat, outline, {hole2, {{3.25, 0}, {4.75, 0}, {4.75, 2}, {3.25, 2}}});
    // The winding of a hole must not matter: subtracting signed areas would give 10 + 2 - 3 = 9.
    EXPECT_EQ(f.area, 5.0);  // 10 − 2 (clockwise) − 3 (counter-clockwise)
    EXPECT_EQ(f.holes.size(), 2u);
}

TEST(Face, EmptyOutlineHasAnInvertedBoxAndContainsNothing) {
    const Face f = Face::make(FaceKind::Ceiling, 0, {{0, 0, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {}, {});
    // With min above max the box holds no point, and merging it with another box leaves that other
    // box unchanged.
    EXPECT_EQ(f.min, (V3{inf, inf, inf}));
    EXPECT_EQ(f.max, (V3{-inf, -inf, -inf}));
    EXPECT_EQ(f.area, 0.0);
    EXPECT_FALSE(f.contains(0.0, 0.0));
}

/// A random orthonormal frame: origin, u, v and normal = u × v.
FaceFrame random_frame(std::mt19937_64& rng) {
    // Normally distributed components favour no direction, so the frames tilt every way and not
    // mainly along the axes.
    std::normal_distribution<double> g(0.0, 1.0);
    // The draws sit in braced lists, which are evaluated left to right, so the order in which they
    // use the generator is fixed.
    const geom::V3 a = geom::unit({g(rng), g(rng), g(rng)});
    geom::V3 b{g(rng), g(rng), g(rng)};
    // Removing the part of b along a leaves a vector at right angles to a, which is then scaled
    // back to length one.
    b = geom::unit(b - a * dot(a, b));
    return {{g(rng), g(rng), g(rng)}, a, b, cross(a, b)};
}

TEST(Face, AreaAndBoxAgreeWithTheLiftedPolygon) {
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> r(0.3, 2.0);
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        // Runs through polygons of 3 to 11 corners.
        const std::size_t n = 3 + static_cast<std::size_t>(round % 9);
        std::vector<P2> outline;
        for (std::size_t i = 0; i < n; ++i) {
            // The angles rise in equal steps and the radii stay positive, so the outline winds
            // once round the origin without crossing itself. Its area is therefore well defined
            // even though the radii are random.
            const double t = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
            const double rad = r(rng);
            outline.push_back({rad * std::cos(t), rad * std::sin(t)});
        }
        const FaceFrame fr = random_frame(rng);
        const Face f = Face::make(FaceKind::Solid, 7, fr, outline, {});
        // Independent truth: the 3-D polygon's area is half the length of Σ P_i × P_(i+1).
        geom::V3 sum{};
        geom::V3 lo{inf, inf, inf};
        geom::V3 hi{-inf, -inf, -inf};
        for (std::size_t i = 0; i < n; ++i) {
            const geom::V3 p = fr.origin + fr.u * outline[i].x + fr.v * outline[i].y;
            const geom::V3 q = fr.origin + fr.u * outline[(i + 1) % n].x + fr.v * outline[(i + 1) % n].y;
            // Because the polygon is closed, the frame's origin cancels out of the sum, so the
            // result depends on the shape alone.
            sum = sum + cross(p, q);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        EXPECT_NEAR(f.area, 0.5 * len(sum), 1e-12);
        // Exact equality holds only while Face lifts its corners with the same arithmetic as p
        // above; a regrouped sum could differ in the last bit.
        EXPECT_EQ(f.min, lo);
        EXPECT_EQ(f.max, hi);
        // The frame maps there and back.
        const geom::V3 p = f.at(0.3, -0.2);
        const P2 uv = f.coords(p);
        EXPECT_NEAR(uv.x, 0.3, 1e-14);
        EXPECT_NEAR(uv.y, -0.2, 1e-14);
        EXPECT_NEAR(dot(f.normal, p - f.origin), 0.0, 1e-14);
    }
}

Face floor_with_hole() {
    const FaceFrame flat{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    return Face::make(FaceKind::Floor, 0, flat, {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{{1, 1}, {2, 1}, {2, 2}, {1, 2}}});
}

TEST(Face, ContainsFollowsTheEvenOddRuleWithoutTolerance) {
    const Face f = floor_with_hole();
    struct Case {
        double u, v;
        bool in;
    };
    // The edges are half open: a point on the lower edge, u = 0 or v = 0, is inside, and one on
    // the upper edge, u = 4 or v = 4, is outside. Two faces that share an edge therefore do not
    // both claim a point on it. The last case shows that not even 1e-12 of slack is given.
    for (const Case& c : {Case{0.5, 0.5, true}, Case{1.5, 1.5, false}, Case{3.9, 3.9, true}, Case{4.1, 2, false},
                          Case{0.0, 2.0, true}, Case{4.0, 2.0, false}, Case{2.0, 0.0, true}, Case{2.0, 4.0, false},
                          Case{-1e-12, 2.0, false}}) {
        SCOPED_TRACE(std::to_string(c.u) + "," + std::to_string(c.v));
        EXPECT_EQ(f.contains(c.u, c.v), c.in);
    }
}

TEST(Face, CrossedByNeedsBothEndsOffThePlaneOnOppositeSides) {
    const Face f = floor_with_hole();
    struct Case {
        std::string name;
        geom::V3 p, q;
        bool crossed;
    };
    // The slanted segment meets the plane at (2, 2), the hole's upper corner. By the half-open
    // rule that corner is not in the hole, so the face is hit. An end within 1e-9 of the plane
    // counts as lying on it, and then there is no crossing.
    const std::vector<Case> cases{
        {"straight through", {0.5, 0.5, 1}, {0.5, 0.5, -1}, true},
        {"slanted through", {0.5, 3.5, 1}, {3.5, 0.5, -1}, true},
        {"one end on the plane", {0.5, 0.5, 1}, {0.5, 0.5, 0}, false},
        {"one end within 1e-9 of the plane", {0.5, 0.5, 1}, {0.5, 0.5, -0.5e-9}, false},
        {"both ends above", {0.5, 0.5, 1}, {3.5, 3.5, 2}, false},
        {"through the hole", {1.5, 1.5, 1}, {1.5, 1.5, -1}, false},
        {"beside the face", {5, 5, 1}, {5, 5, -1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.crossed_by(c.p, c.q), c.crossed);
        // Swapping the ends must not change the answer.
        EXPECT_EQ(f.crossed_by(c.q, c.p), c.crossed);
    }
}

/// Rectangles in every corner order and orientation, some with a zero side, some with signed
/// zeros, and outlines that only look like rectangles; `contains` and `crossed_by` must decide
/// exactly as the plain even-odd count does on the same doubles.
std::vector<std::vector<P2>> rectangle_like_outlines() {
    std::vector<std::vector<P2>> out;
    const std::vector<P2> corners{{-0.7, 0.25}, {1.3, 0.25}, {1.3, 2.0}, {-0.7, 2.0}};
    for (std::size_t start = 0; start < 4; ++start) {
        std::vector<P2> ccw, cw;
        for (std::size_t k = 0; k < 4; ++k) {
            ccw.push_back(corners[(start + k) % 4]);
            // Adding 4 before subtracting k keeps the unsigned index from dropping below zero.
            cw.push_back(corners[(start + 4 - k) % 4]);
        }
        out.push_back(ccw);
        out.push_back(cw);
    }
    out.push_back({{0, 0}, {2, 0}, {2, 0}, {0, 0}});             // no height
    out.push_back({{1, 0}, {1, 3}, {1, 3}, {1, 0}});             // no width
    out.push_back({{-0.0, -0.0}, {0.0, -0.0}, {0.0, 1}, {-0.0, 1}});  // signed zeros, no width
    out.push_back({{-0.0, 0.0}, {1, -0.0}, {1, 1}, {0.0, 1}});
    // The last height is the next double above 1, so a rectangle check with any tolerance would
    // wrongly accept this outline.
    out.push_back({{0, 0}, {2, 0}, {2, 1}, {0, 1.0000000000000002}});  // one corner off
    out.push_back({{0, 0}, {2, 0}, {2, 1}, {0.5, 1}});                 // a trapezium
    out.push_back({{0, 0}, {2, 0}, {0, 1}, {2, 1}});                   // a bow tie
    // The extra corner (1, 1) lies on the top edge, so the shape is still a rectangle but its
    // corner list is not.
    out.push_back({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}});           // five corners
    out.push_back({{-1e300, -1}, {1e300, -1}, {1e300, 1}, {-1e300, 1}});
    // The corners are finite, but 1e308 - (-1e308) overflows to infinity, so arithmetic on the
    // width would break where plain comparisons still work.
    out.push_back({{-1e308, -1e308}, {1e308, -1e308}, {1e308, 1e308}, {-1e308, 1e308}});  // spans overflow
    out.push_back({{0, 0}, {inf, 0}, {inf, 1}, {0, 1}});
    return out;
}

/// Test coordinates along one axis of an outline: its own values, their neighbouring doubles,
/// values between and beyond them, signed zeros, infinities and not-a-number.
std::vector<double> probe_values(const std::vector<P2>& outline, bool along_u) {
    std::vector<double> vals{0.0, -0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300};
    for (const P2& c : outline) {
        const double x = along_u ? c.x : c.y;
        vals.push_back(x);
        // The neighbouring doubles on both sides of an edge expose a strict comparison used where
        // an inclusive one is needed, or the reverse.
        vals.push_back(std::nextafter(x, inf));
        vals.push_back(std::nextafter(x, -inf));
        vals.push_back(x + 0.5);
        vals.push_back(x - 0.5);
    }
    return vals;
}

TEST(Face, RectangleBoundsDecideAsTheEvenOddCount) {
    const FaceFrame flat{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> r(-2.0, 3.0);
    std::size_t inside = 0;
    for (const std::vector<P2>& outline : rectangle_like_outlines()) {
        for (const bool with_hole : {false, true}) {
            std::vector<std::vector<P2>> holes;
            // The second hole has no points and must leave the count as it is.
            if (with_hole) holes = {{{0, 0.5}, {0.5, 0.5}, {0.5, 1}, {0, 1}}, {}};
            const Face f = Face::make(FaceKind::Furniture, 0, flat, outline, holes);
            const std::vector<double> us = probe_values(outline, true);
            const std::vector<double> vs = probe_values(outline, false);
            for (const double u : us)
                for (const double v : vs) {
                    SCOPED_TRACE(std::to_string(u) + "," + std::to_string(v));
                    ASSERT_EQ(f.contains(u, v), f.contains_plain(u, v));
                    // Two methods that always answered false would agree as well, so the hits are
                    // counted and checked at the end.
                    inside += f.contains(u, v) ? 1 : 0;
                }
            for (int k = 0; k < 2000; ++k) {
                // Random points from -2 to 3 cover the ordinary outlines and a margin round them.
                const double u = r(rng), v = r(rng);
                ASSERT_EQ(f.contains(u, v), f.contains_plain(u, v)) << u << "," << v;
            }
        }
    }
    EXPECT_GT(inside, 100u);  // the probes reach the inside, not only the outside
}

TEST(Face, CrossedByDecidesAsThePlainRule) {
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> r(-1.0, 1.0);
    std::uniform_int_distribution<int> pick(0, 7);
    std::vector<Face> faces;
    for (const std::vector<P2>& outline : rectangle_like_outlines()) {
        faces.push_back(Face::make(FaceKind::Furniture, 0, {{0, 0, 0.75}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, outline, {}));
        // The tilted copy adds rounding in all three coordinates, which the level copy above does
        // not have.
        faces.push_back(Face::make(FaceKind::Fixed, 0, random_frame(rng), outline, {{{0, 0.5}, {0.5, 0.5}, {0.5, 1}}}));
    }
    faces.push_back(Face::upright(FaceKind::Furniture, 1, {2, 2}, {3.6, 2}, 0.0, 0.75, 0.0, -1.0));
    faces.push_back(Face::upright(FaceKind::Solid, 2, {4, 6.5}, {4, 6}, 0.0, 3.0, -1.0, 0.0));
    // The segment runs along (0.6, 0.8), so (0.8, -0.6) is a unit vector at right angles to it.
    faces.push_back(Face::upright(FaceKind::Riser, 3, {1, 1}, {4, 5}, 2.5, 3.0, 0.8, -0.6));
    std::size_t crossed = 0;
    for (const Face& f : faces) {
        const std::vector<double> us = probe_values(f.outline, true);
        const std::vector<double> vs = probe_values(f.outline, false);
        // Turns a position in the face's plane and a height along its normal into a point in
        // space.
        const auto lift = [&](double a, double b, double h) { return f.origin + f.u * a + f.v * b + f.normal * h; };
        for (int k = 0; k < 3000; ++k) {
            // Ends at edge and corner coordinates (a segment along the normal meets the plane at
            // those coordinates up to rounding), random ones, or ends near the 1e-9 band.
            const double a = k % 2 == 0 ? us[static_cast<std::size_t>(k / 2) % us.size()] : 2.0 * r(rng);
            // Stepping the two axes at different rates, every second and every third round, mixes
            // edge values with random ones and pairs different edge values.
            const double b = k % 3 == 0 ? vs[static_cast<std::size_t>(k / 3) % vs.size()] : 2.0 * r(rng);
            const double heights[] = {1.0, 1e-9, -1e-9, 0.9999e-9, 0.0, -0.0, 1e-3, inf};
            // The factor lies between -0.5 and 1.5, so the second end is mostly on the far side of
            // the plane but sometimes on the same side as the first.
            const double h1 = heights[pick(rng)], h2 = -heights[pick(rng)] * (0.5 + r(rng) * r(rng));
            const geom::V3 p = lift(a, b, h1);
            // Every fifth segment keeps its plane coordinates and so runs along the normal; the
            // others drift by up to 0.3 along both axes.
            const geom::V3 q = k % 5 == 0 ? lift(a, b, h2) : lift(a + 0.3 * r(rng), b + 0.3 * r(rng), h2);
            SCOPED_TRACE(std::to_string(k));
            ASSERT_EQ(f.crossed_by(p, q), f.crossed_by_plain(p, q));
            ASSERT_EQ(f.crossed_by(q, p), f.crossed_by_plain(q, p));
            crossed += f.crossed_by(p, q) ? 1 : 0;
        }
        // A flat face met along its normal: the crossing point keeps the end's plan coordinates
        // exactly, so edges and corners are hit on the bit.
        if (f.normal == geom::V3{0, 0, 1})
            for (const double u : us)
                for (const double v : vs) {
                    // The heights lie exactly 1 above and 1 below the plane at 0.75, so the
                    // crossing is at the midpoint without rounding.
                    const geom::V3 p{u, v, 1.75}, q{u, v, -0.25};
                    ASSERT_EQ(f.crossed_by(p, q), f.crossed_by_plain(p, q)) << u << "," << v;
                }
    }
    // Guards against agreement reached only on misses.
    EXPECT_GT(crossed, 1000u);
}

TEST(Face, CopiesAreDeep) {
    const Face f = floor_with_hole();
    Face g = f;
    // Both the outline and the nested hole lists are changed, since a copy that shared either
    // would alter f as well.
    g.outline[0] = {9, 9};
    g.holes[0][0] = {9, 9};
    EXPECT_EQ(f.outline[0], (P2{0, 0}));
    EXPECT_EQ(f.holes[0][0], (P2{1, 1}));
}

TEST(RegionCentroid, WeighsTheOutlineAgainstItsHoles) {
    const std::vector<P2> sq{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    struct Case {
        std::string name;
        std::vector<P2> outline;
        std::vector<std::vector<P2>> holes;
        P2 centroid;
    };
    // Holes that use up the whole area leave nothing to weigh, and the outline's own centroid is
    // returned. An outline without area, whether in a line or of two points, gives its first
    // point.
    const std::vector<Case> cases{
        {"square", sq, {}, {1, 1}},
        {"centred hole of a quarter", sq, {{{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.5}, {0.5, 1.5}}}, {1, 1}},
        // The square less its lower-left quarter: three unit squares centred at (1.5, 0.5), (0.5, 1.5), (1.5, 1.5).
        {"corner hole", sq, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, {7.0 / 6.0, 7.0 / 6.0}},
        {"L outline", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {}, {5.0 / 6.0, 5.0 / 6.0}},
        {"holes covering everything", sq, {sq}, {1, 1}},
        {"degenerate hole skipped", sq, {{{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {1, 0}}}, {1, 1}},
        {"degenerate outline", {{3, 4}, {5, 6}, {7, 8}}, {}, {3, 4}},
        {"two points", {{3, 4}, {5, 6}}, {}, {3, 4}},
        {"far from the origin", {{1000, 1000}, {1002, 1000}, {1002, 1002}, {1000, 1002}}, {}, {1001, 1001}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const P2 got = region_centroid(c.outline, c.holes);
        EXPECT_NEAR(got.x, c.centroid.x, 1e-12);
        EXPECT_NEAR(got.y, c.centroid.y, 1e-12);
    }
    // Without any point to fall back on, the result is the origin.
    EXPECT_EQ(region_centroid({}, {}), (P2{0, 0}));
}

}  // namespace
}  // namespace oreth::room
