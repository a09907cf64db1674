#pragma once

#include <span>
#include <vector>

#include "geom/poly2.h"

namespace oreth::geom {

/// One Sutherland–Hodgman pass: clears `out` and fills it with the part of the 3-D polygon
/// where n·(p − o) ≥ 0 (a not-a-number side value counts as outside). An empty polygon gives
/// an empty output.
void clip_front(std::span<const V3> poly, V3 o, V3 n, std::vector<V3>& out);

/// The part of the plan polygon inside the box x0 ≤ x ≤ x1, y0 ≤ y ≤ y1, in the polygon's
/// winding order, as a new list; empty when nothing is inside.
[[nodiscard]] std::vector<P2> clip_rect(std::span<const P2> poly, double x0, double y0, double x1, double y1);

}  // namespace oreth::geom
