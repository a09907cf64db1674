#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "geom/poly2.h"

namespace oreth::room {

using geom::P2;

/// A stretch (from, to) of positions along a ring, metres, running forward from `from`.
using Stretch = std::pair<double, double>;

/// The point at a position along a ring, with the vector and length of the edge it falls on.
struct RingPoint {
    P2 point;
    P2 edge;
    double length = 0.0;
};

/// The nearest position along a ring to a point, and the distance to it.
struct RingProjection {
    double position = 0.0;
    double distance = 0.0;
};

/// A piece of a ring (or the whole ring) with the unit outward normal of each edge.
struct Run {
    std::vector<P2> points;   ///< the polyline
    std::vector<P2> normals;  ///< one per edge: as many as points when closed, one fewer when open
    bool closed = false;      ///< the run is the whole ring

    /// Each run point moved by d metres (positive outward) along its miter direction, so that
    /// both neighbouring edges moved by d along their normals pass through it. One point per run
    /// point; empty for an empty run.
    [[nodiscard]] std::vector<P2> offset(double d) const;
};

/// A closed plan polygon prepared for arc-length positions: metres from its first point, in the
/// order of its points, the closing edge included; positions are taken modulo the perimeter.
struct Ring {
    std::vector<P2> points;       ///< no repeated closing point
    std::vector<double> lengths;  ///< position of each point, then the perimeter (n + 1 entries)
    double perimeter = 0.0;
    bool ccw = false;  ///< signed shoelace area > 0

    /// Builds the ring from `points` (taken over); no points give lengths [0] and perimeter 0.
    [[nodiscard]] static Ring make(std::vector<P2> points);

    /// The point at position s (modulo the perimeter) with its edge vector and edge length.
    /// An empty ring gives the origin with a zero edge; a ring whose perimeter is not a positive
    /// finite number, or a position on a zero-length edge, gives the edge's start point.
    [[nodiscard]] RingPoint point_at(double s) const noexcept;

    /// The position of the nearest point of the ring to (x, y) and the distance to it; the
    /// first edge of equal distance wins; an empty ring gives (0, +∞).
    [[nodiscard]] RingProjection project(double x, double y) const noexcept;

    /// The whole ring as a closed run (stretch absent), or the open run forward from `from` to
    /// `to`, wrapping past the first point; from = to gives a single point.
    [[nodiscard]] Run run(const std::optional<Stretch>& stretch) const;

    /// The unit outward normal of the edge vector e: (e.y, −e.x)/|e| when ccw, else (−e.y, e.x)/|e|.
    [[nodiscard]] P2 outward(P2 e) const noexcept;
};

}  // namespace oreth::room
