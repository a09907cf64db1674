#pragma once

// The floor's lights that stand in a space, made into space-request lights with their fixture's
// shape, photometry, lumens, watts and luminous size.

#include <cstddef>
#include <map>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/index.h"
#include "document/solids.h"
#include "space/error.h"
#include "space/light_dto.h"
#include "space/shared_text.h"

namespace oreth::document::light {

/// The lights taken, with the id and document path of each (three parallel lists).
struct Taken {
    std::vector<space::LightDto> lights;
    std::vector<std::string> ids;
    std::vector<std::string> labels;
};

/// The fixtures of a document by id, the first of each id winning, and the ids that a track
/// fixture of 0 lm hides.
class Catalogue {
public:
    /// Files `fixtures`, which must outlive this.
    explicit Catalogue(const std::vector<DocFixture>& fixtures);
    /// The position of the first fixture with this id, or nothing.
    [[nodiscard]] std::optional<std::size_t> find(const std::string& id) const;
    /// True when some fixture with this id is of the "track" family with 0 lm.
    [[nodiscard]] bool hidden(const std::string& id) const;

private:
    std::unordered_map<std::string_view, std::size_t> first_;
    std::unordered_set<std::string_view> hidden_;
};

/// The space-request light made from `light` and its fixture (position `fixture_at` in the
/// document's "fixtures"), placed with the photometric file texts `files`. Errors: a file the
/// fixture names missing from `files` (NotFound at "files.{id}"), per-metre lumens without a
/// path (Unsupported) and a panel without sizes (NotFound), at the fixture's path.
[[nodiscard]] space::Result<space::LightDto> make(const DocLight& light, const DocFixture& fixture,
                                                  std::size_t fixture_at,
                                                  const std::map<std::string, space::SharedText>& files);

/// The lights of `floor` (position `floor_at`) that stand in the space (its outline index in
/// metres) and in none of its inner rooms, made by `make`; only the lights `candidates`
/// (ascending positions, holding every light with a point within 1 mm of the space) are examined. Errors: a path partly in the space
/// (Geometry at "{light}.path"), a fixture id the document lacks (NotFound at
/// "{light}.fixtureId"), and those of `make`; the first light with one ends the step.
[[nodiscard]] space::Result<Taken> take(const DocFloor& floor, std::size_t floor_at,
                                        const std::vector<DocFixture>& fixtures, const Catalogue& catalogue,
                                        const std::map<std::string, space::SharedText>& files,
                                        std::span<const std::size_t> candidates, const OutlineIndex& space,
                                        const solids::Rooms& rooms);

}  // namespace oreth::document::light
