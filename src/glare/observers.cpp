/*
 * Places one candidate eye in front of each long enough wall and keeps those that pass every
 * position test. The tests run on the eye point, not on the wall, so a wall can lose its observer
 * because of what stands or hangs half a metre in front of it.
 */
#include "glare/observers.h"

#include <cmath>

#include "results/grid.h"
#include "space/model.h"

namespace oreth::glare::observers {

using geom::P2;
using geom::V3;

namespace {

// The height of the ceiling over the plan point: the ceiling inside a raised opening, the
// soffit elsewhere.
double ceiling_above(const room::Room& room, double x, double y) noexcept {
    for (const std::vector<P2>& opening : room.openings)
        if (results::grid::inside(opening, x, y)) return room.ceiling;
    return room.soffit;
}

}  // namespace

std::vector<Observer> observers(const room::Room& room) {
    const std::vector<P2>& pts = room.outline.points;
    const std::size_t n = pts.size();
    std::vector<Observer> out;
    for (std::size_t i = 0; i < n; ++i) {
        const P2 a = pts[i];
        const P2 b = pts[(i + 1) % n];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double L = std::hypot(dx, dy);
        if (!(L >= 0.6)) continue;
        // The interior lies to the left of a counter-clockwise edge: from (0, 0) to (4, 0) the
        // normal is (0, 1). The length test above rules out division by zero.
        const P2 normal = room.outline.ccw ? P2{-dy / L, dx / L} : P2{dy / L, -dx / L};
        const P2 mid{(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
        const V3 eye{mid.x + 0.5 * normal.x, mid.y + 0.5 * normal.y, kEyeHeight};
        if (!results::grid::inside(pts, eye.x, eye.y)) continue;
        if (room.blocked(eye.x, eye.y, kEyeHeight)) continue;
        if (!(ceiling_above(room, eye.x, eye.y) > kEyeHeight)) continue;
        V3 view{normal.x, normal.y, 0.0};
        const double q = geom::dot(view, view);
        if (q > 0.0) view = view / std::sqrt(q);
        // Stores the edge index, which differs from the list position once an edge has been
        // skipped.
        out.push_back(Observer{i, eye, view});
    }
    return out;
}

}  // namespace oreth::glare::observers

namespace oreth::glare::observers {

std::vector<Observer> observers(const space::SpaceModel& model) { return observers(model.room); }

}  // namespace oreth::glare::observers
