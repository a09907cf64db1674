#pragma once

#include <cstdint>
#include <vector>

#include "direct/emitter.h"

namespace oreth::direct::key {

/// Appends the three vectors of a frame (axis, c0, c90), each as x, y, z bit patterns.
void append_frame(std::vector<std::uint64_t>& out, const Frame& frame);

/// Appends a point's x, y, z bit patterns.
void append_v3(std::vector<std::uint64_t>& out, const V3& v);

}  // namespace oreth::direct::key
