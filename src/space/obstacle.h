#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "geom/outline.h"
#include "room/spec.h"
#include "space/error.h"
#include "space/room_dto.h"

namespace oreth::space::obstacle {

/// The solids made from the obstacles, the furniture boxes left out because they stand in one
/// (box order), and the notes about what was repaired or left out, in the order made.
struct Obstacles {
    std::vector<oreth::room::Solid> solids;
    std::vector<std::size_t> excluded;
    std::vector<std::string> notes;
};

/// Turns the request's obstacles into solids: snapped onto the space outline within 2 mm,
/// tidied, near-circles made regular 12-gons, cut to the space, overlaps joined, fitted to the
/// raised ceiling openings; all dropped when they would cover over 99 % of the floor. Fails only
/// on a coordinate that is not finite or beyond ±1e8 mm; every other fault leaves the obstacle
/// out with a note.
[[nodiscard]] Result<Obstacles> obstacles(const std::vector<ObstacleDto>& obstacles, const geom::Outline& outline,
                                          const std::optional<oreth::room::Drop>& drop,
                                          const std::vector<oreth::room::BoxItem>& boxes,
                                          const std::optional<FurnitureDto>& furniture);

/// The area in m² of the part of `polygon` (metres) inside the outline; 0 when the polygon has
/// no usable area, crosses itself, or the cut fails.
[[nodiscard]] double area_inside(const geom::Outline& outline, std::span<const geom::P2> polygon);

/// The polygon replaced by the regular 12-gon of the same area around its centroid, first vertex
/// toward its first point, when it has 13 or more points spaced evenly around that centroid at
/// radii within 3 % of their mean; otherwise nothing.
[[nodiscard]] std::optional<std::vector<geom::P2>> regular_twelve(const std::vector<geom::P2>& polygon);

}  // namespace oreth::space::obstacle
