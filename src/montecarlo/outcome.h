#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/cancel.h"
#include "direct/emitter.h"
#include "montecarlo/answer.h"
#include "montecarlo/scene.h"
#include "results/types.h"

namespace oreth::montecarlo {

/// The outcome of one photon run over one or more calculation grids: the run's totals and
/// the grids' checks.
struct McOutcome : McTotals {
    std::vector<McGrid> grids;  ///< one per grid handed in, in that order; not rounded

    friend bool operator==(const McOutcome&, const McOutcome&) = default;
};

/// Traces the options' photons from `emitters` through `scene` and checks every grid: per masked
/// cell (where the grid has an "initial" value) the batch mean and standard error of the
/// illuminance crossing the grid plane downwards, beside the grid's own values. In `Exact` mode
/// the direct part of a cell is its exact illuminance from the emitters (the average over 16
/// sub-points, sight through the scene's world) and the photons give only the reflected part; in
/// `Traced` mode everything comes from the photons. The options must have been checked. Cannot
/// fail; throws `base::Cancelled` when `cancel` is raised before all work is done. The result
/// depends only on the arguments, never on the number of threads.
[[nodiscard]] McOutcome on_work_planes(const Scene& scene, const std::vector<direct::Emitter>& emitters,
                                       std::span<const std::reference_wrapper<const results::GridResult>> grids,
                                       DirectMode direct, const McOptions& options, const base::Cancel& cancel = {});

}  // namespace oreth::montecarlo
