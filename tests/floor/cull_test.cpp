/*
 * Checks the step that narrows down, for a light point or a patch in one zone, which patches of
 * another zone it could reach through the portals. Zones are joined at mouths, a path lists the
 * joins crossed, and a source reaches a patch when it can see it through the mouths of some path.
 * The tests hold this against two references: sight lines in the full world, which must never be
 * culled, and a plain patch-by-patch search, which must give the same list in the same order.
 */
#include "floor/cull.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "floor/pairs.h"
#include "radiosity/mesh.h"
#include "support/floor_rooms.h"

namespace oreth::floor::cull {
namespace {

using zones::Layout;

// The zone meshes of a layout at one patch size, numbered into one floor list without the
// patches on portal faces.
std::vector<mesh::ZoneMesh> meshes_of(const Layout& l, double size) {
    std::vector<mesh::ZoneMesh> out;
    std::size_t next = 0;
    for (const zones::Zone& z : l.zones) {
        mesh::ZoneMesh m;
        m.mesh = radiosity::mesh::mesh_faces(z.faces, size);
        for (const radiosity::mesh::Patch& p : m.mesh.patches) {
            const bool portal = std::find(z.portal_faces.begin(), z.portal_faces.end(), p.face) != z.portal_faces.end();
            // Numbers run on from zone to zone. A portal patch takes none: if the fourth patch is
            // on a portal, the list goes 0, 1, 2, none, 3.
            m.global.push_back(portal ? std::nullopt : std::optional<std::size_t>(next++));
        }
        out.push_back(std::move(m));
    }
    return out;
}

struct DoorRooms {
    Layout layout;
    std::vector<mesh::ZoneMesh> meshes;
};

const DoorRooms& door_rooms() {
    // Built on first use and shared by the tests, which is why it is handed out as const.
    static const DoorRooms d = [] {
        DoorRooms r;
        r.layout = std::move(zones::layout(test::door_floor())).value();
        r.meshes = meshes_of(r.layout, 0.5);
        return r;
    }();
    return d;
}

// Every patch of the zone with a floor index that the source reaches, tested one by one.
std::vector<Slot> unfiltered(const DoorRooms& d, std::size_t zone, std::span<const zones::Path> paths,
                             std::span<const V3> source) {
    std::vector<Slot> out;
    const ZoneFaces f = zone_faces(d.layout.zones, d.meshes, zone);
    // Walking face by face, in the order each face lists its patches, fixes the order of the
    // result; the comparison with reachable depends on it.
    for (const std::vector<Slot>& list : f.patches)
        for (const Slot& s : list)
            if (pairs::through(d.layout.mouths, paths, source, d.meshes[zone].mesh.patches[s.local].polygon))
                out.push_back(s);
    return out;
}

TEST(ZoneFaces, ListsEachFacesNumberedPatches) {
    const DoorRooms& d = door_rooms();
    const ZoneFaces f = zone_faces(d.layout.zones, d.meshes, 0);
    const zones::Zone& z = d.layout.zones[0];
    ASSERT_EQ(f.outlines.size(), z.faces.size());
    ASSERT_EQ(f.patches.size(), z.faces.size());
    for (std::size_t i = 0; i < z.faces.size(); ++i) {
        ASSERT_EQ(f.outlines[i].size(), z.faces[i].outline.size());
        for (std::size_t k = 0; k < f.outlines[i].size(); ++k)
            EXPECT_EQ(f.outlines[i][k], z.faces[i].at(z.faces[i].outline[k].x, z.faces[i].outline[k].y));
    }
    // The door face's patches have no floor index: its list is empty.
    EXPECT_TRUE(f.patches[z.portal_faces[0]].empty());
    std::size_t listed = 0;
    for (std::size_t i = 0; i < f.patches.size(); ++i) {
        for (std::size_t k = 0; k < f.patches[i].size(); ++k) {
            const Slot& s = f.patches[i][k];
            EXPECT_EQ(d.meshes[0].global[s.local], s.global);
            EXPECT_EQ(d.meshes[0].mesh.patches[s.local].face, i);
            // Strictly rising indices mean that no patch is listed twice within a face.
            if (k > 0) {
                EXPECT_GT(s.local, f.patches[i][k - 1].local);
            }
            ++listed;
        }
    }
    std::size_t numbered = 0;
    for (const auto& g : d.meshes[0].global) numbered += g ? 1 : 0;
    // Together with the checks above, equal counts mean that no numbered patch was left out. The
    // patches on the door face make up the difference to the full mesh.
    EXPECT_EQ(listed, numbered);
    EXPECT_LT(numbered, d.meshes[0].mesh.patches.size());
}

// The culling may let through what cannot see, but never hides what can: every pair of points
// in the two rooms that the world leaves in sight passes the mouths of some path.
TEST(Reachable, NeverCullsWhatTheWorldLeavesInSight) {
    const DoorRooms& d = door_rooms();
    const std::vector<zones::Path> paths = zones::paths(d.layout.joins, 0, 1);
    // A fixed seed gives the same points in each run, so a failure can be repeated. The ranges
    // keep 1 cm away from the walls at x = 4.0 and 4.2, so no point lies on a surface.
    std::mt19937_64 rng(2024);
    std::uniform_real_distribution<double> ax(0.01, 3.99), bx(4.21, 8.19), y(0.01, 2.99), z(0.01, 2.99);
    std::size_t clear = 0;
    for (int k = 0; k < 10000; ++k) {
        const V3 p{ax(rng), y(rng), z(rng)};
        const V3 q{bx(rng), y(rng), z(rng)};
        // Only one direction is tested. A blocked pair may still pass the mouths, which costs work
        // but loses no light.
        if (d.layout.world.blocked(p, q)) continue;
        ++clear;
        const std::vector<V3> a{p}, b{q};
        ASSERT_TRUE(pairs::through(d.layout.mouths, paths, a, b)) << p.x << " " << p.y << " " << p.z << " -> " << q.x
                                                                   << " " << q.y << " " << q.z;
    }
    // Guards against an empty proof: if hardly any pair were in sight, the loop above would pass
    // without testing anything.
    EXPECT_GT(clear, 50u);
}

TEST(Reachable, FaceFilterChangesNothingButTheWork) {
    const DoorRooms& d = door_rooms();
    const std::vector<zones::Path> paths = zones::paths(d.layout.joins, 0, 1);
    const ZoneFaces faces = zone_faces(d.layout.zones, d.meshes, 1);
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<double> x(0.01, 3.99), y(0.01, 2.99), z(0.01, 2.99);
    std::size_t total = 0;
    std::vector<std::vector<V3>> sources;
    for (int k = 0; k < 60; ++k) sources.push_back({{x(rng), y(rng), z(rng)}});
    // Patches of space A as sources, too.
    for (std::size_t k = 0; k < d.meshes[0].mesh.patches.size(); k += 7)
        sources.push_back(d.meshes[0].mesh.patches[k].polygon);
    for (const std::vector<V3>& src : sources) {
        std::vector<Slot> got;
        for (const Slot& s : reachable(d.layout, d.meshes, 1, faces, paths, src)) got.push_back(s);
        // Order counts here as well as content, so skipping a whole face must not rearrange the
        // patches that remain.
        EXPECT_EQ(got, unfiltered(d, 1, paths, src));
        total += got.size();
    }
    EXPECT_GT(total, 0u);
    // No paths: nothing is reachable.
    const std::vector<V3> src{{1, 1, 1}};
    const Reachable none = reachable(d.layout, d.meshes, 1, faces, {}, src);
    EXPECT_TRUE(none.begin() == none.end());
}

TEST(ZonesFrom, FollowsThePortalGraph) {
    const DoorRooms& d = door_rooms();
    const std::vector<ZoneRoute> from0 = zones_from(d.layout, d.meshes, 0);
    ASSERT_EQ(from0.size(), 2u);
    EXPECT_EQ(from0[0].zone, 1u);
    // The door is two joins with the passage, zone 2, between them. Reaching space 1 crosses joins
    // 0 and 1, reaching the passage only join 0. The starting zone itself is not listed.
    EXPECT_EQ(from0[0].paths, (std::vector<zones::Path>{{0, 1}}));
    EXPECT_EQ(from0[1].zone, 2u);
    EXPECT_EQ(from0[1].paths, (std::vector<zones::Path>{{0}}));
    EXPECT_EQ(from0[1].faces.outlines.size(), 4u);
    const ZoneFaces direct = zone_faces(d.layout.zones, d.meshes, 1);
    EXPECT_EQ(from0[0].faces.patches, direct.patches);

    spec::FloorModel f = test::door_floor();
    // Without portals there are no joins, so neither room has a route to the other.
    f.portals.clear();
    const Layout alone = std::move(zones::layout(f)).value();
    const std::vector<mesh::ZoneMesh> m = meshes_of(alone, 1.0);
    EXPECT_TRUE(zones_from(alone, m, 0).empty());
    EXPECT_TRUE(zones_from(alone, m, 1).empty());
}

}  // namespace
}  // namespace oreth::floor::cull
