#pragma once

// The floor's furniture and the plan's fixed items that belong to a space.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/index.h"
#include "document/solids.h"
#include "space/room_dto.h"

namespace oreth::document::fixed {

/// The furniture block of a space request with the document path of each item.
struct Furniture {
    space::FurnitureDto block;
    std::vector<std::string> labels;
};

/// The furniture block made with `option`: the pieces of `floor` (position `floor_at`) given to
/// the space by id, or without a space id standing in the space (even-odd rule, metres) and in
/// none of its inner rooms. Present even when no piece is taken. Only the pieces `candidates`
/// (ascending positions, holding every piece given to the space and every one without a space id
/// standing near it) are examined.
[[nodiscard]] Furniture furniture(const DocFloor& floor, std::size_t floor_at, const DocSpace& space,
                                  const FurnitureOption& option, std::span<const std::size_t> candidates,
                                  const OutlineIndex& outline,
                                  const solids::Rooms& rooms);

/// The plan's fixed items whose centre lies in the space and in none of its inner rooms, each
/// with the option's reflectance or else the space's wall reflectance; an item without a
/// positive finite height is left out with a note appended to `notes`. Only the items
/// `candidates` (ascending positions, holding every item centred near the space) are examined.
[[nodiscard]] std::vector<space::FixedDto> fixed_items(const DocPlan& plan, const DocSpace& space,
                                                       const FixedOption& option,
                                                       std::span<const std::size_t> candidates,
                                                       const OutlineIndex& outline,
                                                       const solids::Rooms& rooms, std::vector<std::string>& notes);

}  // namespace oreth::document::fixed
