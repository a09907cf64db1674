#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "base/cancel.h"
#include "base/result.h"
#include "document/adapted.h"
#include "document/adapter.h"
#include "document/request.h"
#include "json/writer.h"
#include "montecarlo/answer.h"
#include "radiosity/cache.h"
#include "results/compute.h"
#include "results/types.h"
#include "service/error.h"
#include "service/response.h"
#include "service/router.h"
#include "space/error.h"
#include "space/request.h"

namespace oreth::service::handlers {

/// The service version reported by the health route.
inline constexpr std::string_view version = "0.1.0";

/// The health answer: 200, "application/json",
/// {"service":"oreth","status":"ok","version":"0.1.0"}.
[[nodiscard]] Response health();

/// POST "/v1/photometry/parse": reads a `ParseRequest`, parses the file text and answers its
/// `ParseResponse` (200), 400 "invalid_json" for a body that does not read, or 422 with the
/// photometry error of a file that does not parse.
[[nodiscard]] Response photometry_parse(std::string_view body);

/// POST "/v1/photometry/generic": reads a `GenericRequest`, checks the lumens (422 "range" at
/// "lumens" unless finite and > 0), generates the profile and answers its `GenericResponse`
/// (200), 400 "invalid_json", or 422 with the generator's photometry error.
[[nodiscard]] Response photometry_generic(std::string_view body);

/// A 200 answer of the photometry routes: the JSON body and the fixed headers "content-type"
/// "application/json", "x-oreth-cache" "miss" and "server-timing" "oreth;dur=0.00".
[[nodiscard]] Response photometry_answer(std::string body);

/// The blocking work of a space request: validation into the model, then the computation with
/// the shared geometry cache (which it may fill). Returns the unrounded result with its hit flag,
/// or the first input error. Runs on a blocking thread; may throw only on a fault.
using SpaceWork = space::Result<results::compute::Computed> (*)(const space::SpaceRequest& request,
                                                                radiosity::cache::GeometryCache& cache);

/// The service's space work: `SpaceModel::from_request`, then `results::compute::compute_space`.
[[nodiscard]] space::Result<results::compute::Computed> compute_blocking(const space::SpaceRequest& request,
                                                                         radiosity::cache::GeometryCache& cache);

/// The 200 answer of a computed space: the result rounded for output and written as compact JSON,
/// with "content-type", "x-oreth-cache" by `cache_hit` and "server-timing" "oreth;dur={ms:.2}".
[[nodiscard]] Response space_answer(results::SpaceResult result, bool cache_hit, double ms);

/// POST "/v1/oreth/space" over a given blocking work: reads the `SpaceRequest` (400
/// "invalid_json" with line and column), then runs the computing-route pattern with `work`, the
/// request moved into it with a reference to the state's geometry cache.
[[nodiscard]] boost::asio::awaitable<Response> space_route(Context ctx, std::string body, SpaceWork work);

/// POST "/v1/oreth/space": `space_route` with `compute_blocking`.
[[nodiscard]] boost::asio::awaitable<Response> oreth_space(Context ctx, std::string body);

// ---- project documents ----

/// The adaptation of a read document request into one space request with its labels and notes;
/// the service's is `document::to_space_request`. Runs on a blocking thread; may throw only on
/// a fault.
using DocAdapt = space::Result<document::Adapted> (*)(const document::DocRequest& request);

/// Runs `adapt` on the blocking pool as a task of its own, outside any route clock, and awaits
/// it. Gives the adapted space, or the answer to send instead: the adapter's input error
/// unchanged through `ApiError::from`, or the 500 "internal" answer of a fault in the task.
[[nodiscard]] boost::asio::awaitable<base::Result<document::Adapted, Response>> adapt_blocking(
    Blocking& blocking, std::shared_ptr<const document::DocRequest> request, DocAdapt adapt);

/// A computed document space: the space's `Computed` and, when Monte Carlo options were given,
/// the check of its work plane.
struct DocComputed {
    results::compute::Computed computed;
    std::optional<montecarlo::McAnswer> montecarlo;
};

/// The blocking work of the document route over the adapted request: `SpaceModel::from_request`,
/// `results::compute::compute_space` with the shared geometry cache, then, only when `mc` is
/// given, `montecarlo::space_mc` on the same model and the unrounded work plane with the prefix
/// "options.montecarlo" (its error discards the computed result). Returns the first input error;
/// throws `base::Cancelled` when `cancel` is raised during the Monte Carlo run.
using DocWork = space::Result<DocComputed> (*)(const space::SpaceRequest& request,
                                               radiosity::cache::GeometryCache& cache,
                                               const std::optional<montecarlo::MonteCarloDto>& mc,
                                               const base::Cancel& cancel);

/// The service's document work (see `DocWork`).
[[nodiscard]] space::Result<DocComputed> doc_blocking(const space::SpaceRequest& request,
                                                      radiosity::cache::GeometryCache& cache,
                                                      const std::optional<montecarlo::MonteCarloDto>& mc,
                                                      const base::Cancel& cancel);

/// The two replaceable steps of the document route.
struct DocSteps {
    DocAdapt adapt = document::to_space_request;
    DocWork work = doc_blocking;
};

/// The "unsupported" input error of a document request that asks the document route for maps.
[[nodiscard]] space::InputError maps_unsupported();

/// What the document answers repeat of the request and the adaptation: the floor and space ids
/// as sent, the document's version (0 when it leaves it out) and the ids of the document lights
/// that entered the space request, in request order.
struct DocIds {
    std::string floor_id;
    std::string space_id;
    std::uint64_t version = 0;
    std::vector<std::string> light_ids;

    /// The ids of `request`, taking the light ids over from `adapted`.
    [[nodiscard]] static DocIds of(const document::DocRequest& request, document::Adapted& adapted);
};

/// Writes the members "floorId", "spaceId", "version" and "lightIds" into an open object.
void write_doc_ids(json::Writer& w, const DocIds& ids);

/// The answer body of the document route: {"floorId", "spaceId", "version", "lightIds",
/// "result", "montecarlo"?} with the result already rounded; "montecarlo" only when given.
[[nodiscard]] std::string doc_body(const DocIds& ids, const results::SpaceResult& rounded,
                                   const std::optional<montecarlo::McAnswer>& mc);

/// POST "/v1/oreth/doc" over given steps: reads the `DocRequest` (400 "invalid_json"), refuses
/// any "options.maps" record (422 "unsupported"), adapts the space on the blocking pool (its
/// error unchanged), then runs the computing-route pattern with the adapted request moved into
/// the work, relabelling its input errors into document terms. On success the adapter's notes
/// follow the computation's, the result is rounded and the answer carries the document's ids.
[[nodiscard]] boost::asio::awaitable<Response> doc_route(Context ctx, std::string body, DocSteps steps);

/// POST "/v1/oreth/doc": `doc_route` with the service's adapter and work.
[[nodiscard]] boost::asio::awaitable<Response> oreth_doc(Context ctx, std::string body);

}  // namespace oreth::service::handlers
