#pragma once

#include <cstdint>
#include <vector>

#include "geom/outline.h"
#include "geom/poly2.h"
#include "room/cove.h"
#include "room/face.h"
#include "room/occlude.h"
#include "room/spec.h"
#include "base/input_error.h"

namespace oreth::room {

/// A blocking footprint: a standing box's or fixed item's plan polygon between two heights.
struct Footprint {
    std::vector<geom::P2> polygon;
    double bottom = 0.0;  ///< metres
    double top = 0.0;     ///< metres
};

/// The built 3-D room. Never changes after `build`; any number of threads may read it and call
/// its queries at once without locks.
struct Room final : Sight {
    Occluders occluders;                          ///< the faces that can block light
    geom::Outline outline;                        ///< the plan outline with its cached facts
    std::vector<Face> faces;                      ///< every face, in the fixed build order
    std::vector<Strip> strips;                    ///< one cove strip per pocket, in pocket order
    std::vector<std::vector<geom::P2>> openings;  ///< the false ceiling's raised openings
    std::vector<Footprint> boxes;                 ///< blocking footprints: standing boxes, then fixed items
    std::vector<Solid> solids;                    ///< the solids of the room input
    std::vector<std::uint64_t> key;               ///< the geometry key words
    double ceiling = 0.0;                         ///< ceiling height, metres
    double soffit = 0.0;                          ///< underside of the false ceiling (the ceiling without one), metres

    /// Builds the room's faces in the fixed order (floor, flat items, boxes, fixed items, solids,
    /// walls with their apertures, ceilings and risers, cove pockets), one strip per cove pocket,
    /// and checks items against the outline, the ceiling, each other and their walls, and cove
    /// pockets against the walls and the other openings. Fails with the first `Geometry` error,
    /// whose field names the offending item.
    [[nodiscard]] static base::InputResult<Room> build(const RoomSpec& spec);

    /// The whole-room sight test: the plan test against a non-convex outline, then every occluder.
    [[nodiscard]] bool visible(const geom::V3& p, const geom::V3& q) const noexcept override;

    /// True when the plan point (x, y) lies inside a solid or within 1e-6 m of its boundary.
    [[nodiscard]] bool in_solid(double x, double y) const noexcept;

    /// True when the point lies in a solid, or inside a blocking footprint with bottom <= z < top.
    [[nodiscard]] bool blocked(double x, double y, double z) const noexcept;
};

/// The geometry key of a room description (`RoomSpec`): equal keys exactly when every coordinate, height,
/// index, flag and list order is bit-for-bit equal (names and solid sources do not enter).
[[nodiscard]] std::vector<std::uint64_t> key(const RoomSpec& spec);

}  // namespace oreth::room
