#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "geom/poly2.h"
#include "room/face.h"
#include "world/bvh.h"

namespace oreth::world {

/// The nearest face along a ray: its index in the World's face list and the ray parameter t
/// (the hit point is o + t·d).
struct Hit {
    std::size_t face = 0;
    double t = 0.0;

    friend bool operator==(const Hit&, const Hit&) = default;
};

/// A ray-casting scene over planar faces with a bounding-volume hierarchy. Immutable once built;
/// any number of threads may query one World at the same time. Queries allocate nothing.
class World {
public:
    /// Takes the faces over and builds the hierarchy (empty with no faces).
    explicit World(std::vector<room::Face> faces);

    /// The nearest face hit by the ray o + t·d (d need not be unit) with 1e-9 < t < t_max;
    /// either side of a face counts, a face whose plane the ray runs parallel to
    /// (|n·d| < 1e-15) is never hit. Of faces hit at the same t, the one earliest in the leaf
    /// order (`order`) is reported. Nothing when no face is hit.
    [[nodiscard]] std::optional<Hit> hit(V3 o, V3 d, double t_max) const noexcept;

    /// The face a traced photon meets along o + t·d with 1e-9 < t < t_max: the nearest hit as
    /// `hit` gives it, unless some face met from its front (n·d < 0) is hit within 1e-9 of that
    /// t (for a unit d, 1e-9 m); then the earliest such front face in the leaf order, with its
    /// own t. Where two faces coincide back to back (a wall of no thickness between two rooms),
    /// a photon so meets the face turned towards it rather than the other's back. Nothing when
    /// no face is hit.
    [[nodiscard]] std::optional<Hit> hit_facing(V3 o, V3 d, double t_max) const noexcept;

    /// True when some face is crossed by the segment p–q (`Face::crossed_by`: both ends at least
    /// 1e-9 m off the face plane on opposite sides, through a point the face contains).
    [[nodiscard]] bool blocked(V3 p, V3 q) const noexcept;

    /// The faces, in the order they were handed in; hit indices refer to this list.
    [[nodiscard]] const std::vector<room::Face>& faces() const noexcept { return faces_; }
    /// The hierarchy; node 0 is the root.
    [[nodiscard]] const std::vector<BvhNode>& nodes() const noexcept { return nodes_; }
    /// Face indices in leaf order; every leaf covers a contiguous run.
    [[nodiscard]] const std::vector<std::uint32_t>& order() const noexcept { return order_; }

    /// Entries of the fixed traversal stack. A median-split tree over fewer than 2^32 faces is
    /// at most 32 levels deep; the search hierarchy the queries walk at most 55, and a walk holds
    /// one entry per level at most.
    static constexpr std::size_t kStackSize = 64;

private:
    // Queries walk a second hierarchy over the same faces, split by surface area so that large
    // faces sit near its root and small ones deep down; it answers exactly as `nodes_` would,
    // since every box holds its faces' boxes widened by 1e-9 and ties are settled by leaf-order
    // position. A child reference: an inner node's index in `inner_`, or with kLeafRef set, a
    // leaf's index in `leaves_`.
    static constexpr std::uint32_t kLeafRef = 0x80000000u;

    // The boxes of an inner node's two children side by side (lane 0 left, lane 1 right), so that
    // one step tests both; the same boxes as in `nodes_`.
    using Lanes = double __attribute__((vector_size(16)));
    struct Inner {
        Lanes min[3];
        Lanes max[3];
        std::uint32_t child[2];
    };

    // The faces of one leaf, up to four, as columns: plane, frame and, for a face whose polygon
    // is an axis-parallel rectangle in its own frame with no holes, the rectangle's bounds, so
    // that a leaf is tested without reading the faces. Unused lanes have a zero normal.
    struct Leaf {
        alignas(16) double nx[4], ny[4], nz[4];
        double ox[4], oy[4], oz[4];
        double ux[4], uy[4], uz[4];
        double vx[4], vy[4], vz[4];
        double ulo[4], uhi[4], vlo[4], vhi[4];
        std::uint32_t pos[4] = {};   // leaf-order position of each lane's face
        std::uint32_t face[4] = {};  // its index in `faces_`
        std::uint32_t lanes = 0;     // bit per used lane
        std::uint32_t general = 0;   // bit per lane whose polygon needs `Face::contains`
    };

    // A leaf of the search hierarchy while it is built: members[lo, hi) are its faces.
    struct LeafRun {
        std::uint32_t lo;
        std::uint32_t hi;
    };

    // Builds `inner_` and the leaf runs over the faces' boxes.
    void build_search(const std::vector<Box>& boxes, std::vector<LeafRun>& runs, std::vector<std::uint32_t>& members);
    // Fills a leaf's columns from its faces; `position` maps a face to its leaf-order position.
    void fill_leaf(Leaf& leaf, const LeafRun& run, const std::vector<std::uint32_t>& members,
                   const std::vector<std::uint32_t>& position) const;

    template <bool Finite, class Visit>
    void walk(V3 o, V3 inv, double& upper, Visit&& visit) const noexcept;

    std::vector<room::Face> faces_;
    std::vector<BvhNode> nodes_;
    std::vector<std::uint32_t> order_;
    std::vector<Inner> inner_;
    std::vector<Leaf> leaves_;
    std::uint32_t root_ = 0;  // reference of the search hierarchy's root
    V3 root_min_;             // its box, widened
    V3 root_max_;
};

}  // namespace oreth::world
