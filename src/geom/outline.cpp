#include "geom/outline.h"

#include <cmath>
#include <limits>

namespace oreth::geom {

Outline Outline::make(std::vector<P2> points) {
    Outline o;
    o.points = std::move(points);
    const std::span<const P2> p = o.points;
    const std::size_t n = p.size();
    const double signed_a = signed_area(p);
    o.area = std::fabs(signed_a);
    o.ccw = signed_a > 0.0;

    constexpr double inf = std::numeric_limits<double>::infinity();
    o.min = {inf, inf};
    o.max = {-inf, -inf};
    for (const P2& q : p) {
        if (q.x < o.min.x) o.min.x = q.x;
        if (q.y < o.min.y) o.min.y = q.y;
        if (q.x > o.max.x) o.max.x = q.x;
        if (q.y > o.max.y) o.max.y = q.y;
    }

    int expected = 0;
    o.convex = true;
    for (std::size_t i = 0; i < n && o.convex; ++i) {
        const P2 a = p[i];
        const double t = cross(p[(i + 1) % n] - a, p[(i + 2) % n] - a);
        if (std::fabs(t) <= 1e-12) continue;
        const int sign = t > 0.0 ? 1 : -1;
        if (expected == 0) expected = sign;
        else if (sign != expected) o.convex = false;
    }
    return o;
}

bool Outline::holds(double x, double y, double tol) const noexcept {
    if (points.empty()) return tol == std::numeric_limits<double>::infinity();
    if (inside_even_odd(points, x, y)) return true;
    return tol >= boundary_distance(points, x, y);
}

}  // namespace oreth::geom
