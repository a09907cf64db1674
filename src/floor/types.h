#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "radiosity/solve.h"
#include "results/types.h"
#include "space/model.h"

namespace oreth::floor::types {

/// One space of a computed floor: its complete, unrounded result and the light it receives
/// from the other spaces of the floor (lumens on its patches).
struct FloorSpace {
    results::SpaceResult result;
    double direct_lm = 0.0;     ///< direct light of other spaces' luminaires on this space's patches
    double reflected_lm = 0.0;  ///< light reflected by other spaces' (and passages') patches onto this space's patches
};

/// The result of a floor computation: one entry per space in model order and the floor-wide
/// figures.
struct FloorComputed {
    std::vector<FloorSpace> spaces;
    std::optional<results::InterreflectionResult> interreflection;  ///< absent when interreflections are off
    results::EnergyResult energy;                                   ///< lumens, over every floor patch
    std::size_t reveal_patches = 0;  ///< floor patches on the faces of passages through thick walls
    bool cache_hit = false;          ///< the floor geometry came from the floor cache
};

/// The maintained-exact solution of a floor: the first space's four maintenance factors, the
/// solve with every reflectance times rsmf, and its exitance (ρ × rsmf × B per floor patch).
struct FloorExact {
    space::Maintenance factors;
    radiosity::solve::Solution solution;
    std::vector<double> exitance;
};

}  // namespace oreth::floor::types
