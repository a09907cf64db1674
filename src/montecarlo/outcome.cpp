/*
 * Compares a photon run with already computed work planes, cell by cell. The result grids become
 * one numbered set of cells, the photon run fills tallies over that set, and the tallies are split
 * back into one outcome grid per input grid. In exact mode the direct part is computed separately
 * by sampling each counted cell, and only the indirect part comes from the photons.
 */
#include "montecarlo/outcome.h"

#include <cstddef>
#include <optional>
#include <utility>

#include "base/parallel.h"
#include "montecarlo/cells.h"
#include "montecarlo/emit.h"
#include "montecarlo/run.h"

namespace oreth::montecarlo {

namespace {

using geom::V3;

GridSpec spec_of(const results::GridResult& g) {
    GridSpec s;
    s.dx = g.spacing_mm.x / 1000.0;
    s.dy = g.spacing_mm.y / 1000.0;
    // origin_mm is the centre of the first cell, so half a cell is taken off to reach its outer
    // corner: an origin of 250 mm with 500 mm spacing gives x0 = 0.
    s.x0 = g.origin_mm.x / 1000.0 - s.dx / 2.0;
    s.y0 = g.origin_mm.y / 1000.0 - s.dy / 2.0;
    s.nx = g.nx;
    s.ny = g.ny;
    s.z = g.height_mm / 1000.0;
    return s;
}

// The exact direct illuminance of every masked cell of the set (0 elsewhere): per cell the
// average over 4 × 4 sub-points of the sum over the emitters in order, sight through the world.
// Row by row on the pool; the flag is read before each row.
std::vector<double> exact_direct(const GridSet& cells, const world::World& world,
                                 const std::vector<direct::Emitter>& emitters, const base::Cancel& cancel) {
    std::vector<double> out(cells.count(), 0.0);
    if (emitters.empty()) return out;
    // Rows of the whole set: (grid, row) pairs in order.
    std::vector<std::pair<std::size_t, std::size_t>> rows;
    for (std::size_t g = 0; g < cells.grids().size(); ++g)
        for (std::size_t iy = 0; iy < cells.grids()[g].ny; ++iy) rows.emplace_back(g, iy);
    const V3 up{0.0, 0.0, 1.0};
    // Each row writes only its own cells of out, so the jobs need no lock, and each cell is summed
    // within one job, so the order of its additions does not depend on scheduling.
    base::parallel_for(rows.size(), [&](std::size_t r) {
        if (cancel.requested()) return;
        const auto [g, iy] = rows[r];
        const GridSpec& s = cells.grids()[g];
        const std::size_t base = cells.offsets()[g] + iy * s.nx;
        for (std::size_t ix = 0; ix < s.nx; ++ix) {
            if (!cells.masked(base + ix)) continue;
            double sum = 0.0;
            for (int k = 0; k < 16; ++k) {
                // The sub-points sit at 0.125, 0.375, 0.625 and 0.875 of the cell in each
                // direction; k = 6 gives 0.625 in x and 0.375 in y.
                const double x = s.x0 + s.dx * (static_cast<double>(ix) + ((k % 4) + 0.5) / 4.0);
                const double y = s.y0 + s.dy * (static_cast<double>(iy) + ((k / 4) + 0.5) / 4.0);
                const V3 p{x, y, s.z};
                double at = 0.0;
                for (const direct::Emitter& e : emitters) at += e.oreth(world, p, up);
                sum += at;
            }
            out[base + ix] = sum / 16.0;
        }
    });
    // After a cancel, skipped rows still hold 0, so this check has to come before out is handed
    // back.
    cancel.check();
    return out;
}

}  // namespace

McOutcome on_work_planes(const Scene& scene, const std::vector<direct::Emitter>& emitters,
                         std::span<const std::reference_wrapper<const results::GridResult>> grids, DirectMode direct,
                         const McOptions& options, const base::Cancel& cancel) {
    std::vector<GridSpec> specs;
    std::vector<std::vector<bool>> masks;
    specs.reserve(grids.size());
    masks.reserve(grids.size());
    for (const results::GridResult& g : grids) {
        specs.push_back(spec_of(g));
        std::vector<bool> mask(g.nx * g.ny, false);
        // A cell counts only if the computed grid has a value there; cells beyond the end of
        // initial stay unmasked.
        for (std::size_t c = 0; c < mask.size() && c < g.initial.size(); ++c) mask[c] = g.initial[c].has_value();
        masks.push_back(std::move(mask));
    }
    const GridSet cells(std::move(specs), std::move(masks));
    const Sources sources(emitters);
    const run::McResult result = run::run(scene, sources, cells, options, cancel);
    std::vector<double> exact;
    // In traced mode exact stays empty and must not be indexed.
    if (direct == DirectMode::Exact) exact = exact_direct(cells, scene.world(), emitters, cancel);

    McOutcome out;
    out.direct = direct;
    out.photons = result.photons;
    out.emitted_lm = result.source_lm;
    out.escaped_lm = result.escaped_lm;
    out.lost_lm = result.lost_lm;
    out.grids.reserve(grids.size());
    for (std::size_t g = 0; g < grids.size(); ++g) {
        const results::GridResult& grid = grids[g];
        const std::size_t first = cells.offsets()[g];
        const std::size_t n = grid.nx * grid.ny;
        // These start without values, so a cell that is not counted ends up with no mean and no
        // error rather than with 0.
        std::vector<std::optional<double>> mean(n), error(n), radiosity(n);
        for (std::size_t c = 0; c < n; ++c) {
            if (c < grid.initial.size()) radiosity[c] = grid.initial[c];
            // result and exact are indexed by the number in the whole set, the outcome by the
            // number in the grid: if the first grid has 6 cells, cell 2 of the second is s = 8.
            const std::size_t s = first + c;
            if (!cells.masked(s)) continue;
            if (direct == DirectMode::Traced) {
                mean[c] = result.total[s].mean;
                error[c] = result.total[s].standard_error;
            } else {
                // Only the indirect tally is added, because the total would count direct light
                // twice. The exact part has no random spread, so the error is that of the indirect
                // part alone.
                mean[c] = exact[s] + result.indirect[s].mean;
                error[c] = result.indirect[s].standard_error;
            }
        }
        out.grids.push_back(McGrid::of_cells(std::move(mean), std::move(error), std::move(radiosity)));
    }
    return out;
}

}  // namespace oreth::montecarlo
