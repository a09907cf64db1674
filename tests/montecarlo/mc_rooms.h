#pragma once

// Hand-made rooms, lights and grids for the photon-run tests: a box room with an optional window,
// isotropic point lights and plain grid results, with the closed forms that check them.

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "direct/emitter.h"
#include "photometry/table.h"
#include "results/types.h"
#include "room/face.h"

namespace oreth::montecarlo::test {

using geom::V3;
constexpr double kPi = 3.141592653589793;

/// A window in the wall y = 0: x from x0 to x1, z from z0 to z1 (metres).
struct Window {
    double x0, x1, z0, z1;
};

inline room::Face rect_face(room::FaceKind kind, std::size_t index, V3 origin, V3 u, V3 v, V3 n, double w, double h,
                            std::vector<std::vector<geom::P2>> holes = {}) {
    return room::Face::make(kind, index, room::FaceFrame{origin, u, v, n}, {{0, 0}, {w, 0}, {w, h}, {0, h}},
                            std::move(holes));
}

/// The faces of the box [0, w] × [0, d] × [0, h], normals inward: floor, ceiling, the walls
/// y = 0, x = w, y = d, x = 0 (outline edges 0 to 3); with a window, the wall y = 0 holds its
/// hole and an aperture face fills it.
inline std::vector<room::Face> box_room(double w, double d, double h, std::optional<Window> window = {}) {
    using K = room::FaceKind;
    const V3 ex{1, 0, 0}, ey{0, 1, 0}, ez{0, 0, 1};
    std::vector<room::Face> f;
    f.push_back(rect_face(K::Floor, 0, {0, 0, 0}, ex, ey, {0, 0, 1}, w, d));
    f.push_back(rect_face(K::Ceiling, 0, {0, 0, h}, ex, ey, {0, 0, -1}, w, d));
    std::vector<std::vector<geom::P2>> holes;
    if (window) holes.push_back({{window->x0, window->z0}, {window->x1, window->z0}, {window->x1, window->z1}, {window->x0, window->z1}});
    f.push_back(rect_face(K::Wall, 0, {0, 0, 0}, ex, ez, {0, 1, 0}, w, h, holes));
    f.push_back(rect_face(K::Wall, 1, {w, 0, 0}, ey, ez, {-1, 0, 0}, d, h));
    f.push_back(rect_face(K::Wall, 2, {0, d, 0}, ex, ez, {0, -1, 0}, w, h));
    f.push_back(rect_face(K::Wall, 3, {0, 0, 0}, ey, ez, {1, 0, 0}, d, h));
    if (window) {
        f.push_back(room::Face::make(K::Aperture, 0, room::FaceFrame{{0, 0, 0}, ex, ez, {0, 1, 0}},
                                     holes.front(), {}));
    }
    return f;
}

/// A light of `lumens` lm at `at` with the same intensity in every direction.
inline direct::Emitter isotropic(V3 at, double lumens) {
    auto table = photometry::IntensityTable::make(photometry::Symmetry::Rotational, {0.0}, {0.0, 180.0}, {1.0, 1.0});
    return direct::Emitter{direct::Point{at, direct::Frame{}}, "iso",
                           std::make_shared<const photometry::IntensityTable>(std::move(table).value()), lumens / 1000.0};
}

/// A grid result of nx × ny cells of `cell` metres whose first cell's outer corner is (x0, y0),
/// at height z; every cell holds `initial` unless `masked` says otherwise.
inline results::GridResult grid(double x0, double y0, double cell, std::size_t nx, std::size_t ny, double z,
                                double initial = 0.0, std::vector<bool> masked = {}) {
    results::GridResult g;
    g.height_mm = z * 1000.0;
    g.origin_mm = {(x0 + cell / 2) * 1000.0, (y0 + cell / 2) * 1000.0};
    g.spacing_mm = {cell * 1000.0, cell * 1000.0};
    g.nx = nx;
    g.ny = ny;
    g.initial.assign(nx * ny, initial);
    for (std::size_t c = 0; c < masked.size() && c < g.initial.size(); ++c)
        if (!masked[c]) g.initial[c].reset();
    return g;
}

/// The solid angle of the rectangle [a0, a1] × [b0, b1] of a plane at distance h, the
/// coordinates measured from the foot of the perpendicular from the viewpoint.
inline double rect_solid_angle(double a0, double a1, double b0, double b1, double h) {
    const auto corner = [h](double a, double b) { return std::atan(a * b / (h * std::sqrt(h * h + a * a + b * b))); };
    return corner(a1, b1) - corner(a0, b1) - corner(a1, b0) + corner(a0, b0);
}

}  // namespace oreth::montecarlo::test
