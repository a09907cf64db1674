/*
 * Checks how a polygon ring turns distances along its edges into points and back, and how runs cut
 * from it are offset. Nearly all tests build a ring from a point list and ask it for a position, a
 * projection or a run; offsets are then taken from the run's points and edge normals. Positions
 * are measured from the first point in the order the points are given and wrap at the perimeter.
 * Empty, single-point and zero-length rings are covered too, as they have no edge direction to
 * work with.
 */
#include "room/ring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace oreth::room {
namespace {

// Counter-clockwise with sides of 1, so its corners lie at positions 0, 1, 2 and 3, and a
// position's whole part is the index of its edge.
const std::vector<P2> unit_square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};

void expect_near(P2 got, P2 want, double tol = 1e-15) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
}

TEST(Ring, MeasuresPositionsAroundThePolygon) {
    const Ring r = Ring::make(unit_square);
    // One entry more than there are points: the last is the perimeter, which closes the edge from
    // (0, 1) back to the start. An empty ring still keeps the leading 0.
    EXPECT_EQ(r.lengths, (std::vector<double>{0, 1, 2, 3, 4}));
    EXPECT_EQ(r.perimeter, 4.0);
    EXPECT_TRUE(r.ccw);
    const Ring e = Ring::make({});
    EXPECT_EQ(e.lengths, (std::vector<double>{0}));
    EXPECT_EQ(e.perimeter, 0.0);
    EXPECT_FALSE(e.ccw);
}

TEST(Ring, PointAtWrapsBothWays) {
    const Ring r = Ring::make(unit_square);
    struct Case {
        double s;
        P2 point, edge;
    };
    // Positions are reduced by the perimeter of 4 first: 5.5 becomes 1.5, halfway up the second
    // edge, and -0.25 becomes 3.75 on the last. A position on a corner belongs to the edge that
    // starts there, so 3.0 gives the direction (0, -1) and 4.0 is the same as 0.
    for (const Case& c : {Case{5.5, {1, 0.5}, {0, 1}}, Case{-0.25, {0, 0.25}, {0, -1}}, Case{0.0, {0, 0}, {1, 0}},
                          Case{4.0, {0, 0}, {1, 0}}, Case{3.0, {0, 1}, {0, -1}}, Case{2.5, {0.5, 1}, {-1, 0}}}) {
        SCOPED_TRACE(c.s);
        const RingPoint p = r.point_at(c.s);
        expect_near(p.point, c.point);
        EXPECT_EQ(p.edge, c.edge);
        EXPECT_EQ(p.length, 1.0);
    }
}

TEST(Ring, PointAtOnDegenerateRingsGivesAPointNotNotANumber) {
    const RingPoint empty = Ring::make({}).point_at(1.0);
    EXPECT_EQ(empty.point, (P2{0, 0}));
    EXPECT_EQ(empty.edge, (P2{0, 0}));
    EXPECT_EQ(empty.length, 0.0);

    const RingPoint single = Ring::make({{2, 3}}).point_at(0.7);
    EXPECT_EQ(single.point, (P2{2, 3}));
    EXPECT_EQ(single.length, 0.0);

    const RingPoint same = Ring::make({{2, 3}, {2, 3}, {2, 3}}).point_at(-5.0);
    EXPECT_EQ(same.point, (P2{2, 3}));
    EXPECT_EQ(same.length, 0.0);

    // A repeated closing point makes the last edge zero-length; a position that rounds onto the
    // perimeter lands on it.
    const Ring rep = Ring::make({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
    // In doubles, -1e-300 + 4 is exactly 4, so wrapping can yield the perimeter itself.
    // Interpolating along the zero-length edge found there must not divide by its length.
    const RingPoint end = rep.point_at(-1e-300);
    EXPECT_FALSE(std::isnan(end.point.x));
    EXPECT_FALSE(std::isnan(end.point.y));
    expect_near(end.point, {0, 0});
}

TEST(Ring, ProjectFindsTheNearestPosition) {
    const Ring r = Ring::make(unit_square);
    struct Case {
        std::string name;
        double x, y, position, distance;
    };
    // The top edge runs from (1, 1) to (0, 1), so (0.5, 0.9) projects to 2 + 0.5 = 2.5. From the
    // centre all four edges are 0.5 away, and the first one supplies the position.
    const std::vector<Case> cases{
        {"below the first edge", 0.5, -2, 0.5, 2},
        {"right of the second", 3, 0.25, 1.25, 2},
        {"inside, nearest the top", 0.5, 0.9, 2.5, 0.1},
        {"equidistant from two edges takes the earlier", 1.5, -0.5, 1.0, std::sqrt(0.5)},
        {"at the centre takes the first edge", 0.5, 0.5, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RingProjection p = r.project(c.x, c.y);
        EXPECT_NEAR(p.position, c.position, 1e-15);
        EXPECT_NEAR(p.distance, c.distance, 1e-15);
    }
    const RingProjection e = Ring::make({}).project(1, 1);
    EXPECT_EQ(e.position, 0.0);
    // With no point to measure to, the distance stays infinite, which loses any comparison with a
    // real distance.
    EXPECT_EQ(e.distance, std::numeric_limits<double>::infinity());
    const RingProjection single = Ring::make({{1, 1}}).project(4, 5);
    EXPECT_EQ(single.position, 0.0);
    EXPECT_EQ(single.distance, 5.0);
}

TEST(Ring, WholeRunHasOutwardNormalsForEitherOrientation) {
    const room::Run ccw = Ring::make(unit_square).run(std::nullopt);
    EXPECT_TRUE(ccw.closed);
    EXPECT_EQ(ccw.points, unit_square);
    // There is one normal for each edge, at the index of the edge's first point. Reversing the
    // point order must flip the side taken relative to the edge direction, or the normals would
    // point inwards.
    EXPECT_EQ(ccw.normals, (std::vector<P2>{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}));

    const std::vector<P2> cw{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const room::Run r = Ring::make(cw).run(std::nullopt);
    EXPECT_EQ(r.normals, (std::vector<P2>{{-1, 0}, {0, 1}, {1, 0}, {0, -1}}));
}

TEST(Ring, StretchRunsForwardAndWraps) {
    const Ring r = Ring::make(unit_square);
    struct Case {
        std::string name;
        Stretch stretch;
        std::vector<P2> points;
        std::vector<P2> normals;
    };
    // An open stretch has one normal fewer than points. It goes forward even when its end is the
    // smaller number: from 2.5 to 1.5 it covers 3 units over the start, passing three corners. A
    // corner that is also the end appears once.
    const std::vector<Case> cases{
        {"wraps past the first point", {3.5, 0.5}, {{0, 0.5}, {0, 0}, {0.5, 0}}, {{-1, 0}, {0, -1}}},
        {"single point", {1, 1}, {{1, 0}}, {}},
        {"within one edge", {0.25, 0.75}, {{0.25, 0}, {0.75, 0}}, {{0, -1}}},
        {"ends on a corner", {0.5, 2}, {{0.5, 0}, {1, 0}, {1, 1}}, {{0, -1}, {1, 0}}},
        {"negative start", {-0.5, 0.5}, {{0, 0.5}, {0, 0}, {0.5, 0}}, {{-1, 0}, {0, -1}}},
        {"to before from", {2.5, 1.5}, {{0.5, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 0.5}},
         {{0, 1}, {-1, 0}, {0, -1}, {1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const room::Run run = r.run(c.stretch);
        EXPECT_FALSE(run.closed);
        ASSERT_EQ(run.points.size(), c.points.size());
        for (std::size_t i = 0; i < c.points.size(); ++i) expect_near(run.points[i], c.points[i]);
        EXPECT_EQ(run.normals, c.normals);
    }
}

TEST(Ring, StretchOnDegenerateRingsEnds) {
    EXPECT_TRUE(Ring::make({}).run(Stretch{0, 1}).points.empty());
    const room::Run single = Ring::make({{2, 3}}).run(Stretch{0, 1});
    EXPECT_EQ(single.points, (std::vector<P2>{{2, 3}}));
    EXPECT_TRUE(single.normals.empty());
    // Doubles near 1e30 are about 1.4e14 apart, so adding 3.0 changes nothing and both ends
    // coincide. The bound of 6 is the four corners plus the two end points.
    const room::Run huge = Ring::make(unit_square).run(Stretch{1e30, 1e30 + 3.0});
    EXPECT_LE(huge.points.size(), 6u);
}

TEST(Run, OffsetMovesEveryEdgeByTheDistance) {
    const Ring r = Ring::make(unit_square);
    const std::vector<P2> grown = r.run(std::nullopt).offset(0.1);
    const std::vector<P2> want{{-0.1, -0.1}, {1.1, -0.1}, {1.1, 1.1}, {-0.1, 1.1}};
    ASSERT_EQ(grown.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) expect_near(grown[i], want[i]);

    const std::vector<P2> cw = Ring::make({{0, 0}, {0, 1}, {1, 1}, {1, 0}}).run(std::nullopt).offset(0.1);
    expect_near(cw[0], {-0.1, -0.1});
    expect_near(cw[2], {1.1, 1.1});

    // A corner moves to where its two shifted edges meet, (1, 0) to (1.2, -0.2), while the ends of
    // an open run move along the normal of their single edge.
    const std::vector<P2> open = r.run(Stretch{0.5, 2}).offset(0.2);
    ASSERT_EQ(open.size(), 3u);
    expect_near(open[0], {0.5, -0.2});
    expect_near(open[1], {1.2, -0.2});
    expect_near(open[2], {1.2, 1});
}

TEST(Run, OffsetOfASinglePointOrNothing) {
    const room::Run single = Ring::make(unit_square).run(Stretch{1, 1});
    // A single point has no edge and so no normal to move along; it comes back unchanged whatever
    // the distance.
    EXPECT_EQ(single.offset(0.5), (std::vector<P2>{{1, 0}}));
    EXPECT_TRUE(room::Run{}.offset(1.0).empty());
}

TEST(Run, TurningBackUsesTheFirstNormal) {
    // The normals at the turn are opposite and add up to zero, so the shifted edges have no
    // meeting point. The first normal alone gives (1, 0) + 0.5 * (0, -1) = (1, -0.5).
    const room::Run back{{{0, 0}, {1, 0}, {0, 0}}, {{0, -1}, {0, 1}}, false};
    const std::vector<P2> o = back.offset(0.5);
    expect_near(o[1], {1, -0.5});
}

}  // namespace
}  // namespace oreth::room
