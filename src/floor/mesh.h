#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "floor/zones.h"
#include "radiosity/mesh.h"
#include "radiosity/patch.h"

namespace oreth::floor::mesh {

/// The patches of one zone: its mesh (a patch's position there is its local index) and, per
/// local patch, its floor patch index, or none for a patch on an opening between spaces.
struct ZoneMesh {
    radiosity::mesh::Mesh mesh;
    std::vector<std::optional<std::size_t>> global;
};

/// The patches of a whole floor and their floor numbering: zones in layout order, a zone's
/// patches in local order, patches on openings between spaces left out.
struct FloorMesh {
    std::vector<ZoneMesh> zones;  ///< one per zone of the layout
    /// Per floor patch: (zone, local index).
    std::vector<std::pair<std::size_t, std::size_t>> owner;
    std::vector<double> area;  ///< per floor patch, m²
    std::vector<double> rho;   ///< per floor patch: its zone's reflectance of the patch's face

    /// The patch of floor index g.
    [[nodiscard]] const radiosity::patch::Patch& patch(std::size_t g) const noexcept {
        return zones[owner[g].first].mesh.patches[owner[g].second];
    }
};

/// Meshes every zone at its patch size (`sizes`, metres, one per zone) and numbers the floor
/// patches; a patch whose face is one of its zone's `portal_faces` gets no floor index.
[[nodiscard]] FloorMesh mesh_floor(std::span<const zones::Zone> zones, std::span<const double> sizes);

}  // namespace oreth::floor::mesh
