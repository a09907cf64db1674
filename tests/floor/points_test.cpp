/*
 * Checks that floor_receivers flattens the points of each space into one list, where space s owns
 * the entries from offsets[s] up to, but not including, offsets[s + 1].
 */
#include "floor/points.h"

#include <gtest/gtest.h>

namespace oreth::floor::points {
namespace {

TEST(FloorReceivers, SpaceBySpaceReceiversThenDisplayPointsFacingUp) {
    std::vector<results::points::Points> pts(3);
    pts[0].receivers = {{{1, 2, 0.8}, {0, 0, 1}}, {{3, 4, 1.0}, {1, 0, 0}}};
    pts[2].receivers = {{{5, 6, 0.8}, {0, 0, 1}}};
    results::display::Display d;
    // Two of the three cells are set, so the grid yields two points.
    d.grid.mask = {true, false, true};
    d.grid.nx = 3;
    d.grid.ny = 1;
    pts[2].display = d;
    const std::size_t fine = pts[2].display->grid.points().size();
    ASSERT_EQ(fine, 2u);

    const FloorReceivers r = floor_receivers(pts);
    // Space 1 has no points and repeats the offset 2; space 2 adds one receiver and then its two
    // display points, ending at 5.
    ASSERT_EQ(r.offsets, (std::vector<std::size_t>{0, 2, 2, 3 + fine}));
    ASSERT_EQ(r.list.size(), 3 + fine);
    EXPECT_EQ(r.list[1].space, 0u);
    EXPECT_EQ(r.list[1].normal.x, 1.0);
    EXPECT_EQ(r.list[2].space, 2u);
    EXPECT_EQ(r.list[2].point.x, 5.0);
    for (std::size_t i = 3; i < r.list.size(); ++i) {
        EXPECT_EQ(r.list[i].space, 2u);
        EXPECT_EQ(r.list[i].normal.z, 1.0);
        EXPECT_EQ(r.list[i].point.x, pts[2].display->grid.points()[i - 3].x);
    }
}

TEST(FloorReceivers, NoSpacesGiveOneOffset) {
    const FloorReceivers r = floor_receivers({});
    EXPECT_TRUE(r.list.empty());
    EXPECT_EQ(r.offsets, std::vector<std::size_t>{0});
}

}  // namespace
}  // namespace oreth::floor::points
