#pragma once

#include <span>
#include <utility>
#include <vector>

#include "geom/poly2.h"

namespace oreth::geom {

/// The pieces (start, end) of the plan segment a–b that lie outside every polygon, in order from
/// a to b; pieces shorter than 1e-6 m and pieces within 1e-6 m of a boundary are dropped. With
/// no polygons the whole segment comes back (even a zero-length one); with any polygon a
/// zero-length segment gives no piece. Never fails.
[[nodiscard]] std::vector<std::pair<P2, P2>> outside_of(std::span<const std::vector<P2>> polygons, P2 a, P2 b);

}  // namespace oreth::geom
