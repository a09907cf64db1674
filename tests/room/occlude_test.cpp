/*
 * Checks whether one point of a room can see another, which needs two things: the segment must not
 * cross the outline in plan, and no occluding face may stand in its way. Small rooms with
 * hand-picked segments pin down the edge cases, such as touching, ending on a surface and running
 * along a wall. Larger randomized tests then compare each fast path (Room::visible, Restricted,
 * SegmentSight and plan::outline_crossed) with a slow, plain scan that must give the same answer.
 * Those tests also count hidden or blocked segments, so that agreement on nothing but clear views
 * cannot pass. The generators have fixed seeds.
 */
#include "room/occlude.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "base/parallel.h"
#include "room/build.h"
#include "support/room_builders.h"

namespace oreth::room {
namespace {

using geom::P2;
using geom::V3;
using test::box;
using test::rect;
using test::room_of;

// The wings meet at the inner corner (2, 2). The notch, where x and y are both above 2, is outside
// the room though within its bounding box.
const std::vector<P2> kL{P2{0, 0}, P2{6, 0}, P2{6, 2}, P2{2, 2}, P2{2, 5}, P2{0, 5}};

Room built(const RoomSpec& spec) {
    auto r = Room::build(spec);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
    return std::move(r).value();
}

// The L-shaped room with a dropped ceiling, a desk, a hanging box, a prism and a pillar.
Room furnished_l() {
    // Tests below take the first few occluder ids of this room, up to eight, and one requires at
    // most 64 in total. Keep the number of items between those limits when changing it.
    RoomSpec s = room_of(kL, 3.0);
    s.drop = Drop{{rect(0.5, 3, 1.5, 4.5)}, 0.4};
    s.boxes.push_back(box(0, 3, 0.5, 4, 1.5, 0.0, 0.75));
    s.boxes.push_back(box(1, 0.5, 0.5, 1.2, 1.2, 1.5, 2.0));
    s.prisms.push_back(test::prism(0, {P2{0.5, 2.2}, P2{1.5, 2.2}, P2{1.0, 2.8}}, 0.3, 1.2));
    s.solids.push_back(test::solid(rect(5, 0.5, 5.4, 0.9)));
    return built(s);
}

TEST(Sight, AnEmptyConvexRoomSeesEverywhere) {
    const Room room = built(room_of(rect(0, 0, 6, 4), 3.0));
    EXPECT_FALSE(room.occluders.any);
    EXPECT_TRUE(room.occluders.ids.empty());
    EXPECT_TRUE(room.visible(V3{0.1, 0.1, 0.1}, V3{5.9, 3.9, 2.9}));
    EXPECT_TRUE(room.visible(V3{-5, -5, 0}, V3{50, 40, 2}));  // convex: the plan test is skipped
}

TEST(Sight, TheInnerCornerOfAnLHidesOneWingFromTheOther) {
    const Room room = built(room_of(kL, 3.0));
    // At y = 2 the segment is at x = 3.67, already past the lower wing, and it gets back to x = 2
    // only at y = 3.25.
    EXPECT_FALSE(room.visible(V3{5, 1, 1}, V3{1, 4, 1}));    // passes outside, through the notch
    EXPECT_TRUE(room.visible(V3{3, 1, 1}, V3{1, 3, 1}));     // touches the inner corner (2, 2) exactly
    EXPECT_TRUE(room.visible(V3{5, 1, 1}, V3{1, 1.5, 2}));   // stays in the lower wing
    EXPECT_TRUE(room.visible(V3{3, 2, 1}, V3{5, 2, 1}));     // runs along the inner wall
    // An empty face list switches off the occluders only; the outline is still tested.
    const Restricted none(room.outline, room.faces, {});
    EXPECT_FALSE(none.visible(V3{5, 1, 1}, V3{1, 4, 1}));
    EXPECT_TRUE(none.visible(V3{3, 1, 1}, V3{1, 3, 1}));
}

TEST(Sight, ABoxBlocksWhatPassesThroughItButNotWhatEndsOnIt) {
    RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
    s.boxes.push_back(box(0, 2, 1, 3, 2, 0.0, 0.75));
    const Room room = built(s);
    EXPECT_TRUE(room.occluders.any);
    // The lower end lies exactly in the plane of the box's top. Meeting a face at an end point
    // does not count as crossing it, otherwise no point on a surface could see anything.
    EXPECT_TRUE(room.visible(V3{2.5, 1.5, 0.75}, V3{2.5, 1.5, 2.5}));  // ends on the top
    EXPECT_FALSE(room.visible(V3{2.5, 1.5, 0.5}, V3{2.5, 1.5, 2.5}));  // starts inside
    EXPECT_FALSE(room.visible(V3{1, 1.5, 0.4}, V3{4, 1.5, 0.4}));      // passes through
    EXPECT_TRUE(room.visible(V3{1, 1.5, 0.9}, V3{4, 1.5, 0.9}));       // passes above
}

TEST(Sight, BoxesThatOnlyTouchDoNotOverlap) {
    const V3 a0{0, 0, 0}, a1{1, 1, 1};
    EXPECT_TRUE(boxes_overlap(a0, a1, V3{0.5, 0.5, 0.5}, V3{2, 2, 2}));
    EXPECT_FALSE(boxes_overlap(a0, a1, V3{1, 0, 0}, V3{2, 1, 1}));
    // The tolerance lies between these two cases: an overlap of 5e-10 still counts as touching,
    // while 2e-9 counts as overlapping.
    EXPECT_FALSE(boxes_overlap(a0, a1, V3{1 - 5e-10, 0, 0}, V3{2, 1, 1}));
    EXPECT_TRUE(boxes_overlap(a0, a1, V3{1 - 2e-9, 0, 0}, V3{2, 1, 1}));
    // A box with a NaN side, or an inverted one from +infinity to -infinity, overlaps nothing. The
    // second is what a running minimum and maximum give when no point was added.
    EXPECT_FALSE(boxes_overlap(a0, a1, V3{NAN, 0, 0}, V3{2, 1, 1}));
    EXPECT_FALSE(boxes_overlap(V3{INFINITY, INFINITY, INFINITY}, V3{-INFINITY, -INFINITY, -INFINITY}, a0, a1));
}

TEST(Sight, RelevantKeepsTheOccludersNearTheQueryBox) {
    RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
    s.boxes.push_back(box(0, 0.5, 0.5, 1.0, 1.0, 0.0, 0.75));
    s.boxes.push_back(box(1, 4.0, 2.0, 5.0, 3.0, 0.0, 0.75));
    const Room room = built(s);
    // The stale entries show that the output list is replaced, not appended to, so callers can
    // reuse one vector.
    std::vector<std::size_t> out{99, 98};
    // The two numbers after the query box are face ids to leave out. No face here has id 1000, so
    // nothing is skipped.
    Occluders::relevant(room.occluders, room.faces, V3{3.5, 1.5, 0}, V3{5.5, 3.5, 1}, 1000, 1000, out);
    ASSERT_EQ(out.size(), 5u);  // the second box's top and four sides
    for (const std::size_t id : out) EXPECT_EQ(room.faces[id].index, 1u);
    const std::size_t top = out[0];
    // The same query, now leaving out one face that it returned before; passing its id twice skips
    // just that one.
    Occluders::relevant(room.occluders, room.faces, V3{3.5, 1.5, 0}, V3{5.5, 3.5, 1}, top, top, out);
    EXPECT_EQ(out.size(), 4u);
    EXPECT_EQ(std::count(out.begin(), out.end(), top), 0);
    Occluders::relevant(room.occluders, room.faces, V3{10, 10, 0}, V3{11, 11, 1}, 1000, 1000, out);
    EXPECT_TRUE(out.empty());
}

// The plan oracle: the segment cut at every crossing with the outline, each piece's midpoint
// inside the outline.
bool plan_oracle(const geom::Outline& o, V3 p, V3 q) {
    // Parameters along the segment, from 0 at p to 1 at q. The ends are always included, so a
    // segment that meets no edge is tested as one piece at its middle.
    std::vector<double> ts{0.0, 1.0};
    const std::size_t n = o.points.size();
    const P2 a{p.x, p.y}, d{q.x - p.x, q.y - p.y};
    for (std::size_t i = 0; i < n; ++i) {
        const P2 s = o.points[i], e = o.points[(i + 1) % n] - o.points[i];
        const double den = geom::cross(d, e);
        // A parallel edge has no single crossing point, and dividing by zero would put a
        // meaningless cut in the list.
        if (den == 0.0) continue;
        // Solves a + d t = s + e u. For (5, 1) to (1, 4) in the L, the edge y = 2 gives t = 1/3
        // and u = 7/12, and the edge x = 2 gives t = 0.75 and u = 5/12.
        const double t = geom::cross(s - a, e) / den;
        const double u = geom::cross(s - a, d) / den;
        if (t > 0 && t < 1 && u >= 0 && u <= 1) ts.push_back(t);
    }
    // Edges are visited in outline order, not along the segment, so the cuts must be sorted before
    // neighbours can bound a piece.
    std::sort(ts.begin(), ts.end());
    for (std::size_t k = 0; k + 1 < ts.size(); ++k) {
        // Between two neighbouring cuts the segment cannot change sides, so one point decides the
        // piece. In the example above the middle piece has t = 0.542, the point (2.83, 2.63),
        // which lies in the notch, so the answer is false.
        const double t = (ts[k] + ts[k + 1]) / 2;
        if (!o.holds(a.x + d.x * t, a.y + d.y * t, 1e-9)) return false;
    }
    return true;
}

TEST(Sight, AgreesWithBruteForceInAFurnishedLShapedRoom) {
    const Room room = furnished_l();

    std::mt19937_64 rng(7);
    // Heights stop at 2.6, the room height of 3.0 less the drop of 0.4.
    std::uniform_real_distribution<double> x(0.0, 6.0), y(0.0, 5.0), z(0.0, 2.6);
    std::vector<std::size_t> ids;
    int blocked = 0, hidden = 0;
    auto point = [&] {  // end points inside the room, as every caller's are
        for (;;) {
            const V3 v{x(rng), y(rng), z(rng)};
            // Draws in the notch are thrown away. The L covers 18 of the 30 square metres of its
            // bounding box, so about three draws in five are kept.
            if (room.outline.holds(v.x, v.y, 0.0)) return v;
        }
    };
    for (int i = 0; i < 4000; ++i) {
        const V3 p = point(), q = point();
        bool want = plan_oracle(room.outline, p, q);
        hidden += want ? 0 : 1;
        // Faces are tried only when the plan test passes, so hidden counts segments stopped by the
        // outline and blocked counts those stopped by a face alone.
        if (want) {
            for (const Face& f : room.faces)
                if (f.occluder && f.crossed_by(p, q)) want = false;
            blocked += want ? 0 : 1;
        }
        ASSERT_EQ(room.visible(p, q), want) << i << " " << p.x << "," << p.y << "," << p.z << " " << q.x << ","
                                            << q.y << "," << q.z << " plan " << plan_oracle(room.outline, p, q);
        // The segment lies within the box spanned by its ends, so a face whose own box misses it
        // cannot be crossed. Leaving such faces out must therefore not change the answer.
        const V3 lo{std::fmin(p.x, q.x), std::fmin(p.y, q.y), std::fmin(p.z, q.z)};
        const V3 hi{std::fmax(p.x, q.x), std::fmax(p.y, q.y), std::fmax(p.z, q.z)};
        // The number of faces is one past the last valid id, so as an id to skip it excludes
        // nothing.
        Occluders::relevant(room.occluders, room.faces, lo, hi, room.faces.size(), room.faces.size(), ids);
        ASSERT_EQ(Restricted(room.outline, room.faces, ids).visible(p, q), want) << i;
    }
    EXPECT_GT(hidden, 200);  // both ways of being hidden are exercised
    EXPECT_GT(blocked, 200);
}

TEST(PlanTest, SkipsOnlyEdgesThatCannotBeCrossed) {
    // Every edge tested in order, as the rule states it.
    const auto plain = [](const geom::Outline& o, P2 p, P2 q) {
        // A convex outline is reported as uncrossed even for points outside it, the same shortcut
        // that Room::visible takes.
        if (o.convex) return false;
        const std::vector<P2>& pts = o.points;
        for (std::size_t i = 0; i < pts.size(); ++i)
            if (plan::crosses_properly(p, q, pts[i], pts[(i + 1) % pts.size()])) return true;
        return false;
    };
    const double inf = INFINITY, nan = NAN;
    const std::vector<std::vector<P2>> outlines{
        kL,
        {{0, 0}, {6, 0}, {6, 4}, {4, 4}, {3, 1.5}, {2, 4}, {0, 4}},         // a notch with slanted sides
        {{0, 0}, {6, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 5}, {0, 5}},           // a repeated corner
        {{-1e300, -1}, {1e300, -1}, {1e300, 1}, {0, -0.5}, {-1e300, 1}},    // huge spans
        {{0, 0}, {6, 0}, {6, 2}, {2, 2.0000000000000004}, {2, 5}, {0, 5}},  // nearly, not quite, level
        {{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 5}, {-0.0, 5}, {0, 3}},         // −0 and +0 on one line
    };
    // A staircase of 0.25 m steps: more level and plumb edges than are counted one by one.
    std::vector<P2> stairs{{0, 0}, {6, 0}};
    for (int k = 0; k < 20; ++k) {
        // Each pass adds a riser and a tread: the first goes to (6, 0.25) and (5.75, 0.25), the
        // last ends at (1, 5). That makes at least 20 plumb and 20 level edges, enough for the two
        // assertions that follow.
        stairs.push_back(P2{6.0 - 0.25 * k, 0.25 * (k + 1)});
        stairs.push_back(P2{6.0 - 0.25 * (k + 1), 0.25 * (k + 1)});
    }
    stairs.push_back(P2{0, 5});
    std::vector<geom::Outline> made;
    for (const std::vector<P2>& pts : outlines) made.push_back(geom::Outline::make(pts));
    made.push_back(geom::Outline::make(stairs));
    ASSERT_GT(made.back().edges.level.size(), 16u);
    ASSERT_GT(made.back().edges.plumb.size(), 16u);
    // Put together by hand, without its edge index: the plain scan answers.
    geom::Outline by_hand;
    by_hand.points = kL;
    by_hand.convex = false;
    made.push_back(by_hand);
    std::mt19937_64 rng(23);
    std::uniform_real_distribution<double> r(-1.0, 7.0);
    std::size_t crossed = 0;
    for (const geom::Outline& o : made) {
        const std::vector<P2>& pts = o.points;
        // For a convex outline both sides would answer false at once and the comparison would
        // prove nothing.
        ASSERT_FALSE(o.convex);
        std::vector<double> xs{0.0, -0.0, inf, -inf, nan}, ys = xs;
        for (const P2& c : pts)
            for (const double d : {0.0, 1e-11, -1e-11, 0.5, -0.5}) {
                xs.push_back(c.x + d);
                ys.push_back(c.y + d);
            }
        // The closest doubles above and below 2, the line of the L's inner walls.
        xs.push_back(std::nextafter(2.0, 3.0));
        ys.push_back(std::nextafter(2.0, 1.0));
        const auto coord = [&](const std::vector<double>& vals) {
            // Half the coordinates come from the special values, so both ends often share a line
            // with an edge or are not finite.
            return rng() % 2 == 0 ? vals[rng() % vals.size()] : r(rng);
        };
        for (int k = 0; k < 20000; ++k) {
            const P2 p{coord(xs), coord(ys)}, q{coord(xs), coord(ys)};
            const bool want = plain(o, p, q);
            // Infinite and NaN coordinates are compared as well: whatever the full scan answers
            // for them, the indexed one must repeat.
            ASSERT_EQ(plan::outline_crossed(o, p.x, p.y, q.x, q.y), want)
                << p.x << "," << p.y << " " << q.x << "," << q.y;
            crossed += want ? 1 : 0;
        }
    }
    EXPECT_GT(crossed, 5000u);
}

TEST(SegmentSight, AnswersAsThePlainScanForEveryPairOfPoints) {
    const Room room = furnished_l();
    const std::vector<std::size_t>& all = room.occluders.ids;
    ASSERT_LE(all.size(), 64u);

    std::mt19937_64 rng(31);
    std::uniform_real_distribution<double> x(-0.5, 6.5), y(-0.5, 5.5), z(-0.2, 3.2);
    // Coordinates on the occluders' planes and box sides (and 1e-9 m either side of them), so
    // that ends in the plane band and boxes that only touch are met, besides random ones.
    std::vector<double> xs, ys, zs;
    for (const std::size_t id : all) {
        const Face& f = room.faces[id];
        // With d = 1e-9 an end sits at the overlap tolerance itself, and with 2e-9 it is just
        // beyond it.
        for (const double d : {0.0, 1e-9, -1e-9, 2e-9}) {
            xs.insert(xs.end(), {f.min.x + d, f.max.x + d});
            ys.insert(ys.end(), {f.min.y + d, f.max.y + d});
            zs.insert(zs.end(), {f.min.z + d, f.max.z + d});
        }
    }
    const auto coord = [&](std::uniform_real_distribution<double>& r, const std::vector<double>& special) {
        return rng() % 3 == 0 ? special[rng() % special.size()] : r(rng);
    };
    const auto points = [&](std::size_t n) {
        std::vector<V3> pts;
        for (std::size_t k = 0; k < n; ++k) pts.push_back(V3{coord(x, xs), coord(y, ys), coord(z, zs)});
        // Each list ends with three points that are not finite, so 40 and 30 requested points
        // become 43 and 33, or 1419 pairs for each subset.
        pts.push_back(V3{NAN, 1.0, 1.0});
        pts.push_back(V3{1.0, 1.0, INFINITY});
        pts.push_back(V3{-INFINITY, 1.0, 1.0});
        return pts;
    };
    // The subsets a caller passes: all occluders, a few, none, and more than one mask holds.
    std::vector<std::size_t> many;
    while (many.size() <= 64) many.insert(many.end(), all.begin(), all.end());
    const std::vector<std::vector<std::size_t>> subsets{
        all, {all.begin(), all.begin() + 3}, {}, {all.rbegin(), all.rbegin() + 5}, many};
    // One object serves all rounds and subsets, so anything left over from an earlier, longer list
    // would show up as a wrong answer.
    SegmentSight sight;
    std::size_t blocked = 0;
    for (int round = 0; round < 8; ++round) {
        const std::vector<V3> from = points(40), to = points(30);
        for (const std::vector<std::size_t>& ids : subsets) {
            SCOPED_TRACE(ids.size());
            // Must run before blocked, whose arguments are positions in the from and to lists
            // given here.
            sight.reset(room.faces, ids, from, to);
            for (std::size_t i = 0; i < from.size(); ++i)
                for (std::size_t j = 0; j < to.size(); ++j) {
                    // Only the faces are asked, not the outline, so points outside the room are
                    // valid input.
                    const bool want = Occluders::blocked_by(room.faces, ids, from[i], to[j]);
                    ASSERT_EQ(sight.blocked(i, j), want) << i << " " << j;
                    blocked += want ? 1 : 0;
                }
        }
    }
    EXPECT_GT(blocked, 1000u);
}

TEST(Restricted, AnswersAsThePlanTestThenThePlainScanOfItsFaces) {
    const Room room = furnished_l();
    // The room's faces and two more that no segment can cross: one with an empty box, one whose
    // box is not-a-number.
    std::vector<Face> faces = room.faces;
    // An upright frame at (1, 1, 0): (1, 0, 0) crossed with (0, 0, 1) gives (0, -1, 0), so its
    // directions are consistent.
    const FaceFrame up{V3{1, 1, 0}, V3{1, 0, 0}, V3{0, 0, 1}, V3{0, -1, 0}};
    faces.push_back(Face::make(FaceKind::Furniture, 9, up, {}, {}));
    faces.push_back(Face::make(FaceKind::Furniture, 9, up, {P2{0, 0}, P2{NAN, 0}, P2{1, 1}}, {}));
    std::vector<std::size_t> all = room.occluders.ids;
    // These ids rely on the order of the two insertions above. Neither is in the room's own
    // occluder list, so they are tested only where a list names them.
    const std::size_t empty = faces.size() - 2, unknown = faces.size() - 1;

    std::mt19937_64 rng(41);
    std::uniform_real_distribution<double> x(-0.5, 6.5), y(-0.5, 5.5), z(-0.2, 3.2);
    // Coordinates on the occluders' box sides and 1e-9 m either side of them, and on the
    // outline's corners, so that boxes that only touch and ends on wall lines are met.
    std::vector<double> xs, ys, zs;
    for (const std::size_t id : all) {
        const Face& f = faces[id];
        for (const double d : {0.0, 1e-9, -1e-9, 2e-9}) {
            xs.insert(xs.end(), {f.min.x + d, f.max.x + d});
            ys.insert(ys.end(), {f.min.y + d, f.max.y + d});
            zs.insert(zs.end(), {f.min.z + d, f.max.z + d});
        }
    }
    for (const P2& c : kL) {
        xs.push_back(c.x);
        ys.push_back(c.y);
    }
    for (std::vector<double>* v : {&xs, &ys, &zs}) v->insert(v->end(), {NAN, INFINITY, -INFINITY});
    const auto coord = [&](std::uniform_real_distribution<double>& r, const std::vector<double>& special) {
        return rng() % 3 == 0 ? special[rng() % special.size()] : r(rng);
    };
    // The lists a caller passes: all occluders, an odd few, none, one, the two faces that
    // overlap nothing among others, and more than are copied side by side.
    std::vector<std::size_t> many(40, empty);
    many.insert(many.end(), all.begin(), all.end());
    std::vector<std::size_t> odd{all.begin(), all.begin() + 7};
    // The two faces go after the third id, giving nine entries with real occluders on both sides.
    // Skipping an entry must not shift or drop the ones after it.
    odd.insert(odd.begin() + 3, {empty, unknown});
    const std::vector<std::vector<std::size_t>> lists{
        all, {all.begin(), all.begin() + 3}, {}, {all.back()}, odd, many, {all.rbegin(), all.rbegin() + 8}};
    std::size_t hidden = 0, blocked = 0;
    for (const std::vector<std::size_t>& ids : lists) {
        SCOPED_TRACE(ids.size());
        const Restricted sight(room.outline, faces, ids);
        const Restricted copy = sight;  // copies answer alike, made or assigned
        // Starts with a different list, so an assignment that left some of the old faces in place
        // would give wrong answers.
        Restricted assigned(room.outline, faces, all);
        assigned = copy;
        for (int k = 0; k < 6000; ++k) {
            const V3 p{coord(x, xs), coord(y, ys), coord(z, zs)}, q{coord(x, xs), coord(y, ys), coord(z, zs)};
            // This function is compared with a full scan of the edges in PlanTest, which is why it
            // can serve as the reference here.
            const bool crossed = plan::outline_crossed(room.outline, p.x, p.y, q.x, q.y);
            const bool stopped = Occluders::blocked_by(faces, ids, p, q);
            ASSERT_EQ(sight.visible(p, q), !crossed && !stopped)
                << p.x << "," << p.y << "," << p.z << " " << q.x << "," << q.y << "," << q.z;
            ASSERT_EQ(copy.visible(p, q), !crossed && !stopped);
            ASSERT_EQ(assigned.visible(p, q), !crossed && !stopped);
            hidden += crossed ? 1 : 0;
            // Counts only segments that the outline lets through, since for the others the faces
            // do not affect the result.
            blocked += !crossed && stopped ? 1 : 0;
        }
    }
    EXPECT_GT(hidden, 1000u);
    EXPECT_GT(blocked, 1000u);
}

TEST(Sight, ManyWorkersReadOneRoomAtOnce) {
    RoomSpec s = room_of(kL, 3.0);
    s.boxes.push_back(box(0, 3, 0.5, 4, 1.5, 0.0, 0.75));
    s.boxes.push_back(box(1, 0.5, 3, 1.5, 4, 0.0, 1.0));
    const Room room = built(s);
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> x(0.0, 2.0), y(0.0, 5.0), z(0.0, 2.9);
    std::vector<std::pair<V3, V3>> segments;
    // The first end has x up to 6 and y up to 2, the lower wing; the second has x up to 2 and y up
    // to 5, the left wing. Both are thus in the room without rejecting any draws.
    for (int i = 0; i < 20000; ++i) segments.emplace_back(V3{x(rng) * 3, y(rng) * 0.4, z(rng)}, V3{x(rng), y(rng), z(rng)});
    // Elements are char because vector<bool> packs several into one word, and workers writing
    // neighbouring results would then race.
    std::vector<char> serial(segments.size()), parallel(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) serial[i] = room.visible(segments[i].first, segments[i].second);
    base::parallel_for(segments.size(), [&](std::size_t i) {
        thread_local std::vector<std::size_t> scratch;  // one occluder list per worker, reused
        const auto& [p, q] = segments[i];
        const V3 lo{std::fmin(p.x, q.x), std::fmin(p.y, q.y), std::fmin(p.z, q.z)};
        const V3 hi{std::fmax(p.x, q.x), std::fmax(p.y, q.y), std::fmax(p.z, q.z)};
        // Refills the worker's list for this segment, so nothing carries over from the segment it
        // handled before.
        Occluders::relevant(room.occluders, room.faces, lo, hi, room.faces.size(), room.faces.size(), scratch);
        // Each worker writes only its own element; the room is shared and only read.
        parallel[i] = Restricted(room.outline, room.faces, scratch).visible(p, q) && room.visible(p, q);
    });
    EXPECT_EQ(serial, parallel);
}

TEST(RoomQueries, BlockedInsideItemsAndSolids) {
    RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
    s.boxes.push_back(box(0, 1, 1, 2, 2, 0.0, 0.75));
    s.boxes.push_back(box(1, 3, 1, 4, 2, 0.0, 0.01, true));
    s.prisms.push_back(test::prism(0, rect(1, 3, 2, 3.5), 1.0, 2.0));
    s.solids.push_back(test::solid(rect(4.5, 2.5, 5.0, 3.0)));
    const Room room = built(s);
    struct Case {
        double x, y, z;
        bool blocked;
    };
    // An item blocks from its bottom up to, but not including, its top: the box stops blocking at
    // 0.75, and the prism blocks at 1.0 but not at 2.0. The solid blocks even at 2.9, and its
    // sides reach out by a margin between 0.5e-6 and 2e-6.
    for (const Case& c : {Case{1.5, 1.5, 0.0, true}, Case{1.5, 1.5, 0.75, false}, Case{1.5, 1.5, 0.74, true},
                          Case{3.5, 1.5, 0.005, false},  // a rug blocks nothing
                          Case{1.5, 3.2, 1.0, true}, Case{1.5, 3.2, 2.0, false}, Case{1.5, 3.2, 0.5, false},
                          Case{4.7, 2.7, 2.9, true}, Case{5.0 + 0.5e-6, 2.7, 1.0, true},
                          Case{5.0 + 2e-6, 2.7, 1.0, false}, Case{0.5, 0.5, 0.5, false}}) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y << ", " << c.z);
        EXPECT_EQ(room.blocked(c.x, c.y, c.z), c.blocked);
    }
    EXPECT_TRUE(room.in_solid(4.5, 2.5));  // on a corner
    // This point is inside the box, but boxes are not solids.
    EXPECT_FALSE(room.in_solid(1.5, 1.5));
}

}  // namespace
}  // namespace oreth::room
