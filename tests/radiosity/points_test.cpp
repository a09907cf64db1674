/*
 * Checks how much of a receiver's view goes to each patch of a meshed room. The first tests place
 * a receiver where geometry gives the answer: a full hemisphere, a surface seen edge-on, a
 * half-hidden patch and a wing behind a corner. The last two take row(), which handles one
 * receiver, as the reference for receiver_factors(), which returns the rows of many receivers end
 * to end, and for gather(), which multiplies those rows by a value per patch. These comparisons
 * are exact, so sums have to run in the same column order.
 */
#include "radiosity/points.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "radiosity/direct.h"
#include "radiosity/formfactor.h"
#include "radiosity/mesh.h"
#include "room/build.h"
#include "support/radiosity_rooms.h"
#include "support/room_builders.h"

namespace oreth::radiosity::points {
namespace {

using geom::V3;

// The factor with nothing in the way: outline less holes, clamped at zero against rounding. Tests
// scale it by the visible share, or use it to show that a zero in a row comes from hiding and not
// from the patch facing away.
double net_factor(const mesh::Patch& p, const Receiver& r) {
    std::vector<V3> clip;
    double f = formfactor::point_to_polygon(r.point, r.normal, p.polygon, clip);
    for (const auto& h : p.holes) f -= formfactor::point_to_polygon(r.point, r.normal, h, clip);
    return std::max(f, 0.0);
}

TEST(ReceiverRow, PointInAClosedConvexRoomSeesTheWholeHemisphere) {
    const room::Room r = test::build_room(test::room_of(test::rect(0, 0, 4, 3), 2.8));
    const mesh::Mesh m = mesh::mesh_faces(r.faces, 0.5);
    // In a closed convex room no wall hides another and the faces fill the view, so the factors
    // sum to 1 wherever the receiver stands and looks. The second receiver is 0.1 m from the wall
    // x = 4 and faces away from it; patches behind it add nothing.
    for (const Receiver& rc : {Receiver{V3{1.3, 1.1, 0.8}, V3{0, 0, 1}}, Receiver{V3{3.9, 1.5, 1.4}, V3{-1, 0, 0}}}) {
        SCOPED_TRACE(rc.point.x);
        direct::Scratch scratch;
        const std::vector<double> row_ = row(m, r, rc, scratch);
        ASSERT_EQ(row_.size(), m.patches.size());
        double sum = 0.0;
        for (double f : row_) sum += f;
        EXPECT_NEAR(sum, 1.0, 1e-9);
    }
}

TEST(ReceiverRow, FloorReceiverGetsNothingFromTheFloorItStandsOn) {
    const room::Room r = test::build_room(test::room_of(test::rect(0, 0, 4, 3), 2.8));
    const mesh::Mesh m = mesh::mesh_faces(r.faces, 1.0);
    direct::Scratch scratch;
    const std::vector<double> f = row(m, r, Receiver{V3{1.5, 1.5, 0.0}, V3{0, 0, 1}}, scratch);
    // Guards against a row of zeros, which would satisfy the floor check as well.
    bool any_ceiling = false;
    for (std::size_t j = 0; j < m.patches.size(); ++j) {
        // The receiver lies in the floor's plane, so floor patches are seen edge-on and the result
        // is exactly 0, not merely small.
        if (m.patches[j].kind == room::FaceKind::Floor) {
            EXPECT_EQ(f[j], 0.0);
        }
        if (m.patches[j].kind == room::FaceKind::Ceiling && f[j] > 0.0) any_ceiling = true;
    }
    EXPECT_TRUE(any_ceiling);
}

TEST(ReceiverRow, TableTopHidesHalfOfACeilingPatch) {
    room::RoomSpec spec = test::room_of(test::rect(0, 0, 4, 3), 2.8);
    spec.boxes.push_back(test::box(0, 0.5, 0.5, 1.5, 2.5, 0.7, 0.75));  // a table top
    const room::Room r = test::build_room(spec);
    ASSERT_FALSE(r.faces.empty());
    const mesh::Mesh m = mesh::mesh_faces(r.faces, 1.0);
    // Under the table top, by its edge: toward the samples at x = 1.25 the top is in the way,
    // toward x = 1.75 the segment passes beside it.
    const Receiver rc{V3{1.49, 1.5, 0.6}, V3{0, 0, 1}};
    direct::Scratch scratch;
    const std::vector<double> f = row(m, r, rc, scratch);
    std::size_t checked = 0;
    for (std::size_t j = 0; j < m.patches.size(); ++j) {
        const mesh::Patch& p = m.patches[j];
        // Narrower pieces of ceiling are passed over; the expected half holds for the full 1 m
        // patch centred at (1.5, 1.5).
        if (p.kind != room::FaceKind::Ceiling || p.u_max - p.u_min < 0.99) continue;
        if (std::abs(p.centroid.x - 1.5) > 1e-9 || std::abs(p.centroid.y - 1.5) > 1e-9) continue;
        ASSERT_EQ(p.samples.size(), 4u);
        // Two of the four samples are visible. From x = 1.49, z = 0.6 toward x = 1.75 on the
        // ceiling at 2.8, the segment reaches the underside at z = 0.7 after 0.1 / 2.2 of its
        // length, at x = 1.502, just past the edge at 1.5. Toward x = 1.25 it is at 1.479 there
        // and is blocked.
        EXPECT_NEAR(f[j], 0.5 * net_factor(p, rc), 1e-15);
        ++checked;
    }
    // Without this count the test would pass if no patch matched the filters.
    EXPECT_EQ(checked, 1u);
}

TEST(ReceiverRow, InnerCornerOfAnLRoomHidesTheOtherWing) {
    const room::Room r = test::build_room(test::room_of(test::l_plan(), 2.8));
    // With no occluders in the room, the walls alone must do the hiding.
    ASSERT_FALSE(r.occluders.any);
    const mesh::Mesh m = mesh::mesh_faces(r.faces, 0.5);
    // The sight line from (5, 1) past the corner (2, 2) has dropped back to y = 2.67 at x = 0, far
    // short of the end wall at y = 5.
    const Receiver rc{V3{5.0, 1.0, 0.8}, V3{0, 0, 1}};
    direct::Scratch scratch;
    const std::vector<double> f = row(m, r, rc, scratch);
    std::size_t hidden = 0, seen = 0;
    for (std::size_t j = 0; j < m.patches.size(); ++j) {
        const mesh::Patch& p = m.patches[j];
        if (p.kind != room::FaceKind::Wall) continue;
        // The far wall of the narrow wing, y = 5: its whole width lies behind the corner (2, 2).
        if (std::abs(p.centroid.y - 5.0) < 1e-9 && p.centroid.z > 0.8) {
            // The patch faces the receiver and would count if the corner were not there, so the 0
            // below is due to hiding.
            EXPECT_GT(net_factor(p, rc), 0.0);
            EXPECT_EQ(f[j], 0.0);
            ++hidden;
        }
        // The wall y = 0 of the receiver's own wing is in plain view.
        if (std::abs(p.centroid.y) < 1e-9 && p.centroid.z > 0.8 && p.centroid.x > 2.0 && f[j] > 0.0) ++seen;
    }
    EXPECT_GT(hidden, 0u);
    EXPECT_GT(seen, 0u);
}

TEST(ReceiverFactors, ConcatenateTheRowsAndGatherTheirDotProducts) {
    room::RoomSpec spec = test::room_of(test::l_plan(), 2.8);
    spec.boxes.push_back(test::box(0, 0.5, 0.5, 1.5, 1.5, 0.0, 0.75));
    const room::Room r = test::build_room(spec);
    ASSERT_TRUE(r.occluders.any);
    const mesh::Mesh m = mesh::mesh_faces(r.faces, 0.7);
    std::vector<Receiver> rcs;
    // The grid also takes in awkward places: (4.5, 4.0) lies outside both wings, and (1.0, 1.0,
    // 0.8) is 5 cm above the box.
    for (double x : {0.3, 1.0, 1.9, 4.5})
        for (double y : {0.2, 1.0, 1.8, 4.0}) rcs.push_back(Receiver{V3{x, y, 0.8}, V3{0, 0, 1}});
    // A receiver 1 mm in front of the wall y = 0, looking into the room.
    rcs.push_back(Receiver{V3{1.0, 0.001, 1.2}, V3{0, 1, 0}});
    const std::vector<double> all = receiver_factors(m, r, rcs);
    const std::size_t n = m.patches.size();
    ASSERT_EQ(all.size(), rcs.size() * n);
    std::vector<double> x(n);
    // Values from 10 to 16 in a repeating run, so a row shifted by one column gives a different
    // sum.
    for (std::size_t j = 0; j < n; ++j) x[j] = 10.0 + static_cast<double>(j % 7);
    const std::vector<double> reflected = gather(m, r, rcs, x);
    direct::Scratch scratch;
    for (std::size_t k = 0; k < rcs.size(); ++k) {
        SCOPED_TRACE(k);
        const std::vector<double> one = row(m, r, rcs[k], scratch);
        // Row k takes the entries from k * n up to, but not including, (k + 1) * n.
        EXPECT_EQ(std::vector<double>(all.begin() + static_cast<std::ptrdiff_t>(k * n),
                                      all.begin() + static_cast<std::ptrdiff_t>((k + 1) * n)),
                  one);
        double s = 0.0;
        for (std::size_t j = 0; j < n; ++j) s += one[j] * x[j];
        EXPECT_EQ(reflected[k], s);
    }
    EXPECT_TRUE(receiver_factors(m, r, {}).empty());
}

// Receivers on and beside desks, on a cabinet's face plane, under a desk and at a window: every
// row through the side table equals the plain row bit for bit.
TEST(ReceiverFactors, AFurnishedRoomGivesThePlainRowsBitForBit) {
    room::RoomSpec spec = test::room_of(test::l_plan(), 2.8);
    spec.apertures.push_back(test::aperture(0, 0, 1.0, 2.5, 0.9, 2.1));
    spec.boxes.push_back(test::box(0, 0.5, 0.5, 1.5, 1.5, 0.0, 0.75));
    spec.boxes.push_back(test::box(1, 2.0, 0.4, 3.6, 1.2, 0.0, 0.75));
    spec.boxes.push_back(test::box(2, 0.3, 3.0, 0.8, 3.8, 0.0, 2.0));
    spec.boxes.push_back(test::box(3, 4.0, 0.8, 4.5, 1.3, 1.8, 2.1));
    spec.solids.push_back(test::solid(test::rect(5.2, 1.2, 5.5, 1.5)));
    const room::Room r = test::build_room(spec);
    ASSERT_TRUE(r.occluders.any);
    const mesh::Mesh m = mesh::mesh_faces(r.faces, 0.45);
    std::vector<Receiver> rcs;
    // 192 upward-facing receivers, some exactly on furniture edges: (0.5, 0.5, 0.75) is a top
    // corner of the first box and (3.6, 1.2, 0.75) one of the second. Such ties are where two
    // methods would most easily part.
    for (double x : {0.2, 0.5, 1.0, 1.5, 2.0, 2.8, 3.6, 4.4})
        for (double y : {0.1, 0.5, 1.2, 1.9, 3.0, 3.4})
            for (double z : {0.0, 0.75, 0.8, 1.2}) rcs.push_back(Receiver{V3{x, y, z}, V3{0, 0, 1}});
    rcs.push_back(Receiver{V3{0.8, 3.4, 1.0}, V3{1, 0, 0}});   // on the cabinet's face plane
    rcs.push_back(Receiver{V3{1.0, 1.0, 0.3}, V3{0, 0, 1}});   // under a desk
    rcs.push_back(Receiver{V3{1.7, 0.0, 1.5}, V3{0, 1, 0}});   // in the window
    const std::vector<double> all = receiver_factors(m, r, rcs);
    const std::size_t n = m.patches.size();
    direct::Scratch scratch;
    std::size_t hidden = 0;
    for (std::size_t k = 0; k < rcs.size(); ++k) {
        SCOPED_TRACE(k);
        const std::vector<double> one = row(m, r, rcs[k], scratch);
        for (std::size_t j = 0; j < n; ++j) {
            // Comparing the bits also tells 0.0 from -0.0, which == treats as equal.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(all[k * n + j]), std::bit_cast<std::uint64_t>(one[j])) << j;
            hidden += one[j] == 0.0 ? 1 : 0;
        }
    }
    // Some factors have to be zero, or the comparison would not have touched blocked or averted
    // patches.
    EXPECT_GT(hidden, 0u);
}

}  // namespace
}  // namespace oreth::radiosity::points
