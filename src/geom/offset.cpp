/*
 * Grows a polygon corner by corner from outward edge normals and one distance per edge. Each
 * corner becomes a single miter point where the two shifted edge lines meet, or two bevel points.
 * Sound corners can still make a bad whole, so containment, simplicity and area are checked before
 * anything is returned.
 */
#include "geom/offset.h"

#include <algorithm>
#include <cmath>

namespace oreth::geom {

std::optional<std::vector<P2>> grow(std::span<const P2> poly, std::span<const double> distances) {
    const std::size_t n = poly.size();
    if (n < 3 || distances.size() != n) return std::nullopt;
    for (double d : distances)
        if (!std::isfinite(d) || d < 0.0) return std::nullopt;

    const bool ccw = signed_area(poly) > 0.0;
    std::vector<P2> normals(n);
    for (std::size_t i = 0; i < n; ++i) {
        const P2 e = poly[(i + 1) % n] - poly[i];
        const double l = len(e);
        normals[i] = ccw ? P2{e.y, -e.x} / l : P2{-e.y, e.x} / l;
    }

    std::vector<P2> grown;
    grown.reserve(2 * n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t in = (k + n - 1) % n;
        const P2 p = poly[k];
        const double t = distances[in];
        const double u = distances[k];
        const P2 n_in = normals[in];
        const P2 n_out = normals[k];
        bool bevel = false;
        P2 j{};
        if (std::fabs(t - u) < 1e-12) {
            const double c = dot(n_in, n_out);
            // As c nears -1 the edges double back and 1 + c nears zero. At a right angle c = 0, so
            // t = 0.1 moves the corner 0.1 m along both normals.
            if (!(c > -0.5)) bevel = true;
            else j = (n_in + n_out) * t / (1.0 + c);
        } else {
            const double det = cross(n_in, n_out);
            // Here j solves j·n_in = t and j·n_out = u; nearly parallel edges would throw that
            // point far away.
            if (!(std::fabs(det) > 0.05)) bevel = true;
            else j = P2{(t * n_out.y - u * n_in.y) / det, (n_in.x * u - n_out.x * t) / det};
        }
        if (!bevel && len(j) <= 3.0 * std::max({t, u, 1e-12})) {
            grown.push_back(p + j);
        } else {
            grown.push_back(p + t * n_in);
            grown.push_back(p + u * n_out);
        }
    }

    for (const P2& p : poly)
        if (!inside_even_odd(grown, p.x, p.y)) return std::nullopt;
    if (!is_simple(grown)) return std::nullopt;
    if (!(std::fabs(signed_area(grown)) > std::fabs(signed_area(poly)))) return std::nullopt;
    return grown;
}

}  // namespace oreth::geom
