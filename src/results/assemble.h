#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "radiosity/patch.h"
#include "results/exact.h"
#include "results/grid.h"
#include "results/points.h"
#include "results/types.h"

namespace oreth::space {
struct SpaceModel;
struct Settings;
}

namespace oreth::results::assemble {

/// The solved light of one space as the assembly reads it (lx): total illuminance per patch,
/// total and reflected illuminance per receiver (receiver order), one value per usable fine
/// display cell, the maintained-exact light and the interreflection summary when present.
struct LightView {
    std::span<const double> patch;
    std::span<const double> total;
    std::span<const double> reflected;
    std::span<const double> display;
    const ExactLight* exact = nullptr;
    const InterreflectionResult* interreflection = nullptr;
};

/// The view of any solved-light record with the fields `patch`, `total`, `reflected`,
/// `display`, `exact` (optional `ExactLight`) and `interreflection` (optional
/// `InterreflectionResult`).
template <class Light>
[[nodiscard]] LightView view(const Light& light) noexcept {
    return LightView{light.patch,
                     light.total,
                     light.reflected,
                     light.display,
                     light.exact ? &*light.exact : nullptr,
                     light.interreflection ? &*light.interreflection : nullptr};
}

/// One grid of the result: the usable cells take the values in order (a cell is absent when
/// masked off or when the values have run out), maintained = initial × factor, statistics over
/// the whole list, lengths × 1000.
[[nodiscard]] GridResult grid_result(const grid::Grid& grid, std::span<const double> values, double factor);

/// Average illuminance over patches: Σ area·B ÷ Σ area over the patches `take` accepts among
/// the first min(|B|, |patches|), sums from 0; 0 when the area sum is not positive.
template <class Take>
[[nodiscard]] double average(std::span<const radiosity::patch::Patch> patches, std::span<const double> b,
                             Take take) {
    const std::size_t n = b.size() < patches.size() ? b.size() : patches.size();
    double area = 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!take(patches[i])) continue;
        sum += patches[i].area * b[i];
        area += patches[i].area;
    }
    return area > 0.0 ? sum / area : 0.0;
}

/// The surface averages: floor (Floor patches), walls (Wall and Solid), ceiling (Ceiling only)
/// and one entry per outline edge (Wall patches of that wall, 0 without any); maintained =
/// initial × factor.
[[nodiscard]] SurfacesResult surfaces(std::span<const radiosity::patch::Patch> patches, std::span<const double> b,
                                      double factor, std::size_t walls);

/// The energy balance in lumens: aperture patches add area·B to the escaped light, every other
/// patch area·B·(1 − ρ) to the absorbed light; the emitted light of the model's emitters
/// (scale × 1000, × the path length for a line); the direct light that reaches the patches.
[[nodiscard]] EnergyResult energy(const space::SpaceModel& model, std::span<const radiosity::patch::Patch> patches,
                                  std::span<const double> rho, std::span<const double> b,
                                  std::span<const double> direct);

/// The maintenance factor with its four parts when the settings carry them.
[[nodiscard]] MaintenanceResult maintenance(const space::Settings& settings);

/// Installed power and its density over the floor area: the outline's area less the
/// footprints of the room's solids; the density only with a positive area and every light
/// giving watts.
[[nodiscard]] PowerResult power(const space::SpaceModel& model);

/// The maintained-exact values of the work plane, activity area and floor grids and of the
/// surface groups. The exact light must hold a value for every work-plane, floor, wall-band
/// and activity receiver.
[[nodiscard]] ExactMaintained maintained_exact(const ExactLight& exact, const points::Points& points,
                                               std::span<const radiosity::patch::Patch> patches);

/// The result of one space from its solved light: grids, wall band, surfaces, interreflection
/// summary, energy, maintenance, maintained-exact values, glare, power, explicit points, notes
/// and lights. `rho` and `direct` are the reflectance and direct illuminance per patch. The
/// receiver lists of `light` must hold every receiver of `points`. Unrounded; non-finite
/// numbers are left for the finiteness check.
[[nodiscard]] SpaceResult assemble(const space::SpaceModel& model, const points::Points& points,
                                   std::span<const radiosity::patch::Patch> patches, std::span<const double> rho,
                                   std::span<const double> direct, const LightView& light);

/// The same from any solved-light record (see `view`).
template <class Light>
[[nodiscard]] SpaceResult assemble(const space::SpaceModel& model, const points::Points& points,
                                   std::span<const radiosity::patch::Patch> patches, std::span<const double> rho,
                                   std::span<const double> direct, const Light& light) {
    return assemble(model, points, patches, rho, direct, view(light));
}

}  // namespace oreth::results::assemble
