#pragma once

#include <vector>

#include "room/face.h"
#include "room/spec.h"
#include "room/walls.h"
#include "base/input_error.h"

namespace oreth::room {

/// Appends every fixed item's faces (top, bottom when raised, free sides with the right-hand
/// normal) and the cuts of its sides that stand against a wall. Fails when an item reaches the
/// soffit.
[[nodiscard]] base::InputResult<base::Unit> add_fixed(const RoomSpec& spec, double soffit, std::vector<Face>& faces,
                                                  std::vector<Cut>& cuts);

}  // namespace oreth::room
