#pragma once

#include <span>
#include <vector>

#include "geom/poly2.h"

namespace oreth::radiosity::formfactor {

using geom::V3;

/// The angle of the vector (x, y) with y > 0, radians in (0, π): std::atan2(y, x) within 2 ulp,
/// in about half its time. Made for the edge terms of `point_to_polygon`, where y is the length
/// of a cross product.
[[nodiscard]] double upper_angle(double y, double x) noexcept;

/// The form factor from a differential area at `p` with unit normal `n` to the planar polygon
/// (3-D corners, no repeated closing corner): the fraction of the light leaving the element
/// that reaches the polygon, ≥ 0. The part of the polygon behind the element's plane is clipped
/// away first, into `scratch`; a polygon wholly behind it or in it gives 0.
[[nodiscard]] double point_to_polygon(V3 p, V3 n, std::span<const V3> polygon, std::vector<V3>& scratch);

}  // namespace oreth::radiosity::formfactor
