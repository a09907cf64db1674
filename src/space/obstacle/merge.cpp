/*
 * Cuts and joins plan polygons for the obstacle steps, avoiding the full boolean operation where a
 * cheaper test settles the answer. The combine wrapper compares bounding boxes first, and clip
 * first checks whether the polygon already lies inside the outline. Results are lists of rings in
 * which the sign of the area tells outer rings from holes, and single_outer, area_of and clip all
 * rely on that sign. Failure is an empty optional, distinct from an empty list, which means
 * nothing is left.
 */
#include "space/obstacle/merge.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geom/trace.h"
#include "space/obstacle/shape.h"

namespace oreth::space::obstacle::merge {

namespace {

using geom::P2;
using geom::boolean::BoolOp;
using geom::boolean::Ring;

/// True when no two points of the ring are equal, so that tracing its edges has no branch.
bool distinct(const Ring& ring) {
    // Sorting a copy brings equal points next to each other and leaves the ring's own order
    // intact.
    std::vector<P2> sorted(ring);
    std::sort(sorted.begin(), sorted.end(), [](P2 l, P2 r) { return l.x < r.x || (l.x == r.x && l.y < r.y); });
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

/// What the traced result of a polygon that nothing splits is: its snapped ring, counter-
/// clockwise, cleaned, kept when its area is above 1e-12.
void alone(Ring ring, std::vector<Ring>& out) {
    // The turn is needed because callers take a positive area as the mark of an outer ring.
    if (geom::signed_area(ring) < 0.0) std::reverse(ring.begin(), ring.end());
    if (!geom::trace::clean(ring)) return;
    if (std::fabs(geom::signed_area(ring)) > 1e-12) out.push_back(std::move(ring));
}

// Values inside the dead band give 0, so a point almost on a line, say 5e-11, cannot make a
// product of −1 in crosses.
int sign(double v) noexcept { return v > 1e-10 ? 1 : (v < -1e-10 ? -1 : 0); }

}  // namespace

// The pointer refers into the given vector and is valid only while that vector lives unchanged.
const Ring* single_outer(const std::vector<Ring>& rings) noexcept {
    std::size_t outer = 0;
    const Ring* ring = nullptr;
    for (const Ring& r : rings) {
        if (shape::area(r) > 0.0) {
            ++outer;
            ring = &r;
        }
    }
    return outer == 1 ? ring : nullptr;
}

Box box_of(std::span<const P2> poly) noexcept {
    Box b;
    for (const P2 p : poly) {
        b.min.x = std::fmin(b.min.x, p.x);
        b.min.y = std::fmin(b.min.y, p.y);
        b.max.x = std::fmax(b.max.x, p.x);
        b.max.y = std::fmax(b.max.y, p.y);
    }
    return b;
}

bool apart(const Box& a, const Box& b) noexcept {
    constexpr double gap = 1e-6;
    return a.max.x + gap < b.min.x || b.max.x + gap < a.min.x || a.max.y + gap < b.min.y || b.max.y + gap < a.min.y;
}

std::optional<std::vector<Ring>> combine(std::span<const P2> a, std::span<const P2> b, BoolOp op) {
    Ring ra = geom::boolean::rounded(a);
    Ring rb = geom::boolean::rounded(b);
    if (ra.size() < 3 || rb.size() < 3) return std::nullopt;
    // The boxes come from the rounded rings, while the full operation receives the original
    // polygons.
    if (!apart(box_of(ra), box_of(rb))) return geom::boolean::combine(a, b, op);
    std::vector<Ring> out;
    switch (op) {
        case BoolOp::Intersection:
            return out;
        case BoolOp::Difference:
            // A repeated point leaves the switch for the full operation. The test must come before
            // the move, which gives the ring away.
            if (!distinct(ra)) break;
            alone(std::move(ra), out);
            return out;
        case BoolOp::Union:
            if (!distinct(ra) || !distinct(rb)) break;
            alone(std::move(ra), out);
            alone(std::move(rb), out);
            return out;
    }
    return geom::boolean::combine(a, b, op);
}

double area_of(const std::optional<std::vector<Ring>>& rings) noexcept {
    // Failure and no overlap both give 0 here, so a caller that must tell them apart checks the
    // optional first, as levels does.
    if (!rings) return 0.0;
    double sum = 0.0;
    for (const Ring& r : *rings) sum += shape::area(r);
    return sum;
}

// For (0,0)–(2,2) against (0,2)–(2,0) the cross products are −4 and 4, then 4 and −4, so both sign
// products are −1 and the segments cross.
bool crosses(P2 p, P2 q, P2 a, P2 b) noexcept {
    const int sp = sign(geom::cross(b - a, p - a));
    const int sq = sign(geom::cross(b - a, q - a));
    const int sa = sign(geom::cross(q - p, a - p));
    const int sb = sign(geom::cross(q - p, b - p));
    return sp * sq == -1 && sa * sb == -1;
}

bool any_crossing(std::span<const P2> poly, std::span<const P2> other) noexcept {
    const std::size_t n = poly.size();
    const std::size_t m = other.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < m; ++j) {
            if (crosses(poly[i], poly[(i + 1) % n], other[j], other[(j + 1) % m])) return true;
        }
    }
    return false;
}

std::optional<std::vector<std::vector<P2>>> clip(std::vector<P2> polygon, const geom::Outline& outline) {
    bool inside = true;
    for (const P2 p : polygon) {
        // A vertex within 1e-6 m of the boundary counts as not inside, which sends the polygon to
        // the full intersection.
        if (!geom::inside_even_odd(outline.points, p.x, p.y) ||
            !(geom::boundary_distance(outline.points, p.x, p.y) > 1e-6)) {
            inside = false;
            break;
        }
    }
    // In a convex outline, vertices inside mean edges inside. In an L-shaped one, an edge between
    // two inside vertices can cut across the notch, so the edges are tested too.
    if (inside && (outline.convex || !any_crossing(polygon, outline.points))) {
        std::vector<std::vector<P2>> one;
        one.push_back(std::move(polygon));
        return one;
    }
    auto rings = merge::combine(polygon, outline.points, BoolOp::Intersection);
    if (!rings) return std::nullopt;
    std::vector<std::vector<P2>> pieces;
    for (const Ring& r : *rings) {
        if (!(shape::area(r) > 0.0)) continue;
        if (auto t = shape::tidy(r)) pieces.push_back(std::move(*t));
    }
    return pieces;
}

}  // namespace oreth::space::obstacle::merge
