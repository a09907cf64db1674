#pragma once

#include <cstddef>
#include <vector>

#include "geom/poly2.h"
#include "room/build.h"

namespace oreth::space {
struct SpaceModel;
}

namespace oreth::glare {

/// The eye height of every observer, metres.
inline constexpr double kEyeHeight = 1.2;

/// A seated observer looking into the room from the middle of one wall.
struct Observer {
    std::size_t wall = 0;  ///< outline edge index
    geom::V3 eye;          ///< eye position, metres
    geom::V3 view;         ///< horizontal unit vector into the room (z = 0)
};

namespace observers {

/// One observer per outline edge of at least 0.6 m (edge i from point i to point i + 1), its
/// eye 0.5 m in from the edge's midpoint at 1.2 m, looking along the inward normal; kept when
/// the eye lies inside the outline, is not blocked at its height, and has more than 1.2 m of
/// ceiling above it (the ceiling inside a raised opening, the soffit elsewhere). Edge order.
[[nodiscard]] std::vector<Observer> observers(const room::Room& room);

/// The observers of the model's room.
[[nodiscard]] std::vector<Observer> observers(const space::SpaceModel& model);

}  // namespace observers

}  // namespace oreth::glare
