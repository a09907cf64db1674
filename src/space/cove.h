#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "room/ring.h"
#include "room/spec.h"
#include "space/error.h"
#include "space/request.h"

namespace oreth::space::cove {

/// The cove pockets along the raised ceiling openings, worked out before the room is built.
struct Coves {
    std::vector<oreth::room::Pocket> pockets;        ///< one per cove light that follows an opening, in light order
    std::vector<std::optional<std::size_t>> pocket_of;  ///< per light of the request: its pocket, if any
    std::vector<std::string> notes;                  ///< the cove notes, in light order
};

/// Matches every cove line light to the raised opening (one ring per opening) whose edges it
/// follows within 0.06 m, and sizes its pocket between the soffit and the ceiling. `ceiling`
/// and `depth` are the ceiling height and the false ceiling's depth in metres (depth 0 and no
/// rings without a false ceiling). Fails when a pocket is needed but missing, out of range, or
/// leaves no room for the strip.
[[nodiscard]] Result<Coves> coves(const SpaceRequest& request, const std::vector<oreth::room::Ring>& rings,
                                  double ceiling, double depth);

}  // namespace oreth::space::cove
