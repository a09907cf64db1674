/*
 * Tests Outline, which is made from a list of points and derives from them area, winding,
 * convexity, a bounding box and an index of edges by direction. holds answers whether a point lies
 * inside or within a tolerance of the boundary. Much of the checking concerns odd input: no
 * points, repeated points, and coordinates that are infinite or not a number. All of these must
 * give definite results, since make returns an Outline and has no way to refuse.
 */
#include "geom/outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace oreth::geom {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Area is unsigned and ccw carries the sign. A straight angle does not spoil convexity. With no
// points the area is zero, so ccw is false, while convex stays true.
TEST(Outline, StatesAreaOrientationAndConvexity) {
    struct Case {
        std::string name;
        std::vector<P2> points;
        double area;
        bool ccw;
        bool convex;
    };
    const std::vector<Case> cases{
        {"clockwise unit square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 1.0, false, true},
        {"counter-clockwise unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1.0, true, true},
        {"square with a straight angle", {{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0, 1}}, 1.0, true, true},
        {"L shape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 3.0, true, false},
        {"empty", {}, 0.0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outline o = Outline::make(c.points);
        EXPECT_EQ(o.area, c.area);
        EXPECT_EQ(o.ccw, c.ccw);
        EXPECT_EQ(o.convex, c.convex);
        EXPECT_EQ(o.points, c.points);
    }
}

TEST(Outline, BoxSkipsNotANumberAndIsInvertedWhenEmpty) {
    const Outline e = Outline::make({});
    // An inverted box contains no point, and it is the right start for a running minimum and
    // maximum, as the first number met replaces both.
    EXPECT_EQ(e.min, (P2{inf, inf}));
    EXPECT_EQ(e.max, (P2{-inf, -inf}));
    const double nan = std::nan("");
    // The coordinates are judged one by one: the 1 beside a not-a-number x still raises max.y to
    // 1, and -3 still sets min.x.
    const Outline o = Outline::make({{nan, 1}, {2, -1}, {-3, nan}});
    EXPECT_EQ(o.min, (P2{-3, -1}));
    EXPECT_EQ(o.max, (P2{2, 1}));
}

TEST(Outline, HoldsWithinToleranceOfTheBoundary) {
    const Outline sq = Outline::make({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    struct Case {
        double x, y, tol;
        bool held;
    };
    // Near a corner the straight distance counts: (1.002, 1.002) is about 0.0028 from (1, 1) and
    // so outside a tolerance of 0.001.
    for (const Case& c : {Case{0.5, 0.5, 0.0, true}, Case{0.5, -0.0005, 0.001, true}, Case{0.5, -0.002, 0.001, false},
                          Case{1.0005, 0.5, 0.001, true}, Case{1.002, 1.002, 0.001, false},
                          Case{5.0, 5.0, inf, true}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(sq.holds(c.x, c.y, c.tol), c.held);
    }
}

// The distance to an outline without edges acts as infinite: an infinite tolerance reaches it, and
// even 1e300 does not.
TEST(Outline, EmptyHoldsOnlyWithInfiniteTolerance) {
    const Outline e = Outline::make({});
    EXPECT_TRUE(e.holds(3.0, -7.0, inf));
    EXPECT_FALSE(e.holds(0.0, 0.0, 1e300));
}

// The repeated (1, 0) makes an edge of length zero, where projecting onto the edge would divide
// zero by zero. It has to act as a single point, 0.0008 away from the first query and 0.0011 from
// the second.
TEST(Outline, ZeroLengthEdgeMeasuresToItsPoint) {
    const Outline o = Outline::make({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}});
    EXPECT_TRUE(o.holds(1.0008, 0.0, 0.001));
    EXPECT_FALSE(o.holds(1.0, -0.0011, 0.001));
}

TEST(EdgeIndex, SortsEveryEdgeByDirection) {
    const double nan = std::nan("");
    // An L with a repeated corner, a slanted edge, and one corner with a not-a-number x.
    const std::vector<P2> pts{{0, 0}, {6, 0}, {6, 0}, {6, 2}, {2, 2}, {1, 5}, {0, 5}, {nan, 3}};
    const Outline o = Outline::make(pts);
    const EdgeIndex& ix = o.edges;
    // Each edge lands in exactly one list, here 4 level, 1 plumb and 3 slanted, which adds up to
    // the 8 points. The zero-length edge could be level or plumb and counts as level.
    EXPECT_EQ(ix.edges, pts.size());
    // Level: (0,0)-(6,0), the zero-length (6,0)-(6,0), (6,2)-(2,2), (1,5)-(0,5); ascending y.
    EXPECT_EQ(ix.level_y, (std::vector<double>{0, 0, 2, 5}));
    ASSERT_EQ(ix.level.size(), 4u);
    for (std::size_t i = 0; i < ix.level.size(); ++i) {
        EXPECT_EQ(ix.level[i].a.y, ix.level_y[i]);
        EXPECT_EQ(ix.level[i].b.y, ix.level_y[i]);
    }
    // Sorting by y does not turn an edge round: this one still runs from right to left, as in the
    // polygon.
    EXPECT_EQ(ix.level[2].a, (P2{6, 2}));
    EXPECT_EQ(ix.level[2].b, (P2{2, 2}));
    EXPECT_EQ(ix.plumb_x, (std::vector<double>{6}));
    ASSERT_EQ(ix.plumb.size(), 1u);
    EXPECT_EQ(ix.plumb[0].b, (P2{6, 2}));
    // (2,2)-(1,5) and both edges at the not-a-number corner, in polygon order.
    ASSERT_EQ(ix.slanted.size(), 3u);
    EXPECT_EQ(ix.slanted[0].a, (P2{2, 2}));
    EXPECT_EQ(ix.slanted[1].a, (P2{0, 5}));
    EXPECT_EQ(ix.slanted[2].b, (P2{0, 0}));
    // Side by side, not-a-number past the shorter list.
    ASSERT_EQ(ix.paired.size(), 8u);
    // Even places hold the level y values and odd places the plumb x values, and the longer list
    // sets the length: 2 * 4 = 8. Only place 1 has a plumb value, so 3, 5 and 7 are filled up.
    EXPECT_EQ(ix.paired[0], 0.0);
    EXPECT_EQ(ix.paired[1], 6.0);
    EXPECT_EQ(ix.paired[6], 5.0);
    EXPECT_TRUE(std::isnan(ix.paired[3]) && std::isnan(ix.paired[5]) && std::isnan(ix.paired[7]));
}

TEST(EdgeIndex, InfiniteSpansAreNeitherLevelNorPlumbAndEmptyIndexesNothing) {
    // inf − inf is not a number, so an edge along y = +inf is not level; finite y's with
    // infinite x's are.
    const Outline o = Outline::make({{-inf, 1}, {inf, 1}, {inf, inf}, {0, inf}});
    EXPECT_EQ(o.edges.level_y, (std::vector<double>{1}));
    EXPECT_TRUE(o.edges.plumb.empty());
    // The two edges that end at (inf, inf) and the one from (0, inf) back to (-inf, 1) fall
    // through to slanted, so that no edge is lost.
    EXPECT_EQ(o.edges.slanted.size(), 3u);
    const Outline e = Outline::make({});
    EXPECT_EQ(e.edges.edges, 0u);
    EXPECT_TRUE(e.edges.paired.empty());
}

}  // namespace
}  // namespace oreth::geom
