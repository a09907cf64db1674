#pragma once

#include <optional>
#include <span>
#include <vector>

#include "geom/poly2.h"

namespace oreth::space::obstacle::shape {

/// A rough plan polygon (metres) cleaned for use: points closer than 1 mm to the last kept one
/// dropped (the closing repeat too), points within 0.2 mm of the line through their neighbours
/// removed, turned counter-clockwise. Nothing when fewer than 3 points or under 1e-4 m² remain.
[[nodiscard]] std::optional<std::vector<geom::P2>> tidy(std::span<const geom::P2> points);

/// Half the shoelace sum over all edges, the closing one included.
[[nodiscard]] double area(std::span<const geom::P2> points) noexcept;

}  // namespace oreth::space::obstacle::shape
