#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "geom/outline.h"
#include "geom/poly2.h"
#include "space/error.h"

namespace oreth::results::grid {

/// The most cells any one grid may have.
inline constexpr std::size_t kMaxCells = 250000;

/// A rectangular lattice of cell centres over a plan outline, with a mask of usable cells.
/// Cells are numbered row by row: cell i = ix + nx · iy has its centre at
/// (first.x + cell.x · ix, first.y + cell.y · iy) and height `height` (metres).
struct Grid {
    std::vector<bool> mask;  ///< nx × ny entries: cell i is usable
    geom::P2 first;          ///< centre of cell 0
    geom::P2 cell;           ///< cell size along x and y (extent ÷ count, not the nominal spacing)
    std::size_t nx = 0;      ///< cells along x, at least 1
    std::size_t ny = 0;      ///< cells along y, at least 1
    double height = 0.0;     ///< z of every point
    double spacing = 0.0;    ///< the nominal spacing the grid was laid with
    double border = 0.0;     ///< the border it was laid with

    /// The centre of cell i at the grid's height.
    [[nodiscard]] geom::V3 centre(std::size_t i) const noexcept;
    /// The centres of the usable cells, cell order, at the grid's height.
    [[nodiscard]] std::vector<geom::V3> points() const;
    /// The number of usable cells.
    [[nodiscard]] std::size_t usable() const noexcept;
};

/// The test that blocks a plan point from holding a cell: true means blocked.
using Blocked = std::function<bool(double x, double y)>;

/// The spacing a grid takes over a plan extent (metres) when none is given:
/// min(0.2 × 5^log10(extent), 10), so 0.2 m at 1 m, 1 m at 10 m, capped at 10 m.
[[nodiscard]] double default_spacing(double extent) noexcept;

/// The number of cells along an extent at spacing s: max(ceil(extent / s − 1e-9), 1), as a
/// double (the caller checks it against the cell cap before converting).
[[nodiscard]] double cells_along(double extent, double s) noexcept;

/// True when (x, y) lies inside the polygon by the even-odd rule (edges from point k − 1 to
/// point k, the closing edge first); no tolerance.
[[nodiscard]] bool inside(const std::vector<geom::P2>& polygon, double x, double y) noexcept;

/// The smallest distance from (x, y) to the outline's edges, closing edge included (metres).
[[nodiscard]] double edge_distance(const std::vector<geom::P2>& polygon, double x, double y) noexcept;

/// Lays a grid over the outline's bounding box shrunk by `border` on every side, at `height`,
/// with the given spacing when `given`, else the default spacing of the larger extent. A cell
/// is usable when its centre lies inside the outline, at least `border` from every edge (when
/// border > 0) and `blocked` answers false there.
/// Fails with a `Range` error at "settings.borderMm" when the border leaves no extent or no
/// cell is usable, and at "settings.gridMm" when the grid would have more than 250 000 cells.
[[nodiscard]] space::Result<Grid> build_grid(const geom::Outline& outline, bool given, const Blocked& blocked,
                                             double height, double spacing, double border);

}  // namespace oreth::results::grid
