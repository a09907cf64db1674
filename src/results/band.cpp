/*
 * Lays out calculation points in a band between two heights along each edge of an outline.
 * build_band sizes the grid with positions, takes the inward normal from the winding and asks the
 * solid test at each position. The mask keeps an entry for every position, the receiver list just
 * the free ones, so walking the mask in order pairs them up again.
 */
#include "results/band.h"

#include <cmath>
#include <limits>

namespace oreth::results::band {

using geom::P2;

namespace {

// Positions along a length at spacing s, at least one; clamped in floating point before the
// conversion (a validated room with its grid spacing stays far below the bound).
std::size_t positions(double length, double s) noexcept {
    // The small slack absorbs rounding: a quotient of 3.0000000001 gives 3 pieces, not 4.
    const double q = std::ceil(length / s - 1e-9);
    // The negated test also catches NaN, which must not reach the integer conversion.
    if (!(q >= 1.0)) return 1;
    if (q > 1e7) return 10000000;
    return static_cast<std::size_t>(q);
}

}  // namespace

std::vector<WallBand> build_band(const geom::Outline& outline, const InSolid& in_solid, double bottom, double top,
                                 double s) {
    const std::vector<P2>& pts = outline.points;
    const std::size_t n = pts.size();
    std::vector<WallBand> out;
    out.reserve(n);
    const std::size_t nz = positions(top - bottom, s);
    for (std::size_t i = 0; i < n; ++i) {
        const P2 a = pts[i];
        const P2 b = pts[(i + 1) % n];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double L = std::hypot(dx, dy);
        const std::size_t ns = positions(L, s);
        const P2 normal = outline.ccw ? P2{-dy / L, dx / L} : P2{dy / L, -dx / L};
        WallBand w;
        w.wall = i;
        w.ns = ns;
        w.nz = nz;
        w.in_solid.reserve(ns * nz);
        for (std::size_t iz = 0; iz < nz; ++iz) {
            const double z = bottom + (top - bottom) * (static_cast<double>(iz) + 0.5) / static_cast<double>(nz);
            for (std::size_t j = 0; j < ns; ++j) {
                const double t = (static_cast<double>(j) + 0.5) / static_cast<double>(ns);
                const P2 p{a.x + dx * t, a.y + dy * t};
                // An empty in_solid counts as nothing solid, because calling an empty
                // std::function would throw.
                const bool solid = in_solid && in_solid(p.x + 0.001 * normal.x, p.y + 0.001 * normal.y);
                w.in_solid.push_back(solid);
                if (!solid) w.points.push_back(Receiver{{p.x, p.y, z}, {normal.x, normal.y, 0.0}});
            }
        }
        out.push_back(std::move(w));
    }
    return out;
}

}  // namespace oreth::results::band
