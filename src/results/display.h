#pragma once

#include <optional>
#include <span>

#include "geom/poly2.h"
#include "results/grid.h"

namespace oreth::space {
struct SpaceModel;
}

namespace oreth::results::display {

/// The display grids: the fine grid whose values are reported and the coarse grid whose
/// receivers carry the reflected light that is interpolated onto it.
struct Display {
    grid::Grid grid;    ///< the fine display grid
    grid::Grid coarse;  ///< the coarse grid
};

/// Direct illuminance (lx) at `point` on an upward-facing plane: the sum over the model's
/// emitters, in order, of each one's light with the room as sight test, from −0.0.
[[nodiscard]] double values(const space::SpaceModel& model, const geom::V3& point) noexcept;

/// The value at plan point (x, y) interpolated bilinearly between the four coarse cells around
/// it, the position clamped to the grid's cell centres; corners with no value (or outside the
/// grid, or of zero weight) drop out and the others are renormalised. When none takes part:
/// 0 if no value is present at all, else the value of the present cell nearest to (x, y), the
/// lower index winning a tie. `values` holds one optional entry per coarse cell.
[[nodiscard]] double bilinear(const grid::Grid& coarse, std::span<const std::optional<double>> values, double x,
                              double y) noexcept;

}  // namespace oreth::results::display
