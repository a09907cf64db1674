/*
 * Checks how the light of one emitter reaches points and patches across rooms joined by a door.
 * The tests of corners and light_key need only an emitter, while the others start from doors(),
 * which builds the two-room floor, the bulb and its routes. A Reach ties the corners, the routes,
 * the emitter and its space together and is handed to at_points or patch_direct. It refers to the
 * emitter by pointer, so the emitter must stay alive while the Reach is used. Results in the
 * bulb's own room must equal the single-room calculation exactly, and elsewhere light may arrive
 * only through the door.
 */
#include "floor/direct.h"

#include <gtest/gtest.h>

#include <memory>

#include "direct/point.h"
#include "floor/geometry.h"
#include "floor/spec.h"
#include "photometry/table.h"
#include "radiosity/cache.h"
#include "radiosity/direct.h"
#include "space/model.h"
#include "support/space_requests.h"

namespace oreth::floor::direct {
namespace {

using geom::V3;

::oreth::direct::Emitter with_shape(::oreth::direct::Shape shape, double scale = 1.0) {
    ::oreth::direct::Emitter e;
    e.shape = std::move(shape);
    e.scale = scale;
    return e;
}

::oreth::direct::Path path(std::vector<std::pair<V3, V3>> ends) {
    ::oreth::direct::Path p;
    for (const auto& [a, b] : ends) {
        ::oreth::direct::Segment s;
        s.start = a;
        s.end = b;
        s.length = geom::len(b - a);
        p.segments.push_back(s);
    }
    return p;
}

TEST(Reach, BoxCornersDropOnlyARepeatOfTheCornerKeptBefore) {
    struct Case {
        const char* name;
        ::oreth::direct::Shape shape;
        std::size_t corners;
    };
    // Eight corners are walked in order and one is dropped only when it equals the last one kept.
    // The line along x gives (0,1,2) four times, then (3,1,2) four times, so 2 remain. The
    // vertical line alternates z = 0, 2, 0, 2, so no neighbours are equal and all 8 stay, repeats
    // included.
    const Case cases[] = {
        {"point", ::oreth::direct::Point{{1, 2, 3}, {}}, 1},
        {"rect is a cube", ::oreth::direct::Rect{{1, 2, 3}, {}, 0.6, 0.6}, 8},
        {"disk is a cube", ::oreth::direct::Disk{{1, 2, 3}, {}, 0.3}, 8},
        {"line along x", path({{{0, 1, 2}, {3, 1, 2}}}), 2},
        {"flat path", path({{{0, 0, 2}, {3, 4, 2}}}), 4},
        {"vertical line repeats its ends", path({{{1, 1, 0}, {1, 1, 2}}}), 8},
        {"box path", path({{{0, 0, 1}, {3, 4, 2}}}), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<V3> k = corners(with_shape(c.shape));
        ASSERT_EQ(k.size(), c.corners);
        const ::oreth::direct::Box b = with_shape(c.shape).bounds();
        EXPECT_EQ(k.front(), b.min);
        EXPECT_EQ(k.back(), b.max);
    }
    // x outermost, then y, then z, minimum first.
    const std::vector<V3> box = corners(with_shape(path({{{0, 0, 1}, {3, 4, 2}}})));
    // With a 0 or 1 for minimum or maximum on each axis, the index is 4x + 2y + z, so 1, 2 and 4
    // each move one axis to its maximum.
    EXPECT_EQ(box[1], (V3{0, 0, 2}));
    EXPECT_EQ(box[2], (V3{0, 4, 1}));
    EXPECT_EQ(box[4], (V3{3, 0, 1}));
}

TEST(Reach, LightKeyIsTheSpaceThenTheEmitterWithoutItsScale) {
    const ::oreth::direct::Emitter a = with_shape(::oreth::direct::Point{{1, 2, 3}, {}}, 2.0);
    const ::oreth::direct::Emitter b = with_shape(::oreth::direct::Point{{1, 2, 3}, {}}, 5.0);
    const ::oreth::direct::Emitter c = with_shape(::oreth::direct::Point{{1, 2, 3.5}, {}}, 2.0);
    const Reach ra{{}, {}, &a, 1};
    const std::vector<std::uint64_t> key = light_key(ra);
    // The one extra word is the space index, placed in front of the emitter's own key.
    ASSERT_EQ(key.size(), radiosity::cache::memo_key(a).size() + 1);
    EXPECT_EQ(key[0], 1u);
    EXPECT_EQ(key[4], 0u);  // the scale word
    // Scales 2 and 5 must give the same key, while another space or a position moved by 0.5 must
    // change it.
    EXPECT_EQ(light_key(Reach{{}, {}, &b, 1}), key);
    EXPECT_NE(light_key(Reach{{}, {}, &b, 2}), key);
    EXPECT_NE(light_key(Reach{{}, {}, &c, 1}), key);
}

// Two 4 x 3 x 3 m rooms sharing the wall x = 4 m, joined by a 0.9 x 2.1 m door at y 1 … 1.9 m,
// interreflections off; a 1000 cd bulb at (2, 1.5, 2.9) in the first.
struct Doors {
    spec::FloorModel model;
    std::shared_ptr<geometry::FloorGeometry> geometry;
    ::oreth::direct::Emitter bulb;
    std::vector<Route> routes;
};

Doors doors() {
    Doors d;
    space::SpaceRequest a = test::office();
    a.outline = test::rect_mm(0, 0, 4000, 3000);
    a.settings.interreflections = false;
    a.apertures = {{1, 1000, 1900, 0, 2100}};
    // The second room starts as a copy, so the interreflection setting carries over and only the
    // outline and the aperture are replaced.
    space::SpaceRequest b = a;
    b.outline = test::rect_mm(4000, 0, 8000, 3000);
    // Edge 3 runs down the shared wall from y = 3000, so 1100 to 2000 along it is y 1900 to 1000,
    // the same opening as 1000 to 1900 on edge 1 of the first room.
    b.apertures = {{3, 1100, 2000, 0, 2100}};
    for (const space::SpaceRequest* r : {&a, &b}) d.model.spaces.push_back(std::move(space::SpaceModel::from_request(*r)).value());
    spec::PortalSpec p;
    // The portal sides repeat the apertures in metres and must agree with them, here space 0 on
    // edge 1 and below space 1 on edge 3.
    p.a = spec::PortalSide{1.0, 1.9, 0.0, 2.1, 0, 1};
    p.b = spec::PortalSide{1.1, 2.0, 0.0, 2.1, 1, 3};
    d.model.portals.push_back(p);
    const std::vector<double> sizes{0.5, 0.5};
    const std::vector<std::span<const radiosity::points::Receiver>> none(2);
    auto g = geometry::FloorGeometry::build(d.model, sizes, none, false);
    EXPECT_TRUE(g.ok());
    d.geometry = std::move(g).value();
    auto t = photometry::IntensityTable::make(photometry::Symmetry::Rotational, {0.0}, {0.0, 90.0, 180.0},
                                              {100.0, 100.0, 100.0});
    d.bulb.table = std::make_shared<const photometry::IntensityTable>(std::move(t).value());
    // The table holds 100 in every direction, so a scale of 10 makes the 1000 cd bulb.
    d.bulb.scale = 10.0;
    d.bulb.shape = ::oreth::direct::Point{{2.0, 1.5, 2.9}, {}};
    for (std::size_t j = 0; j < d.geometry->layout.zones.size(); ++j) {
        if (j == 0) continue;
        auto paths = zones::paths(d.geometry->layout.joins, 0, j);
        // A zone without a path from zone 0 gets no route.
        if (!paths.empty()) d.routes.push_back(Route{j, std::move(paths)});
    }
    return d;
}

TEST(FloorDirect, ReceiversBeyondTheDoorSeeTheLightOnlyThroughIt) {
    const Doors d = doors();
    ASSERT_EQ(d.routes.size(), 1u);
    const Reach reach{corners(d.bulb), d.routes, &d.bulb, 0};
    const V3 up{0, 0, 1};
    // The bulb's segments cross the wall plane x = 4 at y 1.46, z 1.22 for the second receiver,
    // inside the door; at y 0.85 for the third, beside it; and at y 1.97, z 2.14 for the last,
    // past both its side and its head.
    const std::vector<points::FloorReceiver> receivers{
        {0, {1.0, 1.0, 0.8}, up},   // own room: the room decides
        {1, {4.5, 1.45, 0.8}, up},  // seen through the door
        {1, {6.0, 0.2, 0.8}, up},   // the segment meets the wall beside the door
        {1, {7.5, 2.8, 0.8}, up},   // the same, far corner
    };
    const std::vector<double> at = at_points(d.model, *d.geometry, receivers, reach);
    ASSERT_EQ(at.size(), receivers.size());
    const ::oreth::direct::Clear clear;
    EXPECT_EQ(at[0], d.bulb.oreth(d.model.spaces[0].room, receivers[0].point, up));
    EXPECT_GT(at[1], 0.0);
    // A point source is seen entirely or not at all, so the value through the door must equal the
    // unobstructed one with no tolerance.
    EXPECT_EQ(at[1], d.bulb.oreth(clear, receivers[1].point, up));
    EXPECT_EQ(at[2], 0.0);
    EXPECT_EQ(at[3], 0.0);

    // Without a route into the second room nothing reaches it.
    const Reach shut{corners(d.bulb), {}, &d.bulb, 0};
    EXPECT_EQ(at_points(d.model, *d.geometry, receivers, shut)[1], 0.0);
}

TEST(FloorDirect, OwnRoomAsAloneAndOtherRoomOnlyWhereTheDoorLetsLightIn) {
    const Doors d = doors();
    const Reach reach{corners(d.bulb), d.routes, &d.bulb, 0};
    const std::vector<double> out = patch_direct(d.model, *d.geometry, reach);
    const mesh::FloorMesh& fm = d.geometry->mesh;
    ASSERT_EQ(out.size(), fm.owner.size());

    const ::oreth::direct::Emitter* one[1] = {&d.bulb};
    const std::vector<std::vector<double>> alone =
        radiosity::direct::emitters_direct(fm.zones[0].mesh, one, d.model.spaces[0].room);
    double lit_beyond = 0.0;
    for (std::size_t g = 0; g < fm.owner.size(); ++g) {
        // The owner entry turns a floor-wide patch index into its zone and the patch index inside
        // that zone's mesh.
        const auto [zone, local] = fm.owner[g];
        const radiosity::patch::Patch& p = fm.patch(g);
        if (zone == 0) {
            EXPECT_EQ(out[g], alone[0][local]);
            continue;
        }
        ASSERT_TRUE(std::isfinite(out[g]));
        EXPECT_GE(out[g], 0.0);
        // The shared wall of the second room faces away from the light.
        if (p.kind == room::FaceKind::Wall && std::abs(p.centroid.x - 4.0) < 1e-9) {
            EXPECT_EQ(out[g], 0.0);
        }
        // The floor just beyond the door is lit; beside it, where the wall casts its shadow, it
        // is not (from x 5 to 6 m along y < 0.3 m the segments meet the wall at y < 0.9 m).
        if (p.kind == room::FaceKind::Floor && p.centroid.x < 5.0 && std::abs(p.centroid.y - 1.5) < 0.3) {
            // The flux figures are summed and checked after the loop, so no single patch has to be
            // lit.
            lit_beyond += out[g];
        }
        if (p.kind == room::FaceKind::Floor && p.centroid.y < 0.3 && p.centroid.x > 5.0 && p.centroid.x < 6.0) {
            EXPECT_EQ(out[g], 0.0);
        }
        if (p.kind == room::FaceKind::Ceiling) {
            // Light must fall from 2.9 m to at most 2.1 m to pass the door and keeps falling
            // beyond it, so it cannot reach the ceiling at 3 m.
            EXPECT_EQ(out[g], 0.0);
        }
    }
    EXPECT_GT(lit_beyond, 0.0);
}

}  // namespace
}  // namespace oreth::floor::direct
