#include "room/face.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace oreth::room {

using geom::cross;
using geom::dot;
using geom::inside_even_odd;
using geom::len;
using geom::signed_area;

Face Face::make(FaceKind kind, std::size_t index, const FaceFrame& frame, std::vector<P2> outline,
                std::vector<std::vector<P2>> holes) {
    Face f;
    f.kind = kind;
    f.index = index;
    f.origin = frame.origin;
    f.u = frame.u;
    f.v = frame.v;
    f.normal = frame.normal;

    const double outline_area = signed_area(outline);
    double hole_area = 0.0;
    for (const std::vector<P2>& h : holes) hole_area += std::fabs(signed_area(h));
    f.area = std::fabs(outline_area) - hole_area;

    constexpr double inf = std::numeric_limits<double>::infinity();
    f.min = {inf, inf, inf};
    f.max = {-inf, -inf, -inf};
    for (const P2& p : outline) {
        const V3 q = f.origin + f.u * p.x + f.v * p.y;
        if (q.x < f.min.x) f.min.x = q.x;
        if (q.y < f.min.y) f.min.y = q.y;
        if (q.z < f.min.z) f.min.z = q.z;
        if (q.x > f.max.x) f.max.x = q.x;
        if (q.y > f.max.y) f.max.y = q.y;
        if (q.z > f.max.z) f.max.z = q.z;
    }
    f.outline = std::move(outline);
    f.holes = std::move(holes);

    // The even-odd count over a rectangle whose edges alternate between constant v and constant
    // u: the edges of constant v never toggle, and each edge of constant u toggles exactly for
    // v in [v_lo, v_hi) and u below it (its slope term is a zero over a finite non-zero span).
    // Two such edges with the same v span leave an odd count exactly for u in [u_lo, u_hi).
    const std::vector<P2>& o = f.outline;
    if (o.size() == 4) {
        bool moderate = true;
        for (const P2& c : o) moderate = moderate && std::fabs(c.x) <= 1e300 && std::fabs(c.y) <= 1e300;
        const bool v_first = o[0].y == o[1].y && o[1].x == o[2].x && o[2].y == o[3].y && o[3].x == o[0].x;
        const bool u_first = o[0].x == o[1].x && o[1].y == o[2].y && o[2].x == o[3].x && o[3].y == o[0].y;
        if (moderate && (v_first || u_first)) {
            f.rect_ = true;
            f.u_lo_ = std::min(o[0].x, o[2].x);
            f.u_hi_ = std::max(o[0].x, o[2].x);
            f.v_lo_ = std::min(o[0].y, o[2].y);
            f.v_hi_ = std::max(o[0].y, o[2].y);
        }
    }
    return f;
}

Face Face::upright(FaceKind kind, std::size_t index, P2 a, P2 b, double z0, double z1, double nx, double ny) {
    const P2 e = b - a;
    const double l = len(e);
    // A zero-length segment gives a face of no area; its u axis is then taken along x instead
    // of dividing by the zero length.
    const P2 dir = l > 0.0 ? e / l : P2{1.0, 0.0};
    const FaceFrame frame{{a.x, a.y, 0.0}, {dir.x, dir.y, 0.0}, {0.0, 0.0, 1.0}, {nx, ny, 0.0}};
    return make(kind, index, frame, {{0.0, z0}, {l, z0}, {l, z1}, {0.0, z1}}, {});
}

bool Face::contains_plain(double pu, double pv) const noexcept {
    if (outline.empty()) return false;
    if (!inside_even_odd(outline, pu, pv)) return false;
    return !in_hole(pu, pv);
}

bool Face::in_hole(double pu, double pv) const noexcept {
    for (const std::vector<P2>& h : holes)
        if (!h.empty() && inside_even_odd(h, pu, pv)) return true;
    return false;
}

bool Face::crossed_by_plain(V3 p, V3 q) const noexcept {
    const double dp = dot(normal, p - origin);
    const double dq = dot(normal, q - origin);
    if (std::fabs(dp) < 1e-9 || std::fabs(dq) < 1e-9) return false;
    if ((dp > 0.0 && dq > 0.0) || (dp < 0.0 && dq < 0.0)) return false;
    const double t = dp / (dp - dq);
    const V3 x = p + (q - p) * t;
    return contains_plain(dot(u, x - origin), dot(v, x - origin));
}

V3 Face::at(double a, double b) const noexcept { return origin + u * a + v * b; }

P2 Face::coords(V3 p) const noexcept { return {dot(u, p - origin), dot(v, p - origin)}; }

namespace {

struct Centroid {
    P2 c;
    bool degenerate;
};

/// Centroid relative to the first point: p0 + M/(3·S); degenerate when |S| < 1e-18 or with
/// fewer than three points, in which case the first point itself.
Centroid polygon_centroid(std::span<const P2> poly) {
    const P2 p0 = poly[0];
    const std::size_t n = poly.size();
    if (n < 3) return {p0, true};
    double s = 0.0;
    P2 m{};
    for (std::size_t i = 0; i < n; ++i) {
        const P2 a = poly[i] - p0;
        const P2 b = poly[(i + 1) % n] - p0;
        const double c = cross(a, b);
        s += c;
        m = m + (a + b) * c;
    }
    if (std::fabs(s) < 1e-18) return {p0, true};
    return {p0 + m / (3.0 * s), false};
}

}  // namespace

P2 region_centroid(std::span<const P2> outline, std::span<const std::vector<P2>> holes) {
    if (outline.empty()) return {};
    const P2 centre = polygon_centroid(outline).c;
    const double w = std::fabs(signed_area(outline));
    P2 sum = centre * w;
    double weight = w;
    for (const std::vector<P2>& h : holes) {
        if (h.size() < 3) continue;
        const Centroid hc = polygon_centroid(h);
        if (hc.degenerate) continue;
        const double hw = std::fabs(signed_area(h));
        sum = sum - hc.c * hw;
        weight -= hw;
    }
    if (weight > std::max(w, 1e-12) * 1e-12) return sum / weight;
    return centre;
}

}  // namespace oreth::room
