#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "geom/outline.h"
#include "radiosity/points.h"

namespace oreth::results::band {

/// A calculation point with the unit normal of the surface it stands for.
using Receiver = radiosity::points::Receiver;

/// The wall-band receivers along one outline edge: ns positions along the wall by nz rows up
/// it, numbered row by row (position k = j + ns · iz).
struct WallBand {
    std::vector<Receiver> points;  ///< the positions not inside a solid, position order
    std::vector<bool> in_solid;    ///< ns × nz entries: true where the position lies in a solid
    std::size_t wall = 0;          ///< the outline edge index
    std::size_t ns = 0;            ///< positions along the wall
    std::size_t nz = 0;            ///< positions up the wall
};

/// The test that puts a plan point inside a solid.
using InSolid = std::function<bool(double x, double y)>;

/// One band per outline edge (edge i from point i to point i + 1, the last back to point 0):
/// positions at the centres of max(ceil(L / s − 1e-9), 1) equal pieces along the edge and of
/// max(ceil((top − bottom) / s − 1e-9), 1) equal rows between `bottom` and `top` (metres), each
/// facing into the room. A position whose point 1 mm inside the room is in a solid gets no
/// receiver.
[[nodiscard]] std::vector<WallBand> build_band(const geom::Outline& outline, const InSolid& in_solid, double bottom,
                                               double top, double s);

}  // namespace oreth::results::band
