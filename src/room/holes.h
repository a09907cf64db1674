#pragma once

#include <vector>

#include "geom/poly2.h"
#include "room/face.h"
#include "room/spec.h"

namespace oreth::room {

/// The plan footprints of the items standing on the floor: the corners of every box that is not
/// excluded, has `bottom` <= 1e-9 and is not flat (flat ones too when `include_flat`), in box
/// order; then a copy of every fixed item's outline with `bottom` <= 1e-9, in order.
[[nodiscard]] std::vector<std::vector<geom::P2>> footprints(const RoomSpec& spec, bool include_flat);

/// Merges touching footprints into single outer rings until no pair merges any more. A pair is
/// replaced by its union when that union has exactly one outer ring (its holes are dropped).
[[nodiscard]] std::vector<std::vector<geom::P2>> merge_footprints(std::vector<std::vector<geom::P2>> prints);

/// The floor face: horizontal at z = 0 facing up, the outline with the merged footprints and
/// every solid's outline as holes.
[[nodiscard]] Face floor(const RoomSpec& spec);

/// Appends one floor-level `Furniture` face per flat, non-excluded box, with the parts covered
/// by standing items as holes. Flat-item faces do not occlude.
void covers(const RoomSpec& spec, std::vector<Face>& faces);

/// True when the closed bounding boxes of two plan polygons overlap or touch; a polygon with a
/// not-a-number coordinate touches nothing.
[[nodiscard]] bool bounds_touch(const std::vector<geom::P2>& a, const std::vector<geom::P2>& b) noexcept;

}  // namespace oreth::room
