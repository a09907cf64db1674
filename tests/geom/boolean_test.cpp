/*
 * Tests the polygon set operations behind combine, together with overlap_area, rounded and
 * place_of. Small fixed shapes come first, with areas and point counts worked out by hand; random
 * polygons follow, checked against area identities and against a separate convex clipper written
 * below. Nearly everything is measured through signed_area, where an outer ring counts positive
 * and a hole negative, so total_area gives the net area of a result. An answer without a value
 * means the input was refused, while an empty list of rings is a valid answer, and the tests keep
 * the two apart.
 */
#include "geom/boolean.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace oreth::geom::boolean {
namespace {

using Poly = std::vector<P2>;

// Corners run counter-clockwise as long as x0 < x1 and y0 < y1; swapping one pair of bounds would
// flip the winding and the sign of the area.
Poly rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// Takes its polygon by value, so the caller's copy keeps its order and can be used both ways round
// in one test.
Poly reversed(Poly p) {
    std::reverse(p.begin(), p.end());
    return p;
}

// Holes carry negative area, so a 4 by 4 square with a 1 by 2 hole sums to 16 - 2 = 14.
double total_area(const std::vector<Ring>& rings) {
    double sum = 0.0;
    for (const Ring& r : rings) sum += signed_area(r);
    return sum;
}

const char* op_name(BoolOp op) {
    switch (op) {
        case BoolOp::Union: return "union";
        case BoolOp::Intersection: return "intersection";
        case BoolOp::Difference: return "difference";
    }
    // Reached only for a value outside the three enumerators. Leaving default out of the switch
    // lets compilers warn when a new operation has no name here.
    return "?";
}

// The squares share the strip from x = 0.5 to 1, so the union is 1 + 1 - 0.5 = 1.5 and the
// difference 1 - 0.5 = 0.5. Their bottom and top edges overlap along the same lines, so four
// points are left only if the collinear points at x = 0.5 and x = 1 are dropped from the union.
TEST(Combine, HalfOverlappingSquaresGiveInclusionExclusionAreas) {
    struct Case {
        BoolOp op;
        double area;
        std::size_t points;
    };
    const Poly a = rect(0, 0, 1, 1);
    const Poly b = rect(0.5, 0, 1.5, 1);
    for (bool clockwise : {false, true}) {
        for (const Case& c : {Case{BoolOp::Union, 1.5, 4}, Case{BoolOp::Intersection, 0.5, 4},
                              Case{BoolOp::Difference, 0.5, 4}}) {
            SCOPED_TRACE(std::string(op_name(c.op)) + (clockwise ? " clockwise" : " counter-clockwise"));
            const auto rings = clockwise ? combine(reversed(a), reversed(b), c.op) : combine(a, b, c.op);
            // ASSERT rather than EXPECT, because the lines below dereference rings and index its
            // first element; a failure has to end the test here.
            ASSERT_TRUE(rings.has_value());
            ASSERT_EQ(rings->size(), 1u);
            EXPECT_EQ((*rings)[0].size(), c.points);
            // Holds on the clockwise pass as well: an outer ring comes out counter-clockwise
            // whatever the winding of the inputs.
            EXPECT_GT(signed_area((*rings)[0]), 0.0);
            EXPECT_NEAR(signed_area((*rings)[0]), c.area, 1e-12);
        }
    }
}

TEST(Combine, ClockwiseInputsGiveTheSameRingsAsCounterClockwise) {
    const Poly a = rect(0, 0, 2, 1);
    // The triangle reaches from below y = 0 to above y = 1 and so cuts the rectangle right
    // through. The difference falls into two pieces, which makes the ring count worth comparing
    // along with the area.
    const Poly b = {{0.5, -0.5}, {1.5, -0.25}, {1.25, 1.5}};
    for (BoolOp op : {BoolOp::Union, BoolOp::Intersection, BoolOp::Difference}) {
        SCOPED_TRACE(op_name(op));
        const auto ccw = combine(a, b, op);
        const auto cw = combine(reversed(a), reversed(b), op);
        ASSERT_TRUE(ccw && cw);
        ASSERT_EQ(ccw->size(), cw->size());
        EXPECT_NEAR(total_area(*ccw), total_area(*cw), 1e-12);
    }
}

TEST(Combine, SquareMinusInnerSquareIsOuterRingWithClockwiseHole) {
    const Poly outer = rect(0, 0, 4, 4);
    const Poly inner = rect(1, 1, 2, 3);
    const auto rings = combine(outer, inner, BoolOp::Difference);
    ASSERT_TRUE(rings.has_value());
    ASSERT_EQ(rings->size(), 2u);
    // The order of the rings is part of the check: the outer ring comes first and the hole second,
    // with the hole's 1 by 2 area negative because it runs clockwise.
    EXPECT_NEAR(signed_area((*rings)[0]), 16.0, 1e-12);
    EXPECT_NEAR(signed_area((*rings)[1]), -2.0, 1e-12);
    EXPECT_NEAR(overlap_area(outer, inner), 2.0, 1e-12);
    EXPECT_NEAR(overlap_area(inner, outer), 2.0, 1e-12);

    // The inner square lies wholly within the outer one, so nothing is left of it. The result must
    // still hold a value, an empty list, since both inputs are valid.
    const auto inside_out = combine(inner, outer, BoolOp::Difference);
    ASSERT_TRUE(inside_out.has_value());
    EXPECT_TRUE(inside_out->empty());
    // The inner outline must vanish from the union; left in as a ring, it would break both the
    // count and the area of 16.
    const auto uni = combine(inner, outer, BoolOp::Union);
    ASSERT_TRUE(uni.has_value());
    ASSERT_EQ(uni->size(), 1u);
    EXPECT_NEAR(signed_area((*uni)[0]), 16.0, 1e-12);
}

// The shared edge at x = 1 runs upwards in a and downwards in b. Once it is gone from the union,
// (1, 0) and (1, 1) lie on straight sides and have to go too, leaving the four corners of a 2 by 1
// rectangle.
TEST(Combine, SquaresSharingAnEdgeUniteIntoARectangleAndDoNotIntersect) {
    const Poly a = rect(0, 0, 1, 1);
    const Poly b = rect(1, 0, 2, 1);
    const auto uni = combine(a, b, BoolOp::Union);
    ASSERT_TRUE(uni.has_value());
    ASSERT_EQ(uni->size(), 1u);
    EXPECT_EQ((*uni)[0].size(), 4u);
    EXPECT_NEAR(signed_area((*uni)[0]), 2.0, 1e-12);

    const auto inter = combine(a, b, BoolOp::Intersection);
    ASSERT_TRUE(inter.has_value());  // an empty answer, not a failure
    EXPECT_TRUE(inter->empty());
    EXPECT_EQ(overlap_area(a, b), 0.0);

    const auto diff = combine(a, b, BoolOp::Difference);
    ASSERT_TRUE(diff.has_value());
    ASSERT_EQ(diff->size(), 1u);
    EXPECT_NEAR(signed_area((*diff)[0]), 1.0, 1e-12);
}

TEST(Combine, DisjointSquaresKeepBothInUnionAndNothingInIntersection) {
    const Poly a = rect(0, 0, 1, 1);
    const Poly b = rect(3, 0, 4, 1);
    const auto uni = combine(a, b, BoolOp::Union);
    ASSERT_TRUE(uni.has_value());
    EXPECT_EQ(uni->size(), 2u);
    EXPECT_NEAR(total_area(*uni), 2.0, 1e-12);
    const auto inter = combine(a, b, BoolOp::Intersection);
    ASSERT_TRUE(inter.has_value());
    EXPECT_TRUE(inter->empty());
    const auto diff = combine(a, b, BoolOp::Difference);
    ASSERT_TRUE(diff.has_value());
    ASSERT_EQ(diff->size(), 1u);
    EXPECT_NEAR(total_area(*diff), 1.0, 1e-12);
}

// Each bad polygon has fewer than three distinct points once snapped and freed of repeats. In
// repeated, the last point equals the first, so only two corners remain. One bad operand on either
// side is enough for refusal, even for a union, which does not fall back to the good square.
TEST(Combine, DegenerateInputsGiveNothing) {
    const Poly square = rect(0, 0, 1, 1);
    const Poly two = {{0, 0}, {1, 0}};
    const Poly collapsing = {{0, 0}, {1, 0}, {1.0000001, 0.0000004}};  // last two meet on the 1 µm grid
    const Poly repeated = {{0, 0}, {1, 0}, {0, 0}};
    for (const Poly& bad : {two, collapsing, repeated, Poly{}}) {
        SCOPED_TRACE(bad.size());
        for (BoolOp op : {BoolOp::Union, BoolOp::Intersection, BoolOp::Difference}) {
            EXPECT_FALSE(combine(square, bad, op).has_value());
            EXPECT_FALSE(combine(bad, square, op).has_value());
        }
        // overlap_area has no way to report refusal and gives 0.0, the same number as for two
        // valid polygons that merely touch.
        EXPECT_EQ(overlap_area(square, bad), 0.0);
    }
}

// The upper side of b climbs from (1, 0) to (3, 1) and meets x = 2 at y = 0.5. The intersection is
// the triangle (1, 0), (2, 0), (2, 0.5) with area 0.25, and the union is 4 + 2 - 0.25 = 5.75.
TEST(Combine, VertexOnAnEdgeSplitsThatEdge) {
    const Poly a = rect(0, 0, 2, 2);
    const Poly b = {{1, 0}, {3, -1}, {3, 1}};  // the first corner lies in the middle of a's bottom edge
    const auto inter = combine(a, b, BoolOp::Intersection);
    ASSERT_TRUE(inter.has_value());
    ASSERT_EQ(inter->size(), 1u);
    const Ring& ring = (*inter)[0];
    EXPECT_EQ(ring.size(), 3u);
    EXPECT_NEAR(signed_area(ring), 0.25, 1e-12);
    // Searches the whole ring because the starting point of a ring is not what is tested here.
    // Exact comparison is right, since the corner is an input point already on the grid and not a
    // computed crossing.
    EXPECT_TRUE(std::any_of(ring.begin(), ring.end(), [](P2 p) { return p.x == 1.0 && p.y == 0.0; }));
    const auto uni = combine(a, b, BoolOp::Union);
    ASSERT_TRUE(uni.has_value());
    EXPECT_NEAR(total_area(*uni), 5.75, 1e-12);
}

TEST(Combine, RingsTouchingAtOnePointAreTracedSeparately) {
    // The tracer turns left the most at a shared point, so a triangle hanging from a's bottom
    // edge by its apex stays a ring of its own.
    const Poly a = rect(0, 0, 2, 2);
    const Poly b = {{1, 0}, {1.5, -1}, {0.5, -1}};
    const auto uni = combine(a, b, BoolOp::Union);
    ASSERT_TRUE(uni.has_value());
    ASSERT_EQ(uni->size(), 2u);
    EXPECT_NEAR(signed_area((*uni)[0]), 4.0, 1e-12);
    // The triangle is given clockwise, yet its ring comes back with positive area: 1 wide, 1 high,
    // 0.5.
    EXPECT_NEAR(signed_area((*uni)[1]), 0.5, 1e-12);
}

TEST(Combine, NegativeZeroCornerIsWeldedOntoTheOtherPolygonsCorner) {
    const Poly a = rect(0, 0, 1, 1);
    // Snapped, the first corner is (-0.0, -0.0): equal to a's corner as a number but not in bits.
    const Poly b = {{-1e-9, -1e-9}, {1, 0}, {1, -1}, {-1e-9, -1}};
    // The two shapes share the side from (0, 0) to (1, 0). If 0.0 and -0.0 were kept as different
    // vertices, that side would not match up; joined properly, the union is one rectangle from y =
    // -1 to y = 1 with area 2.
    const auto uni = combine(a, b, BoolOp::Union);
    ASSERT_TRUE(uni.has_value());
    ASSERT_EQ(uni->size(), 1u);
    EXPECT_EQ((*uni)[0].size(), 4u);
    EXPECT_NEAR(signed_area((*uni)[0]), 2.0, 1e-12);
}

TEST(Combine, DropsCollinearAndNearDuplicatePoints) {
    const Poly a = {{0, 0}, {0.5, 0}, {1, 0}, {1, 0.5}, {1, 1}, {0, 1}};
    // Far from a, so the union cuts neither outline. The loss of (0.5, 0) and (1, 0.5) from a is
    // then due to the clean-up of straight angles alone.
    const Poly b = rect(5, 5, 6, 6);
    const auto uni = combine(a, b, BoolOp::Union);
    ASSERT_TRUE(uni.has_value());
    ASSERT_EQ(uni->size(), 2u);
    EXPECT_EQ((*uni)[0].size(), 4u);
    EXPECT_EQ((*uni)[1].size(), 4u);
}

TEST(Rounded, SnapsToMicrometresAndDropsRepeats) {
    // The first two points both snap to (0, 1.000001) and merge, and -1.6e-6 goes to -2e-6. The
    // last point also snaps to (0, 1.000001) and is dropped because it repeats the first across
    // the closing edge, so two points remain.
    const Ring r = rounded(Poly{{0.0000004, 1.0000006}, {0, 1.000001}, {-1.6e-6, 0}, {0, 1.0000008}});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].x, 0.0);
    EXPECT_EQ(r[0].y, 1.000001);
    EXPECT_EQ(r[1].x, -2e-6);
    EXPECT_EQ(r[1].y, 0.0);
    // The result may have fewer than three points, so a caller that needs a real polygon must
    // check the size afterwards.
    EXPECT_EQ(rounded(Poly{{1, 1}, {1, 1}}).size(), 1u);
}

// The two points are the ends of a directed segment. Lying on the bottom edge, which runs towards
// +x, it is Same when it goes that way and Opposite when reversed; it need not span the whole
// edge. An empty polygon has no inside, so everything is Outside.
TEST(PlaceOf, TellsInsideOutsideAndBoundaryDirection) {
    const Poly q = rect(0, 0, 1, 1);
    EXPECT_EQ(place_of(q, {0.2, 0.2}, {0.4, 0.6}), Place::Inside);
    EXPECT_EQ(place_of(q, {2, 2}, {3, 3}), Place::Outside);
    EXPECT_EQ(place_of(q, {0.2, 0}, {0.6, 0}), Place::Same);
    EXPECT_EQ(place_of(q, {0.6, 0}, {0.2, 0}), Place::Opposite);
    EXPECT_EQ(place_of(Poly{}, {0, 0}, {1, 1}), Place::Outside);
}

// A star-shaped polygon around c: radii vary, angles increase, so it is simple.
Poly random_star(std::mt19937_64& rng, P2 c, double r0, double r1, int n) {
    std::uniform_real_distribution<double> radius(r0, r1);
    // Measured in slots of a full turn divided by n. Each angle stays between 0.2 and 0.8 of its
    // own slot, so neighbours are at least 0.4 slots apart, 12 degrees for n = 12, and the order
    // cannot flip.
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    Poly p;
    for (int i = 0; i < n; ++i) {
        const double ang = 2.0 * std::numbers::pi * (i + 0.5 + jitter(rng)) / n;
        const double r = radius(rng);
        p.push_back({c.x + r * std::cos(ang), c.y + r * std::sin(ang)});
    }
    // Snapped here already, so the areas measured by the test belong to the same corners that
    // combine works on. Corners moved by up to half a micrometre later could shift an area by more
    // than the 1e-9 allowed.
    return rounded(p);
}

// Uses |A or B| + |A and B| = |A| + |B| and |A minus B| = |A| - |A and B|, which hold for any two
// regions, so no expected shape has to be known.
TEST(Combine, UnionPlusIntersectionEqualsSumOfAreasOnRandomPolygons) {
    std::mt19937_64 rng(20240611);
    std::uniform_real_distribution<double> centre(-0.6, 0.6);
    std::uniform_int_distribution<int> count(3, 12);
    int failures = 0;
    for (int k = 0; k < 400; ++k) {
        const Poly a = random_star(rng, {0, 0}, 0.4, 1.0, count(rng));
        const Poly b = random_star(rng, {centre(rng), centre(rng)}, 0.4, 1.0, count(rng));
        const auto uni = combine(a, b, BoolOp::Union);
        const auto inter = combine(a, b, BoolOp::Intersection);
        const auto diff = combine(a, b, BoolOp::Difference);
        // Refusals are counted and the loop goes on, so one run shows how many of the 400 pairs
        // failed; the check after the loop still demands zero.
        if (!uni || !inter || !diff) {
            ++failures;
            continue;
        }
        SCOPED_TRACE(k);
        const double area_a = std::fabs(signed_area(a));
        const double area_b = std::fabs(signed_area(b));
        EXPECT_NEAR(total_area(*uni) + total_area(*inter), area_a + area_b, 1e-9);
        EXPECT_NEAR(total_area(*diff), area_a - total_area(*inter), 1e-9);
        EXPECT_NEAR(overlap_area(a, b), total_area(*inter), 1e-15);
    }
    EXPECT_EQ(failures, 0);
}

// Sutherland-Hodgman: the subject clipped by every edge of a counter-clockwise convex polygon.
Poly clip_convex(Poly subject, const Poly& clip) {
    // Stops early once nothing is left, as further edges cannot bring any area back.
    for (std::size_t i = 0; i < clip.size() && !subject.empty(); ++i) {
        const P2 a = clip[i];
        const P2 b = clip[(i + 1) % clip.size()];
        // Twice the signed area of triangle a, b, p: positive to the left of the edge, which is
        // the inner side only when clip is counter-clockwise.
        auto side = [&](P2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
        Poly out;
        for (std::size_t j = 0; j < subject.size(); ++j) {
            const P2 p = subject[j];
            const P2 q = subject[(j + 1) % subject.size()];
            const double sp = side(p);
            const double sq = side(q);
            // A point exactly on the line is kept. If its neighbour is outside, t becomes 0 or 1
            // below and the point is added twice, which does not alter the shoelace area.
            if (sp >= 0) out.push_back(p);
            if ((sp >= 0) != (sq >= 0)) {
                // One of sp and sq is negative and the other is not, so the divisor cannot be
                // zero. With sp = 1 and sq = -3, t = 1 / 4, a quarter of the way from p to q.
                const double t = sp / (sp - sq);
                out.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
            }
        }
        subject = std::move(out);
    }
    return subject;
}

Poly random_convex(std::mt19937_64& rng, P2 c, double r, int n) {
    std::uniform_real_distribution<double> angle(0.0, 2.0 * std::numbers::pi);
    std::vector<double> angles(n);
    for (double& a : angles) a = angle(rng);
    // Points on one circle taken in order of angle form a convex, counter-clockwise polygon, which
    // is what clip_convex needs of its second argument.
    std::sort(angles.begin(), angles.end());
    Poly p;
    for (double a : angles) p.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    return rounded(p);
}

TEST(Combine, ConvexIntersectionMatchesSutherlandHodgmanClip) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> centre(-0.8, 0.8);
    std::uniform_int_distribution<int> count(3, 10);
    for (int k = 0; k < 300; ++k) {
        SCOPED_TRACE(k);
        const Poly a = random_convex(rng, {0, 0}, 1.0, count(rng));
        const Poly b = random_convex(rng, {centre(rng), centre(rng)}, 0.8, count(rng));
        // Random angles can fall so close together that rounding merges their points. combine
        // refuses such a polygon, so the round is skipped and not counted against it.
        if (a.size() < 3 || b.size() < 3) continue;
        const auto inter = combine(a, b, BoolOp::Intersection);
        ASSERT_TRUE(inter.has_value());
        // Two convex shapes overlap in one convex piece or not at all, so a second ring would be
        // wrong whatever its area.
        ASSERT_LE(inter->size(), 1u);
        const double truth = signed_area(clip_convex(a, b));
        EXPECT_NEAR(total_area(*inter), truth, 1e-9);
    }
}

}  // namespace
}  // namespace oreth::geom::boolean
