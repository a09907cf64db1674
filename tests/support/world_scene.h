#pragma once

// Scenes of planar faces for ray-casting tests and benchmarks: a furnished room of boxes.

#include <cstddef>
#include <random>
#include <vector>

#include "geom/poly2.h"
#include "room/face.h"

namespace oreth::testing {

/// A w by h rectangle in the plane through `origin` spanned by the unit axes u and v, normal n.
inline room::Face rect_face(room::FaceKind kind, geom::V3 origin, geom::V3 u, geom::V3 v, geom::V3 n, double w, double h) {
    return room::Face::make(kind, 0, room::FaceFrame{origin, u, v, n}, {{0, 0}, {w, 0}, {w, h}, {0, h}}, {});
}

/// The six faces of the axis-aligned box [x0, x1] × [y0, y1] × [z0, z1], normals outward.
inline void add_box(std::vector<room::Face>& out, room::FaceKind kind, double x0, double y0, double z0, double x1,
                    double y1, double z1) {
    const geom::V3 ex{1, 0, 0}, ey{0, 1, 0}, ez{0, 0, 1};
    const double dx = x1 - x0, dy = y1 - y0, dz = z1 - z0;
    out.push_back(rect_face(kind, {x0, y0, z0}, ex, ey, {0, 0, -1}, dx, dy));
    out.push_back(rect_face(kind, {x0, y0, z1}, ex, ey, {0, 0, 1}, dx, dy));
    out.push_back(rect_face(kind, {x0, y0, z0}, ex, ez, {0, -1, 0}, dx, dz));
    out.push_back(rect_face(kind, {x0, y1, z0}, ex, ez, {0, 1, 0}, dx, dz));
    out.push_back(rect_face(kind, {x0, y0, z0}, ey, ez, {-1, 0, 0}, dy, dz));
    out.push_back(rect_face(kind, {x1, y0, z0}, ey, ez, {1, 0, 0}, dy, dz));
}

/// Room extent used by `furnished_room`: 12 m × 9 m × 3 m.
inline constexpr double kRoomX = 12.0, kRoomY = 9.0, kRoomZ = 3.0;

/// A room of floor, ceiling and four walls (normals inward) with `boxes` pieces of furniture
/// (six faces each) at seeded random places, some of them stacked on or touching others.
inline std::vector<room::Face> furnished_room(std::size_t boxes, unsigned seed) {
    std::vector<room::Face> faces;
    const geom::V3 ex{1, 0, 0}, ey{0, 1, 0}, ez{0, 0, 1};
    faces.push_back(rect_face(room::FaceKind::Floor, {0, 0, 0}, ex, ey, {0, 0, 1}, kRoomX, kRoomY));
    faces.push_back(rect_face(room::FaceKind::Ceiling, {0, 0, kRoomZ}, ex, ey, {0, 0, -1}, kRoomX, kRoomY));
    faces.push_back(rect_face(room::FaceKind::Wall, {0, 0, 0}, ex, ez, {0, 1, 0}, kRoomX, kRoomZ));
    faces.push_back(rect_face(room::FaceKind::Wall, {0, kRoomY, 0}, ex, ez, {0, -1, 0}, kRoomX, kRoomZ));
    faces.push_back(rect_face(room::FaceKind::Wall, {0, 0, 0}, ey, ez, {1, 0, 0}, kRoomY, kRoomZ));
    faces.push_back(rect_face(room::FaceKind::Wall, {kRoomX, 0, 0}, ey, ez, {-1, 0, 0}, kRoomY, kRoomZ));
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> px(0.2, kRoomX - 1.8), py(0.2, kRoomY - 1.8), size(0.2, 1.6), height(0.3, 1.2);
    for (std::size_t b = 0; b < boxes; ++b) {
        // Positions on a 0.1 m grid make coplanar faces and equal distances common.
        const double x0 = std::round(px(rng) * 10) / 10, y0 = std::round(py(rng) * 10) / 10;
        const double x1 = x0 + std::round(size(rng) * 10) / 10, y1 = y0 + std::round(size(rng) * 10) / 10;
        const double z1 = std::round(height(rng) * 10) / 10;
        add_box(faces, room::FaceKind::Furniture, x0, y0, 0.0, x1, y1, z1);
    }
    return faces;
}

}  // namespace oreth::testing
