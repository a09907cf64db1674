/*
 * Answers two POST routes that compute maps of a space, one given the space itself and one given a
 * document that is first adapted into a space. Both read and check their input in the coroutine,
 * hand the heavy work to `run`, and turn its three-way outcome into a response. `run` moves the
 * request into a job for the blocking pool, where the model is built and the maps are computed
 * from it. Map options are checked before that job starts, and rounding waits until the JSON is
 * written.
 */
#include "service/maps.h"

#include <chrono>
#include <exception>
#include <utility>

#include "base/format.h"
#include "document/request.h"
#include "json/record.h"
#include "json/writer.h"
#include "service/compute_route.h"
#include "space/model.h"

namespace oreth::service::maps {

namespace {

// Built on the first call and shared afterwards; initialising a function-local static is
// thread-safe, so concurrent requests may race to it.
const json::RecordSpec<SpaceMapsRequest>& request_spec() {
    static const auto spec =
        json::RecordSpec<SpaceMapsRequest>("SpaceMapsRequest")
            .field("space", &SpaceMapsRequest::space)
            .field_with("maps", json::defaulted, [](json::In& in, SpaceMapsRequest& out) -> json::Status {
                // Reads into a plain DTO and assigns it only on success, so a failed read leaves
                // `out.maps` empty, as does an absent key.
                oreth::maps::MapOptionsDto options;
                ORETH_JSON_TRY(oreth::maps::read_json(in, options));
                out.maps = options;
                return json::ok();
            });
    return spec;
}

}  // namespace

json::Status read_json(json::In& in, SpaceMapsRequest& out) { return request_spec().read(in, out); }

json::Result<SpaceMapsRequest> read_maps_request(std::string_view text) {
    return json::parse_with<SpaceMapsRequest>(text, [](json::In& in, SpaceMapsRequest& out) { return read_json(in, out); });
}

// For 12.5, 10 and 2.25 this gives "oreth;dur=12.50, solve;dur=10.00, maps;dur=2.25".
std::string maps_timing(double total_ms, double solve_ms, double maps_ms) {
    return "oreth;dur=" + base::fixed(total_ms, 2) + ", solve;dur=" + base::fixed(solve_ms, 2) +
           ", maps;dur=" + base::fixed(maps_ms, 2);
}

space::Result<oreth::maps::MapsComputed> run_blocking(const space::SpaceRequest& request,
                                                      radiosity::cache::GeometryCache& cache,
                                                      const oreth::maps::MapOptions& options,
                                                      std::string_view prefix) {
    // A model error returns before the options or `prefix` are used, so it keeps the field names
    // of the space request itself.
    auto model = space::SpaceModel::from_request(request);
    if (!model) return base::Err{std::move(model).error()};
    return oreth::maps::compute_maps(*model, cache, options, prefix);
}

boost::asio::awaitable<RunOutcome> run(Context ctx, space::SpaceRequest request, oreth::maps::MapOptions options,
                                       std::string prefix) {
    // The job owns its request, options and prefix, because it runs on another thread;
    // `run_blocking` sees the prefix only as a view into the captured string.
    auto job = [request = std::move(request), options, cache = ctx.state.geometry_cache,
                prefix = std::move(prefix)]() { return run_blocking(request, *cache, options, prefix); };
    // Two layers can fail: `timed` holds an error when the task itself failed, while the value
    // inside it holds the input error of the model or the maps.
    auto timed = co_await timed_blocking(ctx.blocking, std::move(job));
    if (!timed) co_return RunOutcome(std::move(timed).error());
    auto& outcome = timed.value().value;
    if (!outcome) co_return RunOutcome(std::move(outcome).error());
    oreth::maps::MapsComputed computed = std::move(outcome).value();
    // Must come before the next line, which moves `computed` away together with the durations read
    // here.
    std::string timing = maps_timing(timed.value().ms, computed.solve_ms, computed.maps_ms);
    co_return RunOutcome(MapsRun{std::move(computed), std::move(timing)});
}

namespace {

// Writes the members "result" and "maps" of the computed space, each rounded, into the object
// being written.
void write_result_and_maps(json::Writer& w, oreth::maps::MapsComputed& computed) {
    // Moves both members out of `computed`, so this can run only once per computation. The cache
    // flag is not touched and callers still read it afterwards.
    const results::SpaceResult result = std::move(computed.result).rounded();
    const oreth::maps::Maps maps = std::move(computed.maps).rounded();
    w.key("result");
    result.serialize(w);
    w.key("maps");
    maps.serialize(w);
}

}  // namespace

Response maps_answer(oreth::maps::MapsComputed computed, std::string_view timing) {
    json::Writer w(128);
    w.begin_object();
    write_result_and_maps(w, computed);
    w.end_object();
    return computed_response(w.take(), computed.cache_hit, timing);
}

boost::asio::awaitable<Response> oreth_maps(Context ctx, std::string body) {
    auto request = read_maps_request(body);
    if (!request) co_return ApiError::json(request.error()).into_response();
    // A missing "maps" record becomes a default DTO and goes through the same check as a given
    // one.
    auto options = oreth::maps::MapOptions::from_dto(request->maps.value_or(oreth::maps::MapOptionsDto{}), "maps");
    if (!options) co_return ApiError::from(std::move(options).error()).into_response();
    // Made as a named local: g++ 12 destroys a temporary made inside a `co_await` expression
    // twice (here the context's copy, which shares the request's cancellation flag).
    auto running = run(ctx, std::move(request->space), *options, "maps");
    RunOutcome out = co_await std::move(running);
    if (auto* e = std::get_if<ApiError>(&out)) co_return e->into_response();
    if (auto* e = std::get_if<space::InputError>(&out)) co_return ApiError::from(std::move(*e)).into_response();
    auto& done = std::get<MapsRun>(out);
    // Rounding and serialising happen here, outside the blocking task's own error handling, so an
    // exception from them is turned into a 500 answer.
    try {
        co_return maps_answer(std::move(done.computed), done.timing);
    } catch (const std::exception& e) {
        co_return ApiError::internal(e.what()).into_response();
    }
}

// Items without an id still take a slot, since skipping them would shift the later ones: ids "a",
// none, "c" give "a", "", "c". Reads the request, so it has to run before the request is moved
// into the job.
DocMapsIds DocMapsIds::of(const space::SpaceRequest& request) {
    DocMapsIds ids;
    if (request.furniture) {
        ids.furniture_ids.reserve(request.furniture->items.size());
        for (const space::BoxDto& item : request.furniture->items) ids.furniture_ids.push_back(item.id.value_or(""));
    }
    ids.obstacle_ids.reserve(request.obstacles.size());
    for (const space::ObstacleDto& o : request.obstacles) ids.obstacle_ids.push_back(o.id.value_or(""));
    return ids;
}

Response doc_maps_answer(const handlers::DocIds& ids, const DocMapsIds& maps_ids, const std::vector<std::string>& notes,
                         oreth::maps::MapsComputed computed, std::string_view timing) {
    // The notes have to be joined before `write_result_and_maps`, which moves the result out.
    computed.result.notes.insert(computed.result.notes.end(), notes.begin(), notes.end());
    json::Writer w(128);
    w.begin_object();
    handlers::write_doc_ids(w, ids);
    w.member_strings("furnitureIds", maps_ids.furniture_ids);
    w.member_strings("obstacleIds", maps_ids.obstacle_ids);
    write_result_and_maps(w, computed);
    w.end_object();
    return computed_response(w.take(), computed.cache_hit, timing);
}

boost::asio::awaitable<Response> doc_maps_route(Context ctx, std::string body, handlers::DocAdapt adapt) {
    auto read = document::read_doc_request(body);
    if (!read) co_return ApiError::json(read.error()).into_response();
    // Swapping with an empty string releases the text's buffer now; the parameter would otherwise
    // keep it until the coroutine ends, through the whole computation.
    std::string().swap(body);
    // Shared because the adapting task on the blocking pool holds its own reference to the
    // request.
    auto request = std::make_shared<const document::DocRequest>(std::move(read).value());
    auto options = oreth::maps::MapOptions::from_dto(request->options.maps.value_or(oreth::maps::MapOptionsDto{}),
                                                     "options.maps");
    if (!options) co_return ApiError::from(std::move(options).error()).into_response();

    // Awaitables made as named locals, as in `oreth_maps`.
    auto adapting = handlers::adapt_blocking(ctx.blocking, request, adapt);
    auto adapted = co_await std::move(adapting);
    if (!adapted) co_return std::move(adapted).error();
    document::Adapted& a = adapted.value();
    // Both id sets are gathered now, while the document and the adapted request are still here:
    // the reset below drops this route's hold on the first, and `run` takes the second.
    const handlers::DocIds ids = handlers::DocIds::of(*request, a);
    const DocMapsIds maps_ids = DocMapsIds::of(a.request);
    request.reset();

    // Only `a.request` is given away; `a` stays in the coroutine frame because its notes and
    // `relabel` are needed after the run. The clock starts in `run`, so the reported total leaves
    // out the adaptation.
    auto running = run(ctx, std::move(a.request), *options, "options.maps");
    RunOutcome out = co_await std::move(running);
    if (auto* e = std::get_if<ApiError>(&out)) co_return e->into_response();
    if (auto* e = std::get_if<space::InputError>(&out)) co_return ApiError::from(a.relabel(std::move(*e))).into_response();
    auto& done = std::get<MapsRun>(out);
    try {
        co_return doc_maps_answer(ids, maps_ids, a.notes, std::move(done.computed), done.timing);
    } catch (const std::exception& e) {
        co_return ApiError::internal(e.what()).into_response();
    }
}

// Not a coroutine itself: it passes on the awaitable of `doc_maps_route`, whose by-value
// parameters keep the context and body alive.
boost::asio::awaitable<Response> oreth_doc_maps(Context ctx, std::string body) {
    return doc_maps_route(ctx, std::move(body), document::to_space_request);
}

}  // namespace oreth::service::maps
