#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "radiosity/mesh.h"

namespace oreth::floor::mesh {

/// The patches of one zone: its mesh (a patch's position there is its local index) and, per
/// local patch, its floor patch index, or none for a patch on an opening between spaces.
struct ZoneMesh {
    radiosity::mesh::Mesh mesh;
    std::vector<std::optional<std::size_t>> global;
};

}  // namespace oreth::floor::mesh
