#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "json/error.h"
#include "json/read.h"
#include "maps/compute.h"
#include "maps/options.h"
#include "service/error.h"
#include "service/handlers.h"
#include "service/response.h"
#include "service/router.h"
#include "space/error.h"
#include "space/request.h"

namespace oreth::service::maps {

/// The body of POST "/v1/oreth/maps": {"space": SpaceRequest, "maps": MapOptionsDto}, "maps"
/// optional (absent means automatic texels, null is an error), no other key; also an array of
/// the two in that order.
struct SpaceMapsRequest {
    space::SpaceRequest space;
    std::optional<oreth::maps::MapOptionsDto> maps;
};

json::Status read_json(json::In& in, SpaceMapsRequest& out);

/// Reads a whole body as one `SpaceMapsRequest` followed only by white space.
[[nodiscard]] json::Result<SpaceMapsRequest> read_maps_request(std::string_view text);

/// A finished maps computation with its three-part "server-timing" value.
struct MapsRun {
    oreth::maps::MapsComputed computed;
    std::string timing;  ///< "oreth;dur={total:.2}, solve;dur={solve:.2}, maps;dur={maps:.2}"
};

/// What `run` ends with: a ready error answer (the blocking task failed), the input error of the
/// model or the maps for the caller to answer, or the finished maps.
using RunOutcome = std::variant<ApiError, space::InputError, MapsRun>;

/// The "server-timing" value of a maps answer from the total, solve and maps milliseconds.
[[nodiscard]] std::string maps_timing(double total_ms, double solve_ms, double maps_ms);

/// The blocking work of a maps route: `SpaceModel::from_request`, then `maps::compute_maps`
/// with the shared geometry cache, the options and the field prefix of the options.
[[nodiscard]] space::Result<oreth::maps::MapsComputed> run_blocking(const space::SpaceRequest& request,
                                                                    radiosity::cache::GeometryCache& cache,
                                                                    const oreth::maps::MapOptions& options,
                                                                    std::string_view prefix);

/// The maps computation shared by both maps routes: starts the clock, runs `run_blocking` on the
/// blocking pool with the request, the options, the state's geometry cache and `prefix`, and
/// awaits it. A failed task gives its 500 "internal" answer; an input error comes back as it
/// is; a result comes with the timing value of the total, solve and maps durations.
[[nodiscard]] boost::asio::awaitable<RunOutcome> run(Context ctx, space::SpaceRequest request,
                                                     oreth::maps::MapOptions options, std::string prefix);

/// The 200 answer of computed maps: {"result": rounded space result, "maps": rounded maps},
/// "content-type", "x-oreth-cache" by the solve's cache flag and the three-part timing value.
[[nodiscard]] Response maps_answer(oreth::maps::MapsComputed computed, std::string_view timing);

/// POST "/v1/oreth/maps": reads the `SpaceMapsRequest` (400 "invalid_json"), checks "texelMm"
/// (422 "range" at "maps.texelMm" unless within 5–500 mm), runs the maps and answers.
[[nodiscard]] boost::asio::awaitable<Response> oreth_maps(Context ctx, std::string body);

/// The ids of the adapted request's furniture items and obstacles, position for position: each
/// item's or obstacle's id, or the empty text when it has none; no furniture record gives an empty
/// list.
struct DocMapsIds {
    std::vector<std::string> furniture_ids;
    std::vector<std::string> obstacle_ids;

    /// The ids of an adapted space request.
    [[nodiscard]] static DocMapsIds of(const space::SpaceRequest& request);
};

/// The 200 answer of a document's computed maps: {"floorId", "spaceId", "version", "lightIds",
/// "furnitureIds", "obstacleIds", "result", "maps"}, the adapter's `notes` after the result's own,
/// result and maps rounded; "x-oreth-cache" by the solve's cache flag and the three-part timing.
[[nodiscard]] Response doc_maps_answer(const handlers::DocIds& ids, const DocMapsIds& maps_ids,
                                       const std::vector<std::string>& notes, oreth::maps::MapsComputed computed,
                                       std::string_view timing);

/// POST "/v1/oreth/doc/maps" over a given adaptation: reads the `DocRequest` (400
/// "invalid_json"), checks "options.maps.texelMm" (422 "range" unless within 5–500 mm) before
/// anything of the document, adapts the space on the blocking pool (its error unchanged), runs
/// the maps with the adapted request moved in and the prefix "options.maps", relabels input
/// errors into document terms and answers.
[[nodiscard]] boost::asio::awaitable<Response> doc_maps_route(Context ctx, std::string body,
                                                              handlers::DocAdapt adapt);

/// POST "/v1/oreth/doc/maps": `doc_maps_route` with the service's adapter.
[[nodiscard]] boost::asio::awaitable<Response> oreth_doc_maps(Context ctx, std::string body);

}  // namespace oreth::service::maps
