#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "geom/boolean.h"
#include "geom/outline.h"
#include "geom/poly2.h"

namespace oreth::space::obstacle::merge {

/// One counter-clockwise piece of an obstacle inside the space, and the obstacle it came from.
struct Piece {
    std::vector<geom::P2> polygon;
    std::size_t source = 0;
};

/// The plan bounding box of a polygon; an empty polygon gives an inverted (empty) box.
struct Box {
    geom::P2 min{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    geom::P2 max{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
};

[[nodiscard]] Box box_of(std::span<const geom::P2> poly) noexcept;

/// True when the boxes lie more than 1e-6 m apart (beyond the weld and touch tolerances, with
/// room to spare): no edge of one can cross, touch or weld onto the other.
[[nodiscard]] bool apart(const Box& a, const Box& b) noexcept;

/// `geom::boolean::combine` behind a bounding-box test: when the two polygons' boxes on the
/// 1 µm grid lie more than 1e-6 m apart, the answer is formed without splitting and tracing.
/// The answer is always the one `combine` gives.
[[nodiscard]] std::optional<std::vector<geom::boolean::Ring>> combine(std::span<const geom::P2> a,
                                                                     std::span<const geom::P2> b,
                                                                     geom::boolean::BoolOp op);

/// The only ring of positive area among `rings` (the one outer ring of a union), or null when
/// there are none or several.
[[nodiscard]] const geom::boolean::Ring* single_outer(const std::vector<geom::boolean::Ring>& rings) noexcept;

/// The sum of the rings' shoelace areas (holes subtract); 0 when the operation failed.
[[nodiscard]] double area_of(const std::optional<std::vector<geom::boolean::Ring>>& rings) noexcept;

/// True when the segments p–q and a–b properly cross: the orientation signs (dead band 1e-10)
/// of p and q against a–b multiply to −1, and those of a and b against p–q too. Touching is no
/// crossing.
[[nodiscard]] bool crosses(geom::P2 p, geom::P2 q, geom::P2 a, geom::P2 b) noexcept;

/// True when some edge of `poly` properly crosses some edge of `other` (closing edges included).
[[nodiscard]] bool any_crossing(std::span<const geom::P2> poly, std::span<const geom::P2> other) noexcept;

/// The parts of `polygon` (metres) inside the space outline, each counter-clockwise and tidied:
/// the polygon itself when it lies wholly inside, clear of the boundary; otherwise the tidied
/// outer rings of the intersection (possibly none). Nothing when the intersection fails.
[[nodiscard]] std::optional<std::vector<std::vector<geom::P2>>> clip(std::vector<geom::P2> polygon,
                                                                    const geom::Outline& outline);

}  // namespace oreth::space::obstacle::merge
