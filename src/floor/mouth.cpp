#include "floor/mouth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace oreth::floor::mouth {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kSlack = 1e-6;

struct Spread {
    double lo = kInf;
    double hi = -kInf;
};

}  // namespace

bool MouthGeo::passes(std::span<const V3> a, std::span<const V3> b) const noexcept {
    // `passes_plain` with the same arithmetic: spreads by plain comparisons (they pass over a
    // not-a-number as fmin and fmax do, and signed zeros only meet comparisons), each front
    // point's side and wall coordinate worked out once, and the box of crossings replaced by its
    // four tests, each settled by the first crossing that meets it.
    const auto side = [&](V3 p) { return geom::dot(normal, p - origin); };
    const auto spread = [&](std::span<const V3> pts, double& lo, double& hi) {
        lo = kInf;
        hi = -kInf;
        for (const V3& p : pts) {
            const double s = side(p);
            if (s < lo) lo = s;
            if (s > hi) hi = s;
        }
    };
    double a_lo, a_hi, b_lo, b_hi;
    spread(a, a_lo, a_hi);
    spread(b, b_lo, b_hi);
    std::span<const V3> behind;
    std::span<const V3> front;
    if (a_hi < 0.0 && b_lo > 0.0) {
        behind = a;
        front = b;
    } else if (b_hi < 0.0 && a_lo > 0.0) {
        behind = b;
        front = a;
    } else {
        if (a_hi <= 0.0 && b_hi <= 0.0) return false;
        if (a_lo < 0.0) return true;
        return b_lo < 0.0;
    }
    if (behind.empty() || front.empty()) return false;
    constexpr std::size_t kKept = 16;
    double fs[kKept], fw[kKept];
    const std::size_t kept = std::min(front.size(), kKept);
    for (std::size_t k = 0; k < kept; ++k) {
        fs[k] = side(front[k]);
        fw[k] = geom::dot(u, front[k] - origin);
    }
    const double w_low = -kSlack, w_high = width + kSlack, h_low = bottom - kSlack, h_high = top + kSlack;
    bool above_w = false, below_w = false, above_h = false, below_h = false;
    for (const V3& p : behind) {
        const double sp = side(p);
        const double wp = geom::dot(u, p - origin);
        for (std::size_t k = 0; k < front.size(); ++k) {
            const V3& q = front[k];
            const double sq = k < kept ? fs[k] : side(q);
            const double t = -sp / (sq - sp);
            const double wq = k < kept ? fw[k] : geom::dot(u, q - origin);
            const double w = wp + (wq - wp) * t;
            const double h = p.z + (q.z - p.z) * t;
            above_w = above_w || w >= w_low;
            below_w = below_w || w <= w_high;
            above_h = above_h || h >= h_low;
            below_h = below_h || h <= h_high;
        }
        if (above_w && below_w && above_h && below_h) return true;
    }
    return false;
}

bool MouthGeo::passes_plain(std::span<const V3> a, std::span<const V3> b) const noexcept {
    const auto side = [&](V3 p) { return geom::dot(normal, p - origin); };
    Spread sa, sb;
    for (const V3& p : a) {
        const double s = side(p);
        sa.lo = std::fmin(sa.lo, s);
        sa.hi = std::fmax(sa.hi, s);
    }
    for (const V3& p : b) {
        const double s = side(p);
        sb.lo = std::fmin(sb.lo, s);
        sb.hi = std::fmax(sb.hi, s);
    }
    std::span<const V3> behind;
    std::span<const V3> front;
    if (sa.hi < 0.0 && sb.lo > 0.0) {
        behind = a;
        front = b;
    } else if (sb.hi < 0.0 && sa.lo > 0.0) {
        behind = b;
        front = a;
    } else {
        // Not strictly apart: settled by the sides alone.
        if (sa.hi <= 0.0 && sb.hi <= 0.0) return false;
        if (sa.lo < 0.0) return true;
        return sb.lo < 0.0;
    }
    if (behind.empty() || front.empty()) return false;
    double w_lo = kInf, w_hi = -kInf, h_lo = kInf, h_hi = -kInf;
    for (const V3& p : behind) {
        const double sp = side(p);
        const double wp = geom::dot(u, p - origin);
        for (const V3& q : front) {
            const double sq = side(q);
            const double t = -sp / (sq - sp);
            const double wq = geom::dot(u, q - origin);
            const double w = wp + (wq - wp) * t;
            const double h = p.z + (q.z - p.z) * t;
            w_lo = std::fmin(w_lo, w);
            w_hi = std::fmax(w_hi, w);
            h_lo = std::fmin(h_lo, h);
            h_hi = std::fmax(h_hi, h);
        }
    }
    return w_hi >= -kSlack && w_lo <= width + kSlack && h_hi >= bottom - kSlack && h_lo <= top + kSlack;
}

MouthGeo of_side(const geom::Outline& outline, const spec::PortalSide& side) noexcept {
    const std::vector<geom::P2>& pts = outline.points;
    MouthGeo m;
    m.bottom = side.sill;
    m.top = side.head;
    m.width = side.to - side.from;
    if (side.edge >= pts.size()) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        m.origin = m.u = m.normal = V3{nan, nan, nan};
        return m;
    }
    const geom::P2 p = pts[side.edge];
    const geom::P2 q = pts[(side.edge + 1) % pts.size()];
    const geom::P2 d = (q - p) / geom::len(q - p);
    m.u = V3{d.x, d.y, 0.0};
    m.origin = V3{p.x + side.from * d.x, p.y + side.from * d.y, 0.0};
    m.normal = outline.ccw ? V3{d.y, -d.x, 0.0} : V3{-d.y, d.x, 0.0};
    return m;
}

}  // namespace oreth::floor::mouth
