#pragma once

#include <optional>
#include <span>
#include <vector>

#include "geom/poly2.h"
#include "geom/split.h"

namespace oreth::geom::trace {

/// Joins kept pieces into closed rings. Every free piece, in list order, starts a ring; at each
/// end point the ring continues with the free piece starting at exactly that point (same bits,
/// so -0.0 and +0.0 differ) that turns left the most, the later one on equal turns. A ring
/// closes when a piece ends exactly on the ring's first point. Returns the rings' points in the
/// order they were started, or nothing when a ring reaches a point that no free piece leaves.
[[nodiscard]] std::optional<std::vector<std::vector<P2>>> rings(std::span<const split::Piece> pieces);

/// Removes, one at a time and always rescanning from the first point, the first point closer
/// than 1e-7 m to its predecessor or collinear with its neighbours within a relative 1e-9.
/// Returns false (the ring is to be dropped) when the ring has, or would be left with, fewer
/// than three points.
[[nodiscard]] bool clean(std::vector<P2>& ring);

}  // namespace oreth::geom::trace
