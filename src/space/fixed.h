#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "geom/outline.h"
#include "room/spec.h"
#include "space/error.h"
#include "space/room_dto.h"

namespace oreth::space::fixed {

/// One cut piece of a fixed item while the items are settled against each other.
struct Item {
    std::vector<geom::P2> outline;  ///< counter-clockwise
    double bottom = 0.0;            ///< m
    double top = 0.0;               ///< m
    double reflectance = 0.0;
    std::size_t index = 0;  ///< the item's position in "fixedItems"
};

/// The fixed items as prisms with their reflectances (same order), the notes made, and the
/// furniture boxes left out because they stand in a fixed item (box order).
struct FixedItems {
    std::vector<oreth::room::Prism> prisms;
    std::vector<double> reflectances;
    std::vector<std::string> notes;
    std::vector<std::size_t> excluded;
};

/// Snaps the items onto the walls within 75 mm, cuts them to the space, leaves out what stands
/// in a solid, settles overlapping items (inside, joined, cut under a taller one) and leaves out
/// the boxes that stand in an item. Fails only on a number out of range or a bad coordinate.
[[nodiscard]] Result<FixedItems> fixed_items(const std::vector<FixedDto>& items, const geom::Outline& outline,
                                             const std::vector<oreth::room::Solid>& solids,
                                             const std::vector<oreth::room::BoxItem>& boxes);

/// The item's name in notes: its "name", else its "id", else "fixed item {i + 1}".
[[nodiscard]] std::string name(const std::vector<FixedDto>& items, std::size_t count, std::size_t i);

}  // namespace oreth::space::fixed
