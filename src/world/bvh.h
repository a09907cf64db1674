#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "geom/poly2.h"

namespace oreth::world {

using geom::V3;

/// One node of the bounding-volume hierarchy. A leaf covers `count` (1 to 4) consecutive entries
/// of the face order starting at `first`; an inner node has `count` 0, its left child right
/// after it in the node list and its right child at `first`.
struct BvhNode {
    V3 min;
    V3 max;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

/// An axis-aligned 3-D box, metres.
struct Box {
    V3 min;
    V3 max;
};

}  // namespace oreth::world

namespace oreth::world::bvh {

/// Most faces in one leaf.
inline constexpr std::uint32_t kLeafSize = 4;

/// Appends the subtree over order[lo, hi) to `nodes` and returns its root's index. Each node's
/// box is the union of its faces' boxes widened by 1e-9 m; a range of more than four faces is
/// split at its middle after ordering it by box centre along the axis where the centres spread
/// widest (x, then y, then z on equal spread), equal centres keeping the lower face index first.
/// Requires lo < hi <= order.size() and every entry of `order` to index `boxes`.
std::uint32_t build(std::span<const Box> boxes, std::vector<std::uint32_t>& order, std::uint32_t lo, std::uint32_t hi,
                    std::vector<BvhNode>& nodes);

/// Number of nodes on the longest path from the root to a leaf (0 for an empty hierarchy).
[[nodiscard]] std::uint32_t depth(std::span<const BvhNode> nodes);

}  // namespace oreth::world::bvh
