#pragma once

// Small floors for the floor engine's tests: rectangular spaces with wall openings and the
// portals between them.

#include <cstddef>
#include <utility>
#include <vector>

#include "floor/spec.h"
#include "geom/outline.h"
#include "room/build.h"
#include "space/model.h"
#include "support/radiosity_rooms.h"
#include "support/room_builders.h"

namespace oreth::test {

/// A wall opening: outline edge, from and to along it, sill and head (metres).
struct Opening {
    std::size_t edge = 0;
    double from = 0.0;
    double to = 0.0;
    double sill = 0.0;
    double head = 0.0;
};

/// A space over `points` (ceiling height `ceiling`) with the given openings and reflectances
/// ceiling 0.8, walls 0.5, floor 0.2 unless changed; default settings.
inline space::SpaceModel space_of(std::vector<geom::P2> points, double ceiling, const std::vector<Opening>& openings,
                                  double walls = 0.5, double floor = 0.2) {
    room::RoomSpec spec = room_of(std::move(points), ceiling);
    for (std::size_t i = 0; i < openings.size(); ++i) {
        const Opening& o = openings[i];
        spec.apertures.push_back(aperture(i, o.edge, o.from, o.to, o.sill, o.head));
    }
    space::SpaceModel m;
    m.room = build_room(spec);
    m.reflectance.ceiling = 0.8;
    m.reflectance.walls = walls;
    m.reflectance.floor = floor;
    return m;
}

/// The portal side of an opening in space `space`.
inline floor::spec::PortalSide side_of(std::size_t space, const Opening& o) {
    return {o.from, o.to, o.sill, o.head, space, o.edge};
}

/// Two 4 x 3 m spaces, A = [0, 4] x [0, 3] and B = [bx, bx + 4] x [0, 3], 3 m high, joined by a
/// door in A's wall 1 (u 1 … 1.9) and B's wall 3 (u 1.1 … 2), 0 … 2.1 m high. With bx 4.2 the
/// door passes a 0.2 m wall; with bx 4 the two mouths share a plane.
inline floor::spec::FloorModel door_floor(double bx = 4.2) {
    const Opening a{1, 1.0, 1.9, 0.0, 2.1};
    const Opening b{3, 1.1, 2.0, 0.0, 2.1};
    floor::spec::FloorModel f;
    f.spaces.push_back(space_of(rect(0, 0, 4, 3), 3.0, {a}));
    f.spaces.push_back(space_of(rect(bx, 0, bx + 4, 3), 3.0, {b}, 0.6, 0.3));
    f.portals.push_back({"d1", "door", side_of(0, a), side_of(1, b)});
    return f;
}

}  // namespace oreth::test
