/*
 * Answers a POST route that computes a space and then checks its work plane with a Monte Carlo
 * run. The route reads the body and packs the request, cache and cancel flag into a job; the
 * shared computing pattern runs it and passes the outcome to the answer writer.
 */
#include "service/montecarlo.h"

#include <utility>

#include "json/writer.h"
#include "montecarlo/space_mc.h"
#include "results/compute.h"
#include "service/compute_route.h"
#include "space/model.h"

namespace oreth::service::montecarlo {

space::Result<MonteCarloComputed> montecarlo_blocking(const oreth::montecarlo::MonteCarloRequest& request,
                                                      radiosity::cache::GeometryCache& cache,
                                                      const base::Cancel& cancel) {
    auto model = space::SpaceModel::from_request(request.space);
    if (!model) return base::Err{std::move(model).error()};
    auto computed = results::compute::compute_space(*model, cache);
    if (!computed) return base::Err{std::move(computed).error()};
    // Takes the work plane before rounding, so this must stay ahead of the return below, which
    // moves the result out.
    auto check = oreth::montecarlo::space_mc(*model, computed->result.work_plane, request.montecarlo, "montecarlo",
                                             cancel);
    if (!check) return base::Err{std::move(check).error()};
    return MonteCarloComputed{std::move(computed->result).rounded(), std::move(check).value(), computed->cache_hit};
}

// Serialises the result as it stands, since the blocking work has already rounded it.
Response montecarlo_answer(const MonteCarloComputed& computed, double ms) {
    const std::string timing = timing_value(ms);
    json::Writer w(128);
    w.begin_object().key("result");
    computed.result.serialize(w);
    w.key("montecarlo");
    computed.montecarlo.serialize(w);
    w.end_object();
    return computed_response(w.take(), computed.cache_hit, timing);
}

// A plain function returning an awaitable, hence `ready` around the early error.
boost::asio::awaitable<Response> oreth_montecarlo(Context ctx, std::string body) {
    auto request = oreth::montecarlo::read_montecarlo_request(body);
    if (!request) return ready(ApiError::json(request.error()).into_response());
    // Captured by value because the job runs after this function has returned.
    auto job = [request = std::move(request).value(), cache = ctx.state.geometry_cache, cancel = ctx.cancel]() {
        return montecarlo_blocking(request, *cache, cancel);
    };
    auto answer = [](MonteCarloComputed computed, double ms) { return montecarlo_answer(computed, ms); };
    return computing_answer(ctx.blocking, std::move(job), std::move(answer));
}

}  // namespace oreth::service::montecarlo
