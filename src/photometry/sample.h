#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "photometry/table.h"

namespace oreth::photometry::sample {

/// A place between two neighbouring angles of an axis: the lower index and the fraction 0..1
/// toward the next one.
struct Cell {
    std::size_t index = 0;
    double t = 0.0;
};

/// The cell of `angle` on a strictly increasing axis of at least one angle: through `step` (one
/// division) when the axis is evenly spaced, else by halving; the index is at most count - 2 and
/// the fraction is clamped to 0..1. With one angle the cell is 0 with fraction 0.
[[nodiscard]] Cell locate(std::span<const double> axis, std::optional<double> step, double angle) noexcept;

/// C in degrees folded into the stored C range of `symmetry` (a non-finite C becomes 0).
[[nodiscard]] double fold_c(Symmetry symmetry, double c_deg) noexcept;

}  // namespace oreth::photometry::sample
