#pragma once

#include <vector>

#include "geom/poly2.h"

namespace oreth::geom {

/// A plan polygon with its cached facts; never changes after it is built.
struct Outline {
    std::vector<P2> points;  ///< the polygon, in the order received
    double area = 0.0;       ///< absolute shoelace area, m²
    P2 min;                  ///< bounding-box minimum per coordinate (+∞ when empty)
    P2 max;                  ///< bounding-box maximum per coordinate (−∞ when empty)
    bool ccw = false;        ///< signed area > 0
    bool convex = true;      ///< every turn above 1e-12 in magnitude has the same sign

    /// Builds the outline and its facts from `points` (taken over); never fails. Not-a-number
    /// coordinates are skipped by the bounding box.
    [[nodiscard]] static Outline make(std::vector<P2> points);

    /// True when (x, y) lies inside by the even-odd rule, or within `tol` metres of the boundary.
    /// An empty outline holds a point only when `tol` is +∞. Callers pass 0.001 (1 mm).
    [[nodiscard]] bool holds(double x, double y, double tol) const noexcept;
};

}  // namespace oreth::geom
