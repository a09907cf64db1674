#pragma once

#include <string>

#include <boost/asio/awaitable.hpp>

#include "base/cancel.h"
#include "montecarlo/answer.h"
#include "montecarlo/request.h"
#include "radiosity/cache.h"
#include "results/types.h"
#include "service/response.h"
#include "service/router.h"
#include "space/error.h"

namespace oreth::service::montecarlo {

/// What the blocking work of the Monte Carlo route ends with: the space result rounded for
/// output, the check of its work plane and whether the space's geometry came from the cache.
struct MonteCarloComputed {
    results::SpaceResult result;
    oreth::montecarlo::McAnswer montecarlo;
    bool cache_hit = false;
};

/// The blocking work of POST "/v1/oreth/montecarlo", in this order: `SpaceModel::from_request`,
/// `results::compute::compute_space` with the shared geometry cache, `montecarlo::space_mc` on
/// the unrounded work plane with the options and the prefix "montecarlo" (so a bad space is
/// reported before bad options, and options only after the space was computed), then the result
/// rounded. Returns the first input error; throws `base::Cancelled` when `cancel` is raised
/// during the photon run.
[[nodiscard]] space::Result<MonteCarloComputed> montecarlo_blocking(const oreth::montecarlo::MonteCarloRequest& request,
                                                                    radiosity::cache::GeometryCache& cache,
                                                                    const base::Cancel& cancel = {});

/// The 200 answer: {"result": the rounded space result, "montecarlo": the check}, with
/// "content-type", "x-oreth-cache" by the cache flag and "server-timing" "oreth;dur={ms:.2}".
[[nodiscard]] Response montecarlo_answer(const MonteCarloComputed& computed, double ms);

/// POST "/v1/oreth/montecarlo": reads the `MonteCarloRequest` (400 "invalid_json"), then runs the
/// computing-route pattern with `montecarlo_blocking`; the photon run stops when the client goes
/// away (the context's cancellation flag).
[[nodiscard]] boost::asio::awaitable<Response> oreth_montecarlo(Context ctx, std::string body);

}  // namespace oreth::service::montecarlo
