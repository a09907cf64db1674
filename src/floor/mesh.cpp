/*
 * Meshes the zones in parallel, then numbers their patches in a serial pass, so floor indices do
 * not depend on thread timing.
 */
#include "floor/mesh.h"

#include <algorithm>

#include "base/parallel.h"

namespace oreth::floor::mesh {

FloorMesh mesh_floor(std::span<const zones::Zone> zones, std::span<const double> sizes) {
    FloorMesh out;
    // Sized before the parallel loop so that each task writes only its own element and nothing
    // reallocates.
    out.zones.resize(zones.size());
    // Zones are meshed side by side; the numbering follows in zone order.
    base::parallel_for(zones.size(), [&](std::size_t z) {
        const double size = z < sizes.size() ? sizes[z] : 0.0;
        out.zones[z].mesh = radiosity::mesh::mesh_faces(zones[z].faces, size);
    });
    for (std::size_t z = 0; z < zones.size(); ++z) {
        const zones::Zone& zone = zones[z];
        ZoneMesh& zm = out.zones[z];
        zm.global.assign(zm.mesh.patches.size(), std::nullopt);
        for (std::size_t k = 0; k < zm.mesh.patches.size(); ++k) {
            const radiosity::patch::Patch& p = zm.mesh.patches[k];
            if (std::find(zone.portal_faces.begin(), zone.portal_faces.end(), p.face) != zone.portal_faces.end()) continue;
            // The next index is the current length of `owner`; `owner`, `area` and `rho` must grow
            // together to share it. Three patches with the middle one on an opening get 0, none,
            // 1.
            zm.global[k] = out.owner.size();
            out.owner.emplace_back(z, k);
            out.area.push_back(p.area);
            out.rho.push_back(p.face < zone.rho.size() ? zone.rho[p.face] : 0.0);
        }
    }
    return out;
}

}  // namespace oreth::floor::mesh
