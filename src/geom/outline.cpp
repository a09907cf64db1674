/*
 * Derives facts about a plan polygon once, so that later queries can read them. Building takes
 * over the points first, then works out area, winding, bounding box, convexity and the edge index
 * from the stored list. The containment query reads the points alone and measures the boundary
 * distance when the even-odd rule has said no.
 */
#include "geom/outline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace oreth::geom {

EdgeIndex EdgeIndex::of(const std::vector<P2>& points) {
    EdgeIndex ix;
    const std::size_t n = points.size();
    ix.edges = n;
    std::vector<Edge> level, plumb;
    for (std::size_t i = 0; i < n; ++i) {
        const Edge e{points[i], points[(i + 1) % n]};
        // A repeated point has both differences zero and counts as level, because this test comes
        // first.
        if (e.b.y - e.a.y == 0.0) level.push_back(e);
        else if (e.b.x - e.a.x == 0.0) plumb.push_back(e);
        else ix.slanted.push_back(e);
    }
    // A zero difference leaves only equal finite coordinates, so the keys hold no not-a-number
    // and `<` orders them strictly weakly (−0 and +0 tie).
    const auto sorted = [](std::vector<Edge>& list, auto key, std::vector<double>& keys, std::vector<Edge>& out) {
        // Edges with equal keys stay in polygon order. The keys are copied out after the sort, so
        // entry i of the keys belongs to entry i of the edges.
        std::stable_sort(list.begin(), list.end(), [&](const Edge& l, const Edge& r) { return key(l) < key(r); });
        for (const Edge& e : list) keys.push_back(key(e));
        out = std::move(list);
    };
    sorted(level, [](const Edge& e) { return e.a.y; }, ix.level_y, ix.level);
    sorted(plumb, [](const Edge& e) { return e.a.x; }, ix.plumb_x, ix.plumb);
    // Ordered comparisons with not-a-number are false, so the padding cannot pass an interval
    // test. Level keys 0, 2 and plumb key 1 give 0, 1, 2, not-a-number.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = 0; i < std::max(ix.level_y.size(), ix.plumb_x.size()); ++i) {
        ix.paired.push_back(i < ix.level_y.size() ? ix.level_y[i] : nan);
        ix.paired.push_back(i < ix.plumb_x.size() ? ix.plumb_x[i] : nan);
    }
    return ix;
}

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
        // Twice the signed area of three successive corners. Nearly straight corners are skipped,
        // and the first clear turn fixes the sign that the rest must match.
        if (std::fabs(t) <= 1e-12) continue;
        const int sign = t > 0.0 ? 1 : -1;
        if (expected == 0) expected = sign;
        else if (sign != expected) o.convex = false;
    }
    o.edges = EdgeIndex::of(o.points);
    return o;
}

bool Outline::holds(double x, double y, double tol) const noexcept {
    if (points.empty()) return tol == std::numeric_limits<double>::infinity();
    if (inside_even_odd(points, x, y)) return true;
    // A query point with a not-a-number coordinate gets a distance of +∞ here, so no finite tol
    // accepts it.
    return tol >= boundary_distance(points, x, y);
}

}  // namespace oreth::geom
