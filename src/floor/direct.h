#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "direct/emitter.h"
#include "floor/points.h"
#include "geom/poly2.h"

namespace oreth::floor::spec {
struct FloorModel;
}
namespace oreth::floor::geometry {
class FloorGeometry;
}

namespace oreth::floor::direct {

/// Another zone that a space reaches through portals: its index and every portal path to it
/// (mouth indices, in crossing order).
struct Route {
    std::size_t zone = 0;
    std::vector<std::vector<std::size_t>> paths;
};

/// One luminaire of a floor and the ways its light leaves its space. Borrows the emitter (owned
/// by the space model) and the routes (one list per space, shared by its luminaires).
struct Reach {
    std::vector<geom::V3> corners;  ///< the distinct corners of the emitter's box, at most 8
    std::span<const Route> routes;  ///< every other zone the emitter's space reaches, zone order
    const ::oreth::direct::Emitter* emitter = nullptr;
    std::size_t home = 0;  ///< the emitter's space, which is also its zone
};

/// The corners of the emitter's axis-aligned box, x outermost, then y, then z, each minimum
/// first; a corner equal to the one kept before it is dropped (a point keeps 1, a flat path 4).
[[nodiscard]] std::vector<geom::V3> corners(const ::oreth::direct::Emitter& emitter);

/// The memo key of a luminaire: its space, then its emitter's key words with the scale word
/// zeroed, so that two luminaires differing only in lumens share one key.
[[nodiscard]] std::vector<std::uint64_t> light_key(const Reach& reach);

/// The direct illuminance (lx) of the reach's luminaire on every floor patch, floor numbering:
/// in its own space as a single space computes it (the room as sight test); in the zones its
/// routes name, on the patches its box can reach through the mouths, Gauss samples whose count
/// follows the distance, refined to 8 × 8 where light and shadow meet, the floor's world as
/// sight test; 0 everywhere else. Patches run in parallel; the values do not depend on the
/// number of threads.
[[nodiscard]] std::vector<double> patch_direct(const spec::FloorModel& model, const geometry::FloorGeometry& geometry,
                                               const Reach& reach);

/// The direct illuminance (lx) of the reach's luminaire at every floor receiver, receiver order:
/// in its own space with the room as sight test; in a space that its routes name, when the
/// segments from its box corners to the receiver pass the mouths of some path, with the floor's
/// world as sight test; else 0. Receivers run in parallel.
[[nodiscard]] std::vector<double> at_points(const spec::FloorModel& model, const geometry::FloorGeometry& geometry,
                                            std::span<const points::FloorReceiver> receivers, const Reach& reach);

}  // namespace oreth::floor::direct
