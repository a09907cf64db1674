#pragma once

#include <cstddef>
#include <vector>

#include "geom/poly2.h"

namespace oreth::geom {

/// One edge of a polygon, from `a` to the next corner `b`.
struct Edge {
    P2 a;
    P2 b;
};

/// The edges of a polygon sorted by direction, so that a test that can only hit an edge of
/// constant y (or x) whose line lies strictly inside an interval finds those edges by search.
/// An edge is level when b.y − a.y is exactly zero (equal finite y's), else plumb when
/// b.x − a.x is exactly zero, else slanted; every edge is in exactly one list.
struct EdgeIndex {
    std::vector<double> level_y;  ///< the y of each level edge, ascending (finite)
    std::vector<Edge> level;      ///< the level edges, in the order of `level_y`
    std::vector<double> plumb_x;  ///< the x of each plumb edge, ascending (finite)
    std::vector<Edge> plumb;      ///< the plumb edges, in the order of `plumb_x`
    std::vector<Edge> slanted;    ///< the other edges, in polygon order
    /// level_y[i] and plumb_x[i] side by side for i below the longer list's size, not-a-number
    /// past the end of the shorter one: for tests that take both lists at once.
    std::vector<double> paired;
    std::size_t edges = 0;        ///< number of edges indexed (the polygon's corner count)

    /// Indexes the edges of `points`, the closing edge included; allocates only here.
    [[nodiscard]] static EdgeIndex of(const std::vector<P2>& points);
};

/// A plan polygon with its cached facts; never changes after it is built.
struct Outline {
    std::vector<P2> points;  ///< the polygon, in the order received
    double area = 0.0;       ///< absolute shoelace area, m²
    P2 min;                  ///< bounding-box minimum per coordinate (+∞ when empty)
    P2 max;                  ///< bounding-box maximum per coordinate (−∞ when empty)
    bool ccw = false;        ///< signed area > 0
    bool convex = true;      ///< every turn above 1e-12 in magnitude has the same sign
    EdgeIndex edges;         ///< the edges of `points` by direction (empty unless built by `make`)

    /// Builds the outline and its facts from `points` (taken over); never fails. Not-a-number
    /// coordinates are skipped by the bounding box.
    [[nodiscard]] static Outline make(std::vector<P2> points);

    /// True when (x, y) lies inside by the even-odd rule, or within `tol` metres of the boundary.
    /// An empty outline holds a point only when `tol` is +∞. Callers pass 0.001 (1 mm).
    [[nodiscard]] bool holds(double x, double y, double tol) const noexcept;
};

}  // namespace oreth::geom
