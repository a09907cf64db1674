#pragma once

#include <optional>
#include <span>
#include <vector>

#include "geom/poly2.h"

namespace oreth::geom {

/// Moves every edge of the polygon (either orientation) outward by its own distance in metres
/// (entry i belongs to the edge from point i to point i + 1), joining neighbours with a miter or
/// a bevel. Nothing when the polygon has fewer than three points, the counts differ, a distance
/// is negative or not finite, or the grown polygon does not hold every old vertex, is not simple
/// or is not strictly larger (so all-zero distances give nothing).
[[nodiscard]] std::optional<std::vector<P2>> grow(std::span<const P2> poly, std::span<const double> distances);

}  // namespace oreth::geom
