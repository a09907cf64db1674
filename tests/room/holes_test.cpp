/*
 * Checks how the footprints of items standing on the floor become holes in the floor face, and how
 * a rug gets holes of its own. The tests fill a 6 by 4 room specification and pass it to floor,
 * footprints or Room::build, or hand rectangles straight to merge_footprints. Expected areas are
 * worked out by hand from the rectangles.
 */
#include "room/holes.h"

#include <vector>

#include <gtest/gtest.h>

#include "geom/poly2.h"
#include "room/build.h"
#include "support/room_builders.h"

namespace oreth::room {
namespace {

using geom::P2;
using test::box;
using test::rect;
using test::room_of;

double area_of(const std::vector<std::vector<P2>>& polys) {
    double a = 0.0;
    // The absolute value makes each ring's winding irrelevant. Rings that overlap would be counted
    // twice.
    for (const auto& p : polys) a += std::fabs(geom::signed_area(p));
    return a;
}

TEST(Holes, TouchingFootprintsMergeIntoOneFloorHole) {
    RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
    s.boxes.push_back(box(0, 1, 1, 2, 2, 0.0, 0.7));
    s.boxes.push_back(box(1, 2, 1, 3, 1.5, 0.0, 0.7));    // shares part of the edge x = 2
    s.boxes.push_back(box(2, 4, 3, 5, 3.5, 0.0, 0.7));    // stands apart
    s.boxes.push_back(box(3, 1, 3, 2, 3.5, 1.0, 1.5));    // hangs above the floor: no hole
    const Face f = floor(s);
    EXPECT_EQ(f.kind, FaceKind::Floor);
    EXPECT_EQ(f.normal, (geom::V3{0, 0, 1}));
    ASSERT_EQ(f.holes.size(), 2u);
    // The merged ring is 1 x 1 plus 1 x 0.5, so 1.5; the lone 1 x 0.5 footprint brings the total
    // cut from the floor to 2.0.
    EXPECT_NEAR(std::fabs(geom::signed_area(f.holes[0])), 1.5, 1e-12);
    EXPECT_EQ(f.holes[1], rect(4, 3, 5, 3.5));
    EXPECT_NEAR(f.area, 24.0 - 2.0, 1e-12);
}

TEST(Holes, FootprintsThatOnlyShareACornerStaySeparate) {
    // The union of two squares meeting at one corner has two outer rings: no merge.
    const auto merged = merge_footprints({rect(0, 0, 1, 1), rect(1, 1, 2, 2)});
    EXPECT_EQ(merged.size(), 2u);
    // An L of three touching footprints merges into one ring, whatever the order.
    const auto chain = merge_footprints({rect(0, 0, 1, 1), rect(2, 0, 3, 1), rect(1, 0, 2, 1)});
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_NEAR(geom::signed_area(chain[0]), 3.0, 1e-12);
}

TEST(Holes, ARingOfFootprintsCoversTheGapItEncloses) {
    const auto merged =
        merge_footprints({rect(0, 0, 3, 1), rect(2, 1, 3, 3), rect(0, 2, 2, 3), rect(0, 1, 1, 2)});
    // The footprints cover 3 + 2 + 2 + 1 = 8 and leave the unit square from (1, 1) to (2, 2) open.
    // An area of 9 means only the outer ring is kept.
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_NEAR(geom::signed_area(merged[0]), 9.0, 1e-12);
}

TEST(Holes, ARugHalfUnderATableHasTheTablesPartAsAHole) {
    RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
    s.boxes.push_back(box(0, 1, 1, 2, 2, 0.0, 0.7));
    s.boxes.push_back(box(1, 1.5, 0.5, 3.5, 1.5, 0.0, 0.01, true));
    auto r = Room::build(s);
    ASSERT_TRUE(r.ok());
    const Face& floor_face = r->faces[0];
    // The rug's face comes straight after the floor, ahead of the table's faces, though the table
    // is the first box.
    const Face& rug = r->faces[1];
    EXPECT_EQ(rug.kind, FaceKind::Furniture);
    EXPECT_EQ(rug.index, 1u);
    EXPECT_FALSE(rug.occluder);
    EXPECT_EQ(rug.origin.z, 0.0);
    ASSERT_EQ(rug.holes.size(), 1u);
    // Table and rug share x from 1.5 to 2 and y from 1 to 1.5, which is 0.5 x 0.5.
    EXPECT_NEAR(area_of(rug.holes), 0.25, 1e-12);
    EXPECT_TRUE(rug.holed);
    // The floor's hole is the union of table and rug (they overlap), one ring.
    ASSERT_EQ(floor_face.holes.size(), 1u);
    EXPECT_NEAR(area_of(floor_face.holes), 1.0 + 2.0 - 0.25, 1e-12);
}

TEST(Holes, ExcludedAndFlatBoxesLeaveTheStandingFootprints) {
    RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
    s.boxes.push_back(box(0, 1, 1, 2, 2, 0.0, 0.7));
    s.boxes.push_back(box(1, 3, 1, 4, 2, 0.0, 0.01, true));
    s.boxes.push_back(box(2, 4.5, 1, 5, 2, 0.0, 0.7));
    s.prisms.push_back(test::prism(0, rect(1, 3, 2, 3.5), 0.0, 1.0));
    s.prisms.push_back(test::prism(1, rect(3, 3, 4, 3.5), 0.5, 1.0));
    s.excluded = {2};
    // Box 2 is excluded and prism 1 starts at 0.5, so neither appears in either list. The flag
    // decides only whether the flat box is included, and boxes come before prisms.
    EXPECT_EQ(footprints(s, false), (std::vector<std::vector<P2>>{rect(1, 1, 2, 2), rect(1, 3, 2, 3.5)}));
    EXPECT_EQ(footprints(s, true),
              (std::vector<std::vector<P2>>{rect(1, 1, 2, 2), rect(3, 1, 4, 2), rect(1, 3, 2, 3.5)}));
}

}  // namespace
}  // namespace oreth::room
