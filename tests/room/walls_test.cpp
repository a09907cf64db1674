/*
 * Builds small rooms and checks the wall faces that result: their outlines, the holes cut into
 * them and the normals pointing into the room. Most rooms are 6 by 4 and 3 high, with apertures,
 * furniture boxes or solids added to the specification before the build. Whatever stands flush
 * against a wall becomes a hole in it instead of a face of its own. Openings that do not fit must
 * make the build fail with the field at fault and a fixed message. The last test checks the
 * distance rule for standing against a wall directly.
 */
#include "room/walls.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "room/build.h"
#include "support/room_builders.h"

namespace oreth::room {
namespace {

using geom::P2;
using test::aperture;
using test::box;
using test::rect;
using test::room_of;

// Finds the face of this kind and index and reports a failure for each further match, in which
// case the last one is returned. The reference points into the room's face list, so the room has
// to outlive it.
const Face& only(const Room& room, FaceKind kind, std::size_t index) {
    const Face* found = nullptr;
    for (const Face& f : room.faces)
        if (f.kind == kind && f.index == index) {
            EXPECT_EQ(found, nullptr) << "more than one face";
            found = &f;
        }
    EXPECT_NE(found, nullptr);
    return *found;
}

// Corners in wall coordinates, x along the wall from its start and y the height. The order, from
// the lower start corner counter-clockwise, matters because holes are compared as exact point
// lists.
std::vector<P2> hole(double from, double bottom, double to, double top) {
    return {P2{from, bottom}, P2{to, bottom}, P2{to, top}, P2{from, top}};
}

TEST(Walls, CutOpeningsAndFillThemWithApertureFaces) {
    RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
    s.apertures.push_back(aperture(0, 0, 1.0, 2.5, 0.9, 2.1));
    s.apertures.push_back(aperture(1, 0, 3.0, 4.0, 0.0, 2.2));
    auto r = Room::build(s);
    ASSERT_TRUE(r.ok());
    const Room& room = *r;
    ASSERT_EQ(room.faces[1].kind, FaceKind::Wall);
    const Face& wall = room.faces[1];
    EXPECT_EQ(wall.outline, (std::vector<P2>{P2{0, 0}, P2{6, 0}, P2{6, 3}, P2{0, 3}}));
    // Holes follow the order of the apertures. The second one starts at height 0 and touches the
    // wall's lower edge, yet it stays a hole and leaves the outline a plain rectangle.
    EXPECT_EQ(wall.holes, (std::vector<std::vector<P2>>{hole(1.0, 0.9, 2.5, 2.1), hole(3.0, 0.0, 4.0, 2.2)}));
    // 18 - 1.8 - 2.2 = 14: the area is what remains of the wall after its holes.
    EXPECT_NEAR(wall.area, 18.0 - 1.5 * 1.2 - 1.0 * 2.2, 1e-12);
    EXPECT_EQ(wall.normal, (geom::V3{0, 1, 0}));  // into the counter-clockwise room
    // Aperture faces come straight after their wall and share its origin and axes, so a hole's
    // points serve unchanged as the outline. Both carry index 0, the wall they stand in.
    for (std::size_t k = 0; k < 2; ++k) {
        const Face& a = room.faces[2 + k];
        EXPECT_EQ(a.kind, FaceKind::Aperture);
        EXPECT_EQ(a.index, 0u);
        EXPECT_EQ(a.outline, wall.holes[k]);
        EXPECT_EQ(a.origin, wall.origin);
        EXPECT_EQ(a.u, wall.u);
        EXPECT_EQ(a.normal, wall.normal);
        EXPECT_FALSE(a.occluder);
    }
    EXPECT_EQ(room.faces[4].kind, FaceKind::Wall);
}

TEST(Walls, FaceIntoAClockwiseRoom) {
    // The first wall goes up from (0, 0) to (0, 4) with the room on its right, the opposite side
    // from a counter-clockwise outline.
    const RoomSpec s = room_of({P2{0, 0}, P2{0, 4}, P2{6, 4}, P2{6, 0}}, 3.0);
    auto r = Room::build(s);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->faces[1].normal, (geom::V3{1, 0, 0}));  // wall along x = 0
}

TEST(Walls, TakeAFlushBoxAsACutAndKeepItsOtherSides) {
    RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
    // The near side is projected onto the wall: the hole runs from 2.0 to 3.0 and up to 0.75 as if
    // there were no gap, and that side gets no furniture face.
    s.boxes.push_back(box(0, 2.0, 0.01, 3.0, 0.6, 0.0, 0.75));  // 1 cm off wall 0
    auto r = Room::build(s);
    ASSERT_TRUE(r.ok());
    std::size_t sides = 0;
    for (const Face& f : r->faces)
        if (f.kind == FaceKind::Furniture && f.normal.z == 0.0) ++sides;
    EXPECT_EQ(sides, 3u);
    EXPECT_EQ(only(*r, FaceKind::Wall, 0).holes, (std::vector<std::vector<P2>>{hole(2.0, 0.0, 3.0, 0.75)}));
}

TEST(Walls, CutAThinBoardAgainstAWallOnce) {
    // A whiteboard 20 mm deep: its short sides lie across the wall and its far side repeats
    // the near one; all three must collapse into the one cut of the near side.
    for (const double depth : {0.02, 0.005}) {
        SCOPED_TRACE(depth);
        RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
        s.boxes.push_back(box(0, 1.0, 0.0, 3.0, depth, 0.9, 2.1));
        auto r = Room::build(s);
        ASSERT_TRUE(r.ok()) << r.error().message;
        EXPECT_EQ(only(*r, FaceKind::Wall, 0).holes, (std::vector<std::vector<P2>>{hole(1.0, 0.9, 3.0, 2.1)}));
        std::size_t furniture = 0;
        for (const Face& f : r->faces) furniture += f.kind == FaceKind::Furniture ? 1 : 0;
        EXPECT_EQ(furniture, 2u);  // top and bottom; every side stands against the wall
    }
}

TEST(Walls, CutTheWallsAroundAPillarInACorner) {
    RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
    // Two of the pillar's sides lie on walls 1 and 2, which leaves two faces to the room. As wall
    // 2 starts at this corner, its hole begins at 0 and ends at 0.4, while on wall 1 it takes the
    // last stretch from 3.6 to 4.0.
    s.solids.push_back(test::solid(rect(5.6, 3.6, 6.0, 4.0)));
    auto r = Room::build(s);
    ASSERT_TRUE(r.ok());
    std::size_t solid_faces = 0;
    for (const Face& f : r->faces) solid_faces += f.kind == FaceKind::Solid ? 1 : 0;
    EXPECT_EQ(solid_faces, 2u);
    // Wall 1 runs from (6, 0) up to (6, 4); wall 2 from (6, 4) back to (0, 4).
    EXPECT_EQ(only(*r, FaceKind::Wall, 1).holes, (std::vector<std::vector<P2>>{hole(3.6, 0.0, 4.0, 3.0)}));
    const auto& h2 = only(*r, FaceKind::Wall, 2).holes;
    ASSERT_EQ(h2.size(), 1u);
    // 6.0 - 5.6 need not be exactly 0.4 in doubles, hence the tolerance.
    EXPECT_NEAR(h2[0][0].x, 0.0, 1e-12);
    EXPECT_NEAR(h2[0][1].x, 0.4, 1e-12);
}

TEST(Walls, DropSolidContactsThatClashWithAnOpening) {
    RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
    s.apertures.push_back(aperture(0, 0, 1.0, 2.0, 0.0, 2.0));
    // The solid would cut 1.5 to 2.5 and the aperture already takes 1.0 to 2.0. The solid's cut
    // gives way and the build succeeds, whereas a furniture box in such a clash is an error.
    s.solids.push_back(test::solid(rect(1.5, 0.0, 2.5, 0.5)));
    auto r = Room::build(s);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(only(*r, FaceKind::Wall, 0).holes, (std::vector<std::vector<P2>>{hole(1.0, 0.0, 2.0, 2.0)}));
}

TEST(Walls, RiseToTheCeilingUnderARaisedOpeningAlongThem) {
    RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
    // One edge of the opening, x = 6, lies along wall 1. Between 1 and 3 the wall therefore goes
    // up to 3.0, and elsewhere it ends at the soffit, 3.0 - 0.5 = 2.5. The aperture fits because
    // it stays within the raised part.
    s.drop = Drop{{rect(4, 1, 6, 3)}, 0.5};
    s.apertures.push_back(aperture(0, 1, 1.5, 2.5, 1.0, 3.0));  // up to the ceiling, under the opening
    auto r = Room::build(s);
    ASSERT_TRUE(r.ok()) << r.error().message;
    const Face& wall = only(*r, FaceKind::Wall, 1);
    EXPECT_EQ(wall.outline, (std::vector<P2>{P2{0, 0}, P2{4, 0}, P2{4, 2.5}, P2{3, 2.5}, P2{3, 3}, P2{1, 3},
                                             P2{1, 2.5}, P2{0, 2.5}}));
    EXPECT_EQ(wall.holes, (std::vector<std::vector<P2>>{hole(1.5, 1.0, 2.5, 3.0)}));
    std::size_t risers = 0;
    for (const Face& f : r->faces) risers += f.kind == FaceKind::Riser ? 1 : 0;
    EXPECT_EQ(risers, 3u);  // the edge along the wall has none
}

// One specification and the error it must cause; an empty field means that the build must succeed,
// and the message is then ignored.
struct Rejection {
    std::string what;
    RoomSpec spec;
    std::string field;
    std::string message;
};

void expect_rejections(const std::vector<Rejection>& cases) {
    for (const Rejection& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = Room::build(c.spec);
        if (c.field.empty()) {
            // The streamed text is evaluated just when the check fails, so error() is not called
            // on a successful result.
            EXPECT_TRUE(r.ok()) << r.error().field << ": " << r.error().message;
            continue;
        }
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, base::InputErrorKind::Geometry);
        EXPECT_EQ(r.error().field, c.field);
        EXPECT_EQ(r.error().message, c.message);
    }
}

TEST(Walls, RejectOpeningsThatDoNotFitTheirWall) {
    const std::string past = "runs past the end of its wall";
    const std::string above = "reaches above the ceiling at this wall";
    const std::string clash = "overlaps another opening or furniture item on the same wall";
    auto with = [](std::vector<Aperture> a) {
        RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
        s.apertures = std::move(a);
        return s;
    };
    // Wall 1 lies at x = 6 and the opening ends at x = 2, so the wall stops at 2.5 and a top of
    // 3.0 is too high, though it would fit under the full ceiling.
    RoomSpec dropped = with({aperture(0, 1, 1.5, 2.5, 1.0, 3.0)});
    dropped.drop = Drop{{rect(1, 1, 2, 2)}, 0.5};  // the opening does not reach wall 1
    // The two share 1.5 to 2.0 along the wall and 0.8 to 0.9 in height. The error names the box,
    // not the window.
    RoomSpec box_and_window = with({aperture(0, 0, 1.0, 2.0, 0.8, 2.0)});
    box_and_window.boxes.push_back(box(0, 1.5, 0.0, 2.5, 0.5, 0.0, 0.9));
    // The limits themselves are allowed: an aperture may fill the whole wall, and two may share an
    // edge. Of two that overlap, the later one is named. A width of 0.5 mm is reported with the
    // same message as running past the end.
    expect_rejections({
        {"within the wall", with({aperture(0, 1, 0.0, 4.0, 0.0, 3.0)}), "", ""},
        {"past the far end", with({aperture(0, 1, 3.0, 4.01, 1.0, 2.0)}), "apertures[0]", past},
        {"before the start", with({aperture(0, 1, -0.01, 1.0, 1.0, 2.0)}), "apertures[0]", past},
        {"narrower than 1 mm", with({aperture(0, 1, 1.0, 1.0005, 1.0, 2.0)}), "apertures[0]", past},
        {"above the ceiling", with({aperture(0, 1, 1.0, 2.0, 1.0, 3.01)}), "apertures[0]", above},
        {"above the soffit", dropped, "apertures[0]", above},
        {"sharing an edge", with({aperture(0, 0, 1.0, 2.0, 0.8, 2.0), aperture(1, 0, 2.0, 3.0, 0.8, 2.0)}), "", ""},
        {"overlapping by 1 cm",
         with({aperture(0, 0, 1.0, 2.0, 0.8, 2.0), aperture(1, 0, 1.99, 3.0, 0.8, 2.0)}), "apertures[1]", clash},
        {"one above the other",
         with({aperture(0, 0, 1.0, 2.0, 0.0, 1.0), aperture(1, 0, 1.0, 2.0, 1.0, 2.0)}), "", ""},
        {"on different walls", with({aperture(0, 0, 1.0, 2.0, 0.8, 2.0), aperture(1, 2, 1.0, 2.0, 0.8, 2.0)}), "", ""},
        {"a box under a window", box_and_window, "furniture.items[0]", clash},
    });
}

TEST(Walls, FlushWallIsTheFirstEdgeWithinTwoCentimetres) {
    const geom::Outline o = geom::Outline::make(rect(0, 0, 6, 4));
    EXPECT_EQ(flush_wall(o, P2{1, 0.02}, P2{2, 0.0}), std::optional<std::size_t>(0));
    // Both points have to be close enough: the second one touches the wall, but the first, 1 mm
    // over the limit, rules the segment out.
    EXPECT_EQ(flush_wall(o, P2{1, 0.021}, P2{2, 0.0}), std::nullopt);
    // Both points lie exactly on edge 1 and no more than 1 cm from edge 0, so the order of the
    // edges decides, not the smaller distance.
    EXPECT_EQ(flush_wall(o, P2{6, 0}, P2{6, 0.01}), std::optional<std::size_t>(0));  // the corner: first edge wins
}

}  // namespace
}  // namespace oreth::room
