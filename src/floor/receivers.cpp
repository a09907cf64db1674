#include "floor/receivers.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include <tbb/enumerable_thread_specific.h>

#include "base/parallel.h"
#include "floor/cull.h"
#include "floor/facing.h"

namespace oreth::floor::receivers {

namespace {

/// Receivers whose own-zone factors are worked out in one block: the block's rows over the
/// zone's patches are the only dense list held, about 32 MiB at most.
std::size_t block_size(std::size_t patches) {
    constexpr std::size_t kValues = std::size_t{4} << 20;
    return std::max<std::size_t>(64, kValues / std::max<std::size_t>(patches, 1));
}

}  // namespace

namespace {

/// `receiver_factor` with the sight set up by `set_sight(from, to)`.
template <class SetSight>
double factor_with(const radiosity::patch::Patch& patch, const V3& x, const V3& n, Scratch& scratch, SetSight set_sight) {
    const V3 c = patch.centroid;
    if (geom::dot(patch.normal, x - c) <= 1e-9) return 0.0;
    if (geom::dot(c - x, n) <= -patch.radius) return 0.0;
    const V3 from = x + n * 1e-6;
    // Sight by the faces that can block a segment from the receiver to the patch's points; it
    // answers as `world.blocked` would.
    set_sight(std::span<const V3>(&from, 1), std::span<const V3>(patch.samples));
    std::size_t open = 0;
    for (std::size_t b = 0; b < patch.samples.size(); ++b)
        if (!scratch.sight.blocked(0, b)) ++open;
    const double v =
        static_cast<double>(open) / static_cast<double>(std::max<std::size_t>(patch.samples.size(), 1));
    if (v == 0.0) return 0.0;
    return radiosity::points::seen_factor(x, n, patch, v, scratch.clip);
}

}  // namespace

double receiver_factor(const world::World& world, const radiosity::patch::Patch& patch, const V3& x, const V3& n,
                       Scratch& scratch) {
    return factor_with(patch, x, n, scratch,
                       [&](std::span<const V3> from, std::span<const V3> to) { scratch.sight.reset(world, from, to); });
}

double receiver_factor(std::span<const sight::Blocker> blocking, const radiosity::patch::Patch& patch, const V3& x,
                       const V3& n, Scratch& scratch) {
    return factor_with(patch, x, n, scratch,
                       [&](std::span<const V3> from, std::span<const V3> to) { scratch.sight.reset(blocking, from, to); });
}

sparse::Sparse space_rows(const spec::FloorModel& model, const zones::Layout& layout, const mesh::FloorMesh& mesh,
                          std::size_t s, std::span<const radiosity::points::Receiver> receivers) {
    const mesh::ZoneMesh& own = mesh.zones[s];
    const room::Room& room = model.spaces[s].room;
    const std::vector<cull::ZoneRoute> routes = cull::zones_from(layout, mesh.zones, s);
    std::vector<std::vector<std::vector<facing::Run>>> runs;
    for (const cull::ZoneRoute& route : routes)
        runs.push_back(facing::runs(layout.zones[route.zone], mesh.zones[route.zone].mesh, route.faces));
    std::vector<facing::Targets> targets;
    for (std::size_t z = 0; z < routes.size(); ++z)
        targets.push_back(facing::targets(layout, mesh, routes[z].zone, routes[z].faces, runs[z], routes[z].paths));
    // The faces that can block sight from a receiver to each zone reached: the receivers' points
    // and the points 1e-6 m in front of them span every segment's first end.
    std::vector<V3> ends;
    for (const radiosity::points::Receiver& r : receivers) {
        ends.push_back(r.point);
        ends.push_back(r.point + r.normal * 1e-6);
    }
    std::vector<std::vector<sight::Blocker>> blocking;
    for (const cull::ZoneRoute& route : routes)
        blocking.push_back(sight::between(layout.world, ends, pairs::hull_points(layout.zones[route.zone], mesh.zones[route.zone])));
    const std::size_t n = own.mesh.patches.size();
    sparse::Rows rows(receivers.size());
    tbb::enumerable_thread_specific<Scratch> scratches;
    const std::size_t block = block_size(n);
    for (std::size_t b = 0; b < receivers.size(); b += block) {
        const std::span<const radiosity::points::Receiver> part = receivers.subspan(b, std::min(block, receivers.size() - b));
        const std::vector<double> d = radiosity::points::receiver_factors(own.mesh, room, part);
        base::parallel_for(part.size(), [&](std::size_t r) {
            std::vector<sparse::Entry>& row = rows[b + r];
            const double* dr = d.data() + r * n;
            for (std::size_t k = 0; k < n; ++k)
                if (own.global[k] && dr[k] > 0.0) row.emplace_back(static_cast<std::uint32_t>(*own.global[k]), dr[k]);
            const V3 x = part[r].point;
            const V3 nx = part[r].normal;
            Scratch& scratch = scratches.local();
            // The patches `cull::reachable` yields, less those `receiver_factor` gives 0 by the
            // planes alone, which are dropped before their mouths are tested.
            for (std::size_t z = 0; z < routes.size(); ++z) {
                const cull::ZoneRoute& route = routes[z];
                const std::vector<room::Face>& faces = layout.zones[route.zone].faces;
                const radiosity::mesh::Mesh& m = mesh.zones[route.zone].mesh;
                const auto face_ok = [&](std::size_t f) {
                    return geom::dot(faces[f].normal, x - faces[f].origin) > 1e-9 - facing::kFaceSlack;
                };
                const auto patch_ok = [&](const cull::Slot& slot) {
                    const radiosity::patch::Patch& p = m.patches[slot.local];
                    return geom::dot(p.normal, x - p.centroid) > 1e-9 && geom::dot(p.centroid - x, nx) > -p.radius;
                };
                facing::reachable_where(layout, mesh, route.zone, route.faces, runs[z], targets[z], route.paths, std::span<const V3>(&x, 1),
                                        face_ok, patch_ok, [&](const cull::Slot& slot) {
                                            const double f = receiver_factor(blocking[z], m.patches[slot.local], x, nx, scratch);
                                            if (f > 0.0) row.emplace_back(static_cast<std::uint32_t>(slot.global), f);
                                        });
            }
        });
    }
    return sparse::Sparse::from_rows(std::move(rows));
}

}  // namespace oreth::floor::receivers
