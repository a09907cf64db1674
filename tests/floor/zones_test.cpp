/*
 * Checks how a floor of spaces and portals becomes zones joined by mouths, how ways between zones
 * are listed, and when a floor is refused for its size. The layout puts the spaces first and adds
 * a passage zone where the two openings of a portal lie apart; its joins are what paths walks, and
 * its faces, less the portal faces, are what check_size counts. Most expected numbers follow from
 * the two-room door floor: walls at x = 4 and x = 4.2, and an opening from y = 1 to 1.9 that is
 * 2.1 high. Errors are compared by kind, field and message, so the order in which faults are
 * looked for is tested too.
 */
#include "floor/zones.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/format.h"
#include "results/compute.h"
#include "support/floor_rooms.h"
#include "support/radiosity_rooms.h"

namespace oreth::floor::zones {
namespace {

using geom::P2;
using geom::V3;
using room::Face;
using room::FaceKind;
using spec::FloorModel;

void expect_near(V3 a, V3 b, double tol = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A failed layout is reported with its message and replaced by an empty one. Callers that index
// into the zones should therefore assert the count first, since the test runs on after this
// failure.
Layout built(const FloorModel& f) {
    base::InputResult<Layout> r = layout(f);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
    if (!r.ok()) return {};
    return std::move(r).value();
}

std::size_t face_count(const FloorModel& f) {
    std::size_t n = 0;
    for (const space::SpaceModel& s : f.spaces) n += s.room.faces.size();
    return n;
}

TEST(Layout, DoorThroughAThickWallBecomesAPassage) {
    const FloorModel f = test::door_floor();
    const Layout l = built(f);
    ASSERT_EQ(l.zones.size(), 3u);
    EXPECT_EQ(l.zones[0].source, ZoneSource::space(0));
    EXPECT_EQ(l.zones[1].source, ZoneSource::space(1));
    // A join names its two zones and then a mouth: space 0 meets passage zone 2 at mouth 0, and
    // the passage meets space 1 at mouth 1. Paths list the mouths, not the positions of the joins,
    // and the way back is the same list reversed.
    EXPECT_EQ(l.joins, (std::vector<Join>{{0, 2, 0}, {2, 1, 1}}));
    EXPECT_EQ(paths(l.joins, 0, 1), (std::vector<Path>{{0, 1}}));
    EXPECT_EQ(paths(l.joins, 1, 0), (std::vector<Path>{{1, 0}}));

    // Each space gives its door face to the portal.
    for (std::size_t s : {0u, 1u}) {
        ASSERT_EQ(l.zones[s].portal_faces.size(), 1u);
        const Face& door = l.zones[s].faces[l.zones[s].portal_faces[0]];
        EXPECT_EQ(door.kind, FaceKind::Aperture);
        // The index is the wall's edge. On a rectangle drawn counterclockwise from its lower left
        // corner, edge 1 is the east wall and edge 3 the west wall.
        EXPECT_EQ(door.index, s == 0 ? 1u : 3u);
    }

    // Both normals point out of their space and into the passage: +x from the wall at x = 4, -x
    // from the wall at x = 4.2. The second origin is at y = 1.9 because the west wall runs
    // downwards.
    ASSERT_EQ(l.mouths.size(), 2u);
    expect_near(l.mouths[0].origin, {4, 1, 0});
    expect_near(l.mouths[0].u, {0, 1, 0});
    expect_near(l.mouths[0].normal, {1, 0, 0});
    EXPECT_NEAR(l.mouths[0].width, 0.9, 1e-12);
    expect_near(l.mouths[1].origin, {4.2, 1.9, 0});
    expect_near(l.mouths[1].normal, {-1, 0, 0});
    EXPECT_EQ(l.mouths[1].bottom, 0.0);
    EXPECT_EQ(l.mouths[1].top, 2.1);

    const Zone& z = l.zones[2];
    EXPECT_EQ(z.source, ZoneSource::portal(0));
    EXPECT_TRUE(z.portal_faces.empty());
    // The order is fixed as two jambs, head, sill, and the reflectances in z.rho follow the same
    // order.
    ASSERT_EQ(z.faces.size(), 4u);
    for (const Face& face : z.faces) EXPECT_EQ(face.kind, FaceKind::Portal);
    // Jambs from (4, 1) to (4.2, 1) facing +y and from (4, 1.9) to (4.2, 1.9) facing -y.
    expect_near(z.faces[0].origin, {4, 1, 0});
    expect_near(z.faces[0].u, {1, 0, 0});
    expect_near(z.faces[0].normal, {0, 1, 0});
    EXPECT_NEAR(z.faces[0].outline[1].x, 0.2, 1e-12);
    EXPECT_EQ(z.faces[0].outline[2].y, 2.1);
    expect_near(z.faces[1].origin, {4, 1.9, 0});
    expect_near(z.faces[1].normal, {0, -1, 0});
    EXPECT_TRUE(z.faces[0].occluder);
    EXPECT_TRUE(z.faces[1].occluder);
    // Head at 2.1 facing down, sill at 0 facing up.
    expect_near(z.faces[2].origin, {0, 0, 2.1});
    expect_near(z.faces[2].normal, {0, 0, -1});
    expect_near(z.faces[3].origin, {0, 0, 0});
    expect_near(z.faces[3].normal, {0, 0, 1});
    EXPECT_FALSE(z.faces[2].occluder);
    EXPECT_FALSE(z.faces[3].occluder);
    EXPECT_NEAR(z.faces[2].area, 0.2 * 0.9, 1e-12);
    // Walls 0.5 and 0.6, floors 0.2 and 0.3: the sill reaches the floor.
    EXPECT_EQ(z.rho, (std::vector<double>{0.55, 0.55, 0.55, 0.25}));

    // The world: every face but the two door faces.
    EXPECT_EQ(l.world.faces().size(), face_count(f) + 4 - 2);
    // At y = 0.5 the line meets the walls beside the opening. At y = 1.45 it goes through the
    // middle of the opening, which works only because both door faces are left out of the world.
    EXPECT_TRUE(l.world.blocked({2, 0.5, 1}, {6, 0.5, 1}));
    EXPECT_FALSE(l.world.blocked({2, 1.45, 1}, {6, 1.45, 1}));
}

TEST(Layout, SpaceReflectancesFollowTheFaceRule) {
    FloorModel f = test::door_floor();
    // Only the third wall has a value of its own; the first two are left unset.
    f.spaces[0].reflectance.per_wall = {std::nullopt, std::nullopt, 0.9};
    const Layout l = built(f);
    const Zone& z = l.zones[0];
    ASSERT_EQ(z.rho.size(), z.faces.size());
    for (std::size_t i = 0; i < z.faces.size(); ++i)
        EXPECT_EQ(z.rho[i], results::compute::face_reflectance(f.spaces[0].reflectance, z.faces[i].kind, z.faces[i].index));
    // The loop would also pass if neither side used the wall's own value, so 0.9 must be seen
    // among the results.
    EXPECT_NE(std::find(z.rho.begin(), z.rho.end(), 0.9), z.rho.end());
}

TEST(Layout, MouthsInOnePlaneMakeOneJoin) {
    // With the second room's wall also at x = 4 there is no gap and so no passage zone. The portal
    // still yields two mouths, but the single join names the first.
    const Layout l = built(test::door_floor(4.0));
    ASSERT_EQ(l.zones.size(), 2u);
    EXPECT_EQ(l.joins, (std::vector<Join>{{0, 1, 0}}));
    EXPECT_EQ(l.mouths.size(), 2u);
    EXPECT_EQ(paths(l.joins, 0, 1), (std::vector<Path>{{0}}));
    EXPECT_FALSE(l.world.blocked({2, 1.45, 1}, {6, 1.45, 1}));
}

TEST(Layout, FloorWithoutPortalsHasNoGraph) {
    FloorModel f = test::door_floor();
    f.portals.clear();
    const Layout l = built(f);
    EXPECT_EQ(l.zones.size(), 2u);
    EXPECT_TRUE(l.mouths.empty());
    EXPECT_TRUE(l.joins.empty());
    EXPECT_TRUE(paths(l.joins, 0, 1).empty());
    // Without a portal nothing claims the door faces, so they stay in the world and the count has
    // no deduction.
    EXPECT_EQ(l.world.faces().size(), face_count(f));
}

TEST(Layout, PassageSpansTheCommonHeightsAndTakesTheWallsMeanAboveTheFloor) {
    FloorModel f = test::door_floor();
    // Side b's opening 0.3 … 2.0 high: the passage runs 0.3 … 2.0 with a sill of walls.
    const test::Opening b{3, 1.1, 2.0, 0.3, 2.0};
    f.spaces[1] = test::space_of(test::rect(4.2, 0, 8.2, 3), 3.0, {b}, 0.6, 0.3);
    // The portal side must be renewed along with the opening, because layout finds the aperture by
    // comparing the side's numbers with it.
    f.portals[0].b = test::side_of(1, b);
    const Layout l = built(f);
    ASSERT_EQ(l.zones.size(), 3u);
    const Zone& z = l.zones[2];
    EXPECT_EQ(z.faces[0].outline[0].y, 0.3);
    EXPECT_EQ(z.faces[0].outline[2].y, 2.0);
    EXPECT_EQ(z.faces[2].origin.z, 2.0);
    EXPECT_EQ(z.faces[3].origin.z, 0.3);
    // The last value belongs to the sill. At 0.3 m it lies above the floor and takes the walls'
    // mean, (0.5 + 0.6) / 2 = 0.55, where a sill at floor height takes the floors' mean of 0.25.
    EXPECT_EQ(z.rho, (std::vector<double>{0.55, 0.55, 0.55, 0.55}));
}

TEST(Layout, JambsJoinTheNearerEndsWhicheverWaySideBRuns) {
    const Layout one = built(test::door_floor());
    // B drawn clockwise: its wall at x = 4.2 runs up, and the opening u 1 … 1.9 starts near A0.
    FloorModel f = test::door_floor();
    const test::Opening b{0, 1.0, 1.9, 0.0, 2.1};
    // This west wall runs upwards, so its opening starts at y = 1 and not at 1.9. Always joining
    // the start of one opening to the end of the other would cross the jambs here, from (4, 1) to
    // (4.2, 1.9).
    f.spaces[1] = test::space_of({{4.2, 0}, {4.2, 3}, {8.2, 3}, {8.2, 0}}, 3.0, {b}, 0.6, 0.3);
    f.portals[0].b = test::side_of(1, b);
    const Layout two = built(f);
    ASSERT_EQ(two.zones.size(), 3u);
    // The mouth's normal still points out of the space, although the outline turns the other way.
    expect_near(two.mouths[1].normal, {-1, 0, 0});
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Face& a = one.zones[2].faces[i];
        const Face& c = two.zones[2].faces[i];
        expect_near(a.origin, c.origin, 1e-12);
        expect_near(a.normal, c.normal, 1e-12);
        ASSERT_EQ(a.outline.size(), c.outline.size());
        for (std::size_t k = 0; k < a.outline.size(); ++k) {
            EXPECT_NEAR(a.outline[k].x, c.outline[k].x, 1e-12);
            EXPECT_NEAR(a.outline[k].y, c.outline[k].y, 1e-12);
        }
    }
}

TEST(Layout, JambOfNoLengthKeepsAFiniteNormal) {
    // B's north wall ends at A0 = (4, 1): its opening's near end lies on A0, its far end 1 m off
    // A's wall plane.
    FloorModel f;
    const test::Opening a{1, 1.0, 2.0, 0.0, 2.1};
    // Edge 2 is the north wall, which runs from x = 8 back to x = 4, so u 3 … 4 covers x = 5 down
    // to x = 4 at y = 1.
    const test::Opening b{2, 3.0, 4.0, 0.0, 2.1};
    f.spaces.push_back(test::space_of(test::rect(0, 0, 4, 3), 3.0, {a}));
    f.spaces.push_back(test::space_of(test::rect(4, -2, 8, 1), 3.0, {b}));
    f.portals.push_back({"p", "opening", test::side_of(0, a), test::side_of(1, b)});
    const Layout l = built(f);
    ASSERT_EQ(l.zones.size(), 3u);
    // Dividing by the first jamb's length of zero would give not-a-number directions, so both the
    // finiteness and the unit length of the normals are checked.
    for (const Face& face : l.zones[2].faces) {
        EXPECT_TRUE(std::isfinite(face.normal.x) && std::isfinite(face.normal.y) && std::isfinite(face.normal.z));
        EXPECT_NEAR(geom::len(face.normal), 1.0, 1e-12);
        EXPECT_TRUE(std::isfinite(face.u.x) && std::isfinite(face.u.y));
    }
    // The jamb without length stays in the list with no area, which keeps the order of the four
    // faces.
    EXPECT_EQ(l.zones[2].faces[0].area, 0.0);
}

TEST(Layout, ReportsTheFirstBadSideOfTheFirstBadPortal) {
    FloorModel f = test::door_floor();
    for (int i = 0; i < 5; ++i) f.spaces.push_back(f.spaces[0]);
    // Seven spaces make 7 the first index past the end, the smallest one that must be refused.
    ASSERT_EQ(f.spaces.size(), 7u);
    f.portals.resize(4, f.portals[0]);
    f.portals[3].a.space = 7;
    // Portals 0 to 2 reuse the same door faces; only portal 3 fails.
    const base::InputResult<Layout> r = layout(f);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, base::InputErrorKind::NotFound);
    EXPECT_EQ(r.error().field, "portals[3]");
    EXPECT_EQ(r.error().message, "no such space");
    EXPECT_EQ(r.error().status(), 422);

    // Side a fails on its aperture before side b's space is looked at.
    FloorModel g = test::door_floor();
    // The opening's head is at 2.1, so 2.2 matches no aperture. Side b is wrong as well, and the
    // error that comes back shows which side is checked first.
    g.portals[0].a.head = 2.2;
    g.portals[0].b.space = 9;
    const base::InputResult<Layout> ga = layout(g);
    ASSERT_FALSE(ga.ok());
    EXPECT_EQ(ga.error().kind, base::InputErrorKind::Geometry);
    EXPECT_EQ(ga.error().field, "portals[0]");
    EXPECT_EQ(ga.error().message, "the portal has no aperture of its own in the space");
    // With side a mended, the fault on side b comes to light.
    g.portals[0].a.head = 2.1;
    const base::InputResult<Layout> gb = layout(g);
    ASSERT_FALSE(gb.ok());
    EXPECT_EQ(gb.error().message, "no such space");

    // An edge that is no edge of the space.
    FloorModel h = test::door_floor();
    h.portals[0].b.edge = 12;
    const base::InputResult<Layout> he = layout(h);
    ASSERT_FALSE(he.ok());
    EXPECT_EQ(he.error().kind, base::InputErrorKind::Geometry);
}

TEST(Layout, FindsTheApertureWithinAMicrometre) {
    struct Case {
        // A pointer to member lets one loop shift each of the four numbers of a portal side in
        // turn.
        double spec::PortalSide::*member;
        double offset;
        bool matches;
    };
    const Case cases[] = {
        {&spec::PortalSide::from, 2e-6, false}, {&spec::PortalSide::from, 5e-7, true},
        {&spec::PortalSide::to, -2e-6, false},  {&spec::PortalSide::to, -5e-7, true},
        {&spec::PortalSide::sill, 2e-6, false}, {&spec::PortalSide::sill, -5e-7, true},
        {&spec::PortalSide::head, 2e-6, false}, {&spec::PortalSide::head, 5e-7, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        FloorModel f = test::door_floor();
        // The floor is built afresh for each case, so one shift never adds to another. An offset
        // of 2e-6 m lies outside the tolerance of 1e-6 and 5e-7 lies inside it.
        f.portals[0].b.*cases[i].member += cases[i].offset;
        const base::InputResult<Layout> r = layout(f);
        EXPECT_EQ(r.ok(), cases[i].matches);
        if (!r.ok()) {
            EXPECT_EQ(r.error().message, "the portal has no aperture of its own in the space");
        }
    }
    // A room without faces has no aperture at all.
    FloorModel e = test::door_floor();
    e.spaces[1].room.faces.clear();
    EXPECT_FALSE(layout(e).ok());
}

// Spaces in a row, 4 m wide, each joined to the next through `doors` openings in the shared
// wall (one plane, so no passages).
FloorModel row_of(std::size_t n, std::size_t doors = 1) {
    FloorModel f;
    // The openings are gathered for the whole row first, because an inner space needs those of
    // both its walls before it can be built.
    std::vector<std::vector<test::Opening>> openings(n);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t d = 0; d < doors; ++d) {
            // Doors are 0.1 m wide and start 0.18 m apart. Sixteen of them end at 0.05 + 15 · 0.18
            // + 0.1 = 2.85, still inside the 3 m wall.
            const double from = 0.05 + 0.18 * static_cast<double>(d);
            const test::Opening east{1, from, from + 0.1, 0.0, 2.0};
            // The west wall runs against the east wall it touches, so a position u becomes 3 - u
            // and the ends swap: 0.05 … 0.15 turns into 2.85 … 2.95.
            const test::Opening west{3, 3.0 - (from + 0.1), 3.0 - from, 0.0, 2.0};
            openings[i].push_back(east);
            openings[i + 1].push_back(west);
            f.portals.push_back({"d", "door", test::side_of(i, east), test::side_of(i + 1, west)});
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 4.0 * static_cast<double>(i);
        f.spaces.push_back(test::space_of(test::rect(x, 0, x + 4, 3), 3.0, openings[i]));
    }
    return f;
}

TEST(Paths, ReachFourJoinsAndNoFurther) {
    const Layout five = built(row_of(5));
    ASSERT_EQ(five.joins.size(), 4u);
    // Each portal adds two mouths and the join takes the first, hence the even numbers.
    EXPECT_EQ(paths(five.joins, 0, 4), (std::vector<Path>{{0, 2, 4, 6}}));
    EXPECT_EQ(paths(five.joins, 4, 0), (std::vector<Path>{{6, 4, 2, 0}}));
    EXPECT_TRUE(paths(five.joins, 2, 2).empty());
    const Layout six = built(row_of(6));
    // From 0 to 5 takes five joins, one too many, while 1 to 5 takes exactly four.
    EXPECT_TRUE(paths(six.joins, 0, 5).empty());
    EXPECT_EQ(paths(six.joins, 1, 5).size(), 1u);
}

TEST(Paths, RingListsTheDirectWayAndTheWayRoundInJoinOrder) {
    const std::vector<Join> ring{{0, 1, 10}, {1, 2, 11}, {2, 0, 12}};
    // Joins can be walked from either end: the way round goes from 0 to 2 by mouth 12 and from 2
    // to 1 by mouth 11, both against the order in which the join names its zones.
    EXPECT_EQ(paths(ring, 0, 1), (std::vector<Path>{{10}, {12, 11}}));
    const std::vector<Join> turned{{2, 0, 12}, {0, 1, 10}, {1, 2, 11}};
    // Listing the join with mouth 12 first puts the longer way first, so the order comes from the
    // list of joins and not from the length of the path.
    EXPECT_EQ(paths(turned, 0, 1), (std::vector<Path>{{12, 11}, {10}}));
}

TEST(Paths, OneWalkServesEveryGoal) {
    // A random graph with parallel joins and a self-join: the walk to all goals at once lists
    // exactly what a walk per goal does.
    std::mt19937_64 rng(5);
    std::uniform_int_distribution<std::size_t> zone(0, 6);
    std::vector<Join> joins;
    for (std::size_t m = 0; m < 14; ++m) joins.push_back({zone(rng), zone(rng), m});
    joins.push_back({3, 3, 99});
    for (std::size_t start = 0; start < 7; ++start) {
        const std::vector<std::vector<Path>> all = paths_from(joins, 7, start);
        ASSERT_GE(all.size(), 7u);
        for (std::size_t goal = 0; goal < 7; ++goal) {
            // The trace reads as two digits: 36 means start 3 and goal 6.
            SCOPED_TRACE(start * 10 + goal);
            EXPECT_EQ(all[goal], paths(joins, start, goal));
        }
    }
}

TEST(Paths, CountsPartialPathsUpToTheCap) {
    // Two parallel joins between neighbours along a row of five: 2 + 4 + 8 + 16 from the end.
    std::vector<Join> joins;
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t k = 0; k < 2; ++k) joins.push_back({i, i + 1, 2 * i + k});
    EXPECT_EQ(partial_paths(joins, 0, 1000), 30u);
    // Counting stops at the first number past the cap, 11 for a cap of 10, so a caller can tell
    // too many from exactly the cap.
    EXPECT_EQ(partial_paths(joins, 0, 10), 11u);
    EXPECT_EQ(partial_paths({}, 0, 10), 0u);
}

TEST(Layout, RefusesFloorsWithTooManyPortalPaths) {
    // Fifteen parallel doors per wall along five spaces: 15 + 15^2 + 15^3 + 15^4 = 54 240 ways
    // from an end space; sixteen give 69 904.
    EXPECT_TRUE(layout(row_of(5, 15)).ok());
    // The ways of four joins alone number 16^4 = 65536, which just meets the bound; the shorter
    // ones carry the count over it.
    const base::InputResult<Layout> r = layout(row_of(5, 16));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, base::InputErrorKind::Range);
    EXPECT_EQ(r.error().field, "portals");
    EXPECT_EQ(r.error().message, "too many portal paths from one space (more than 65536)");
}

// A layout of zones each holding one level face of w x d metres (w·d cells at size 1).
Layout sized(const std::vector<std::pair<double, double>>& faces) {
    Layout l;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        Zone z;
        z.source = ZoneSource::space(i);
        z.faces.push_back(test::level_face(FaceKind::Floor, 0, 0, faces[i].first, faces[i].second, 0, true));
        z.rho.push_back(0.2);
        l.zones.push_back(std::move(z));
    }
    return l;
}

TEST(CheckSize, BoundsZonesFloorsAndReceivers) {
    const std::vector<double> one{1.0};
    const std::vector<std::size_t> none{0};
    // This sits on two bounds at once: 100 · 50 = 5000 patches in a zone, and 5000 · 5000 =
    // 25000000 form-factor entries. Both are allowed.
    EXPECT_TRUE(check_size(sized({{100, 50}}), one, none, true).ok());

    struct Case {
        std::vector<std::pair<double, double>> faces;
        std::vector<std::size_t> receivers;
        bool interreflections;
        std::string field;
        std::string message;
    };
    // The cases follow the order of the checks. Patches are held to a bound per zone (1667 · 3 =
    // 5001) and over the floor (11 · 5000). Entries are summed as squares per zone: 5000² + 100² =
    // 25010000. Points times patches are bounded in one zone (5001 · 5000 = 25005000) and then
    // over the floor, where two zones of 5000 · 3000 pass singly but make 30000000 together.
    const std::vector<Case> cases{
        {{{1667, 3}}, {0}, false, "options.patchMm", "5001 patches (at most 5000); use larger patches"},
        {{{10, 10}, {1667, 3}}, {0, 0}, true, "options.patchMm", "5001 patches (at most 5000); use larger patches"},
        {std::vector<std::pair<double, double>>(11, {100, 50}), std::vector<std::size_t>(11, 0), false,
         "options.patchMm", "55000 patches (at most 50000); use larger patches"},
        {{{100, 50}, {100, 1}}, {0, 0}, false, "options.patchMm",
         "25010000 form-factor entries (at most 25000000); use larger patches"},
        {{{100, 50}}, {5001}, true, "doc.settings.gridMm",
         "5001 points \u00d7 5000 patches is too many for interreflections; use a coarser grid"},
        {{{100, 30}, {100, 30}}, {5000, 5000}, true, "doc.settings.gridMm",
         "30000000 point-patch factors over the floor (at most 25000000); use a coarser grid"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        const std::vector<double> sizes(c.faces.size(), 1.0);
        const base::InputResult<base::Unit> r = check_size(sized(c.faces), sizes, c.receivers, c.interreflections);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, base::InputErrorKind::Range);
        EXPECT_EQ(r.error().status(), 422);
        EXPECT_EQ(r.error().field, c.field);
        EXPECT_EQ(r.error().message, c.message);
    }
    // Receivers count only with interreflections.
    EXPECT_TRUE(check_size(sized({{100, 50}}), one, std::vector<std::size_t>{5001}, false).ok());
}

TEST(CheckSize, CountsPassagesAtTheSmallerSizeWithoutPortalFaces) {
    const Layout l = built(test::door_floor());
    // There is one size for each space and none for the passage, which is the third zone.
    const std::vector<double> sizes{0.5, 0.25};
    std::uint64_t expected = 0;
    for (std::size_t z = 0; z < 3; ++z) {
        std::vector<Face> kept;
        for (std::size_t k = 0; k < l.zones[z].faces.size(); ++k)
            if (std::find(l.zones[z].portal_faces.begin(), l.zones[z].portal_faces.end(), k) ==
                l.zones[z].portal_faces.end())
                kept.push_back(l.zones[z].faces[k]);
        expected += results::compute::patch_count(kept, z == 0 ? 0.5 : 0.25);
    }
    // Just at the bound of receivers × cells for zone 1 … and one over.
    std::uint64_t zone1 = 0;
    {
        std::vector<Face> kept;
        for (std::size_t k = 0; k < l.zones[1].faces.size(); ++k)
            if (k != l.zones[1].portal_faces[0]) kept.push_back(l.zones[1].faces[k]);
        zone1 = results::compute::patch_count(kept, 0.25);
    }
    ASSERT_GT(expected, 0u);
    // Rounding down gives the largest number of points whose product with the zone's patches stays
    // within the bound, so one more point must fail.
    const std::size_t at = static_cast<std::size_t>(kMaxReceiverPatches / zone1);
    EXPECT_TRUE(check_size(l, sizes, std::vector<std::size_t>{0, at}, true).ok());
    const base::InputResult<base::Unit> over = check_size(l, sizes, std::vector<std::size_t>{0, at + 1}, true);
    ASSERT_FALSE(over.ok());
    // The patch number in the message confirms that zone 1 is counted at 0.25 and without its door
    // face.
    EXPECT_EQ(over.error().message, base::fill("{} points \u00d7 {} patches is too many for interreflections; use a coarser grid",
                                               {std::to_string(at + 1), std::to_string(zone1)}));
    // A size far too fine for the door rooms fails at the patch size.
    const std::vector<double> fine{0.05, 0.05};
    // Without points or interreflections, the patch and entry bounds are what is left to fail.
    const base::InputResult<base::Unit> r = check_size(l, fine, std::vector<std::size_t>{0, 0}, false);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().field, "options.patchMm");
}

}  // namespace
}  // namespace oreth::floor::zones
