#pragma once

#include "maps/types.h"

namespace oreth::maps::round {

/// The maps rounded for output; the same as `Maps::rounded`.
[[nodiscard]] Maps rounded(Maps m);

}  // namespace oreth::maps::round
