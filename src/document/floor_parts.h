#pragma once

// A document floor made into the input of the floor engine: every space of the floor adapted
// into a space request, the portals through which light passes between the spaces (shared plan
// openings and open-plan joins along outlines that meet), and what the floor answer repeats of
// the document.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "document/adapted.h"
#include "document/doc.h"
#include "document/floor_request.h"
#include "document/index.h"
#include "floor/spec.h"
#include "space/error.h"

namespace oreth::document {

/// One portal as the floor answer describes it: its id, its kind and the ids of the spaces of
/// its side a and side b.
struct PortalDto {
    std::string id;
    std::string kind;
    std::array<std::string, 2> spaces;

    friend bool operator==(const PortalDto&, const PortalDto&) = default;
};

/// What the floor answer needs besides the computed results; the per-space lists run in floor
/// order, the portals in portal order.
struct FloorMeta {
    std::string floor_id;
    std::vector<std::string> space_ids;
    std::vector<std::vector<std::string>> light_ids;  ///< per space, its request's light ids
    std::vector<std::vector<std::string>> notes;      ///< per space, the adapter's findings
    std::vector<PortalDto> portals;
    std::uint64_t version = 0;

    friend bool operator==(const FloorMeta&, const FloorMeta&) = default;
};

/// Every space of a floor adapted into its space request, the portals between the spaces and
/// what the answer repeats of the document; the floor model is built from this.
struct FloorParts {
    std::vector<Adapted> spaces;  ///< one per space, floor order, open-plan apertures added
    std::vector<floor::spec::PortalSpec> portals;  ///< opening portals in plan order, then open-plan joins
    FloorMeta meta;

    /// Every space request validated into its space model, in floor order, beside copies of the
    /// portals. The first failing space ends it, its error relabelled into document terms.
    [[nodiscard]] space::Result<floor::spec::FloorModel> model() const;
};

/// Where two spaces of a floor meet with no wall between them: edge `e` of space `i` from `lo`
/// to `hi` and edge `f` of space `j` from `f_from` to `f_to` (mm along each edge from its first
/// point), i < j.
struct SharedEdge {
    std::size_t i = 0;
    std::size_t j = 0;
    std::size_t e = 0;
    std::size_t f = 0;
    double lo = 0.0;
    double hi = 0.0;
    double f_from = 0.0;
    double f_to = 0.0;

    friend bool operator==(const SharedEdge&, const SharedEdge&) = default;
};

/// Every open-plan join of the floor's spaces by their document outlines (mm), by space pair
/// (i < j, i outer) and then edge pair (edges of i outer): two edges parallel within a sine of
/// 0.01, both ends of the second within 25 mm of the first's line, overlapping by more than
/// 1 mm along it, with the two spaces on opposite sides (their inward normals opposite). A
/// space whose outline has no area takes part in none. `Lookup::plain` compares every edge
/// pair (the reference); the indexed search compares only edges whose boxes come near and
/// gives the same list.
[[nodiscard]] std::vector<SharedEdge> shared_edges(const std::vector<DocSpace>& spaces,
                                                   Lookup lookup = Lookup::indexed);

/// The floor "floorId" of the request adapted space by space, one document request with each
/// space id in turn, then its portals and its meta. Fails with not_found "no floor '{}'" at
/// "floorId" (before any other check), unsupported at the first repeated space id, or the
/// first space's adapter error unchanged. A document light that more than one space takes (on
/// a boundary between them) stays only in the first of them in floor order.
[[nodiscard]] space::Result<FloorParts> floor_parts(FloorRequest request);

/// `floor_parts`, then `FloorParts::model`; the adapted requests are released once the model is
/// built. Fails with the first error of either.
[[nodiscard]] space::Result<std::pair<floor::spec::FloorModel, FloorMeta>> floor_model(FloorRequest request);

}  // namespace oreth::document
