#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geom/outline.h"
#include "geom/poly2.h"
#include "room/ring.h"

namespace oreth::room {

using geom::Outline;
using geom::P2;

/// The false ceiling: raised openings where the ceiling goes up through it, and its depth below
/// the ceiling, metres.
struct Drop {
    std::vector<std::vector<P2>> openings;
    double depth = 0.0;
};

/// The pocket of a cove light along a raised opening.
struct Pocket {
    std::optional<Stretch> stretch;  ///< absent: all the way around the opening
    std::string name;                ///< "lights[{}]": the field of every error about it
    std::size_t opening = 0;         ///< index into `Drop::openings` (and its ring)
    double depth = 0.0;              ///< outward reach from the opening's edge, m
    double base = 0.0;               ///< height of the pocket floor (the strip), m
    double lip = 0.0;                ///< height of the lip's top, m
};

/// A wall opening.
struct Aperture {
    std::string name;      ///< "apertures[{}]"
    std::size_t edge = 0;  ///< the wall (outline edge) it lies in
    double from = 0.0;     ///< start along the wall from its first point, m
    double to = 0.0;       ///< end along the wall, m
    double sill = 0.0;     ///< bottom height, m
    double head = 0.0;     ///< top height, m
};

/// A furniture box.
struct BoxItem {
    std::string name;              ///< "furniture.items[{}]"
    std::array<P2, 4> corners;     ///< rotated footprint, in order around the box
    double top = 0.0;              ///< m
    double bottom = 0.0;           ///< m, 0 for a box standing on the floor
    bool flat = false;             ///< a rug or mat: a floor-level surface only
};

/// A fixed item.
struct Prism {
    std::vector<P2> outline;  ///< footprint, counter-clockwise
    std::string name;         ///< "fixedItems[{}]"
    double bottom = 0.0;      ///< m
    double top = 0.0;         ///< m
};

/// How high a solid reaches.
struct Top {
    enum class Kind : std::uint8_t {
        FalseCeiling = 0,  ///< the soffit height (the ceiling without a false ceiling)
        Opening = 1,       ///< the ceiling, inside raised opening `opening`
    };
    Kind kind = Kind::FalseCeiling;
    std::size_t opening = 0;

    friend bool operator==(const Top&, const Top&) = default;
};

/// A pillar or inner room.
struct Solid {
    Top top;
    std::vector<P2> outline;  ///< footprint, counter-clockwise
    std::size_t source = 0;   ///< number of the request obstacle it was made from
};

/// The validated description of one room, metres, heights up from the floor at z = 0.
struct RoomSpec {
    Outline outline;  ///< wall i runs along outline edge i
    std::vector<Pocket> pockets;
    std::vector<Aperture> apertures;
    std::vector<BoxItem> boxes;
    std::vector<Prism> prisms;
    std::vector<Solid> solids;
    std::vector<std::size_t> excluded;  ///< box numbers that take no part in the room
    std::optional<Drop> drop;
    double ceiling = 0.0;  ///< ceiling height, m

    /// The underside of the false ceiling (`ceiling` − depth), or `ceiling` without one.
    [[nodiscard]] double soffit() const noexcept;

    /// The height solid `s` reaches: the ceiling inside a raised opening when a false ceiling
    /// exists, otherwise the soffit (which is the ceiling without a false ceiling).
    [[nodiscard]] double solid_top(const Solid& s) const noexcept;
};

}  // namespace oreth::room
