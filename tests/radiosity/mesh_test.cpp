/*
 * Checks how faces are cut into patches, from the grid of a single face to the full mesh of a
 * built room. Each grid cell is clipped against the face outline and holes, dropped if almost
 * nothing is left, and otherwise becomes a patch with its area, sample points, probes and plan
 * site. Simple floors and walls are made by hand so that counts and coordinates can be worked out
 * on paper, and a built L-shaped room then checks the rules on every patch. The last test covers
 * the functions that lay sample points on an existing patch.
 */
#include "radiosity/mesh.h"

#include <cmath>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "geom/poly2.h"
#include "room/face.h"
#include "support/radiosity_rooms.h"

namespace oreth::radiosity::mesh {
namespace {

using geom::P2;
using geom::V3;
using room::Face;
using room::FaceKind;

// The frame maps u to x and v to y at z = 0, so face coordinates can be read directly as world
// coordinates. The holed flag is set here from the holes stored in the face, as the argument has
// been moved from by then.
Face floor_of(std::vector<P2> outline, std::vector<std::vector<P2>> holes = {}) {
    const room::FaceFrame frame{V3{0, 0, 0}, V3{1, 0, 0}, V3{0, 1, 0}, V3{0, 0, 1}};
    Face f = Face::make(FaceKind::Floor, 0, frame, std::move(outline), std::move(holes));
    f.holed = !f.holes.empty();
    return f;
}

TEST(MeshFaces, ARectangularFloorGivesFullPatchesOnItsGrid) {
    struct Case {
        double size;
        std::size_t nu, nv;
    };
    // At 0.8 the sides take 4 / 0.8 = 5 and 3 / 0.8 = 3.75, rounded up to 4, so the cells are 0.8
    // x 0.75.
    for (const Case& c : {Case{1.0, 4, 3}, Case{0.8, 5, 4}}) {
        SCOPED_TRACE(c.size);
        const Face f = floor_of(test::rect(0, 0, 4, 3));
        EXPECT_EQ(cell_count(f, c.size), c.nu * c.nv);
        const Mesh m = mesh_faces({f}, c.size);
        ASSERT_EQ(m.patches.size(), c.nu * c.nv);
        EXPECT_EQ(m.size, c.size);
        double total = 0.0;
        for (const Patch& p : m.patches) {
            EXPECT_TRUE(p.full);
            EXPECT_EQ(p.samples.size(), 4u);
            // The probes are the 4 samples plus the 4 corners.
            EXPECT_EQ(p.probes.size(), 8u);
            EXPECT_NEAR(p.area, (4.0 / c.nu) * (3.0 / c.nv), 1e-12);
            total += p.area;
        }
        EXPECT_NEAR(total, 12.0, 1e-12);
        if (c.size == 1.0) {
            // Row by row: v outer, u inner.
            EXPECT_EQ(m.patches[1].u_min, 1.0);
            EXPECT_EQ(m.patches[1].v_min, 0.0);
            EXPECT_EQ(m.patches[4].u_min, 0.0);
            EXPECT_EQ(m.patches[4].v_min, 1.0);
            // Patch 5 is the second cell of the second row, [1, 2] x [1, 2].
            EXPECT_EQ(m.patches[5].centroid, (V3{1.5, 1.5, 0}));
            EXPECT_EQ(m.patches[5].size, 1.0);
            EXPECT_DOUBLE_EQ(m.patches[5].radius, std::sqrt(2.0) / 2);
            // Samples sit at the quarter points of the cell, lifted by 1e-6 along the normal,
            // while centroid and bounds stay in the plane. Unlike the patches, they run with u
            // outer, so the second sample differs from the first in v.
            EXPECT_EQ(m.patches[5].samples[0], (V3{1.25, 1.25, 1e-6}));
            EXPECT_EQ(m.patches[5].samples[1], (V3{1.25, 1.75, 1e-6}));
            EXPECT_EQ(m.patches[5].min, (V3{1, 1, 0}));
            EXPECT_EQ(m.patches[5].max, (V3{2, 2, 0}));
        }
    }
}

TEST(MeshFaces, ASpanJustOverTwoSizesStillGivesTwoIntervals) {
    EXPECT_EQ(grid(floor_of(test::rect(0, 0, 2 + 1e-10, 1)), 1.0).u.size(), 3u);
    // An excess of 0.01 is real length and costs a third interval, that is, a fourth node.
    EXPECT_EQ(grid(floor_of(test::rect(0, 0, 2.01, 1)), 1.0).u.size(), 4u);
}

TEST(MeshFaces, CellsCutByAnInnerCornerAreNotFullAndEdgeTouchingCellsAreDropped) {
    const std::vector<P2> l{P2{0, 0}, P2{2, 0}, P2{2, 1}, P2{1, 1}, P2{1, 2}, P2{0, 2}};
    // At size 1 the cell [1, 2] x [1, 2] touches the L only at its inner corner.
    const Mesh whole = mesh_faces({floor_of(l)}, 1.0);
    ASSERT_EQ(whole.patches.size(), 3u);
    for (const Patch& p : whole.patches) EXPECT_TRUE(p.full);

    // Of the 3 x 3 cells only the far corner one lies wholly outside the L. The centre cell holds
    // the inner corner and keeps six vertices, and two neighbours lose half, so the areas are 5 ×
    // 4/9 + 2 × 2/9 + 1/3 = 3.
    const Mesh m = mesh_faces({floor_of(l)}, 2.0 / 3.0);
    ASSERT_EQ(m.patches.size(), 8u);
    std::size_t partial = 0;
    bool six = false;
    double total = 0.0;
    for (const Patch& p : m.patches) {
        total += p.area;
        if (p.full) continue;
        ++partial;
        EXPECT_LT(p.area, p.cell_area());
        six |= p.polygon.size() == 6;
        for (const V3& s : p.samples) EXPECT_FALSE(s.x > 1.0 && s.y > 1.0);
    }
    EXPECT_EQ(partial, 3u);
    EXPECT_TRUE(six);
    EXPECT_NEAR(total, 3.0, 1e-12);
}

TEST(MeshFaces, AWindowDropsTheCellsInsideItAndClipsThoseAcrossItsEdge) {
    Face wall = Face::upright(FaceKind::Wall, 0, P2{0, 0}, P2{4, 0}, 0.0, 3.0, 0.0, 1.0);
    // The hole is assigned directly, so the holed flag has to be set by hand as well.
    wall.holes = {test::rect(1.0, 0.9, 2.5, 2.1)};
    wall.holed = true;
    const Mesh m = mesh_faces({wall}, 0.5);
    EXPECT_EQ(m.patches.size(), 48u - 6u);  // the six cells within [1, 2.5] x [1, 2]
    double total = 0.0;
    std::size_t holed = 0;
    for (const Patch& p : m.patches) {
        total += p.area;
        if (p.holes.empty()) continue;
        ++holed;
        EXPECT_FALSE(p.full);
        // The wall runs along x at y = 0, so x is the position along it and z the height. The
        // quarter points nearest the window are at heights 0.875 and 2.125, just outside it.
        for (const V3& s : p.samples) EXPECT_FALSE(s.x > 1.0 && s.x < 2.5 && s.z > 0.9 && s.z < 2.1);
    }
    EXPECT_EQ(holed, 6u);  // a row of three below and above; its sides run along cell edges
    EXPECT_NEAR(total, 12.0 - 1.5 * 1.2, 1e-12);
}

TEST(MeshFaces, TheNetAreaThresholdDropsCellsEatenByAHole) {
    // The hole leaves a strip with area equal to left in a cell of area 1, so the two values fall
    // on either side of the 1e-6 share that a cell must exceed to be kept.
    for (const double left : {0.5e-6, 2e-6}) {
        SCOPED_TRACE(left);
        const Face f = floor_of(test::rect(0, 0, 1, 1), {test::rect(0, 0, 1, 1 - left)});
        EXPECT_EQ(mesh_faces({f}, 1.0).patches.size(), left > 1e-6 ? 1u : 0u);
    }
}

TEST(MeshFaces, SolidFacesAreDoubledAlongTheirHeightUnlessTheyHaveTheirOwnSizes) {
    Face solid = Face::upright(FaceKind::Solid, 0, P2{0, 0}, P2{1, 0}, 0.0, 2.0, 0.0, -1.0);
    // With a size of 0.5 the width keeps steps of 0.5, but the height of 2.0 is cut in steps of
    // 1.0.
    const Grid g = grid(solid, 0.5);
    EXPECT_EQ(g.u, (std::vector<double>{0.0, 0.5, 1.0}));
    EXPECT_EQ(g.v, (std::vector<double>{0.0, 1.0, 2.0}));
    // The face's own sizes, u first and then v, replace the general size and are not doubled: 1 /
    // 0.25 = 4 and 2 / 0.5 = 4 intervals.
    solid.patch = std::pair{0.25, 0.5};
    const Grid own = grid(solid, 0.5);
    EXPECT_EQ(own.u.size(), 5u);
    EXPECT_EQ(own.v.size(), 5u);
    Face cove = Face::upright(FaceKind::Cove, 0, P2{0, 0}, P2{1, 0}, 0.0, 0.2, 0.0, 1.0);
    cove.patch = std::pair{0.1, 0.05};
    // 1 / 0.1 = 10 columns times 0.2 / 0.05 = 4 rows, although the general size of 2.0 exceeds the
    // whole face.
    EXPECT_EQ(mesh_faces({cove}, 2.0).patches.size(), 40u);
}

TEST(MeshFaces, ASliverFallsBackToOneSamplePoint) {
    // A plus sign over the unit cell: none of the quarter points lies on it.
    const std::vector<P2> plus{P2{0.45, 0},   P2{0.55, 0},   P2{0.55, 0.45}, P2{1, 0.45}, P2{1, 0.55},
                               P2{0.55, 0.55}, P2{0.55, 1},   P2{0.45, 1},    P2{0.45, 0.55}, P2{0, 0.55},
                               P2{0, 0.45},   P2{0.45, 0.45}};
    const Mesh bare = mesh_faces({floor_of(plus)}, 1.0);
    ASSERT_EQ(bare.patches.size(), 1u);
    const Patch& p = bare.patches[0];
    ASSERT_EQ(p.samples.size(), 1u);
    // With no quarter point left, the centroid serves as the single sample, still lifted off the
    // plane.
    EXPECT_NEAR(p.samples[0].x, 0.5, 1e-12);
    EXPECT_NEAR(p.samples[0].y, 0.5, 1e-12);
    EXPECT_EQ(p.samples[0].z, 1e-6);

    // With a hole over the centre the widest inside span of the scan lines is used instead.
    const Mesh holed = mesh_faces({floor_of(plus, {test::rect(0.47, 0.47, 0.53, 0.53)})}, 1.0);
    ASSERT_EQ(holed.patches.size(), 1u);
    ASSERT_EQ(holed.patches[0].samples.size(), 1u);
    // Along y = 0.5 the hole leaves spans from 0 to 0.47 and from 0.53 to 1; the sample is the
    // midpoint of the left one, 0.47 / 2 = 0.235.
    EXPECT_EQ(holed.patches[0].samples[0], (V3{0.235, 0.5, 1e-6}));
}

TEST(MeshFaces, AnEmptyOutlineYieldsNothing) {
    const Face f = floor_of({});
    EXPECT_EQ(cell_count(f, 1.0), 0u);
    EXPECT_TRUE(mesh_faces({f}, 1.0).patches.empty());
}

TEST(MeshFaces, WallColumnsShareAPlanSiteAndFloorPatchesHaveTheirOwn) {
    const room::Room r = test::build_room(test::room_of(test::rect(0, 0, 4, 3), 3.0));
    ASSERT_FALSE(r.faces.empty());
    const Mesh m = mesh_faces(r.faces, 1.0);
    std::map<std::size_t, std::size_t> per_site;
    for (const Patch& p : m.patches) {
        ASSERT_LT(p.site, m.sites.size());
        ++per_site[p.site];
        const std::size_t points = m.sites[p.site].size();
        if (p.kind == FaceKind::Wall) {
            EXPECT_EQ(points, 2u);
            // Patches come row by row from the bottom, so when a wall patch of height range [1, 2]
            // is met, its column's site has been counted twice. Adding 0.5 before the cast rounds
            // v_max to the nearest whole number. A site shared with another column would make the
            // count too high.
            EXPECT_EQ(per_site[p.site], static_cast<std::size_t>(p.v_max + 0.5)) << "one site per column";
        } else {
            EXPECT_EQ(points, 4u);
        }
    }
    // First-seen order: the floor's 12 patches open the list.
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(m.patches[i].site, i);
}

TEST(MeshFaces, EveryPatchOfABuiltRoomKeepsTheInvariantsAndTheFacesAreaIsConserved) {
    room::RoomSpec s = test::room_of(test::l_plan(), 2.8);
    s.apertures.push_back(test::aperture(0, 0, 1.0, 2.5, 0.9, 2.1));
    s.boxes.push_back(test::box(0, 0.5, 0.5, 1.7, 1.3, 0.0, 0.75));
    s.solids.push_back(test::solid(test::rect(0.6, 3.0, 1.1, 3.5)));
    const room::Room r = test::build_room(s);
    ASSERT_FALSE(r.faces.empty());
    const Mesh m = mesh_faces(r.faces, 0.45);
    std::vector<double> per_face(r.faces.size(), 0.0);
    std::size_t last_face = 0;
    for (const Patch& p : m.patches) {
        // Patches are grouped by face in face order, so the index never falls.
        EXPECT_GE(p.face, last_face);
        last_face = p.face;
        EXPECT_GT(p.area, 1e-6 * p.cell_area());
        EXPECT_FALSE(p.samples.empty());
        EXPECT_EQ(p.probes.size(), p.samples.size() + p.polygon.size());
        EXPECT_GE(p.polygon.size(), 3u);
        EXPECT_EQ(p.kind, r.faces[p.face].kind);
        EXPECT_EQ(p.normal, r.faces[p.face].normal);
        per_face[p.face] += p.area;
    }
    for (std::size_t f = 0; f < r.faces.size(); ++f) {
        SCOPED_TRACE(f);
        // A face that lost all its patches would leave a zero here and fail. The tolerance is
        // relative for areas above 1 and absolute below.
        EXPECT_NEAR(per_face[f], r.faces[f].area, 1e-9 * std::fmax(1.0, r.faces[f].area));
    }
}

TEST(Samples, GaussAndMidpointRulesLayTheirFractionsUOuter) {
    const Mesh m = mesh_faces({floor_of(test::rect(0, 0, 2, 2))}, 2.0);
    const Patch& p = m.patches[0];
    const Face f = floor_of(test::rect(0, 0, 2, 2));
    // The stale point shows that each call replaces the contents of out instead of appending.
    std::vector<V3> out{V3{9, 9, 9}};
    // A count of 1 gives two Gauss points along its axis, at the fractions (1 ∓ 1/√3) / 2, so 1 by
    // 1 makes 4 points and 2 by 1 makes 8. These points are not lifted off the plane.
    patch::gauss_samples(p, 1, 1, f, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], (V3{2 * 0.21132486540518708, 2 * 0.21132486540518708, 0}));
    EXPECT_EQ(out[1], (V3{2 * 0.21132486540518708, 2 * 0.7886751345948129, 0}));
    EXPECT_EQ(out[3], (V3{2 * 0.7886751345948129, 2 * 0.7886751345948129, 0}));
    // The midpoint rule takes one point per interval: u at 1/4 and 3/4, v at 1/6, 1/2 and 5/6 of
    // the side of 2. Index 3 is therefore the first point of the second u.
    patch::samples(p, 2, 3, f, out);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0], (V3{0.5, 2.0 / 6.0, 0}));
    EXPECT_EQ(out[1], (V3{0.5, 1.0, 0}));
    EXPECT_EQ(out[3], (V3{1.5, 2.0 / 6.0, 0}));
    patch::gauss_samples(p, 2, 1, f, out);
    EXPECT_EQ(out.size(), 8u);
    // With no fractions along one axis there is no product of points, and the centroid is laid
    // instead, so out is not left empty.
    patch::lay(p, {}, std::vector<double>{0.5}, f, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], p.centroid);
}

}  // namespace
}  // namespace oreth::radiosity::mesh
