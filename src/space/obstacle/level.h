#pragma once

#include <optional>
#include <string>
#include <vector>

#include "room/spec.h"
#include "space/obstacle/merge.h"

namespace oreth::space::obstacle::level {

/// The piece cut along the raised openings: the parts under opening k reach up into it (top
/// (1, k)), the rest stops at the false ceiling (top 0), each part tidied; nothing when any cut
/// fails.
[[nodiscard]] std::optional<std::vector<oreth::room::Solid>> split(const merge::Piece& piece,
                                                                   const std::vector<std::vector<geom::P2>>& openings);

/// The solids of the pieces, in piece order: each up to the false ceiling, up into the one
/// raised opening that covers it, or split along the openings it lies partly under. A piece
/// that cannot be split stays whole up to the false ceiling with a note naming it by `labels`
/// (one label per obstacle source). Without a false ceiling every piece reaches the ceiling.
struct Levels {
    std::vector<oreth::room::Solid> solids;
    std::vector<std::string> notes;
};
[[nodiscard]] Levels levels(const std::vector<merge::Piece>& pieces, const std::optional<oreth::room::Drop>& drop,
                            const std::vector<std::string>& labels);

}  // namespace oreth::space::obstacle::level
