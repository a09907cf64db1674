#pragma once

#include <vector>

#include "base/result.h"
#include "geom/poly2.h"
#include "room/face.h"
#include "room/ring.h"
#include "room/spec.h"
#include "base/input_error.h"

namespace oreth::room {

/// The line on which one cove strip lies: the middle of its pocket's floor.
struct Strip {
    std::vector<geom::P2> path;  ///< plan polyline, metres
    double height = 0.0;         ///< height above the floor, metres
    bool closed = false;         ///< the path runs around the whole opening (last point joins the first)
};

/// The patch size across a cove-pocket face of extent x metres: x cut into equal cells of at
/// most 0.05 m, min(x / max(ceil(x / 0.05), 1), 0.05).
[[nodiscard]] double pocket_cell(double x) noexcept;

/// Appends, for every pocket in order, its seven faces per edge of its run along the opening
/// (lip riser, lip top, lip back, chamfer, pocket floor, back and top), the two end caps of an
/// open run, and its strip (one per pocket, in pocket order, even for a run without edges).
/// Fails with `Geometry` at the pocket's name when its outer line runs past or within 1 mm of
/// a wall, or into another raised opening, and when it follows an opening that does not exist.
/// `rings` are the rings of the false ceiling's openings, in order; `soffit` is in metres.
[[nodiscard]] base::InputResult<base::Unit> add_pockets(const RoomSpec& spec, double soffit,
                                                    const std::vector<Ring>& rings, std::vector<Face>& faces,
                                                    std::vector<Strip>& strips);

}  // namespace oreth::room
