/*
 * Checks how Room::build accepts or rejects furniture and fixed items, and which faces an accepted
 * box gets. A table of room specs goes through the build, and each outcome is compared with an
 * expected field and message. The footprint test behind the overlap rule is then called directly
 * with pairs of polygons, and the last test looks at the position and direction of a single box's
 * faces.
 */
#include "room/boxes.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "room/build.h"
#include "support/room_builders.h"

namespace oreth::room {
namespace {

using geom::P2;
using test::box;
using test::rect;
using test::room_of;

struct Rejection {
    std::string what;
    RoomSpec spec;
    std::string field;    // empty: the room builds
    std::string message;
};

// The room is 6 x 4 m and 3 m high, with coordinates in metres. Boxes are named in errors by their
// place in this list.
RoomSpec with(std::vector<BoxItem> boxes) {
    RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
    s.boxes = std::move(boxes);
    return s;
}

TEST(Boxes, RejectItemsInOrder) {
    const std::string outside = "the furniture item stands outside the space outline";
    const std::string ceiling = "the furniture item reaches the ceiling";
    RoomSpec l_shape = room_of({P2{0, 0}, P2{6, 0}, P2{6, 2}, P2{2, 2}, P2{2, 4}, P2{0, 4}}, 3.0);
    BoxItem turned = box(0, 0, 0, 1, 1, 0.0, 0.7);                   // corners inside, one edge cuts the notch
    // The edge from (3.0, 1.8) to (1.8, 3.0) follows x + y = 4.8 and passes through (2.4, 2.4),
    // inside the notch beyond (2, 2). Testing the corners alone would accept this box.
    turned.corners = {P2{1.8, 3.0}, P2{1.3, 2.5}, P2{2.5, 1.3}, P2{3.0, 1.8}};
    l_shape.boxes.push_back(turned);
    RoomSpec l_ok = l_shape;
    l_ok.boxes[0] = box(0, 1.0, 1.0, 2.0, 2.0, 0.0, 0.7);           // touches the inner corner only
    RoomSpec dropped = with({box(0, 1, 1, 2, 2, 0.0, 2.5)});
    // The soffit is at 3.0 - 0.5 = 2.5 m, exactly the top of the box. The opening above covers the
    // whole box, and still the box is rejected.
    dropped.drop = Drop{{rect(0.5, 0.5, 2.5, 2.5)}, 0.5};            // the soffit counts even under an opening
    RoomSpec fixed_high = with({});
    fixed_high.prisms.push_back(test::prism(0, rect(1, 1, 2, 2), 0.0, 3.0));
    RoomSpec excluded = with({box(0, 1, 1, 2, 2, 0.0, 0.7), box(1, 1.5, 1.5, 2.5, 2.5, 0.0, 0.7)});
    excluded.excluded = {0};
    // The limits show in pairs: 0.5 mm outside the outline passes and 2 mm does not; a top at
    // 2.999 passes and one at 3.0 does not. Of two overlapping boxes the later one is reported and
    // names the earlier. Sharing an edge, a corner or a level is no overlap, and a rug may lie
    // under a table but not over another rug.
    const std::vector<Rejection> cases{
        {"inside", with({box(0, 1, 1, 2, 2, 0.0, 0.7)}), "", ""},
        {"half a millimetre outside", with({box(0, -0.0005, 1, 1, 2, 0.0, 0.7)}), "", ""},
        {"2 mm outside", with({box(0, -0.002, 1, 1, 2, 0.0, 0.7)}), "furniture.items[0]", outside},
        {"across the notch of an L", l_shape, "furniture.items[0]", outside},
        {"at the inner corner of an L", l_ok, "", ""},
        {"top at the ceiling", with({box(0, 1, 1, 2, 2, 0.0, 3.0)}), "furniture.items[0]", ceiling},
        {"top at the soffit", dropped, "furniture.items[0]", ceiling},
        {"just below the ceiling", with({box(0, 1, 1, 2, 2, 0.0, 2.999)}), "", ""},
        {"fixed item at the ceiling", fixed_high, "fixedItems[0]", "the fixed item reaches the ceiling"},
        {"overlapping", with({box(0, 1, 1, 2, 2, 0.0, 0.7), box(1, 1.5, 1.5, 2.5, 2.5, 0.0, 0.7)}),
         "furniture.items[1]", "overlaps the furniture item at furniture.items[0]"},
        {"overlapping with flush edges", with({box(0, 0, 0, 2, 1, 0.0, 0.7), box(1, 1.5, 0, 3.5, 1, 0.0, 0.7)}),
         "furniture.items[1]", "overlaps the furniture item at furniture.items[0]"},
        {"one inside the other", with({box(0, 1, 1, 3, 3, 0.0, 0.7), box(1, 1.5, 1.5, 2.5, 2.5, 0.0, 0.7)}),
         "furniture.items[1]", "overlaps the furniture item at furniture.items[0]"},
        {"touching along an edge", with({box(0, 0, 0, 2, 1, 0.0, 0.7), box(1, 2, 0, 4, 1, 0.0, 0.7)}), "", ""},
        {"touching at a corner", with({box(0, 0, 0, 2, 1, 0.0, 0.7), box(1, 2, 1, 4, 2, 0.0, 0.7)}), "", ""},
        {"standing on another", with({box(0, 1, 1, 2, 2, 0.0, 0.7), box(1, 1, 1, 2, 2, 0.7, 1.7)}), "", ""},
        {"a rug under a table", with({box(0, 1, 1, 2, 2, 0.0, 0.7), box(1, 0.5, 0.5, 1.5, 1.5, 0.0, 0.01, true)}),
         "", ""},
        {"two overlapping rugs",
         with({box(0, 1, 1, 2, 2, 0.0, 0.01, true), box(1, 1.5, 1.5, 2.5, 2.5, 0.0, 0.01, true)}),
         "furniture.items[1]", "overlaps the furniture item at furniture.items[0]"},
        {"an excluded box overlaps nothing", excluded, "", ""},
    };
    for (const Rejection& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = Room::build(c.spec);
        if (c.field.empty()) {
            // The message is built only if the expectation fails, so error() is not read from a
            // room that was built.
            EXPECT_TRUE(r.ok()) << r.error().field << ": " << r.error().message;
            continue;
        }
        // This has to be an ASSERT, because the lines below read the error.
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, base::InputErrorKind::Geometry);
        EXPECT_EQ(r.error().field, c.field);
        EXPECT_EQ(r.error().message, c.message);
    }
}

TEST(Boxes, FootprintsOverlapOnlyWithCommonArea) {
    struct Case {
        std::vector<P2> a, b;
        bool overlap;
    };
    const std::vector<P2> diamond{P2{2, 0}, P2{3, 1}, P2{2, 2}, P2{1, 1}};
    // The diamond's lower left edge follows x + y = 2. The corner (1.4, 0.6) lies on it and only
    // touches, while (1.4, 0.7) reaches 2.1 and cuts in. The bounding boxes overlap in both cases,
    // so comparing extents along x and y is not enough.
    for (const Case& c : {Case{rect(0, 0, 2, 1), rect(1.5, 0, 3.5, 1), true},
                          Case{rect(0, 0, 2, 1), rect(2, 0, 4, 1), false},
                          Case{rect(0, 0, 2, 1), rect(2, 1, 4, 2), false},
                          Case{rect(0, 0, 2, 1), rect(0, 0, 2, 1), true},
                          Case{diamond, rect(0, 0, 1, 1), false},        // meets the diamond's corner
                          Case{diamond, rect(0, 0, 1.4, 0.6), false},    // touches the diamond's edge
                          Case{diamond, rect(0, 0, 1.4, 0.7), true}}) {
        EXPECT_EQ(footprints_overlap(c.a, c.b), c.overlap);
        // Swapping the footprints must not change the answer.
        EXPECT_EQ(footprints_overlap(c.b, c.a), c.overlap);
    }
}

TEST(Boxes, MakeFacesThatPointAwayFromTheBox) {
    auto r = Room::build(with({box(0, 1, 1, 2, 3, 0.5, 1.0)}));
    ASSERT_TRUE(r.ok());
    const std::vector<Face>& f = r->faces;
    // Face 0 is the floor, so the box starts at 1 with its top, then its bottom, then four sides.
    // The bottom exists because the box hangs at 0.5 m.
    EXPECT_EQ(f[1].normal, (geom::V3{0, 0, 1}));
    EXPECT_EQ(f[1].origin.z, 1.0);
    EXPECT_EQ(f[2].normal, (geom::V3{0, 0, -1}));
    EXPECT_EQ(f[2].origin.z, 0.5);
    const geom::V3 centre{1.5, 2.0, 0.75};
    for (std::size_t i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(f[i].occluder);
        EXPECT_EQ(f[i].index, 0u);
        const geom::V3 mid = (f[i].min + f[i].max) * 0.5;
        // The vector from the box centre to the face centre points outwards, so a positive product
        // means that the normal does too.
        EXPECT_GT(geom::dot(f[i].normal, mid - centre), 0.0);
    }
    EXPECT_NEAR(f[3].area, 0.5, 1e-12);  // side over (1,1)-(2,1), 0.5 m high
}

}  // namespace
}  // namespace oreth::room
