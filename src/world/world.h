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
    /// at most 32 levels deep, so a traversal holds at most 33 entries.
    static constexpr std::size_t kStackSize = 64;

private:
    // The frame of the face at each leaf-order position, kept together for the traversal.
    struct Plane {
        V3 normal;
        V3 origin;
        V3 u;
        V3 v;
    };

    // The boxes of an inner node's two children side by side (lane 0 left, lane 1 right), so that
    // one step tests both; the same boxes as in `nodes_`.
    using Lanes = double __attribute__((vector_size(16)));
    struct Children {
        Lanes min[3];
        Lanes max[3];
    };

    template <bool Finite, class Leaf>
    void walk(V3 o, V3 inv, double& upper, Leaf&& leaf) const noexcept;

    std::vector<room::Face> faces_;
    std::vector<BvhNode> nodes_;
    std::vector<std::uint32_t> order_;
    std::vector<Plane> planes_;
    std::vector<Children> children_;  // by node index; unused at leaves
};

}  // namespace oreth::world
