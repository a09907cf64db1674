#include "floor/points.h"

namespace oreth::floor::points {

FloorReceivers floor_receivers(std::span<const results::points::Points> points) {
    FloorReceivers out;
    out.offsets.reserve(points.size() + 1);
    for (std::size_t k = 0; k < points.size(); ++k) {
        const results::points::Points& p = points[k];
        out.offsets.push_back(out.list.size());
        for (const radiosity::points::Receiver& r : p.receivers) out.list.push_back({k, r.point, r.normal});
        if (p.display)
            for (const geom::V3& c : p.display->grid.points()) out.list.push_back({k, c, geom::V3{0.0, 0.0, 1.0}});
    }
    out.offsets.push_back(out.list.size());
    return out;
}

}  // namespace oreth::floor::points
