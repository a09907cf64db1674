#pragma once

#include <cstddef>
#include <span>

#include "base/input_error.h"
#include "floor/types.h"
#include "results/types.h"
#include "room/face.h"
#include "space/model.h"

namespace oreth::floor::energy {

/// The luminous flux (lm) every emitter of the spaces gives: scale × 1000 each, times the
/// summed segment lengths (metres) for a line; summed space by space, emitter by emitter.
[[nodiscard]] double emitted_lm(std::span<const space::SpaceModel> spaces) noexcept;

/// The floor's energy balance in lumens from per-floor-patch lists (floor numbering, all of one
/// length): the emitted light of `spaces`; Σ area·e on the surfaces; Σ area·B escaping through
/// aperture patches; Σ area·B·(1 − ρ) absorbed by every other patch, passages included. Each
/// sum runs in patch order from 0.
[[nodiscard]] results::EnergyResult floor_energy(std::span<const space::SpaceModel> spaces,
                                                 std::span<const room::FaceKind> kinds, std::span<const double> area,
                                                 std::span<const double> rho, std::span<const double> e,
                                                 std::span<const double> b);

/// The number of floor patches on passage faces (kind portal).
[[nodiscard]] std::size_t reveal_patches(std::span<const room::FaceKind> kinds) noexcept;

/// Direct light (lm) that other spaces' luminaires put on the patches `kept` (floor indices):
/// Σ area·(e − own) in the order of `kept`.
[[nodiscard]] double direct_lm(std::span<const std::size_t> kept, std::span<const double> area,
                               std::span<const double> e, std::span<const double> own) noexcept;

/// Fails with the numeric error "value {} is not finite" at "floor.energy" (the position among
/// emitted, on surfaces, absorbed, escaped) or at "spaces[{}].fromOtherSpaces" (0 direct,
/// 1 reflected) for the first non-finite floor figure: energy first, then the spaces in order.
[[nodiscard]] base::InputResult<base::Unit> check_figures(const types::FloorComputed& floor);

}  // namespace oreth::floor::energy
