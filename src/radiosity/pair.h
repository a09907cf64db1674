#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geom/poly2.h"
#include "radiosity/mesh.h"
#include "radiosity/visibility.h"
#include "room/build.h"
#include "room/occlude.h"

namespace oreth::radiosity::pair {

using geom::V3;

/// The buffers of one worker of the pair loop, reused for every pair it computes; one scratch
/// serves the pairs of one mesh.
struct Scratch {
    std::vector<V3> clip;          ///< the clip buffer of `point_to_polygon`
    std::vector<std::size_t> ids;  ///< the occluders relevant to the pair
    std::vector<std::size_t> cut;  ///< those of `ids` whose plane runs between the two patches
    std::vector<V3> starts;        ///< the sample points that sight tests start from
    std::vector<double> factors;   ///< the point factor of each sample point
    room::SegmentSight sight;      ///< the occluder tests between the pair's points
    std::vector<visibility::OccluderSides::Point> start_sides;  ///< the sides of `starts`
    std::vector<double> start_distances;  ///< their distances to the occluders' planes
    /// Per patch, the sample points last laid on it and their counts (4·(nu − 1) + nv, 0 for
    /// none): a patch is the smaller one of many pairs in a row, and of the rows around it,
    /// mostly at the same counts. A pair reads the smaller patch's points from here.
    std::vector<std::vector<V3>> laid;
    std::vector<std::uint8_t> laid_counts;
};

/// What the pair factor reads: the mesh, the room it was made from, the room's plan site table
/// (null for a convex outline), an index over the room's occluders and the plan walls of the
/// outline for this mesh, all borrowed, read-only; and the sides of the mesh's patches against
/// the room's occluders, worked out when the context is made. Pairs that table covers are tested
/// through it, the others through the index; both give the same answers.
struct Context {
    Context(const mesh::Mesh& mesh, const room::Room& room, const visibility::SiteTable* table,
            const visibility::OccluderIndex& occluders, const visibility::PlanWalls& walls)
        : mesh(mesh), room(room), table(table), occluders(occluders), walls(walls),
          sides(room.occluders, room.faces, mesh) {
        if (!walls.sided()) return;
        plan_first.reserve(mesh.patches.size() + 1);
        for (const patch::Patch& p : mesh.patches) {
            plan_first.push_back(plan_sides.size());
            for (const V3& x : p.samples) plan_sides.push_back(walls.side_of(x.x, x.y));
        }
        plan_first.push_back(plan_sides.size());
    }

    const mesh::Mesh& mesh;
    const room::Room& room;
    const visibility::SiteTable* table;
    const visibility::OccluderIndex& occluders;
    const visibility::PlanWalls& walls;  ///< the outline's plan test for this mesh's points
    const visibility::OccluderSides sides;
    /// The sides of every patch's samples against the plan walls, patch by patch from
    /// plan_first[p]; both empty when the walls are too many for `PlanWalls::Side`.
    std::vector<visibility::PlanWalls::Side> plan_sides;
    std::vector<std::size_t> plan_first;
};

/// The light exchange G = g·A_s of patches i < j (m², the same in both directions; 0 when the
/// pair exchanges nothing): patches of one face and pairs that do not face each other give 0;
/// otherwise the smaller patch s is sampled (up to 4 × 4 points when the pair is close for its
/// size), each sample's analytic factor to the other patch (less its holes) is weighted by the
/// visibility, through the plan site table or by sight tests past the relevant occluders.
[[nodiscard]] double exchange(const Context& ctx, std::size_t i, std::size_t j, Scratch& scratch);

/// The sample count along one axis of the smaller patch: ceil(2·extent/d) limited to 1 … 4.
[[nodiscard]] std::size_t sample_count(double extent, double d) noexcept;

/// True when some corner of `poly` lies more than 1e-9 m in front of the plane through c with
/// normal n.
[[nodiscard]] bool any_in_front(const std::vector<geom::V3>& poly, const geom::V3& c, const geom::V3& n) noexcept;

/// The point factor from the point x (normal n) to l: the factor to l's polygon less those to
/// its holes, never negative. `clip` is the clipping buffer.
[[nodiscard]] double point_factor(const geom::V3& x, const geom::V3& n, const patch::Patch& l,
                                  std::vector<geom::V3>& clip);

}  // namespace oreth::radiosity::pair
