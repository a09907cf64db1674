/*
 * Runs the check for a single space as a one-grid case of the general photon run: options are
 * validated before any scene is built, and rounding comes last.
 */
#include "montecarlo/space_mc.h"

#include <functional>
#include <utility>

#include "montecarlo/outcome.h"
#include "montecarlo/scene.h"

namespace oreth::montecarlo {

base::InputResult<McAnswer> space_mc(const space::SpaceModel& model, const results::GridResult& work_plane,
                                     const MonteCarloDto& options, std::string_view prefix,
                                     const base::Cancel& cancel) {
    auto checked = options.checked(prefix);
    if (!checked) return base::Err{std::move(checked).error()};
    const McOptions& o = *checked;
    const Scene scene = Scene::of_space(model, Coats::of(o));
    const std::reference_wrapper<const results::GridResult> grids[] = {std::cref(work_plane)};
    McOutcome out = on_work_planes(scene, model.emitters, grids, o.direct, o, cancel);
    McAnswer answer;
    // Copies just the totals part of the outcome; the grid follows separately.
    static_cast<McTotals&>(answer) = out;
    // One grid went in, so front() exists.
    answer.work_plane = std::move(out.grids.front()).rounded();
    return answer;
}

}  // namespace oreth::montecarlo
