#pragma once

#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "radiosity/cache.h"
#include "results/compute.h"
#include "results/types.h"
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

}  // namespace oreth::service::handlers
