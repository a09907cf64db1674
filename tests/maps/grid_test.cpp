#include "maps/grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "room/face.h"
#include "support/radiosity_rooms.h"
#include "support/room_builders.h"

namespace oreth::maps {
namespace {

using geom::V3;
using room::Face;
using room::FaceKind;

Face floor_face(double w, double d) { return test::level_face(FaceKind::Floor, 0, 0, w, d, 0.0, true); }

Face wall_face(double length, double height) {
    return Face::upright(FaceKind::Wall, 0, P2{0, 0}, P2{length, 0}, 0.0, height, 0.0, 1.0);
}

TEST(TexelGrid, HorizontalFacesTakeTheBaseTexelAndVerticalOnesHalfOfIt) {
    const TexelGrid f = TexelGrid::direct(floor_face(4.0, 3.0), 0.1);
    EXPECT_EQ(f.nu, 40u);
    EXPECT_EQ(f.nv, 30u);
    EXPECT_DOUBLE_EQ(f.cell.x, 0.1);
    const TexelGrid w = TexelGrid::direct(wall_face(4.0, 2.5), 0.1);
    EXPECT_EQ(w.nu, 80u);
    EXPECT_EQ(w.nv, 50u);
    EXPECT_DOUBLE_EQ(w.cell.y, 0.05);
}

TEST(TexelGrid, NarrowFacesGetAtLeastFourTexelsAndStepsOfAtLeast4Millimetres) {
    struct Case {
        double width_m;
        std::uint64_t across;
    };
    for (const Case& c : {Case{0.010, 3}, Case{0.016, 4}, Case{0.3, 4}, Case{0.002, 1}, Case{0.0, 1}}) {
        SCOPED_TRACE(c.width_m);
        const TexelGrid g = TexelGrid::direct(floor_face(2.0, c.width_m), 0.5);
        EXPECT_EQ(g.nv, c.across);
        EXPECT_EQ(g.nu, 4u);  // 2 m with 0.5 m texels
    }
}

TEST(TexelGrid, CoarseGridIsAtLeast15CentimetresAnd75OnFurniture) {
    const Face f = floor_face(3.0, 0.2);
    const TexelGrid coarse = TexelGrid::coarse(f, TexelGrid::direct(f, 0.05));
    EXPECT_EQ(coarse.nu, 20u);
    EXPECT_EQ(coarse.nv, 2u);  // at most half the extent per step
    Face desk = test::level_face(FaceKind::Furniture, 0, 0, 1.5, 0.75, 0.7, true);
    const TexelGrid c2 = TexelGrid::coarse(desk, TexelGrid::direct(desk, 0.05));
    EXPECT_EQ(c2.nu, 20u);
    EXPECT_EQ(c2.nv, 10u);
    const TexelGrid big = TexelGrid::coarse(f, TexelGrid::direct(f, 0.5));  // fine cells larger than 0.15 m
    EXPECT_EQ(big.nu, 6u);
}

TEST(TexelGrid, SamplesMarkHoleCentresAndMoveOutsideOnesOntoTheOutline) {
    // An L-shaped face 2 x 2 m without its upper right 1 x 1 m quarter, and a hole.
    const room::FaceFrame frame{V3{0, 0, 0}, V3{1, 0, 0}, V3{0, 1, 0}, V3{0, 0, 1}};
    const Face f = Face::make(FaceKind::Floor, 0, frame, {P2{0, 0}, P2{2, 0}, P2{2, 1}, P2{1, 1}, P2{1, 2}, P2{0, 2}},
                              {test::rect(0.0, 0.0, 0.5, 0.5)});
    const TexelGrid g = TexelGrid::direct(f, 0.5);
    ASSERT_EQ(g.nu, 4u);
    const std::vector<Sample> s = g.samples(f);
    ASSERT_EQ(s.size(), 16u);
    EXPECT_FALSE(s[0].inside);  // in the hole, kept at its centre
    EXPECT_DOUBLE_EQ(s[0].u, 0.25);
    EXPECT_TRUE(s[1].inside);
    // Centre (1.75, 1.75) is 0.75 m from the edges (2, 1)-(1, 1) and (1, 1)-(1, 2): the earlier edge wins.
    const Sample out = s[3 * 4 + 3];
    EXPECT_FALSE(out.inside);
    EXPECT_DOUBLE_EQ(out.u, 1.75);
    EXPECT_DOUBLE_EQ(out.v, 1.0);
    const Sample side = s[3 * 4 + 2];  // centre (1.25, 1.75), nearest point (1, 1.75)
    EXPECT_DOUBLE_EQ(side.u, 1.0);
    EXPECT_DOUBLE_EQ(side.v, 1.75);

    const std::vector<P2> d = g.dilated(f);
    EXPECT_DOUBLE_EQ(d[1].x, 0.75);            // on the face: the centre
    // In the hole: its nearest ring point (0.25, 0) on the first hole edge, pushed 1 mm on.
    EXPECT_DOUBLE_EQ(d[0].x, 0.25);
    EXPECT_DOUBLE_EQ(d[0].y, -0.001);
    EXPECT_DOUBLE_EQ(d[3 * 4 + 2].x, 0.999);  // pushed 1 mm past the outline onto the face
    EXPECT_DOUBLE_EQ(d[3 * 4 + 2].y, 1.75);
}

TEST(TexelCount, AperturesAndEmptyOutlinesHaveNoTexels) {
    Face a = Face::upright(FaceKind::Aperture, 2, P2{0, 0}, P2{1, 0}, 1.0, 2.0, 0.0, 1.0);
    EXPECT_FALSE(grid::textured(a));
    EXPECT_EQ(grid::texel_count(a, 0.1), 0.0);
    const Face empty = Face::make(FaceKind::Furniture, 0, room::FaceFrame{V3{0, 0, 0}, V3{1, 0, 0}, V3{0, 1, 0}, V3{0, 0, 1}},
                                  {}, {});
    EXPECT_FALSE(grid::textured(empty));
    EXPECT_EQ(grid::texel_count(empty, 0.1), 0.0);
    EXPECT_EQ(grid::texel_count(floor_face(4.0, 3.0), 0.1), 1200.0);
    EXPECT_EQ(grid::texel_count(wall_face(4.0, 2.5), 0.1), 4000.0);
}

}  // namespace
}  // namespace oreth::maps
