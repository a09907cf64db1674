#pragma once

#include <cstddef>
#include <vector>

#include "geom/poly2.h"

namespace oreth::radiosity::direct {

/// Per-worker buffers of the patch loops: sample points (also the clip buffer of
/// `point_to_polygon`) and relevant occluder ids. Reused across patches so that the loops
/// allocate only while the buffers grow.
struct Scratch {
    std::vector<geom::V3> points;
    std::vector<std::size_t> ids;
};

}  // namespace oreth::radiosity::direct
