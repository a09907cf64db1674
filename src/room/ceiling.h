#pragma once

#include <vector>

#include "geom/poly2.h"
#include "room/face.h"
#include "room/ring.h"
#include "room/spec.h"
#include "base/input_error.h"

namespace oreth::room {

/// Copies of the outlines of the solids whose top code (see `top_code`) equals `code`, in order.
[[nodiscard]] std::vector<std::vector<geom::P2>> stands_under(const std::vector<Solid>& solids, std::uint64_t code);

/// Appends the ceiling faces: the plain ceiling, or the false ceiling followed, per opening, by
/// its raised ceiling and the risers along the stretches of its edge that no cove pocket takes.
/// Fails when two pockets claim the same stretch of one opening.
[[nodiscard]] base::InputResult<base::Unit> add_ceilings(const RoomSpec& spec, double soffit, const std::vector<Ring>& rings,
                                                     std::vector<Face>& faces);

}  // namespace oreth::room
