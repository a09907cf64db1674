/*
 * Gathers the emitters and work planes of a whole floor and traces them together in a single run,
 * after checking the options and building the scene, in that order.
 */
#include "montecarlo/floor_mc.h"

#include <functional>
#include <utility>
#include <vector>

#include "montecarlo/scene.h"

namespace oreth::montecarlo {

base::InputResult<McOutcome> floor_mc(const floor::spec::FloorModel& model, const floor::types::FloorComputed& computed,
                                      const MonteCarloDto& options, const base::Cancel& cancel) {
    auto checked = options.checked("options.montecarlo");
    if (!checked) return base::Err{std::move(checked).error()};
    const McOptions& o = *checked;
    auto scene = Scene::of_floor(model, Coats::of(o));
    if (!scene) return base::Err{std::move(scene).error()};
    std::vector<direct::Emitter> emitters;
    for (const space::SpaceModel& s : model.spaces) emitters.insert(emitters.end(), s.emitters.begin(), s.emitters.end());
    std::vector<std::reference_wrapper<const results::GridResult>> grids;
    grids.reserve(computed.spaces.size());
    // These refer into computed rather than copying, so its results must stay in place until the
    // run returns.
    for (const floor::types::FloorSpace& s : computed.spaces) grids.emplace_back(s.result.work_plane);
    McOutcome out = on_work_planes(*scene, emitters, grids, o.direct, o, cancel);
    // Rounding comes last, so the run itself works on unrounded values.
    for (McGrid& g : out.grids) g = g.rounded();
    return out;
}

}  // namespace oreth::montecarlo
