#pragma once

#include "base/result.h"
#include "results/types.h"
#include "space/error.h"

namespace oreth::results::finite {

/// Checks every reported number of the result in a fixed order (grids, wall band, surfaces,
/// energy, power, points, interreflection) and fails at the first infinite or NaN one with a
/// `Numeric` error: the field names the part and the message "value {} is not finite" its
/// position counted from 0. A NaN is accepted only where it marks a wall-band position or an
/// explicit point inside a solid. The maintenance factors, the maintained-exact values, glare
/// and the lights are not examined.
[[nodiscard]] space::Result<base::Unit> check_finite(const SpaceResult& r);

}  // namespace oreth::results::finite
