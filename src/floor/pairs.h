#pragma once

#include <span>

#include "floor/mouth.h"
#include "floor/zones.h"

namespace oreth::floor::pairs {

using geom::V3;

/// Whether segments between the points of `a` and `b` can pass through every mouth of at least
/// one of `paths`: the paths are tried in order, each given up at its first mouth that does not
/// pass (`MouthGeo::passes`); a mouth index past `mouths` never passes. No paths: false.
[[nodiscard]] bool through(std::span<const mouth::MouthGeo> mouths, std::span<const zones::Path> paths,
                           std::span<const V3> a, std::span<const V3> b) noexcept;

}  // namespace oreth::floor::pairs
