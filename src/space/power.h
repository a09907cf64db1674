#pragma once

#include <cstddef>
#include <vector>

#include "direct/emitter.h"
#include "space/error.h"
#include "space/light_dto.h"

namespace oreth::space::power {

/// Installed power in watts and the number of lights that gave no watts.
struct Installed {
    double watts = 0.0;
    std::size_t without_watts = 0;
};

/// Sums "watts" over the lights that have emitters (the shorter of the two lists): once for a
/// point, rect or disk, per metre of strip for a line. Fails at the first "watts" outside
/// 0–1000000.
[[nodiscard]] Result<Installed> installed(const std::vector<LightDto>& lights, const std::vector<direct::Emitter>& emitters);

}  // namespace oreth::space::power
