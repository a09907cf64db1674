/*
 * Decides whether straight segments between two point sets could cross a portal opening, and
 * builds that opening from an outline edge. Points are reduced to a signed distance from the wall
 * plane and a coordinate along the wall; the signs settle many cases, and otherwise the crossing
 * points are compared with the rectangle. Small or already measured sets take the fast path
 * through views, while larger unmeasured ones go to the plain computation.
 */
#include "floor/mouth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace oreth::floor::mouth {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kSlack = 1e-6;

// Starts inverted so that the first distance replaces both ends. An empty set stays inverted and
// so looks strictly behind and strictly in front at once, which is why emptiness is tested again
// after the sides are chosen.
struct Spread {
    double lo = kInf;
    double hi = -kInf;
};

}  // namespace

namespace {

/// A point set's signed distances from a mouth's wall plane, coordinates along its wall and
/// the spread of the distances, as views.
struct View {
    std::span<const V3> points;
    // Both arrays hold one value per point and belong to the caller, so they must outlive the
    // view.
    const double* side;
    const double* along;
    double lo;
    double hi;
};

/// Fills the distances and wall coordinates of `pts` (at most the arrays' room) and returns the view.
View view_of(const MouthGeo& m, std::span<const V3> pts, double* side, double* along) noexcept {
    View v{pts, side, along, kInf, -kInf};
    for (std::size_t k = 0; k < pts.size(); ++k) {
        // Positive means beyond the wall as seen from the side's own space, because the normal
        // points out of it.
        const double s = geom::dot(m.normal, pts[k] - m.origin);
        side[k] = s;
        along[k] = geom::dot(m.u, pts[k] - m.origin);
        if (s < v.lo) v.lo = s;
        if (s > v.hi) v.hi = s;
    }
    return v;
}

/// `MouthGeo::passes_plain` with the same arithmetic: spreads by plain comparisons (they pass
/// over a not-a-number as fmin and fmax do, and signed zeros only meet comparisons), each
/// point's side and wall coordinate worked out once, and the box of crossings replaced by its
/// four tests, each settled by the first crossing that meets it.
bool passes_views(const MouthGeo& m, const View& a, const View& b) noexcept {
    const View* behind;
    const View* front;
    if (a.hi < 0.0 && b.lo > 0.0) {
        behind = &a;
        front = &b;
    } else if (b.hi < 0.0 && a.lo > 0.0) {
        behind = &b;
        front = &a;
    } else {
        // Not strictly apart: settled by the sides alone.
        if (a.hi <= 0.0 && b.hi <= 0.0) return false;
        // At least one set reaches in front of the plane here, so a negative distance in either
        // one means that together they span it. With a over -1 to 0 and b over 1 to 2 the answer
        // is true without looking at the rectangle.
        if (a.lo < 0.0) return true;
        return b.lo < 0.0;
    }
    if (behind->points.empty() || front->points.empty()) return false;
    // For a width of 0.9, coordinates along the wall from -0.000001 to 0.900001 are accepted.
    const double w_low = -kSlack, w_high = m.width + kSlack, h_low = m.bottom - kSlack, h_high = m.top + kSlack;
    // The largest crossing reaches a lower limit exactly when some crossing does, and likewise for
    // the upper limits, so four flags replace the box. Different crossings may set them: at width
    // 1, crossings at -0.5 and 1.5 together satisfy the width tests although neither lies in the
    // opening.
    bool above_w = false, below_w = false, above_h = false, below_h = false;
    const std::size_t nf = front->points.size();
    for (std::size_t i = 0; i < behind->points.size(); ++i) {
        const double sp = behind->side[i];
        const double wp = behind->along[i];
        const double pz = behind->points[i].z;
        for (std::size_t k = 0; k < nf; ++k) {
            const double sq = front->side[k];
            // Here sp < 0 < sq, so the divisor is positive and t lies between 0 and 1. For sp = -1
            // and sq = 3, t is 0.25, and wall coordinates 0 and 2 cross at 0.5.
            const double t = -sp / (sq - sp);
            const double wq = front->along[k];
            const double w = wp + (wq - wp) * t;
            const double h = pz + (front->points[k].z - pz) * t;
            above_w = above_w || w >= w_low;
            below_w = below_w || w <= w_high;
            above_h = above_h || h >= h_low;
            below_h = below_h || h <= h_high;
        }
        // Flags only ever turn true, so stopping early cannot change the answer.
        if (above_w && below_w && above_h && below_h) return true;
    }
    return false;
}

// Largest set measured in stack arrays, which keeps the common test free of allocation. A set of
// 17 points takes the plain path.
constexpr std::size_t kKept = 16;

}  // namespace

bool MouthGeo::passes(std::span<const V3> a, std::span<const V3> b) const noexcept {
    if (a.size() > kKept || b.size() > kKept) return passes_plain(a, b);
    double as[kKept], aw[kKept], bs[kKept], bw[kKept];
    return passes_views(*this, view_of(*this, a, as, aw), view_of(*this, b, bs, bw));
}

Measured MouthGeo::measure(std::span<const V3> a) const {
    Measured out;
    out.points = a;
    // Both lists get their full length first, because `view_of` writes through raw pointers and
    // does not check room. The results hold for this mouth only.
    out.side.resize(a.size());
    out.along.resize(a.size());
    const View v = view_of(*this, a, out.side.data(), out.along.data());
    out.lo = v.lo;
    out.hi = v.hi;
    return out;
}

bool MouthGeo::passes(const Measured& a, std::span<const V3> b) const noexcept {
    // Only b needs stack room; a may have any size, since its measurements are in its own lists.
    // The plain path measures a afresh.
    if (b.size() > kKept) return passes_plain(a.points, b);
    double bs[kKept], bw[kKept];
    const View av{a.points, a.side.data(), a.along.data(), a.lo, a.hi};
    return passes_views(*this, av, view_of(*this, b, bs, bw));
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
    // The strict separation guarantees a nonzero divisor for t below, so the roles must be settled
    // before any crossing is computed.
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
    // Two ranges overlap when each one's top reaches the other's bottom. Crossings from 1.2 to 2.0
    // along a 0.9 wide mouth fail because 1.2 exceeds 0.900001.
    return w_hi >= -kSlack && w_lo <= width + kSlack && h_hi >= bottom - kSlack && h_lo <= top + kSlack;
}

// Neither set is measured again and no size limit applies. Both must have been measured against
// this same mouth.
bool MouthGeo::passes(const Measured& a, const Measured& b) const noexcept {
    const View av{a.points, a.side.data(), a.along.data(), a.lo, a.hi};
    const View bv{b.points, b.side.data(), b.along.data(), b.lo, b.hi};
    return passes_views(*this, av, bv);
}

MouthGeo of_side(const geom::Outline& outline, const spec::PortalSide& side) noexcept {
    const std::vector<geom::P2>& pts = outline.points;
    MouthGeo m;
    m.bottom = side.sill;
    m.top = side.head;
    m.width = side.to - side.from;
    if (side.edge >= pts.size()) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // With these coordinates every distance is not-a-number, both spreads stay inverted and no
        // crossing meets a limit, so such a mouth lets nothing through.
        m.origin = m.u = m.normal = V3{nan, nan, nan};
        return m;
    }
    const geom::P2 p = pts[side.edge];
    const geom::P2 q = pts[(side.edge + 1) % pts.size()];
    // The edge's two ends must differ, or the division gives no unit vector.
    const geom::P2 d = (q - p) / geom::len(q - p);
    m.u = V3{d.x, d.y, 0.0};
    // Shifting by `from` makes the wall coordinate run from 0 to `width` across the mouth. For a
    // side from 1.0 to 1.9, a point 1.5 along the wall gets 0.5.
    m.origin = V3{p.x + side.from * d.x, p.y + side.from * d.y, 0.0};
    // A counterclockwise outline has its interior on the left, so outward is to the right. Its
    // bottom edge, running along (1, 0), gets (0, -1); a clockwise outline takes the opposite
    // sign.
    m.normal = outline.ccw ? V3{d.y, -d.x, 0.0} : V3{-d.y, d.x, 0.0};
    return m;
}

}  // namespace oreth::floor::mouth
