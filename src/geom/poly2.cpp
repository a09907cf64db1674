/*
 * Measures and tests plan polygons: area, containment, distance to the boundary and
 * self-intersection. The functions keep no state and treat the point list as a closed loop.
 * Simplicity has two routes built on the same edge tests: one tries all pairs, the other sorts the
 * edges by x-extent and skips pairs too far apart to meet. The candidate search combines
 * containment with boundary distance and reports its position through the caller's cursor, so
 * repeated calls can walk on through the list.
 */
#include "geom/poly2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace oreth::geom {

double signed_area(std::span<const P2> poly) noexcept {
    const std::size_t n = poly.size();
    // Negative zero leaves every addend unchanged; starting at +0 would turn a sum of −0 terms
    // into +0.
    double s = -0.0;
    for (std::size_t i = 0; i < n; ++i) s += cross(poly[i], poly[(i + 1) % n]);
    return s * 0.5;
}

bool inside_even_odd(std::span<const P2> poly, double x, double y) noexcept {
    const std::size_t n = poly.size();
    bool inside = false;
    // For an empty polygon n - 1 wraps to a huge index, but the loop body never runs, so j is not
    // used.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const P2 pi = poly[i];
        const P2 pj = poly[j];
        // The first test skips level edges, so the divisor is never zero, and it treats a corner
        // exactly at height y as not above the ray. In the unit square, (0.5, 0.5) toggles at the
        // edge x = 1 alone and ends inside.
        if ((y < pi.y) != (y < pj.y) && x < pi.x + (y - pi.y) * (pj.x - pi.x) / (pj.y - pi.y)) inside = !inside;
    }
    return inside;
}

SegmentFoot segment_foot(P2 p, P2 a, P2 b) noexcept {
    const P2 e = b - a;
    const double ee = dot(e, e);
    double t = 0.0;
    if (ee > 0.0) {
        t = dot(p - a, e) / ee;
        // Clamping makes a point beyond an end measure to that end: for p = (5, 4) and the segment
        // (0, 0)–(2, 0), t = 2.5 becomes 1 and the distance is 5.
        if (t < 0.0) t = 0.0;
        if (t > 1.0) t = 1.0;
    }
    return {t, len(p - (a + e * t))};
}

double boundary_distance(std::span<const P2> poly, double x, double y) noexcept {
    const std::size_t n = poly.size();
    const P2 p{x, y};
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
        const double d = segment_foot(p, poly[i], poly[(i + 1) % n]).distance;
        if (d < best) best = d;
    }
    return best;
}

namespace {

// Compared with cross products, so it is an area, not a distance: on an edge 0.01 m long it allows
// an offset of 1e-8 m from the line.
constexpr double kDeadBand = 1e-10;

int orientation_sign(double o) noexcept {
    if (o > kDeadBand) return 1;
    if (o < -kDeadBand) return -1;
    return 0;
}

/// True when the polygon folds back at point i + 1 (the next point lies on the line of edge i
/// and runs back along it).
bool folds_back(std::span<const P2> poly, std::size_t i) noexcept {
    const std::size_t n = poly.size();
    const P2 a = poly[i];
    const P2 b = poly[(i + 1) % n];
    const P2 c = poly[(i + 2) % n];
    const P2 d = b - a;
    // With two distinct points c is a again, so the way back is caught here and such a polygon is
    // not simple.
    return std::fabs(cross(d, c - a)) <= kDeadBand && dot(d, c - b) < 0.0;
}

/// True when edges i and j (i < j, not neighbours) cross, touch or overlap.
bool edges_meet(std::span<const P2> poly, std::size_t i, std::size_t j) noexcept {
    const std::size_t n = poly.size();
    const P2 a = poly[i];
    const P2 b = poly[(i + 1) % n];
    const P2 d = b - a;
    const P2 q0 = poly[j];
    const P2 q1 = poly[(j + 1) % n];
    const P2 e = q1 - q0;
    const double o1 = cross(e, b - q0);
    const double o2 = cross(e, a - q0);
    const double o3 = cross(d, q0 - a);
    const double o4 = cross(d, q1 - a);
    if (std::fabs(o1) <= kDeadBand && std::fabs(o2) <= kDeadBand && std::fabs(o3) <= kDeadBand &&
        std::fabs(o4) <= kDeadBand) {
        // Collinear edges are compared as intervals on the axis where they extend more. On x, the
        // upright edges y = 0 to 1 and y = 2 to 3 would shrink to the same value and seem to
        // overlap.
        const bool on_x = std::fabs(d.y) + std::fabs(e.y) <= std::fabs(d.x) + std::fabs(e.x);
        const double a0 = on_x ? a.x : a.y;
        const double a1 = on_x ? b.x : b.y;
        const double b0 = on_x ? q0.x : q0.y;
        const double b1 = on_x ? q1.x : q1.y;
        const double amin = std::min(a0, a1);
        const double amax = std::max(a0, a1);
        const double bmin = std::min(b0, b1);
        const double bmax = std::max(b0, b1);
        return bmin <= amax && bmax >= amin;
    }
    // Each product is at most 0 when one edge's ends lie on different sides of the other's line,
    // or one lies on it. Both must hold, since a line can be crossed beyond the end of the edge.
    return orientation_sign(o1) * orientation_sign(o2) <= 0 && orientation_sign(o3) * orientation_sign(o4) <= 0;
}

/// Edges i < j are tested against each other unless they share a point as list neighbours.
bool tested_pair(std::size_t i, std::size_t j, std::size_t n) noexcept {
    // With n = 5, edge 4 ends where edge 0 starts, so (0, 4) is left out while (0, 2) and (0, 3)
    // are tested.
    return j >= i + 2 && !(i == 0 && j == n - 1);
}

}  // namespace

bool is_simple_all_pairs(std::span<const P2> poly) {
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (folds_back(poly, i)) return false;
        for (std::size_t j = i + 2; j < n; ++j) {
            if (!tested_pair(i, j, n)) continue;
            if (edges_meet(poly, i, j)) return false;
        }
    }
    return true;
}

bool is_simple(std::span<const P2> poly) {
    const std::size_t n = poly.size();
    // Small polygons, and any with a coordinate that is not finite (whose comparisons the
    // interval sweep cannot order), take the direct search.
    constexpr std::size_t kSweepFrom = 32;
    bool finite = true;
    for (const P2& p : poly) finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
    if (n < kSweepFrom || !finite) return is_simple_all_pairs(poly);

    // The sweep leaves out neighbouring edges, so an overlap between them has to be found here.
    for (std::size_t i = 0; i < n; ++i)
        if (folds_back(poly, i)) return false;

    // Each edge's x-extent, widened so that every pair the orientation dead band can still
    // join is a candidate: 1e-9 m plus ten times the dead band's reach across the edge
    // (1e-10 / length). Edges too short for that bound are widened without limit.
    struct Span {
        double lo;
        double hi;
        std::uint32_t edge;
    };
    std::vector<Span> spans(n);
    for (std::size_t i = 0; i < n; ++i) {
        const P2 a = poly[i];
        const P2 b = poly[(i + 1) % n];
        const double l = len(b - a);
        double margin = std::numeric_limits<double>::infinity();
        // A 1 m edge is widened by 2e-9 m and a 0.01 m edge by 1.01e-7 m. An unlimited span sorts
        // to the front and is paired with every other edge.
        if (l > 1e-6) margin = 1e-9 + 1e-9 / l;
        spans[i] = {std::min(a.x, b.x) - margin, std::max(a.x, b.x) + margin, static_cast<std::uint32_t>(i)};
    }
    std::sort(spans.begin(), spans.end(), [](const Span& l, const Span& r) {
        if (l.lo != r.lo) return l.lo < r.lo;
        return l.edge < r.edge;
    });
    for (std::size_t k = 0; k < n; ++k) {
        const Span& s = spans[k];
        // Spans are in order of lo, so the first one starting beyond s.hi ends the scan: all later
        // ones start at least as far right.
        for (std::size_t m = k + 1; m < n && spans[m].lo <= s.hi; ++m) {
            const std::size_t i = std::min(s.edge, spans[m].edge);
            const std::size_t j = std::max(s.edge, spans[m].edge);
            if (!tested_pair(i, j, n)) continue;
            if (edges_meet(poly, i, j)) return false;
        }
    }
    return true;
}

bool any_holds_all(std::span<const std::vector<P2>> candidates, std::size_t& cursor, std::span<const P2> points_mm) {
    if (points_mm.empty()) {
        // Without query points even an empty candidate is taken, whereas the search below skips
        // it.
        if (cursor < candidates.size()) {
            ++cursor;
            return true;
        }
        cursor = candidates.size();
        return false;
    }
    for (; cursor < candidates.size();) {
        // The cursor moves before the test, so a success already leaves it on the next candidate
        // to try.
        const std::vector<P2>& poly = candidates[cursor++];
        if (poly.empty()) continue;
        bool all = true;
        for (const P2& q : points_mm) {
            if (!std::isfinite(q.x) || !std::isfinite(q.y)) {
                all = false;
                break;
            }
            const double x = q.x / 1000.0;
            const double y = q.y / 1000.0;
            // A query at 1000.5 mm becomes 1.0005 m, which an edge at x = 1 still holds because it
            // is 0.0005 m away.
            if (!inside_even_odd(poly, x, y) && !(0.001 >= boundary_distance(poly, x, y))) {
                all = false;
                break;
            }
        }
        if (all) return true;
    }
    return false;
}

bool any_holds_all(std::span<const std::vector<P2>> candidates, std::span<const P2> points_mm) {
    std::size_t cursor = 0;
    return any_holds_all(candidates, cursor, points_mm);
}

}  // namespace oreth::geom
