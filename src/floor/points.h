#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "geom/poly2.h"
#include "radiosity/points.h"
#include "results/points.h"

namespace oreth::floor::points {

using geom::V3;

/// One calculation point of a floor: the space it belongs to, its position (metres) and the unit
/// normal of the plane it stands for.
struct FloorReceiver {
    std::size_t space = 0;
    V3 point;
    V3 normal;
};

/// Every calculation point of a floor in one list, space by space: first the space's own
/// receivers (the order of its `Points`), then the marked cells of its display grid facing up.
/// Space k owns the entries from offsets[k] up to offsets[k + 1].
struct FloorReceivers {
    std::vector<FloorReceiver> list;
    std::vector<std::size_t> offsets;  ///< one more than the number of spaces, the first 0
};

/// The floor's receiver list and offsets from the spaces' `Points`, in space order.
[[nodiscard]] FloorReceivers floor_receivers(std::span<const results::points::Points> points);

/// The key words of a space's display grid: the single word 0 without a display; otherwise 1,
/// then the bits of the fine grid's first cell centre x and y, its cell size along x and y, its
/// nx and ny (as counts) and the bits of its height.
[[nodiscard]] std::vector<std::uint64_t> display_bits(const results::points::Points& points);

}  // namespace oreth::floor::points
