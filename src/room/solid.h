#pragma once

#include <vector>

#include "room/face.h"
#include "room/spec.h"
#include "room/walls.h"

namespace oreth::room {

/// 0 for a solid that reaches the false ceiling, the opening index + 1 for one that reaches up
/// into a raised opening.
[[nodiscard]] std::uint64_t top_code(const Solid& solid) noexcept;

/// Appends the side faces of every solid and records the cuts of sides lying on a wall's line.
/// Edges shared by two solids get nothing; a side lying for 99.9 % or more of its length against
/// walls gets no face.
void add_solids(const RoomSpec& spec, double soffit, std::vector<Face>& faces, std::vector<Cut>& cuts);

}  // namespace oreth::room
