#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "geom/outline.h"
#include "geom/poly2.h"
#include "radiosity/mesh.h"
#include "room/build.h"
#include "room/face.h"

namespace oreth::radiosity::visibility {

using geom::P2;
using geom::V3;

/// Plan visibility between the plan sites of a mesh.
struct SiteTable {
    /// n × n, row-major: entry a·n + b is the fraction of point pairs (one of site a, one of
    /// site b) whose plan segment crosses no wall of the outline; NaN for a site without points.
    std::vector<double> values;
    std::size_t n = 0;  ///< number of sites
};

/// The plan visibility between every pair of sites, rows computed in parallel; absent when the
/// outline is convex (nothing in plan can then hide one site from another).
[[nodiscard]] std::optional<SiteTable> site_visibility(const geom::Outline& outline,
                                                       const std::vector<std::vector<P2>>& sites);

/// The plan test of the room's sight tests (a segment is hidden when its plan projection
/// properly crosses an edge of a non-convex outline), kept to the outline edges that a segment
/// between two of a mesh's own test points can cross: an edge with every patch (and its samples
/// and sites, which lie off the patch along its normal) on its inner side, or within the
/// orientation dead band, never is. For points of that mesh it answers as
/// `room::plan::outline_crossed`; for other points it may miss a crossing.
class PlanWalls {
public:
    PlanWalls(const geom::Outline& outline, const mesh::Mesh& mesh);

    /// True when the plan segment p–q properly crosses one of the kept edges.
    [[nodiscard]] bool crossed(double px, double py, double qx, double qy) const noexcept;

    /// Number of edges kept (0 for a convex outline).
    [[nodiscard]] std::size_t edges() const noexcept { return from_.size(); }

private:
    std::vector<P2> from_, to_;
};

/// `site_visibility` with the plan test kept to `walls`, which must come from the same outline
/// and the mesh whose sites these are.
[[nodiscard]] std::optional<SiteTable> site_visibility(const geom::Outline& outline,
                                                       const std::vector<std::vector<P2>>& sites,
                                                       const PlanWalls& walls);

/// A bounding-volume tree over a room's occluder boxes. Answers the same queries as
/// `room::Occluders::relevant` (the same set of faces, in increasing face order) without a scan
/// of every occluder. Borrows the faces; never changes after it is built, so any number of
/// threads may query it at once.
class OccluderIndex {
public:
    /// Indexes the occluders `occ` of `faces`. The faces must outlive the index.
    OccluderIndex(const room::Occluders& occ, const std::vector<room::Face>& faces);

    /// Indexes the room's own occluders.
    explicit OccluderIndex(const room::Room& room) : OccluderIndex(room.occluders, room.faces) {}

    /// Clears `out` and fills it, in increasing order, with the occluders other than `skip1` and
    /// `skip2` whose boxes overlap the box [lo, hi] by more than 1e-9 m on every axis.
    /// Allocates only when `out` must grow.
    void relevant(const V3& lo, const V3& hi, std::size_t skip1, std::size_t skip2,
                  std::vector<std::size_t>& out) const;

    /// True when the room has no occluders at all.
    [[nodiscard]] bool empty() const noexcept { return !any_; }

private:
    struct Node {
        V3 min, max;             ///< union of the boxes below
        std::uint32_t first = 0;  ///< leaf: first entry in `order_`; inner: index of the left child
        std::uint32_t count = 0;  ///< leaf: number of entries; 0 for an inner node
    };

    void build(std::uint32_t node, std::uint32_t begin, std::uint32_t end);

    const std::vector<room::Face>* faces_;
    bool any_ = false;
    V3 min_{}, max_{};
    std::vector<std::size_t> order_;   ///< indexed occluder face numbers, grouped by leaf
    std::vector<std::size_t> loose_;   ///< occluders whose boxes cannot be indexed (empty, NaN)
    std::vector<Node> nodes_;
};

}  // namespace oreth::radiosity::visibility
