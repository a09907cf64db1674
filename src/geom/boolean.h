#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "geom/poly2.h"

namespace oreth::geom::boolean {

/// Which combination of two polygons to form.
enum class BoolOp : std::uint8_t {
    Union = 0,
    Intersection = 1,
    Difference = 2,  // the first polygon minus the second
};

/// Where a piece's midpoint lies relative to a polygon.
enum class Place : std::uint8_t {
    Inside = 0,
    Outside = 1,
    Same = 2,      // on the boundary, running the same way as the boundary edge
    Opposite = 3,  // on the boundary, running against the boundary edge
};

/// A ring: a polygon without a repeated closing point.
using Ring = std::vector<P2>;

/// Combines two simple plan polygons (metres, either orientation). The answer is a list of rings,
/// outer rings counter-clockwise and holes clockwise, in the order they were traced; every ring
/// has at least three points, no collinear or near-duplicate point, and an absolute area above
/// 1e-12 m². An empty list means the result covers nothing (for example the intersection of two
/// squares that only share an edge). Nothing (std::nullopt) means the operation failed: an input
/// has fewer than three distinct points on the 1 µm grid, or the pieces did not close into rings.
[[nodiscard]] std::optional<std::vector<Ring>> combine(std::span<const P2> a, std::span<const P2> b, BoolOp op);

/// Area of the overlap of a and b, m²: the signed areas of the intersection rings summed (holes
/// subtract); 0 when the intersection fails.
[[nodiscard]] double overlap_area(std::span<const P2> a, std::span<const P2> b);

/// The polygon snapped to the 1 µm grid (halves away from zero), with consecutive duplicate
/// points and trailing copies of the first point removed (at least one point stays).
[[nodiscard]] Ring rounded(std::span<const P2> polygon);

/// Where the midpoint of the piece s-e lies relative to q: on the boundary when it is within
/// 1e-7 m of an edge (the first such edge decides the direction), otherwise inside or outside by
/// the even-odd rule. An empty q gives Outside.
[[nodiscard]] Place place_of(std::span<const P2> q, P2 s, P2 e);

}  // namespace oreth::geom::boolean
