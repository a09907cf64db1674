/*
 * Flattens the calculation points of separate spaces into one list with running offsets, and
 * independently encodes a display grid as exact 64-bit words.
 */
#include "floor/points.h"

#include <bit>

namespace oreth::floor::points {

FloorReceivers floor_receivers(std::span<const results::points::Points> points) {
    FloorReceivers out;
    out.offsets.reserve(points.size() + 1);
    out.offsets.push_back(0);
    for (std::size_t s = 0; s < points.size(); ++s) {
        const results::points::Points& p = points[s];
        for (const radiosity::points::Receiver& r : p.receivers) out.list.push_back(FloorReceiver{s, r.point, r.normal});
        if (p.display)
            for (const V3& x : p.display->grid.points()) out.list.push_back(FloorReceiver{s, x, V3{0.0, 0.0, 1.0}});
        // Pushed even when the space added nothing, so its range is empty rather than missing:
        // spaces with 3, 0 and 2 entries give offsets 0, 3, 3, 5.
        out.offsets.push_back(out.list.size());
    }
    return out;
}

std::vector<std::uint64_t> display_bits(const results::points::Points& points) {
    if (!points.display) return {0};
    const results::grid::Grid& g = points.display->grid;
    // Coordinates enter as bit patterns, not rounded, so 0.0 and -0.0 give different words though
    // they compare equal.
    return {1,
            std::bit_cast<std::uint64_t>(g.first.x),
            std::bit_cast<std::uint64_t>(g.first.y),
            std::bit_cast<std::uint64_t>(g.cell.x),
            std::bit_cast<std::uint64_t>(g.cell.y),
            static_cast<std::uint64_t>(g.nx),
            static_cast<std::uint64_t>(g.ny),
            std::bit_cast<std::uint64_t>(g.height)};
}

}  // namespace oreth::floor::points
