#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "geom/outline.h"
#include "geom/poly2.h"
#include "radiosity/mesh.h"
#include "room/build.h"
#include "room/face.h"
#include "room/occlude.h"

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

    /// Where a plan point lies against the lines of the kept edges: bit k of `left` when its
    /// orientation against edge k exceeds 1e-10, of `right` when it is below −1e-10.
    struct Side {
        std::uint64_t left = 0;
        std::uint64_t right = 0;
    };

    /// True when the sides of points fit in `Side` (at most 64 kept edges).
    [[nodiscard]] bool sided() const noexcept { return from_.size() <= 64; }

    /// The side of (x, y) against each kept edge's line; `sided()` must hold.
    [[nodiscard]] Side side_of(double x, double y) const noexcept;

    /// `crossed` for p and q given their sides from `side_of`: only the edges whose line the two
    /// points straddle are tested further.
    [[nodiscard]] bool crossed(const P2& p, const Side& sp, const P2& q, const Side& sq) const noexcept {
        std::uint64_t cand = (sp.left & sq.right) | (sp.right & sq.left);
        if (cand == 0) return false;
        const double dx = q.x - p.x, dy = q.y - p.y;
        do {
            const auto k = static_cast<std::size_t>(std::countr_zero(cand));
            cand &= cand - 1;
            const P2& a = from_[k];
            const P2& b = to_[k];
            if (room::plan::opposite(dx * (a.y - p.y) - dy * (a.x - p.x), dx * (b.y - p.y) - dy * (b.x - p.x)))
                return true;
        } while (cand != 0);
        return false;
    }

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

/// Where the box [lo, hi], grown by 1e-5 m (well past the 1e-6 m sample offsets), lies against
/// the plane of `face`: wholly more than 1e-10 m in front of it, or wholly that far behind it.
struct BoxSide {
    bool front = false;
    bool back = false;
};
[[nodiscard]] BoxSide box_side(const room::Face& face, const V3& lo, const V3& hi) noexcept;

/// Where the patches of a mesh, and their sample points, lie against the occluders of a room,
/// worked out once for the mesh so that the pair loop tests an occluder with a few bit
/// operations. One bit per occluder, in the room's order (bit k is the k-th occluder), so at
/// most 64 occluders; a room with more is not covered, nor is a patch whose box is not finite.
/// The sets and answers are those of `OccluderIndex::relevant`, of the pair's cut between the two
/// patches' planes and of `room::Occluders::blocked_by`. Borrows the faces and the mesh; never
/// changes after it is built, so any number of threads may read it at once.
class OccluderSides {
public:
    /// Where one point lies against each occluder.
    using Point = room::PointSides;

    /// Most occluders a table can hold.
    static constexpr std::size_t max_occluders = 64;

    /// Works out the sides of every patch of `mesh` and of each of its `samples` against the
    /// occluders `occ` of `faces`. Both must outlive the table.
    OccluderSides(const room::Occluders& occ, const std::vector<room::Face>& faces, const mesh::Mesh& mesh);

    /// True when the table answers for patch p.
    [[nodiscard]] bool covers(std::size_t p) const noexcept { return p < sound_.size() && sound_[p] != 0; }

    /// The occluders other than the faces of patches i and j whose boxes overlap the box of
    /// both patches by more than 1e-9 m on every axis: `OccluderIndex::relevant` on that box.
    /// Both patches must be covered.
    [[nodiscard]] std::uint64_t relevant(std::size_t i, std::size_t j) const noexcept {
        const PatchBox& a = boxes_[i];
        const PatchBox& b = boxes_[j];
        std::uint64_t m = valid_ & ~(a.self | b.self);
        for (int k = 0; k < 3; ++k) m &= (a.above[k] | b.above[k]) & (a.below[k] | b.below[k]);
        return m;
    }

    /// The occluders other than patch i's face whose boxes overlap the box of patch i and a point
    /// by more than 1e-9 m on every axis, given that point's sides (`point`, for every
    /// occluder): `OccluderIndex::relevant` on that box. Patch i must be covered, the point finite.
    [[nodiscard]] std::uint64_t relevant(std::size_t i, const Point& x) const noexcept {
        const PatchBox& a = boxes_[i];
        std::uint64_t m = valid_ & ~a.self;
        for (int k = 0; k < 3; ++k) m &= (a.above[k] | x.above[k]) & (a.below[k] | x.below[k]);
        return m;
    }

    /// The mask of every occluder.
    [[nodiscard]] std::uint64_t all() const noexcept {
        return count_ == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count_) - 1;
    }

    /// Those of `ids` whose plane may run between patches s and l: each patch's box grown by
    /// 1e-5 m lies more than 1e-10 m on one side of the plane, and the two are not on the same side.
    [[nodiscard]] std::uint64_t between(std::size_t s, std::size_t l, std::uint64_t ids) const noexcept {
        const PatchBox& a = boxes_[s];
        const PatchBox& b = boxes_[l];
        return ids & ~((a.front & b.front) | (a.back & b.back));
    }

    /// The sides of sample k of patch p, and its figures against each occluder: `kFigures`
    /// doubles per occluder, its signed distance to the plane and its frame coordinates
    /// u·(x − origin), v·(x − origin) (not-a-number beyond `kReach`).
    [[nodiscard]] const Point& sample(std::size_t p, std::size_t k) const noexcept { return points_[first_[p] + k]; }
    [[nodiscard]] const double* distances(std::size_t p, std::size_t k) const noexcept {
        return dist_.data() + (first_[p] + k) * stride();
    }

    /// The sides of any point x against the occluders of `ids`, and its figures for them (written
    /// to dist[kFigures·k …] for each bit k of `ids`; dist must hold `stride()` entries).
    void point(const V3& x, std::uint64_t ids, Point& out, double* dist) const noexcept;

    /// True when one of the occluders `ids` blocks the segment p–q, given both ends' sides and
    /// figures for at least those occluders: `room::Occluders::blocked_by` on those faces.
    [[nodiscard]] bool blocked(const V3& p, const Point& a, const double* da, const V3& q, const Point& b,
                               const double* db, std::uint64_t ids) const noexcept {
        // Only a face whose plane the segment straddles and whose box its box overlaps can block it.
        std::uint64_t cand = ((a.front & b.back) | (a.back & b.front)) & ids & valid_;
        for (int k = 0; k < 3; ++k) cand &= (a.above[k] | b.above[k]) & (a.below[k] | b.below[k]);
        while (cand != 0) {
            const int k = std::countr_zero(cand);
            cand &= cand - 1;
            const double* fa = da + kFigures * static_cast<std::size_t>(k);
            const double* fb = db + kFigures * static_cast<std::size_t>(k);
            if (!room::crosses_outside(fa, fb, frame_box_.data() + 4 * static_cast<std::size_t>(k)) &&
                (*faces_)[face_[k]].contains_crossing(p, q, fa[0], fb[0]))
                return true;
        }
        return false;
    }

    /// Doubles per occluder in the figures of a point.
    static constexpr std::size_t kFigures = 3;
    /// Largest coordinate magnitude, m, of the points whose frame coordinates are kept.
    static constexpr double kReach = room::kCrossingReach;

    /// Doubles in the figures of one point.
    [[nodiscard]] std::size_t stride() const noexcept { return kFigures * count_; }

    /// Number of occluders (bits in use).
    [[nodiscard]] std::size_t occluders() const noexcept { return count_; }

private:
    /// Where one patch's box lies against each occluder.
    struct PatchBox {
        std::uint64_t above[3]{};  ///< face min < patch max − 1e-9, per axis
        std::uint64_t below[3]{};  ///< patch min < face max − 1e-9, per axis
        std::uint64_t front = 0;   ///< the grown box lies wholly in front of the plane
        std::uint64_t back = 0;    ///< wholly behind it
        std::uint64_t self = 0;    ///< the patch's own face, when it is an occluder
    };

    const std::vector<room::Face>* faces_;
    std::size_t count_ = 0;
    std::vector<std::size_t> face_;  ///< face number of each bit
    /// Per occluder, its `room::crossing_box`; all infinite where the frame is not of unit axes
    /// or the box is not finite within `kReach`.
    std::vector<double> frame_box_;
    std::uint64_t valid_ = 0;        ///< occluders whose box is not empty or not-a-number
    std::vector<PatchBox> boxes_;
    std::vector<char> sound_;
    std::vector<std::size_t> first_;  ///< first point of each patch's samples
    std::vector<Point> points_;
    std::vector<double> dist_;        ///< point-major, `stride()` per point
};

}  // namespace oreth::radiosity::visibility
