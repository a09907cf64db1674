#pragma once

#include <span>
#include <vector>

#include "floor/spec.h"
#include "geom/outline.h"
#include "geom/poly2.h"

namespace oreth::floor::mouth {

using geom::V3;

/// A point set measured against one mouth for many `MouthGeo::passes` tests: each point's
/// signed distance from the wall plane and coordinate along the wall, and the spread of the
/// distances. Holds a view of the points, which must outlive it.
struct Measured {
    std::span<const V3> points;
    std::vector<double> side;
    std::vector<double> along;
    double lo = 0.0;
    double hi = 0.0;
};

/// One side of a portal as a rectangle in the wall plane of its space: the points
/// origin + s·u + (0, 0, t) for s in [0, width] and t in [bottom, top]. Lengths in metres.
struct MouthGeo {
    double bottom = 0.0;  ///< the side's sill
    double top = 0.0;     ///< the side's head
    V3 origin;            ///< on the wall's base line (z 0), `from` along the wall from its first vertex
    V3 u;                 ///< unit vector along the wall, first vertex to second (z 0)
    V3 normal;            ///< unit horizontal normal of the wall, out of the side's space
    double width = 0.0;   ///< to − from

    /// Whether segments from the points of `a` to those of `b` can pass through this mouth: two
    /// sets strictly on opposite sides of the wall plane pass when the box spanned by the points
    /// where their segments cross the plane meets the rectangle widened by 1e-6 m; otherwise two
    /// sets on one side never pass (a set lying in the plane counts as neither side) and a set
    /// straddling the plane always does. An empty set on either side of a separation never passes.
    [[nodiscard]] bool passes(std::span<const V3> a, std::span<const V3> b) const noexcept;

    /// The set `a` measured against this mouth, for `passes(const Measured&, …)`.
    [[nodiscard]] Measured measure(std::span<const V3> a) const;

    /// `passes(a.points, b)` for a set measured against this mouth, the same answer with less work.
    [[nodiscard]] bool passes(const Measured& a, std::span<const V3> b) const noexcept;

    /// `passes(a.points, b.points)` for two sets measured against this mouth.
    [[nodiscard]] bool passes(const Measured& a, const Measured& b) const noexcept;

    /// The answer of `passes` worked out as stated, box of crossings and all; the reference the
    /// faster `passes` is checked against.
    [[nodiscard]] bool passes_plain(std::span<const V3> a, std::span<const V3> b) const noexcept;
};

/// The mouth of a portal side on the space outline `outline`: the wall is outline edge
/// `side.edge` (vertex edge to the next, the last edge back to vertex 0), the normal points out
/// of the space whichever way the outline runs. The edge must be an edge of the outline; an edge
/// past the outline gives a mouth of not-a-number coordinates.
[[nodiscard]] MouthGeo of_side(const geom::Outline& outline, const spec::PortalSide& side) noexcept;

}  // namespace oreth::floor::mouth
