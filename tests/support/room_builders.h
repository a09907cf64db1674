#pragma once

// Small builders of room specifications for tests: axis-aligned rectangles, boxes and items.

#include <string>
#include <utility>
#include <vector>

#include "geom/outline.h"
#include "geom/poly2.h"
#include "room/spec.h"

namespace oreth::test {

using geom::P2;

/// The counter-clockwise rectangle [x0, x1] x [y0, y1].
inline std::vector<P2> rect(double x0, double y0, double x1, double y1) {
    return {P2{x0, y0}, P2{x1, y0}, P2{x1, y1}, P2{x0, y1}};
}

/// A room over `points` with the given ceiling height and nothing in it.
inline room::RoomSpec room_of(std::vector<P2> points, double ceiling) {
    room::RoomSpec s;
    s.outline = geom::Outline::make(std::move(points));
    s.ceiling = ceiling;
    return s;
}

/// A furniture box over [x0, x1] x [y0, y1] from `bottom` to `top`, named by its list position.
inline room::BoxItem box(std::size_t i, double x0, double y0, double x1, double y1, double bottom, double top,
                         bool flat = false) {
    room::BoxItem b;
    b.name = "furniture.items[" + std::to_string(i) + "]";
    b.corners = {P2{x0, y0}, P2{x1, y0}, P2{x1, y1}, P2{x0, y1}};
    b.bottom = bottom;
    b.top = top;
    b.flat = flat;
    return b;
}

/// An aperture in wall `edge` from `from` to `to` along it, between `sill` and `head`.
inline room::Aperture aperture(std::size_t i, std::size_t edge, double from, double to, double sill, double head) {
    room::Aperture a;
    a.name = "apertures[" + std::to_string(i) + "]";
    a.edge = edge;
    a.from = from;
    a.to = to;
    a.sill = sill;
    a.head = head;
    return a;
}

/// A fixed item over a counter-clockwise outline.
inline room::Prism prism(std::size_t i, std::vector<P2> outline, double bottom, double top) {
    room::Prism p;
    p.outline = std::move(outline);
    p.name = "fixedItems[" + std::to_string(i) + "]";
    p.bottom = bottom;
    p.top = top;
    return p;
}

/// A solid reaching the false ceiling (or the ceiling without one).
inline room::Solid solid(std::vector<P2> outline, std::size_t source = 0) {
    room::Solid s;
    s.outline = std::move(outline);
    s.source = source;
    return s;
}

/// A solid reaching the ceiling inside raised opening `opening`.
inline room::Solid solid_into(std::vector<P2> outline, std::size_t opening) {
    room::Solid s = solid(std::move(outline));
    s.top.kind = room::Top::Kind::Opening;
    s.top.opening = opening;
    return s;
}

}  // namespace oreth::test
