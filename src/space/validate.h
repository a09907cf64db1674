#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "geom/poly2.h"
#include "room/build.h"
#include "space/error.h"
#include "space/room_dto.h"

namespace oreth::space::validate {

/// The reflectance when it is finite and 0 <= value <= 0.95; else a range error at `field` with
/// "{value} (must be 0 ≤ ρ ≤ 0.95)".
[[nodiscard]] Result<double> rho(std::string_view field, double value);

/// One entry per wall: empty where the wall takes the common wall reflectance. Without a list,
/// all empty; a list of another length than `walls`, or a value out of range, is an error.
[[nodiscard]] Result<std::vector<std::optional<double>>> per_wall(
    const std::optional<std::vector<std::optional<double>>>& values, std::size_t walls);

/// One reflectance per furniture item, its own or the block's; empty without a block.
[[nodiscard]] Result<std::vector<double>> box_rho(const std::optional<FurnitureDto>& furniture,
                                                  std::optional<double> furniture_rho);

/// The explicit calculation points in metres, in request order: each must lie inside the room's
/// outline (even-odd rule, no tolerance) and between the floor and the ceiling above it (the
/// full ceiling under a raised opening, the soffit elsewhere).
[[nodiscard]] Result<std::vector<geom::V3>> points(const std::vector<PointDto>& points, const oreth::room::Room& room);

}  // namespace oreth::space::validate
