#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "geom/poly2.h"
#include "radiosity/points.h"
#include "results/points.h"

namespace oreth::floor::points {

/// One receiver point of a floor: the space it belongs to, its position and unit normal
/// (metres, room coordinates).
struct FloorReceiver {
    std::size_t space = 0;
    geom::V3 point;
    geom::V3 normal;
};

/// The receivers of a whole floor, space by space: every receiver of the space's `Points` in
/// their order, then the centres of its marked display cells facing up. `offsets` holds the
/// first entry of every space and, last, the total, so space k owns [offsets[k], offsets[k+1]).
struct FloorReceivers {
    std::vector<FloorReceiver> list;
    std::vector<std::size_t> offsets;
};

/// The floor receivers of the spaces' receiver sets, in space order.
[[nodiscard]] FloorReceivers floor_receivers(std::span<const results::points::Points> points);

}  // namespace oreth::floor::points
