#pragma once

// POST "/v1/oreth/floor": every space of one document floor computed together, with the light
// that passes between the spaces through their portals, and on request a photon-traced check of
// the whole floor.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "base/cancel.h"
#include "document/floor_parts.h"
#include "document/floor_request.h"
#include "floor/geometry.h"
#include "floor/types.h"
#include "json/writer.h"
#include "montecarlo/answer.h"
#include "montecarlo/outcome.h"
#include "results/types.h"
#include "service/response.h"
#include "service/router.h"
#include "space/error.h"

namespace oreth::service::floor {

/// One space of the floor answer.
struct FloorSpaceDto {
    std::string space_id;
    std::vector<std::string> light_ids;
    double direct_lm = 0.0;     ///< lumens reaching its surfaces directly from other spaces' lights
    double reflected_lm = 0.0;  ///< lumens reflected onto its surfaces by other spaces' surfaces
    results::SpaceResult result;
    std::optional<montecarlo::McGrid> montecarlo;  ///< the traced check of its work plane
};

/// The floor-wide figures of the answer.
struct FloorFigures {
    std::optional<results::InterreflectionResult> interreflection;  ///< absent with interreflections off
    results::EnergyResult energy;
    std::size_t reveal_patches = 0;
};

/// The floor totals of a photon run.
using FloorMcTotals = montecarlo::McTotals;

/// The answer of the floor route.
struct FloorResponse {
    std::string floor_id;
    std::uint64_t version = 0;
    std::vector<FloorSpaceDto> spaces;
    std::vector<document::PortalDto> portals;
    FloorFigures floor;
    std::optional<FloorMcTotals> montecarlo;

    /// Writes {"floorId", "version", "spaces", "portals", "floor", "montecarlo"?} as compact
    /// JSON; each space {"spaceId", "lightIds", "fromOtherSpaces", "result", "montecarlo"?}.
    void serialize(json::Writer& w) const;
};

/// What the blocking work of the floor route ends with: the whole answer, rounded, and whether
/// the floor geometry came from the floor cache.
struct FloorDone {
    FloorResponse response;
    bool cache_hit = false;
};

/// The computed floor rounded for output: every space's result by `SpaceResult::rounded` and
/// its lumens from other spaces to 0.01; the floor's emitted, direct and absorbed lumens to 0.01
/// ("escapedLm" as computed); the patch size of the interreflection record to 0.01. Cannot fail.
[[nodiscard]] ::oreth::floor::types::FloorComputed rounded(::oreth::floor::types::FloorComputed computed);

/// The answer of a rounded computed floor, without Monte Carlo members: space k takes the meta's
/// id, light ids and notes of space k (the notes after its result's own), as far as both lists
/// go; the portals and the floor figures as they are. Cannot fail.
[[nodiscard]] FloorResponse answer(document::FloorMeta meta, ::oreth::floor::types::FloorComputed computed);

/// The blocking work of the floor route over a read request, in this order: the floor model
/// (adaptation, portals, validation), the floor computation with `cache`, then, when the options
/// hold "montecarlo", the photon run over the unrounded floor (its error drops the computed
/// floor), the rounding and the answer. Returns the first input error; throws `base::Cancelled`
/// when `cancel` is raised during the photon run.
using FloorWork = space::Result<FloorDone> (*)(document::FloorRequest request,
                                               ::oreth::floor::geometry::FloorCache& cache,
                                               const base::Cancel& cancel);

/// The service's floor work (see `FloorWork`).
[[nodiscard]] space::Result<FloorDone> floor_blocking(document::FloorRequest request,
                                                      ::oreth::floor::geometry::FloorCache& cache,
                                                      const base::Cancel& cancel);

/// POST "/v1/oreth/floor" over a given work: reads the `FloorRequest` (400 "invalid_json" with
/// line and column), then runs the computing-route pattern with the request moved into `work`
/// beside a handle on the state's floor cache; input errors pass as the work returns them. The
/// answer carries "x-oreth-cache" by the floor cache's hit flag.
[[nodiscard]] boost::asio::awaitable<Response> floor_route(Context ctx, std::string body, FloorWork work);

/// POST "/v1/oreth/floor": `floor_route` with `floor_blocking`.
[[nodiscard]] boost::asio::awaitable<Response> oreth_floor(Context ctx, std::string body);

}  // namespace oreth::service::floor
