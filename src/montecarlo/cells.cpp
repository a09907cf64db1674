/*
 * Maps plan points to cell numbers across several grids that share one running numbering. The
 * constructor lays out the offsets and flattens the masks into one array, and both lookups rely on
 * that layout.
 */
#include "montecarlo/cells.h"

#include <algorithm>
#include <utility>

namespace oreth::montecarlo {

GridSet::GridSet(std::vector<GridSpec> grids, std::vector<std::vector<bool>> masks) : grids_(std::move(grids)) {
    offsets_.reserve(grids_.size() + 1);
    // With grids of 3 × 2 and 4 × 1 cells the offsets become 0, 6, 10.
    offsets_.push_back(0);
    for (const GridSpec& g : grids_) offsets_.push_back(offsets_.back() + g.nx * g.ny);
    mask_.assign(offsets_.back(), 0);
    for (std::size_t g = 0; g < grids_.size() && g < masks.size(); ++g) {
        const std::size_t n = std::min(masks[g].size(), grids_[g].nx * grids_[g].ny);
        for (std::size_t c = 0; c < n; ++c) mask_[offsets_[g] + c] = masks[g][c] ? 1 : 0;
    }
    for (const GridSpec& g : grids_) {
        nxd_.push_back(static_cast<double>(g.nx));
        nyd_.push_back(static_cast<double>(g.ny));
    }
}

std::optional<std::size_t> GridSet::index(double x, double y) const noexcept {
    for (std::size_t g = 0; g < grids_.size(); ++g) {
        const GridSpec& s = grids_[g];
        const double fx = (x - s.x0) / s.dx;
        // The negated test also rejects not-a-number. It must come before the integer conversion,
        // which is undefined for values out of range.
        if (!(fx >= 0.0 && fx < nxd_[g])) continue;
        const double fy = (y - s.y0) / s.dy;
        if (!(fy >= 0.0 && fy < nyd_[g])) continue;
        const auto ix = static_cast<std::size_t>(fx);
        const auto iy = static_cast<std::size_t>(fy);
        // nx as a double may round up past nx itself for counts beyond 2^53.
        if (ix >= s.nx || iy >= s.ny) continue;
        const std::size_t cell = offsets_[g] + ix + s.nx * iy;
        if (mask_[cell] != 0) return cell;
    }
    return std::nullopt;
}

std::size_t GridSet::grid_of(std::size_t cell) const noexcept {
    if (grids_.empty()) return 0;
    // offsets_ is ascending; the last entry ≤ cell among the grids' own offsets.
    const auto end = offsets_.end() - 1;
    // The total is left out of the search, so a cell past the end yields the last grid. A grid
    // without cells shares its offset with the next one and is passed over: with offsets 0, 6, 6,
    // 10, cell 6 belongs to grid 2.
    const auto it = std::upper_bound(offsets_.begin(), end, cell);
    return static_cast<std::size_t>(it - offsets_.begin()) - 1;
}

}  // namespace oreth::montecarlo
