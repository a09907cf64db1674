/*
 * Computes the direct light of one luminaire over the whole floor, on patches in patch_direct and
 * at receivers in at_points. Both take the luminaire's own space with its room as sight test, then
 * try other zones only along the reach's routes, where the mouths are tested from the box corners
 * before light is computed against the layout's world. Results start at zero, so whatever is not
 * reached simply keeps that value. light_key identifies the luminaire for remembering such
 * results.
 */
#include "floor/direct.h"

#include <algorithm>
#include <cmath>

#include "base/parallel.h"
#include "floor/cull.h"
#include "floor/geometry.h"
#include "floor/pairs.h"
#include "floor/spec.h"
#include "radiosity/cache.h"
#include "radiosity/direct.h"
#include "radiosity/patch.h"

namespace oreth::floor::direct {

using geom::V3;
using ::oreth::direct::Emitter;

std::vector<V3> corners(const Emitter& emitter) {
    const ::oreth::direct::Box b = emitter.bounds();
    std::vector<V3> out;
    out.reserve(8);
    for (const double x : {b.min.x, b.max.x})
        for (const double y : {b.min.y, b.max.y})
            for (const double z : {b.min.z, b.max.z}) {
                const V3 c{x, y, z};
                if (!out.empty()) {
                    const V3 d = c - out.back();
                    // Only the corner kept last is compared, which suits z running innermost. A
                    // box from (0, 0, 3) to (2, 1, 3) yields each corner twice in a row, and
                    // dropping the second leaves 4. Equal corners that are not neighbours in this
                    // order stay.
                    if (geom::dot(d, d) == 0.0) continue;
                }
                out.push_back(c);
            }
    return out;
}

std::vector<std::uint64_t> light_key(const Reach& reach) {
    // The space leads the key because the same emitter words in another space mean another room
    // and other routes, so the two results must not be shared.
    std::vector<std::uint64_t> key{static_cast<std::uint64_t>(reach.home)};
    const std::vector<std::uint64_t> words = radiosity::cache::memo_key(*reach.emitter);
    key.insert(key.end(), words.begin(), words.end());
    return key;
}

namespace {

// The mean direct light of `e` on a patch of another zone, whose face is `face`.
double across(const Emitter& e, const world::World& world, const radiosity::patch::Patch& p, const room::Face& face,
              std::vector<V3>& scratch) {
    // This test needs only the centroid and normal, so a patch that fails it is spared the
    // sampling.
    if (!e.in_front(p.centroid, p.normal)) return 0.0;
    return radiosity::direct::sampled_mean(e, world, p, face, scratch, false);
}

constexpr std::size_t kGrain = 8;

}  // namespace

std::vector<double> patch_direct(const spec::FloorModel& model, const geometry::FloorGeometry& geometry,
                                 const Reach& reach) {
    const mesh::FloorMesh& fm = geometry.mesh;
    const zones::Layout& layout = geometry.layout;
    std::vector<double> out(fm.owner.size(), 0.0);
    const Emitter& e = *reach.emitter;

    const std::size_t h = reach.home;
    const mesh::ZoneMesh& own = fm.zones[h];
    const Emitter* one[1] = {&e};
    const std::vector<std::vector<double>> v =
        radiosity::direct::emitters_direct(own.mesh, one, model.spaces[h].room);
    // One emitter was passed, so its values are in v[0], by local index. They are copied to the
    // floor numbering, and patches without a floor index are dropped.
    for (std::size_t k = 0; k < own.global.size() && k < v[0].size(); ++k)
        if (own.global[k]) out[*own.global[k]] = v[0][k];

    for (const Route& route : reach.routes) {
        const std::size_t j = route.zone;
        const cull::ZoneFaces faces = cull::zone_faces(layout.zones, fm.zones, j);
        // The reachable sequence can only be walked forward, while the parallel slices need access
        // by position, so the slots are collected first.
        std::vector<cull::Slot> reached;
        for (const cull::Slot& slot : cull::reachable(layout, fm.zones, j, faces, route.paths, reach.corners))
            reached.push_back(slot);
        const radiosity::mesh::Mesh& mesh = fm.zones[j].mesh;
        const std::vector<room::Face>& zone_faces = layout.zones[j].faces;
        base::parallel_slices(reached.size(), kGrain, [&](std::size_t b, std::size_t end) {
            // Each slice has its own buffer, so threads never share scratch space; they write only
            // to the elements of their own slots.
            std::vector<V3> scratch;
            for (std::size_t i = b; i < end; ++i) {
                const radiosity::patch::Patch& p = mesh.patches[reached[i].local];
                out[reached[i].global] = across(e, layout.world, p, zone_faces[p.face], scratch);
            }
        });
    }
    return out;
}

std::vector<double> at_points(const spec::FloorModel& model, const geometry::FloorGeometry& geometry,
                              std::span<const points::FloorReceiver> receivers, const Reach& reach) {
    const zones::Layout& layout = geometry.layout;
    const Emitter& e = *reach.emitter;
    const room::Room& home = model.spaces[reach.home].room;
    std::vector<double> out(receivers.size(), 0.0);
    base::parallel_for(receivers.size(), [&](std::size_t i) {
        const points::FloorReceiver& r = receivers[i];
        if (r.space == reach.home) {
            out[i] = e.oreth(home, r.point, r.normal);
            return;
        }
        // The receiver's space is compared directly with the route's zone, so spaces and zones
        // must share one numbering.
        const auto route = std::find_if(reach.routes.begin(), reach.routes.end(),
                                        [&](const Route& x) { return x.zone == r.space; });
        if (route == reach.routes.end()) return;
        // The receiver is tested as a set of one point. The mouths come first, so the world is
        // consulted only when some path is open.
        const V3 x[1] = {r.point};
        if (pairs::through(layout.mouths, route->paths, reach.corners, x)) out[i] = e.oreth(layout.world, r.point, r.normal);
    });
    return out;
}

}  // namespace oreth::floor::direct
