#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "geom/poly2.h"

namespace oreth::geom::split {

/// A point where an edge is cut: `t` is the parameter along the edge (0 at its start, 1 at its
/// end) and `p` the exact point, shared bit for bit with the other polygon when both are cut there.
struct SplitPoint {
    double t = 0.0;
    P2 p;
};

/// One list of split points per edge; entry i belongs to the edge from point i to point i + 1.
using SplitLists = std::vector<std::vector<SplitPoint>>;

/// A stretch of one polygon edge between consecutive split points, in the edge's direction.
struct Piece {
    P2 start;
    P2 end;
};

/// Distance within which two boolean points count as the same point, metres.
inline constexpr double kWeld = 1e-7;

/// Cuts every edge of a against every edge of b where the two cross away from the edges' ends
/// (more than 1e-7 m from either end along both edges); parallel pairs are skipped. The crossing
/// point is computed once on a's edge and the same point is added to both lists.
/// `sa` and `sb` must hold one list per edge of a and b.
void crossings(std::span<const P2> a, std::span<const P2> b, SplitLists& sa, SplitLists& sb);

/// Adds a split point to an edge of `other` for every vertex of `vertices` that lies within
/// 1e-7 m of that edge and farther than 1e-7 m from both its ends; the point is the vertex
/// itself, with the unclamped projection parameter.
void touch(std::span<const P2> vertices, std::span<const P2> other, SplitLists& other_splits);

/// Sorts each edge's split points by parameter (stable, total order of doubles) and drops every
/// split point closer than 1e-7 m to the one kept before it.
void tidy(SplitLists& splits);

/// The pieces of every edge of the polygon, edge by edge, from each edge's start through its
/// split points to its end. `splits` must hold one list per edge.
[[nodiscard]] std::vector<Piece> pieces(std::span<const P2> polygon, const SplitLists& splits);

}  // namespace oreth::geom::split
