#pragma once

#include "base/cancel.h"
#include "base/input_error.h"
#include "floor/spec.h"
#include "floor/types.h"
#include "montecarlo/answer.h"
#include "montecarlo/outcome.h"

namespace oreth::montecarlo {

/// The Monte Carlo check of a computed floor in one photon run: the options checked at
/// "options.montecarlo" (their range error is returned), the floor's scene (`Scene::of_floor`,
/// whose layout error is returned unchanged), every space's emitters space by space, and the
/// unrounded work plane of every space's result in order, so that light passing an opening is
/// counted on the next space's grid. Grid i of the outcome, rounded for output, belongs to space
/// i; the flux totals are not rounded. Throws `base::Cancelled` when `cancel` is raised during
/// the run.
[[nodiscard]] base::InputResult<McOutcome> floor_mc(const floor::spec::FloorModel& model,
                                                    const floor::types::FloorComputed& computed,
                                                    const MonteCarloDto& options, const base::Cancel& cancel = {});

}  // namespace oreth::montecarlo
