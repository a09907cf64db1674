#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace oreth::montecarlo {

/// The receiving cells of a run: where a photon crossing the grid plane at (x, y) is counted.
class Cells {
public:
    virtual ~Cells() = default;
    /// The cell under the plan point (x, y) in metres, a number from 0 to `count()` − 1, or
    /// nothing when no cell counts there. Never fails, for any doubles.
    [[nodiscard]] virtual std::optional<std::size_t> index(double x, double y) const noexcept = 0;
    /// The number of cells.
    [[nodiscard]] virtual std::size_t count() const noexcept = 0;

protected:
    Cells() = default;
    Cells(const Cells&) = default;
    Cells& operator=(const Cells&) = default;
};

/// One horizontal calculation grid: the outer corner (x0, y0) of its first cell, cell sizes dx
/// and dy, nx × ny cells numbered ix + nx·iy, the plane's height z (metres).
struct GridSpec {
    double x0 = 0.0;
    double y0 = 0.0;
    double dx = 0.0;
    double dy = 0.0;
    std::size_t nx = 0;
    std::size_t ny = 0;
    double z = 0.0;

    friend bool operator==(const GridSpec&, const GridSpec&) = default;
};

/// Several grids numbered one after the other: grid g's cell c is cell offsets[g] + c of the
/// set. Only masked cells count; a point over an unmasked cell of one grid may still be counted
/// by a later grid whose cells cover it.
class GridSet final : public Cells {
public:
    /// The set over `grids` with one mask per grid (nx × ny flags, row by row). A missing mask,
    /// or a mask shorter than its grid, leaves the uncovered cells unmasked; extra flags are
    /// ignored.
    GridSet(std::vector<GridSpec> grids, std::vector<std::vector<bool>> masks);

    /// For each grid in order: fx = (x − x0)/dx and fy = (y − y0)/dy must both satisfy
    /// 0 ≤ f < n (compared as doubles, so not-a-number and infinities fall outside) before
    /// their integer parts name the cell; the first grid with a masked cell there gives
    /// offsets[g] + ix + nx·iy. Nothing when no grid does.
    [[nodiscard]] std::optional<std::size_t> index(double x, double y) const noexcept override;
    [[nodiscard]] std::size_t count() const noexcept override { return offsets_.back(); }

    [[nodiscard]] const std::vector<GridSpec>& grids() const noexcept { return grids_; }
    /// Per grid its first cell's number in the set, then the total: one entry more than grids.
    [[nodiscard]] const std::vector<std::size_t>& offsets() const noexcept { return offsets_; }
    /// Whether cell `cell` of the set counts (false past the end).
    [[nodiscard]] bool masked(std::size_t cell) const noexcept { return cell < mask_.size() && mask_[cell] != 0; }
    /// The grid holding cell `cell`: the last grid whose offset is ≤ it.
    [[nodiscard]] std::size_t grid_of(std::size_t cell) const noexcept;

private:
    std::vector<GridSpec> grids_;
    std::vector<std::size_t> offsets_;
    std::vector<std::uint8_t> mask_;  // one flag per cell of the set
    // Per grid nx and ny as doubles, for the range test before the integer conversion.
    std::vector<double> nxd_;
    std::vector<double> nyd_;
};

}  // namespace oreth::montecarlo
