/*
 * Checks that gathering reflected light at receiver points with the map code gives the same
 * doubles, to the last bit, as the receiver rows of the radiosity module. Each comparison builds a
 * space model, cuts its faces into a patch mesh, gives each patch a made-up value and passes the
 * same receivers to both routes. The rooms and receivers are picked to reach different visibility
 * paths: furniture, a concave outline, more occluders than a 64-bit mask holds, odd coordinates
 * and grazing rays. Whole faces are checked against a slow restatement of the coarse-grid rule,
 * and the interpolation step alone against values worked by hand.
 */
#include "maps/indirect.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "radiosity/mesh.h"
#include "radiosity/points.h"
#include "space/model.h"
#include "support/space_requests.h"

namespace oreth::maps::indirect {
namespace {

using geom::V3;

// Unwraps a request that the tests expect to be valid. The check is an EXPECT because an ASSERT
// returns from the function without a value, which only a void function allows.
space::SpaceModel model_of(const space::SpaceRequest& r) {
    auto m = space::SpaceModel::from_request(r);
    EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error().message);
    return std::move(m).value();
}

// Receivers on a lattice over every face of the room, a little inside each face.
std::vector<radiosity::points::Receiver> lattice(const room::Room& room) {
    // The points come from the coarse grid's dilated positions rather than its plain cell centres,
    // so a cell whose centre falls off the outline or in a hole still yields a receiver on the
    // face.
    std::vector<radiosity::points::Receiver> out;
    for (const room::Face& f : room.faces) {
        if (f.outline.empty()) continue;
        const TexelGrid g = TexelGrid::coarse(f, TexelGrid::direct(f, 0.3));
        for (const P2& p : g.dilated(f)) out.push_back({f.at(p.x, p.y), f.normal});
    }
    return out;
}

// The maps' gathering at the receivers equals the receiver rows' gathering bit for bit.
void expect_same_gather(const radiosity::mesh::Mesh& mesh, const room::Room& room,
                        const std::vector<radiosity::points::Receiver>& receivers, const std::vector<double>& x) {
    // The receiver rows give the reference and the map code the value under test. Mesh, room,
    // receivers and patch values are shared, so a difference can only come from the gathering
    // itself.
    const std::vector<double> want = radiosity::points::gather(mesh, room, receivers, x);
    const std::vector<double> got = indirect::reflected_at(mesh, room, receivers, x);
    // The sizes must agree before the loop below indexes both vectors with one counter.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        // Comparing bit patterns is stricter than comparing doubles, since it tells 0.0 from -0.0.
        // It also lets a not-a-number result match an identical one, which an ordinary comparison
        // would always reject.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got[i]), std::bit_cast<std::uint64_t>(want[i]));
    }
}

// Compares both routes over lattice receivers on the model's faces, using a mesh made with a 0.6 m
// size argument.
void expect_same_as_row_gather(const space::SpaceModel& m) {
    const radiosity::mesh::Mesh mesh = radiosity::mesh::mesh_faces(m.room.faces, 0.6);
    std::vector<double> x(mesh.patches.size());
    // The values cycle through 10 to 16 (patch 0 has 10, patch 6 has 16, patch 7 has 10 again), so
    // reading a neighbouring patch's value by mistake changes the sum.
    for (std::size_t j = 0; j < x.size(); ++j) x[j] = 10.0 + static_cast<double>(j % 7);
    const auto receivers = lattice(m.room);
    // Guards against an empty or tiny lattice, with which the comparison would pass while testing
    // next to nothing.
    ASSERT_GT(receivers.size(), 100u);
    expect_same_gather(mesh, m.room, receivers, x);
}

// Three boxes of different heights, 0.75, 1.1 and 1.8 m, stand apart from each other, so rays
// between faces meet blockers at several levels.
TEST(ReflectedAt, MatchesTheReceiverRowsBitForBitAmongFurniture) {
    space::SpaceRequest r = test::office();
    space::FurnitureDto f;
    f.reflectance = 0.4;
    f.items = {test::box_mm(1500, 1200, 1600, 800, 750), test::box_mm(4500, 2800, 1200, 700, 1100),
               test::box_mm(3000, 2000, 400, 400, 1800)};
    r.furniture = f;
    expect_same_as_row_gather(model_of(r));
}

TEST(ReflectedAt, MatchesTheReceiverRowsBitForBitInAnLShapedRoomWithAPillar) {
    space::SpaceRequest r = test::office();
    // The inner corner at (2.5 m, 2 m) hides parts of the two arms from each other. The 0.4 m
    // pillar stands in the arm running along y and the box in the one running along x, so both
    // arms hold a blocker as well.
    r.outline = {{0, 0}, {6000, 0}, {6000, 2000}, {2500, 2000}, {2500, 5000}, {0, 5000}};
    r.obstacles = {test::obstacle_mm(test::rect_mm(1000, 3000, 1400, 3400))};
    space::FurnitureDto f;
    f.reflectance = 0.3;
    f.items = {test::box_mm(4000, 1000, 1000, 600, 700)};
    r.furniture = f;
    expect_same_as_row_gather(model_of(r));
}

TEST(ReflectedAt, MatchesTheReceiverRowsBitForBitWithMoreOccludersThanOneWordOfBits) {
    // Fourteen boxes give seventy occluding faces, past the 64 the bit masks hold: the gather
    // falls back to testing occluder by occluder.
    space::SpaceRequest r = test::office();
    space::FurnitureDto f;
    f.reflectance = 0.4;
    // The boxes form two rows of seven, with heights rising by 50 mm. For i = 13 the centre is x =
    // 600 + 700 × 6 = 4800 and y = 1000 + 2000 × 1 = 3000, and the height is 1050 mm. Boxes 500 mm
    // wide at a 700 mm pitch leave gaps of 200 mm for light to pass.
    for (int i = 0; i < 14; ++i)
        f.items.push_back(test::box_mm(600.0 + 700.0 * (i % 7), 1000.0 + 2000.0 * (i / 7), 500, 500, 400.0 + 50.0 * i));
    r.furniture = f;
    const space::SpaceModel m = model_of(r);
    // Holds the test to its purpose: with 64 occluders or fewer it would still pass, but without
    // reaching the fallback.
    ASSERT_GT(m.room.occluders.ids.size(), 64u);
    expect_same_as_row_gather(m);
}

TEST(ReflectedAt, MatchesTheReceiverRowsBitForBitForReceiversOffTheMesh) {
    // Receivers facing away from everything, standing in a box, on a box's edge, and one with
    // a not-a-number coordinate, which is gathered by the plain per-occluder tests.
    space::SpaceRequest r = test::office();
    space::FurnitureDto f;
    f.reflectance = 0.4;
    f.items = {test::box_mm(1500, 1200, 1600, 800, 750)};
    r.furniture = f;
    const space::SpaceModel m = model_of(r);
    const radiosity::mesh::Mesh mesh = radiosity::mesh::mesh_faces(m.room.faces, 0.6);
    // One value on every patch is enough here, because the cases differ in receiver position and
    // direction and not in the light sent out.
    const std::vector<double> x(mesh.patches.size(), 3.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The box spans x 0.7 to 2.3 m and y 0.8 to 1.6 m and is 0.75 m high. So (1.5, 1.2, 0.3) lies
    // inside it, while (0.7, 0.8, 0.75) and (2.3, 1.6, 0.75) are opposite top corners.
    // Not-a-number appears once in a position and once in a normal, as the two enter the
    // calculation differently.
    const std::vector<radiosity::points::Receiver> receivers = {
        {{3.0, 2.0, 1.0}, {0.0, 0.0, 1.0}},  {{3.0, 2.0, 1.0}, {0.0, 0.0, -1.0}},
        {{1.5, 1.2, 0.3}, {1.0, 0.0, 0.0}},  {{0.7, 0.8, 0.75}, {0.0, 0.0, 1.0}},
        {{2.3, 1.6, 0.75}, {0.0, -1.0, 0.0}}, {{nan, 2.0, 1.0}, {0.0, 0.0, 1.0}},
        {{3.0, 2.0, 1.0}, {nan, 0.0, 1.0}},  {{5.999999, 0.0, 0.0}, {-1.0, 0.0, 0.0}}};
    expect_same_gather(mesh, m.room, receivers, x);
}

TEST(ReflectedAt, MatchesTheReceiverRowsBitForBitForReceiversGrazingADesk) {
    // Receivers in the planes of a desk's faces and a hair to either side of them, level with
    // its edges and corners: their rays to the patches pass the faces' edges closely, where a
    // crossing point only just falls inside or outside.
    space::SpaceRequest r = test::office();
    space::FurnitureDto f;
    f.reflectance = 0.4;
    // The desk spans x 1.4 to 2.6 m and y 1.2 to 1.8 m with its top at 0.75 m. The loops below
    // take these bounds and the middles between them, so moving the desk means changing their
    // numbers too.
    f.items = {test::box_mm(2000, 1500, 1200, 600, 750)};
    r.furniture = f;
    const space::SpaceModel m = model_of(r);
    const radiosity::mesh::Mesh mesh = radiosity::mesh::mesh_faces(m.room.faces, 0.5);
    std::vector<double> x(mesh.patches.size());
    for (std::size_t j = 0; j < x.size(); ++j) x[j] = 1.0 + static_cast<double>(j % 3);
    std::vector<radiosity::points::Receiver> receivers;
    // The offsets are applied to x alone, to y and z together, or to z alone, each with a
    // different normal. That makes 5 × 3 × 3 × 3 = 135 combinations and 405 receivers.
    for (const double dx : {-1e-6, -1e-9, 0.0, 1e-9, 1e-6})
        for (const double px : {1.4, 2.0, 2.6})
            for (const double py : {1.2, 1.5, 1.8})
                for (const double pz : {0.3, 0.75, 1.5}) {
                    receivers.push_back({{px + dx, py, pz}, {0.0, 0.0, 1.0}});
                    receivers.push_back({{px, py + dx, pz + dx}, {-1.0, 0.0, 0.0}});
                    receivers.push_back({{px, py, pz + dx}, {0.0, 1.0, 0.0}});
                }
    expect_same_gather(mesh, m.room, receivers, x);
}

// Reflected light on a face by the rule, every point gathered by the receiver rows themselves.
std::vector<double> reflected_by_rule(const radiosity::mesh::Mesh& mesh, const room::Room& room, std::size_t index,
                                      const TexelGrid& fine, const std::vector<double>& x) {
    // This is the expected side of the comparison, written for plainness and not for speed: it
    // gathers one refined point at a time.
    const room::Face& face = room.faces[index];
    const auto receivers_at = [&](const std::vector<P2>& at) {
        std::vector<radiosity::points::Receiver> out;
        for (const P2& p : at) out.push_back({face.at(p.x, p.y), face.normal});
        return out;
    };
    const TexelGrid coarse = TexelGrid::coarse(face, fine);
    // Gathering happens only at the coarse cells' dilated points. The fine texels then take their
    // values by interpolation, unless the floor step below replaces them.
    const std::vector<double> g = radiosity::points::gather(mesh, room, receivers_at(coarse.dilated(face)), x);
    std::vector<double> out = interpolate(coarse, g, fine);
    // Only floors are refined around holes; on other kinds of face the interpolated values are
    // final.
    if (face.kind != room::FaceKind::Floor) return out;
    const std::vector<P2> points = fine.dilated(face);
    for (std::size_t i = 0; i < points.size(); ++i) {
        bool near = false;
        // A texel counts as near when its dilated point is strictly less than 0.3 m from the
        // boundary of at least one hole. The distance is taken from the moved point and not from
        // the raw texel centre, which matters for texels lying inside a hole.
        for (const auto& hole : face.holes) near = near || geom::boundary_distance(hole, points[i].x, points[i].y) < 0.3;
        if (near) out[i] = radiosity::points::gather(mesh, room, receivers_at({points[i]}), x)[0];
    }
    return out;
}

TEST(Reflected, MatchesTheRuleOnAFloorWithADeskAndOnTheDesk) {
    space::SpaceRequest r = test::office();
    space::FurnitureDto f;
    f.reflectance = 0.4;
    f.items = {test::box_mm(2000, 1500, 1200, 600, 750)};
    r.furniture = f;
    const space::SpaceModel m = model_of(r);
    const radiosity::mesh::Mesh mesh = radiosity::mesh::mesh_faces(m.room.faces, 1.0);
    std::vector<double> x(mesh.patches.size());
    for (std::size_t j = 0; j < x.size(); ++j) x[j] = 5.0 + static_cast<double>(j % 5);
    // One gatherer serves all the faces, so the test also covers using it again after an earlier
    // face.
    const Gatherer gather(mesh, m.room);
    for (std::size_t i = 0; i < m.room.faces.size(); ++i) {
        const room::Face& face = m.room.faces[i];
        if (face.kind != room::FaceKind::Floor && face.kind != room::FaceKind::Furniture) continue;
        SCOPED_TRACE(i);
        const TexelGrid fine = TexelGrid::direct(face, 0.1);
        const std::vector<double> got = reflected(gather, i, fine, x);
        const std::vector<double> want = reflected_by_rule(mesh, m.room, i, fine, x);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t k = 0; k < got.size(); ++k)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(got[k]), std::bit_cast<std::uint64_t>(want[k])) << k;
    }
    // With no light on the patches the result must be zero for every fine texel, and still have
    // the full size of the grid.
    EXPECT_EQ(reflected(gather, 0, TexelGrid::direct(m.room.faces[0], 0.1), std::vector<double>(x.size(), 0.0)),
              std::vector<double>(TexelGrid::direct(m.room.faces[0], 0.1).size(), 0.0));
}

// The patch values keep their full length here, so only the receiver list is empty.
TEST(ReflectedAt, NoReceiversGiveNoValues) {
    const space::SpaceModel m = model_of(test::office());
    const radiosity::mesh::Mesh mesh = radiosity::mesh::mesh_faces(m.room.faces, 1.0);
    EXPECT_TRUE(indirect::reflected_at(mesh, m.room, {}, std::vector<double>(mesh.patches.size(), 1.0)).empty());
}

TEST(Interpolate, IsBilinearBetweenCoarseCentresAndHeldPastTheEnds) {
    // The coarse cells are 1 m wide with centres at 0.5 and 1.5. The fine ones are 0.25 m wide in
    // a single row over the same 2 m.
    TexelGrid coarse{P2{0, 0}, P2{1, 1}, 2, 2};
    TexelGrid fine{P2{0, 0}, P2{0.25, 1}, 8, 1};
    // Values run along u first, so 0 and 4 form the first row and 10 and 14 the second. The fine
    // row lies on the first row's centre line, so the second row must add nothing.
    const std::vector<double> v = interpolate(coarse, std::vector<double>{0.0, 4.0, 10.0, 14.0}, fine);
    // u centres 0.125 … 1.875: a = u − 0.5; held below 0 and above 1; rows: one fine row at v = 0.5 (a = 0).
    const std::vector<double> want{0.0, 0.0, 0.5, 1.5, 2.5, 3.5, 4.0, 4.0};
    // Exact comparison works because all positions and weights are multiples of 1/8, which doubles
    // hold exactly. The third texel, for instance, has u = 0.625 and a = 0.125, giving 0.125 × 4 =
    // 0.5.
    EXPECT_EQ(v, want);
}

}  // namespace
}  // namespace oreth::maps::indirect
