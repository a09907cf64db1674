/*
 * Builds rooms whose false ceiling has cove pockets along its openings, and checks the faces,
 * strips and errors that Room::build returns. The helper dropped assembles a spec and built turns
 * it into a Room, after which tests index straight into room.faces. That relies on a fixed order:
 * the shell, the step risers, then the pockets in pocket order, with seven faces per edge and two
 * end caps after an open run. Stretches are metres along an opening's perimeter from its first
 * point, and a pocket without one goes all the way round. Refusals are checked by kind, field and
 * message.
 */
#include "room/cove.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "room/build.h"
#include "support/room_builders.h"

namespace oreth::room {
namespace {

using geom::P2;
using geom::V3;
using test::rect;
using test::room_of;

// The heights must keep the order soffit, pocket floor, lip, ceiling: the lip stands 0.1 m above
// the pocket floor and leaves 0.3 m open up to the ceiling.
constexpr double kH = 3.0;     // ceiling
constexpr double kS = 2.5;     // soffit
constexpr double kBase = 2.6;  // pocket floor
constexpr double kLip = 2.7;   // lip top

// The depth is measured outward from the opening's edge, so a depth of 0.2 on the edge y = 1 puts
// the pocket's back at y = 0.8.
Pocket pocket(std::size_t light, std::size_t opening, std::optional<Stretch> stretch, double depth = 0.2) {
    Pocket p;
    p.name = "lights[" + std::to_string(light) + "]";
    p.opening = opening;
    p.stretch = stretch;
    p.depth = depth;
    p.base = kBase;
    p.lip = kLip;
    return p;
}

// A 6 m x 4 m room, 3 m high, with a false ceiling 0.5 m deep and the given openings.
RoomSpec dropped(std::vector<std::vector<P2>> openings, std::vector<Pocket> pockets) {
    RoomSpec s = room_of(rect(0, 0, 6, 4), kH);
    // 3.0 - 2.5 is exactly 0.5 in doubles, so no rounding enters through the depth of the drop.
    s.drop = Drop{std::move(openings), kH - kS};
    s.pockets = std::move(pockets);
    return s;
}

Room built(const RoomSpec& spec) {
    auto r = Room::build(spec);
    // An ASSERT_ macro returns void and cannot be used in a function that returns a Room, so a
    // refusal is recorded here and the value is still taken afterwards. Pass only specs that are
    // expected to build.
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().field + ": " + r.error().message);
    return std::move(r).value();
}

std::size_t count(const Room& room, FaceKind k) {
    std::size_t n = 0;
    for (const Face& f : room.faces) n += f.kind == k ? 1 : 0;
    return n;
}

// Risers that close the step from the soffit to the ceiling (not a pocket's lip).
std::size_t step_risers(const Room& room) {
    // The lip risers start at the same soffit but end at kLip, so the test on max.z is what keeps
    // them out of this count.
    std::size_t n = 0;
    for (const Face& f : room.faces)
        n += f.kind == FaceKind::Riser && f.min.z == room.soffit && f.max.z == room.ceiling ? 1 : 0;
    return n;
}

void expect_near(V3 got, V3 want, double tol = 1e-12) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// The face's outline mapped back to 3-D.
std::vector<V3> corners(const Face& f) {
    // Outline points are (u, v) pairs in the face's own frame; lifting them lets a test compare
    // positions in the room whatever frame the face uses.
    std::vector<V3> out;
    for (const P2& p : f.outline) out.push_back(f.at(p.x, p.y));
    return out;
}

// Number of faces the walls, the false ceiling and the raised ceiling of one opening take in
// an empty room: floor, four walls, two ceilings.
constexpr std::size_t kShell = 7;

TEST(CovePockets, CutExtentsIntoCellsOfAtMostFiveCentimetres) {
    struct Case {
        double x, cell;
    };
    // The extent is split into the fewest equal cells that stay within 5 cm: 0.12 needs three of
    // 0.04, and 0.051 already needs two of 0.0255. A shorter extent stays one cell.
    for (const Case& c : {Case{0.2, 0.05}, Case{0.05, 0.05}, Case{0.12, 0.04}, Case{0.01, 0.01},
                          Case{0.051, 0.0255}, Case{0.003, 0.003}}) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(pocket_cell(c.x), c.cell, 1e-15);
        EXPECT_LE(pocket_cell(c.x), 0.05);
    }
}

TEST(CovePockets, AClosedCoveHasSevenFacesPerEdgeAndNoRisersOrCaps) {
    const Room room = built(dropped({rect(1, 1, 3, 3)}, {pocket(0, 0, std::nullopt)}));
    using K = FaceKind;
    // Comparing the whole list of kinds fixes the order as well as the counts: 7 shell faces and 4
    // × 7 pocket faces, 35 in all. A stray cap or step riser would make the lists differ.
    std::vector<K> want{K::Floor, K::Wall, K::Wall, K::Wall, K::Wall, K::Ceiling, K::Ceiling};
    for (int e = 0; e < 4; ++e)
        for (K k : {K::Riser, K::Cove, K::Cove, K::Cove, K::Cove, K::Cove, K::Cove}) want.push_back(k);
    std::vector<K> got;
    for (const Face& f : room.faces) got.push_back(f.kind);
    EXPECT_EQ(got, want);
    EXPECT_EQ(step_risers(room), 0u);
    ASSERT_EQ(room.strips.size(), 1u);
    EXPECT_TRUE(room.strips[0].closed);
}

TEST(CovePockets, AnOpenCoveHasSevenFacesPerEdgeAndTwoEndCaps) {
    // The opening's perimeter is 8 m from (1, 1); [1, 3] turns the corner at (3, 1): two edges.
    const Room room = built(dropped({rect(1, 1, 3, 3)}, {pocket(0, 0, Stretch{1.0, 3.0})}));
    const std::size_t risers = 4;  // the free stretch (3, 9) passes (3, 3), (1, 3) and (1, 1)
    // 7 shell faces, 4 step risers, 2 edges of 7 and 2 caps make 27.
    ASSERT_EQ(room.faces.size(), kShell + risers + 2 * 7 + 2);
    // The first pocket face is number 11, so the edges take 11 to 24 and the caps 25 and 26.
    const std::size_t first = kShell + risers;
    for (std::size_t e = 0; e < 2; ++e) {
        EXPECT_EQ(room.faces[first + 7 * e].kind, FaceKind::Riser);
        for (std::size_t k = 1; k < 7; ++k) EXPECT_EQ(room.faces[first + 7 * e + k].kind, FaceKind::Cove);
    }
    EXPECT_EQ(room.faces[first + 14].kind, FaceKind::Cove);
    EXPECT_EQ(room.faces[first + 15].kind, FaceKind::Cove);
    ASSERT_EQ(room.strips.size(), 1u);
    EXPECT_FALSE(room.strips[0].closed);
}

TEST(CovePockets, LayFacesInFramesAlongTheEdge) {
    // First edge of the counter-clockwise opening: (1, 1) -> (3, 1), outward normal (0, -1).
    // The offset lines are mitred at the corners: offset d puts them at y = 1 - d from x = 1 - d
    // to x = 3 + d.
    const Room room = built(dropped({rect(1, 1, 3, 3)}, {pocket(0, 0, std::nullopt)}));
    // The lip is 15 mm thick, and a 2 mm chamfer takes off its top edge on the pocket side. The
    // top therefore ends at offset 0.013, while the back stands at offset 0.015 and stops at c =
    // 2.698.
    const double l = kLip, b = kBase, h = kH, s = kS, c = kLip - 0.002;
    const double r2 = std::sqrt(0.5);
    struct Case {
        std::string what;
        // The normal is listed separately because it is not always u × v: for the lip riser x × z
        // gives (0, -1, 0), yet the face must look along (0, 1, 0) into the opening.
        V3 origin, u, v, normal;
        std::vector<V3> corners;
        // Cell size along the edge, then across it. The second value follows the 5 cm rule: the
        // pocket floor spans 0.2 - 0.015 = 0.185, which takes four cells of 0.04625. The lip top
        // uses the full lip thickness of 0.015 although the chamfer leaves it only 0.013 deep.
        std::pair<double, double> patch;
        bool occluder;
    };
    const V3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    // The rows must stay in the order the faces are laid, because the row number is used as the
    // offset behind the shell.
    const std::vector<Case> cases{
        // 2.7 - 2.5 is a hair above 0.2 in doubles, so the lip riser takes five cells, not four.
        {"lip riser", {1, 1, 0}, x, z, {0, 1, 0}, {{1, 1, s}, {3, 1, s}, {3, 1, l}, {1, 1, l}}, {0.4, 0.2 / 5}, true},
        {"lip top", {1, 1, l}, x, y, z, {{1, 1, l}, {3, 1, l}, {3.013, 0.987, l}, {0.987, 0.987, l}}, {0.4, 0.015},
         true},
        {"lip back", {0.985, 0.985, 0}, x, z, {0, -1, 0},
         {{0.985, 0.985, b}, {3.015, 0.985, b}, {3.015, 0.985, c}, {0.985, 0.985, c}}, {0.4, 0.098 / 2}, true},
        {"chamfer", {0.985, 0.985, c}, x, {0, r2, r2}, {0, -r2, r2},
         {{0.985, 0.985, c}, {3.015, 0.985, c}, {3.013, 0.987, l}, {0.987, 0.987, l}}, {0.4, 0.003}, true},
        {"pocket floor", {1, 1, b}, x, y, z, {{0.985, 0.985, b}, {3.015, 0.985, b}, {3.2, 0.8, b}, {0.8, 0.8, b}},
         {0.4, 0.185 / 4}, true},
        {"pocket back", {0.8, 0.8, 0}, x, z, {0, 1, 0}, {{0.8, 0.8, b}, {3.2, 0.8, b}, {3.2, 0.8, h}, {0.8, 0.8, h}},
         {0.4, 0.4 / 8}, true},
        {"pocket top", {1, 1, h}, x, y, {0, 0, -1}, {{1, 1, h}, {3, 1, h}, {3.2, 0.8, h}, {0.8, 0.8, h}},
         {0.4, 0.2 / 4}, false},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& want = cases[k];
        SCOPED_TRACE(want.what);
        // A closed cove leaves no step risers, so the first edge's faces follow the shell
        // directly.
        const Face& f = room.faces[kShell + k];
        expect_near(f.origin, want.origin);
        expect_near(f.u, want.u);
        expect_near(f.v, want.v);
        expect_near(f.normal, want.normal);
        const std::vector<V3> got = corners(f);
        ASSERT_EQ(got.size(), want.corners.size());
        for (std::size_t i = 0; i < got.size(); ++i) expect_near(got[i], want.corners[i]);
        ASSERT_TRUE(f.patch.has_value());
        EXPECT_EQ(f.patch->first, want.patch.first);
        EXPECT_NEAR(f.patch->second, want.patch.second, 1e-12);
        EXPECT_EQ(f.occluder, want.occluder);
        EXPECT_FALSE(f.grade.has_value());
        EXPECT_NEAR(geom::dot(f.u, f.v), 0.0, 1e-15);
        EXPECT_NEAR(geom::dot(f.normal, f.u), 0.0, 1e-15);
        EXPECT_NEAR(geom::dot(f.normal, f.v), 0.0, 1e-15);
    }
}

TEST(CovePockets, CloseAnOpenRunWithCapsFacingIntoThePocket) {
    const Room room = built(dropped({rect(1, 1, 3, 3)}, {pocket(0, 0, Stretch{1.0, 3.0})}));
    // Caps come after all the edges of their run, the start cap before the end cap, and this room
    // has no later pocket.
    const Face& start = room.faces[room.faces.size() - 2];
    const Face& end = room.faces.back();
    // The pocket's cross-section as (offset from the opening's edge, height), starting at the lip
    // top on the opening side. The cap keeps the lip's corner square at (0.015, kLip) and leaves
    // the chamfer out.
    const std::vector<P2> section{{0, kLip}, {0.015, kLip}, {0.015, kBase}, {0.2, kBase}, {0.2, kH}, {0, kH}};
    struct Case {
        std::string what;
        const Face* face;
        V3 origin, u, normal;
    };
    // The run starts 1 m along, at (2, 1), heading along +x, and ends 3 m along, at (3, 2),
    // heading along +y. The start cap faces forward and the end cap backward, so both look into
    // the run. In both, u points outward from the opening.
    for (const Case& c : {Case{"start", &start, {2, 1, 0}, {0, -1, 0}, {1, 0, 0}},
                          Case{"end", &end, {3, 2, 0}, {1, 0, 0}, {0, -1, 0}}}) {
        SCOPED_TRACE(c.what);
        const Face& f = *c.face;
        EXPECT_EQ(f.kind, FaceKind::Cove);
        expect_near(f.origin, c.origin);
        expect_near(f.u, c.u);
        expect_near(f.v, V3{0, 0, 1});
        expect_near(f.normal, c.normal);
        EXPECT_EQ(f.outline, section);
        EXPECT_TRUE(f.holes.empty());
        ASSERT_TRUE(f.patch.has_value());
        EXPECT_EQ(f.patch->first, 0.05);
        // The vertical cell is a quarter of the 0.4 m between pocket floor and ceiling, 0.1 m, so
        // the 5 cm limit does not apply to it.
        EXPECT_NEAR(f.patch->second, 0.25 * 0.4, 1e-15);
        EXPECT_TRUE(f.occluder);
    }
}

TEST(CovePockets, TwoCovesEndToEndLeaveOneFreeStretch) {
    // Meeting at 3 m along, at (3, 2), is not an overlap, and both coves still get their own cap
    // there.
    const Room room =
        built(dropped({rect(1, 1, 3, 3)}, {pocket(0, 0, Stretch{1.0, 3.0}), pocket(1, 0, Stretch{3.0, 5.0})}));
    EXPECT_EQ(step_risers(room), 3u);  // the free stretch (5, 9): (2, 3) -> (1, 3) -> (1, 1) -> (2, 1)
    // Each cove turns one corner: two edges of seven faces and two caps.
    EXPECT_EQ(room.faces.size(), kShell + 3 + 2 * (2 * 7 + 2));
    // Three step risers, plus one lip riser for each of the two edges of both coves, make 7.
    EXPECT_EQ(count(room, FaceKind::Riser), 3u + 2 * 2);
    ASSERT_EQ(room.strips.size(), 2u);
    EXPECT_FALSE(room.strips[0].closed);
    EXPECT_FALSE(room.strips[1].closed);
}

TEST(CovePockets, RejectTwoCovesOverlappingOnOneOpening) {
    // The two stretches share the half metre from 2.5 to 3. The refusal names the first pocket
    // because it runs on past the start of the second.
    auto r = Room::build(
        dropped({rect(1, 1, 3, 3)}, {pocket(0, 0, Stretch{1.0, 3.0}), pocket(1, 0, Stretch{2.5, 5.0})}));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, base::InputErrorKind::Geometry);
    EXPECT_EQ(r.error().field, "lights[0]");
    EXPECT_EQ(r.error().message, "this cove runs along the same stretch of a ceiling opening as another cove");
}

TEST(CovePockets, LayTheStripAlongTheMiddleOfThePocketFloor) {
    const Room room = built(dropped({rect(1, 1, 3, 3)}, {pocket(0, 0, std::nullopt, 0.2)}));
    ASSERT_EQ(room.strips.size(), 1u);
    const Strip& strip = room.strips[0];
    const double d = 0.1075;  // 0.015 + (0.2 - 0.015) / 2
    // The path keeps the opening's corners, each moved out by d along both axes, so it runs
    // parallel to the edge at a constant distance.
    const std::vector<P2> want{{1 - d, 1 - d}, {3 + d, 1 - d}, {3 + d, 3 + d}, {1 - d, 3 + d}};
    ASSERT_EQ(strip.path.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(strip.path[i].x, want[i].x, 1e-15);
        EXPECT_NEAR(strip.path[i].y, want[i].y, 1e-15);
    }
    // The strip lies 3.5 mm above the pocket floor, not on it.
    EXPECT_NEAR(strip.height - kBase, 0.0035, 1e-15);
    EXPECT_TRUE(strip.closed);
}

TEST(CovePockets, KeepOneStripPerPocketInPocketOrder) {
    // The second pocket's run is a single point: no faces, but still a strip of that point.
    const Room room = built(dropped({rect(1, 1, 3, 3), rect(4, 1, 5, 2)},
                                    {pocket(0, 1, std::nullopt, 0.1), pocket(1, 0, Stretch{1.0, 1.0})}));
    ASSERT_EQ(room.strips.size(), 2u);
    EXPECT_EQ(room.strips[0].path.size(), 4u);
    // With a depth of 0.1 the middle of the floor lies at 0.015 + 0.085 / 2 = 0.0575 from the
    // edge.
    EXPECT_NEAR(room.strips[0].path[0].x, 4 - 0.0575, 1e-15);
    // A run without length keeps the point on the opening's own edge, with no outward offset.
    EXPECT_EQ(room.strips[1].path, (std::vector<P2>{{2, 1}}));
    EXPECT_FALSE(room.strips[1].closed);
    // These all belong to the first pocket; the point run adds not even end caps.
    EXPECT_EQ(count(room, FaceKind::Cove), 4u * 6);
    // Every opening's ceilings and risers come first, then the pockets in pocket order: the
    // first pocket follows the second opening, so its lip riser starts at (4, 1).
    std::size_t last_ceiling = 0, first_pocket = room.faces.size();
    for (std::size_t i = 0; i < room.faces.size(); ++i) {
        const Face& f = room.faces[i];
        if (f.kind == FaceKind::Ceiling || (f.kind == FaceKind::Riser && f.max.z == room.ceiling)) last_ceiling = i;
        // The first Cove face is a lip top, and the lip riser laid just before it is where the
        // pocket begins, hence i - 1.
        if (f.kind == FaceKind::Cove && first_pocket == room.faces.size()) first_pocket = i - 1;
    }
    EXPECT_EQ(first_pocket, last_ceiling + 1);
    EXPECT_EQ(room.faces[first_pocket].kind, FaceKind::Riser);
    EXPECT_EQ(room.faces[first_pocket].origin, (V3{4, 1, 0}));
}

TEST(CovePockets, RejectOuterLinesPastWallsOrIntoOtherOpenings) {
    const std::string wall = "the cove pocket runs past the space outline (a wall)";
    const std::string opening = "the cove pocket runs into another ceiling opening";
    // An L-shaped room whose inner corner (2, 2) a straight pocket line can cut across.
    const std::vector<P2> ell{{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 6}, {0, 6}};
    // The inner corner (2, 2) lies 0.2 / √2, about 0.141 m, beyond the hypotenuse, so a depth of
    // 0.05 stays short of it and 0.15 passes it.
    const std::vector<P2> wedge{{0.3, 0.3}, {3.5, 0.3}, {0.3, 3.5}};  // hypotenuse x + y = 3.8
    // The perimeter reaches (5, 1.5) after 5.5 m and (1.5, 1.5) after 9 m. A run from 5 to 12
    // therefore goes from (5, 1) round the bend to (1.5, 4.5), and the straight line between its
    // ends leaves the L.
    const std::vector<P2> bend{{0.5, 0.5}, {5, 0.5}, {5, 1.5}, {1.5, 1.5}, {1.5, 5}, {0.5, 5}};
    struct Case {
        std::string what;
        std::vector<P2> outline;
        std::vector<std::vector<P2>> openings;
        std::vector<Pocket> pockets;
        std::string field, message;
    };
    // An empty field marks a room that must build. The outer line has to keep more than 1 mm from
    // the walls: depth 0.998 leaves 2 mm and passes, 0.9995 leaves 0.5 mm and fails. Against the
    // opening that starts at x = 3.3, depth 0.25 reaches 3.25 and passes, while 0.35 puts the
    // corner (3.35, 0.65) inside it.
    const std::vector<Case> cases{
        {"clear of the walls by 2 mm", rect(0, 0, 6, 4), {rect(1, 1, 3, 3)}, {pocket(0, 0, std::nullopt, 0.998)}, "",
         ""},
        {"within 1 mm of a wall", rect(0, 0, 6, 4), {rect(1, 1, 3, 3)}, {pocket(0, 0, std::nullopt, 0.9995)},
         "lights[0]", wall},
        {"through a wall", rect(0, 0, 6, 4), {rect(1, 1, 3, 3)}, {pocket(0, 0, std::nullopt, 1.2)}, "lights[0]", wall},
        {"the later pocket fails", rect(0, 0, 6, 4), {rect(1, 1, 3, 3)},
         {pocket(0, 0, Stretch{0, 2}, 0.5), pocket(1, 0, Stretch{4, 6}, 1.5)}, "lights[1]", wall},
        {"short of the inner corner", ell, {wedge}, {pocket(0, 0, std::nullopt, 0.05)}, "", ""},
        {"across the inner corner", ell, {wedge}, {pocket(0, 0, std::nullopt, 0.15)}, "lights[0]", wall},
        {"around a bent opening", ell, {bend}, {pocket(0, 0, std::nullopt, 0.05)}, "", ""},
        // The open run's points stay in the two wings; its closing segment cuts the corner.
        {"closing segment of an open run", ell, {bend}, {pocket(0, 0, Stretch{5.0, 12.0}, 0.05)}, "lights[0]", wall},
        {"short of another opening", rect(0, 0, 6, 4), {rect(1, 1, 3, 3), rect(3.3, 0.5, 5, 3.5)},
         {pocket(0, 0, std::nullopt, 0.25)}, "", ""},
        {"into another opening", rect(0, 0, 6, 4), {rect(1, 1, 3, 3), rect(3.3, 0.5, 5, 3.5)},
         {pocket(0, 0, std::nullopt, 0.35)}, "lights[0]", opening},
        // Only the line's points are tested against other openings, not the segments between.
        {"past another opening between points", rect(0, 0, 6, 4), {rect(1, 1, 3, 3), rect(3.3, 1, 5, 3)},
         {pocket(0, 0, std::nullopt, 0.35)}, "", ""},
        // Point 1 lies in the other opening before points 2 and 3 come within 1 mm of the wall.
        {"first failing point decides", rect(0, 0, 6, 3.5), {rect(1.5, 1, 3, 3), rect(3.45, 0.1, 5, 0.9)},
         {pocket(0, 0, std::nullopt, 0.4995)}, "lights[0]", opening},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoomSpec s = room_of(c.outline, kH);
        s.drop = Drop{c.openings, kH - kS};
        s.pockets = c.pockets;
        auto r = Room::build(s);
        if (c.field.empty()) {
            EXPECT_TRUE(r.ok()) << r.error().field << ": " << r.error().message;
            continue;
        }
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, base::InputErrorKind::Geometry);
        EXPECT_EQ(r.error().field, c.field);
        EXPECT_EQ(r.error().message, c.message);
    }
}

TEST(CovePockets, RejectAPocketOnAMissingOpening) {
    RoomSpec no_drop = room_of(rect(0, 0, 6, 4), kH);
    no_drop.pockets.push_back(pocket(0, 0, std::nullopt));
    // Covers both ways an opening can be absent: index 1 where there is one opening, and index 0
    // in a room without any drop.
    for (const RoomSpec& s : {dropped({rect(1, 1, 3, 3)}, {pocket(0, 1, std::nullopt)}), no_drop}) {
        auto r = Room::build(s);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, base::InputErrorKind::Geometry);
        EXPECT_EQ(r.error().field, "lights[0]");
        EXPECT_EQ(r.error().message, "the cove follows no raised ceiling opening");
    }
}

TEST(CovePockets, GiveARepeatedOpeningPointNoFacesInsteadOfUndefinedNormals) {
    // The doubled point (3, 1) makes an edge of length zero, whose direction would come from
    // dividing zero by zero.
    const std::vector<P2> repeated{{1, 1}, {3, 1}, {3, 1}, {3, 3}, {1, 3}};
    // Both kinds of run meet the zero-length edge: the ring includes it, and [1, 3] turns the
    // corner at 2 m, exactly where it lies.
    for (const std::optional<Stretch>& st : {std::optional<Stretch>{}, std::optional<Stretch>{Stretch{1.0, 3.0}}}) {
        SCOPED_TRACE(st ? "open" : "closed");
        const Room room = built(dropped({repeated}, {pocket(0, 0, st)}));
        std::size_t pocket_faces = 0;
        for (const Face& f : room.faces) {
            // In the open case this also lets the step risers of the free stretch through, which
            // is why the final count subtracts them.
            if (f.kind != FaceKind::Cove && f.kind != FaceKind::Riser) continue;
            ++pocket_faces;
            // A not-a-number length fails this check too, since no comparison with it holds.
            EXPECT_NEAR(geom::len(f.normal), 1.0, 1e-15);
            EXPECT_NEAR(geom::len(f.u), 1.0, 1e-15);
            EXPECT_TRUE(std::isfinite(f.area));
        }
        EXPECT_GT(pocket_faces, 0u);
        // The four real edges (two of them for the open run) keep their seven faces.
        EXPECT_EQ(count(room, FaceKind::Cove) + count(room, FaceKind::Riser) - step_risers(room),
                  st ? 2u * 7 + 2 : 4u * 7);
    }
}

}  // namespace
}  // namespace oreth::room
