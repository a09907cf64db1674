#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "direct/emitter.h"
#include "geom/poly2.h"
#include "radiosity/mesh.h"
#include "radiosity/patch.h"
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

/// Gauss sub-cells along one side of a patch at distance d (metres): ceil(3 × side / d) within
/// 1 … 8, clamped before the conversion (a quotient that is not a number gives 1).
[[nodiscard]] inline std::size_t sub_cells(double side, double d) noexcept {
    double q = std::ceil(3.0 * side / d);
    if (!(q >= 1.0)) q = 1.0;
    if (q > 8.0) q = 8.0;
    return static_cast<std::size_t>(q);
}

/// The mean of an emitter's illuminance over some points, and whether they disagree on being lit.
struct Mean {
    double value = 0.0;
    bool mixed = false;
};

/// The mean of `e`'s illuminance (lx) over `points` facing `n`, `sight` (any scene the emitter's
/// `oreth` takes) deciding what is seen, summed in point order; {0, false} for no points.
template <class Sight>
[[nodiscard]] Mean mean_over(const Emitter& e, const Sight& sight, std::span<const geom::V3> points,
                             const geom::V3& n) {
    Mean m;
    if (points.empty()) return m;
    double sum = 0.0;
    std::size_t lit = 0;
    for (const geom::V3& x : points) {
        const double v = e.oreth(sight, x, n);
        if (v > 0.0) ++lit;
        sum += v;
    }
    m.value = sum / static_cast<double>(points.size());
    m.mixed = lit != 0 && lit != points.size();
    return m;
}

/// The mean of `e`'s illuminance (lx) on patch `p` of `face` by Gauss samples (left in
/// `points`): `sub_cells` per side at the distance from the emitter to the patch less its radius
/// (at least an eighth of its size), sampled again at 8 × 8 where the first samples disagree on
/// being lit, unless they were 8 × 8 already or `settled` says no shadow can cross the patch.
template <class Sight>
[[nodiscard]] double sampled_mean(const Emitter& e, const Sight& sight, const mesh::Patch& p, const room::Face& face,
                                  std::vector<geom::V3>& points, bool settled) {
    const double d = std::max(e.distance(p.centroid) - p.radius, p.size * 0.125);
    const std::size_t nu = sub_cells(p.u_max - p.u_min, d);
    const std::size_t nv = sub_cells(p.v_max - p.v_min, d);
    patch::gauss_samples(p, nu, nv, face, points);
    const Mean first = mean_over(e, sight, std::span<const geom::V3>(points), p.normal);
    if (!first.mixed || (nu == 8 && nv == 8) || settled) return first.value;
    // A shadow edge may cross the patch: sample it finely.
    patch::gauss_samples(p, 8, 8, face, points);
    return mean_over(e, sight, std::span<const geom::V3>(points), p.normal).value;
}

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
