#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "direct/emitter.h"
#include "geom/poly2.h"
#include "radiosity/mesh.h"
#include "room/build.h"
#include "room/face.h"
#include "room/occlude.h"

namespace oreth::radiosity::direct {

using Emitter = ::oreth::direct::Emitter;

/// Per-worker buffers of the patch loops: sample points (also the clip buffer of
/// `point_to_polygon`) and relevant occluder ids. Reused across patches so that the loops
/// allocate only while the buffers grow.
struct Scratch {
    std::vector<geom::V3> points;
    std::vector<std::size_t> ids;
};

/// What `cell_sum` integrates over: one patch, its source face, one emitter and the sight test
/// over the occluders that matter between them. Borrows everything.
struct CellContext {
    const mesh::Patch& patch;
    const room::Face& face;
    const Emitter& emitter;
    const room::Restricted& sight;
};

/// A rectangle of a face's (u, v) frame, metres.
struct Cell {
    double u_min = 0.0;
    double v_min = 0.0;
    double u_max = 0.0;
    double v_max = 0.0;
};

/// The integral of the emitter's illuminance over the part of `cell` inside the patch's face
/// (lx·m²) and that part's area (m²), both approximate: the cell is halved (at most to depth 10)
/// where its corners and centre do not all lie on the face, disagree on being lit, or the centre
/// departs from the corners' mean by more than 5 %; each remaining cell takes its 2 × 2 Gauss
/// points that lie on the face. (0, 0) when none does.
[[nodiscard]] std::pair<double, double> cell_sum(const CellContext& context, const Cell& cell, int depth);

/// The mean direct illuminance (lx) on every patch of `mesh` (mesh order) from each emitter, in
/// the given order, with occlusion: Gauss samples on the patch whose count follows the distance
/// (2 × 2 up to 16 × 16, refined where a shadow edge may cross the patch); a cove or line path
/// with a pure cosine distribution is integrated along its segments with the point-to-polygon
/// factor instead, falling back to adaptive cells where the patch is partly hidden from a point
/// of the path. The mesh must have been made from `room`'s faces. Patches run in parallel; the
/// values do not depend on the number of threads. With no patches each emitter gets an empty list.
[[nodiscard]] std::vector<std::vector<double>> emitters_direct(const mesh::Mesh& mesh,
                                                               std::span<const Emitter* const> emitters,
                                                               const room::Room& room);

/// Entry p is the sum over the lists, in order, of their entry p (a list too short adds
/// nothing); `patches` zeros for no lists.
[[nodiscard]] std::vector<double> sum_direct(std::size_t patches, std::span<const std::vector<double>> lists);

/// The total direct illuminance (lx) on every patch from all `emitters`:
/// `sum_direct` over `emitters_direct`.
[[nodiscard]] std::vector<double> patch_direct(const mesh::Mesh& mesh, std::span<const Emitter> emitters,
                                               const room::Room& room);

}  // namespace oreth::radiosity::direct
