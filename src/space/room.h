#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "geom/poly2.h"
#include "room/spec.h"
#include "space/error.h"
#include "space/room_dto.h"

namespace oreth::space::room {

/// A plan polygon given in millimetres, checked and taken into metres: at least 3 points, finite
/// coordinates within ±1e8 mm, no edge under 1 mm, an area of at least 0.01 m² and no crossing
/// or touching edges. Either orientation is kept as given. Errors name `name` or "{name}[{i}]".
[[nodiscard]] Result<std::vector<geom::P2>> polygon(std::string_view name, const std::vector<PointMm>& points);

/// Plan points given in millimetres, taken into metres in order; fails at "{name}[{i}]" with a
/// range error at the first point whose coordinates are not finite or beyond ±1e8 mm.
[[nodiscard]] Result<std::vector<geom::P2>> plan_points(std::string_view name, const std::vector<PointMm>& points);

/// The wall openings in request order, in metres along their walls (the 1 mm allowance past a
/// wall's end is clamped away), against the outline in metres; or the first failing opening.
[[nodiscard]] Result<std::vector<oreth::room::Aperture>> apertures(const std::vector<ApertureDto>& apertures,
                                                                  const std::vector<geom::P2>& outline);

/// The furniture boxes and the block's reflectance.
struct Furniture {
    std::vector<oreth::room::BoxItem> boxes;
    std::optional<double> reflectance;
};

/// One rotated box per furniture item, in item order, with the block's reflectance; without a
/// block, no boxes and no reflectance. Fails at the first item value out of range.
[[nodiscard]] Result<Furniture> furniture(const std::optional<FurnitureDto>& furniture);

}  // namespace oreth::space::room
