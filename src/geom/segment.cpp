/*
 * Cuts a segment against polygons by working with a parameter that is 0 at a and 1 at b. It
 * gathers the parameters where the segment may enter or leave a polygon, sorts them and merges
 * close ones. The midpoint of each remaining interval then decides for the whole piece.
 */
#include "geom/segment.h"

#include <algorithm>
#include <cmath>

#include "base/order.h"

namespace oreth::geom {

std::vector<std::pair<P2, P2>> outside_of(std::span<const std::vector<P2>> polygons, P2 a, P2 b) {
    if (polygons.empty()) return {{a, b}};
    const P2 d = b - a;
    const double l = len(d);
    // A zero-length (or non-finite) segment has no pieces against any polygon; the parameters
    // below would divide by its length.
    if (!(l > 0.0) || !std::isfinite(l)) return {};

    std::vector<double> params{0.0, 1.0};
    for (const std::vector<P2>& poly : polygons) {
        const std::size_t n = poly.size();
        for (std::size_t i = 0; i < n; ++i) {
            const P2 p = poly[i];
            const P2 q = poly[(i + 1) % n];
            const P2 e = q - p;
            const double den = cross(d, e);
            // The bound scales with both lengths, so it limits the sine of the angle between the
            // lines. A zero-length edge makes both sides 0 and passes the first test; den != 0.0
            // stops the division.
            if (!(std::fabs(den) < len(e) * l * 1e-12) && den != 0.0) {
                const P2 w = p - a;
                const double s = cross(w, e) / den;
                const double r = cross(w, d) / den;
                if (s >= 0.0 && s <= 1.0 && r >= 0.0 && r <= 1.0) params.push_back(s);
            }
            // Corners close to the segment also cut it, which covers edges running along it that
            // the parallel test above passes over.
            for (const P2 v : {p, q}) {
                const SegmentFoot f = segment_foot(v, a, b);
                if (f.distance <= 1e-6) params.push_back(f.t);
            }
        }
    }
    std::sort(params.begin(), params.end(), base::total_less);
    std::vector<double> kept;
    kept.reserve(params.size());
    for (double s : params)
        if (kept.empty() || !(l * (s - kept.back()) < 1e-6)) kept.push_back(s);

    auto at = [&](double s) {
        // Returning a and b themselves keeps rounding out of the segment's own ends.
        if (s <= 0.0) return a;
        if (s >= 1.0) return b;
        return a + d * s;
    };
    std::vector<std::pair<P2, P2>> pieces;
    for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
        const double s0 = kept[k];
        const double s1 = kept[k + 1];
        if (!(l * (s1 - s0) >= 1e-6)) continue;
        const P2 m = a + d * (s0 + s1) / 2.0;
        bool outside = true;
        for (const std::vector<P2>& poly : polygons) {
            if (poly.empty()) continue;
            if (inside_even_odd(poly, m.x, m.y) || !(boundary_distance(poly, m.x, m.y) > 1e-6)) {
                outside = false;
                break;
            }
        }
        if (outside) pieces.emplace_back(at(s0), at(s1));
    }
    return pieces;
}

}  // namespace oreth::geom
