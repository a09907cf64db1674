/*
 * Measures and cleans rough plan polygons; tidy uses the sign of area to settle the direction of
 * its result.
 */
#include "space/obstacle/shape.h"

#include <algorithm>
#include <cmath>

namespace oreth::space::obstacle::shape {

using geom::P2;

// Positive for counter-clockwise, negative for clockwise: the unit square sums to 2 and gives 1.
// No points give 0.
double area(std::span<const P2> points) noexcept {
    const std::size_t n = points.size();
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) sum += geom::cross(points[i], points[(i + 1) % n]);
    return 0.5 * sum;
}

std::optional<std::vector<P2>> tidy(std::span<const P2> points) {
    std::vector<P2> kept;
    kept.reserve(points.size());
    for (const P2 p : points) {
        // A distance that is not a number fails the comparison and drops the point.
        if (kept.empty() || geom::len(p - kept.back()) >= 0.001) kept.push_back(p);
    }
    while (kept.size() > 1 && geom::len(kept.back() - kept.front()) < 0.001) kept.pop_back();
    if (kept.size() < 3) return std::nullopt;

    bool removed = true;
    // Each removal changes the neighbours of the points around it, so the scan restarts after one.
    while (removed && kept.size() >= 3) {
        removed = false;
        const std::size_t n = kept.size();
        for (std::size_t t = 0; t < n; ++t) {
            const P2 o = kept[(t + n - 1) % n];
            const P2 u = kept[(t + 1) % n];
            const P2 v = kept[t];
            // The cross product is the base length times the distance from the line, so this needs
            // no division and also holds when both neighbours coincide.
            if (std::fabs(geom::cross(u - o, v - o)) <= geom::len(u - o) * 2e-4) {
                kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(t));
                removed = true;
                break;
            }
        }
    }
    if (kept.size() < 3) return std::nullopt;
    // Turning comes first, since a clockwise area is negative and would fail the minimum below.
    if (area(kept) < 0.0) std::reverse(kept.begin(), kept.end());
    if (area(kept) < 1e-4) return std::nullopt;
    return kept;
}

}  // namespace oreth::space::obstacle::shape
