#include "radiosity/formfactor.h"

#include <cmath>

#include "geom/clip.h"

namespace oreth::radiosity::formfactor {

namespace {

/// atan(t) for 0 ≤ t ≤ 0.66: t + t³·P(t²)/Q(t²), a rational fit good to about 1 ulp there.
double small_atan(double t) noexcept {
    const double z = t * t;
    const double p = (((-8.750608600031904122785e-01 * z - 1.615753718733365076637e+01) * z -
                       7.500855792314704667340e+01) * z - 1.228866684490136173410e+02) * z -
                     6.485021904942025371773e+01;
    const double q = ((((z + 2.485846490142306297962e+01) * z + 1.650270098316988542046e+02) * z +
                       4.328810604912902668951e+02) * z + 4.853903996359136964868e+02) * z +
                     1.945506571482613964425e+02;
    return t * (z * p / q) + t;
}

}  // namespace

double upper_angle(double y, double x) noexcept {
    // π/2 and π/4 carry the low part of π/2 that a double cannot hold; the ratio is brought
    // into [0, 0.66] by 1/t above tan(3π/8) and by (t − 1)/(t + 1) between.
    constexpr double half_pi_low = 6.123233995736765886130e-17;
    const double ax = std::fabs(x);
    double r;
    if (y <= 0.66 * ax) r = small_atan(y / ax);
    else if (y > 2.41421356237309504880 * ax) r = (1.5707963267948966 - small_atan(ax / y)) + half_pi_low;
    else r = (0.7853981633974483 + small_atan((y - ax) / (y + ax))) + 0.5 * half_pi_low;
    return x < 0.0 ? (3.141592653589793 - r) + 2.0 * half_pi_low : r;
}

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
        if (y > 1e-300) sum += geom::dot(n, c) * upper_angle(y, geom::dot(a, b)) / y;
        a = b;
    }
    return std::fabs(sum / 6.283185307179586);
}

}  // namespace oreth::radiosity::formfactor
