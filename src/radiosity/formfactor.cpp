#include "radiosity/formfactor.h"

#include <cmath>

#include "geom/clip.h"

namespace oreth::radiosity::formfactor {

double point_to_polygon(V3 p, V3 n, std::span<const V3> polygon, std::vector<V3>& scratch) {
    if (polygon.empty()) return 0.0;
    bool front = false;
    bool behind = false;
    for (const V3& v : polygon) {
        const double d = geom::dot(n, v - p);
        front |= d > 1e-12;
        behind |= d < -1e-12;
    }
    if (!front) return 0.0;
    std::span<const V3> poly = polygon;
    if (behind) {
        geom::clip_front(polygon, p, n, scratch);
        poly = scratch;
    }
    const std::size_t count = poly.size();
    if (count <= 2) return 0.0;
    double sum = 0.0;
    V3 a = poly[0] - p;
    for (std::size_t k = 0; k < count; ++k) {
        const V3 b = poly[k + 1 == count ? 0 : k + 1] - p;
        const V3 c = geom::cross(a, b);
        const double y = geom::len(c);
        if (y > 1e-300) sum += geom::dot(n, c) * std::atan2(y, geom::dot(a, b)) / y;
        a = b;
    }
    return std::fabs(sum / 6.283185307179586);
}

}  // namespace oreth::radiosity::formfactor
