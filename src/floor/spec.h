#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "space/model.h"

namespace oreth::floor::spec {

/// One side of a portal: the wall opening of one space through which the portal passes, in the
/// numbers that space's room built its aperture face from. Lengths in metres.
struct PortalSide {
    double from = 0.0;       ///< start of the opening along its wall, from the wall's first vertex
    double to = 0.0;         ///< end of the opening along its wall, from the same vertex
    double sill = 0.0;       ///< bottom of the opening above the floor
    double head = 0.0;       ///< top of the opening above the floor
    std::size_t space = 0;   ///< index of the side's space in the floor
    std::size_t edge = 0;    ///< outline edge (wall) of that space holding the opening
};

/// One portal between two spaces of a floor: a door or opening they share, or a stretch where
/// two open-plan spaces meet.
struct PortalSpec {
    std::string id;    ///< carried to the answer; the engine does not read it
    std::string kind;  ///< carried to the answer; the engine does not read it
    PortalSide a;
    PortalSide b;
};

/// The validated spaces of one floor and the portals between them. A space's position is its
/// space index, a portal's position its portal index (used in error paths "portals[k]").
struct FloorModel {
    std::vector<space::SpaceModel> spaces;
    std::vector<PortalSpec> portals;
};

}  // namespace oreth::floor::spec
