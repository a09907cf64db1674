#pragma once

#include <cstddef>
#include <vector>

#include "geom/poly2.h"
#include "radiosity/patch.h"
#include "room/face.h"

namespace oreth::radiosity::mesh {

using patch::Patch;

/// The patches of one room. Never changes after it is made.
struct Mesh {
    /// Face by face in face order; within a face row by row (v intervals outer, u inner). This is
    /// the index order of every vector over patches.
    std::vector<Patch> patches;
    /// The distinct plan sites in order of first appearance: per patch, the plan positions of its
    /// samples nudged 1e-4 m along the normal, consecutive duplicates removed.
    std::vector<std::vector<geom::P2>> sites;
    double size = 0.0;  ///< the patch size the mesh was built with, m
};

/// The grid nodes of a face: u nodes and v nodes, increasing, over the extremes of the outline.
/// Sizes are the face's own patch sizes when it has them, else `size` (twice `size` along v for
/// a `Solid` face); the face's grading step refines toward its edges. The face has
/// (u nodes − 1)(v nodes − 1) cells; an empty outline has no nodes.
struct Grid {
    std::vector<double> u;
    std::vector<double> v;
};
[[nodiscard]] Grid grid(const room::Face& face, double size);

/// The number of grid cells of a face at patch size `size`: an upper bound of its patches.
[[nodiscard]] std::size_t cell_count(const room::Face& face, double size);

/// Meshes every face at patch size `size` (metres): each grid cell is clipped to the face
/// outline, its holes are taken out, and cells whose clipped area is at most 1e-9, or whose net
/// area is at most 1e-6, of the cell area are dropped.
[[nodiscard]] Mesh mesh_faces(const std::vector<room::Face>& faces, double size);

}  // namespace oreth::radiosity::mesh
