#pragma once

#include <vector>

#include "geom/poly2.h"

namespace oreth::room {

/// The line on which one cove strip lies: the middle of its pocket's floor.
struct Strip {
    std::vector<geom::P2> path;  ///< plan polyline, metres
    double height = 0.0;         ///< height above the floor, metres
    bool closed = false;         ///< the path runs around the whole opening (last point joins the first)
};

}  // namespace oreth::room
