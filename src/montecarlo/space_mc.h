#pragma once

#include <string_view>

#include "base/cancel.h"
#include "base/input_error.h"
#include "montecarlo/answer.h"
#include "results/types.h"
#include "space/model.h"

namespace oreth::montecarlo {

/// The Monte Carlo check of one computed space: the options checked with `prefix` for their
/// errors' fields (their range error is returned), the scene of the model's room with the
/// options' coats, one photon run from the model's emitters over its unrounded work-plane grid,
/// and the grid rounded for output (so that "radiosity" equals the rounded "initial" values).
/// Throws `base::Cancelled` when `cancel` is raised during the run.
[[nodiscard]] base::InputResult<McAnswer> space_mc(const space::SpaceModel& model,
                                                   const results::GridResult& work_plane,
                                                   const MonteCarloDto& options, std::string_view prefix,
                                                   const base::Cancel& cancel = {});

}  // namespace oreth::montecarlo
