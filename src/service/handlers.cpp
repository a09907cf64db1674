/*
 * Answers the health, photometry, space and document routes. The photometry handlers parse,
 * compute and reply directly in the call, whereas the space and document routes hand a job to the
 * blocking side and build the reply from its result. The document route first adapts the document
 * to a space request, then computes that, keeping ids, light ids and notes aside for the answer.
 * Failures are turned into an `ApiError` answer, and results are rounded just before they are
 * written.
 */
#include "service/handlers.h"

#include "json/read.h"
#include "montecarlo/space_mc.h"
#include "json/writer.h"
#include "photometry/file.h"
#include "photometry/generic.h"
#include "service/compute_route.h"
#include "service/dto.h"
#include "service/error.h"
#include "space/error.h"
#include "space/model.h"

namespace oreth::service::handlers {

// `version` is appended without escaping, so it must not contain quotes, backslashes or control
// characters.
Response health() {
    std::string body;
    body.reserve(128);
    body.append("{\"service\":\"oreth\",\"status\":\"ok\",\"version\":\"").append(version).append("\"}");
    return json_response(200, std::move(body));
}

// Both headers are constants: the photometry handlers look up no cache and measure no time, but
// their answers still carry the same headers as the computing routes.
Response photometry_answer(std::string body) {
    Response r = json_response(200, std::move(body));
    r.set("x-oreth-cache", "miss");
    r.set("server-timing", "oreth;dur=0.00");
    return r;
}

// Unreadable JSON gives 400, while a readable request whose photometric text does not parse gives
// 422.
Response photometry_parse(std::string_view body) {
    auto request = json::parse<ParseRequest>(body);
    if (!request) return ApiError::json(request.error()).into_response();
    auto file = photometry::file::parse_file(request->format, request->text);
    if (!file) return ApiError::photometry(file.error()).into_response();
    json::Writer w(128);
    write_json(w, ParseResponse::of(*file));
    return photometry_answer(w.take());
}

Response photometry_generic(std::string_view body) {
    auto request = json::parse<GenericRequest>(body);
    if (!request) return ApiError::json(request.error()).into_response();
    // Lumens are checked before the shape is generated, so a request with both bad lumens and a
    // bad beam angle reports the lumens. Absent or null lumens skip the check.
    if (request->lumens) {
        if (auto lumens = space::error::positive("lumens", *request->lumens); !lumens)
            return ApiError::from(std::move(lumens).error()).into_response();
    }
    auto generic = photometry::generic::generate(request->profile, request->beam_deg);
    if (!generic) return ApiError::photometry(generic.error()).into_response();
    json::Writer w(128);
    write_json(w, GenericResponse::of(*request, *generic));
    return photometry_answer(w.take());
}

// Building the model and computing it can each fail; both errors leave by the same return type,
// and the caller turns them into an answer.
space::Result<results::compute::Computed> compute_blocking(const space::SpaceRequest& request,
                                                          radiosity::cache::GeometryCache& cache) {
    auto model = space::SpaceModel::from_request(request);
    if (!model) return base::Err{std::move(model).error()};
    return results::compute::compute_space(*model, cache);
}

// `ms` is fixed before the call, so rounding and writing the result are not part of the reported
// time.
Response space_answer(results::SpaceResult result, bool cache_hit, double ms) {
    const results::SpaceResult out = std::move(result).rounded();
    const std::string timing = timing_value(ms);
    json::Writer w(128);
    out.serialize(w);
    return computed_response(w.take(), cache_hit, timing);
}

boost::asio::awaitable<Response> space_route(Context ctx, std::string body, SpaceWork work) {
    auto request = space::read_request(body);
    if (!request) return ready(ApiError::json(request.error()).into_response());
    // The job owns the request and a handle on the geometry cache, so both outlive this function,
    // which returns before the work is done. `work` only reads the request, so the lambda need not
    // be mutable.
    auto job = [request = std::move(request).value(), cache = ctx.state.geometry_cache, work]() {
        return work(request, *cache);
    };
    auto answer = [](results::compute::Computed computed, double ms) {
        return space_answer(std::move(computed.result), computed.cache_hit, ms);
    };
    return computing_answer(ctx.blocking, std::move(job), std::move(answer));
}

boost::asio::awaitable<Response> oreth_space(Context ctx, std::string body) {
    return space_route(ctx, std::move(body), compute_blocking);
}

// The error side is a finished `Response`, so the caller can return it unchanged whichever step
// failed.
boost::asio::awaitable<base::Result<document::Adapted, Response>> adapt_blocking(
    Blocking& blocking, std::shared_ptr<const document::DocRequest> request, DocAdapt adapt) {
    using Out = base::Result<document::Adapted, Response>;
    // The job holds its own share of the document, which keeps it alive while the adaptation reads
    // it on the blocking side.
    auto job = [request = std::move(request), adapt]() { return adapt(*request); };
    auto done = co_await blocking.run(std::move(job));
    // There are two layers of failure: here the run itself failed, and below the run ended
    // normally but the adapter returned an input error.
    if (!done) co_return Out(base::Err{done.error().into_response()});
    auto& adapted = done.value();
    if (!adapted) co_return Out(base::Err{ApiError::from(std::move(adapted).error()).into_response()});
    co_return Out(std::move(adapted).value());
}

space::Result<DocComputed> doc_blocking(const space::SpaceRequest& request, radiosity::cache::GeometryCache& cache,
                                        const std::optional<montecarlo::MonteCarloDto>& mc,
                                        const base::Cancel& cancel) {
    auto model = space::SpaceModel::from_request(request);
    if (!model) return base::Err{std::move(model).error()};
    auto computed = results::compute::compute_space(*model, cache);
    if (!computed) return base::Err{std::move(computed).error()};
    DocComputed out{std::move(computed).value(), std::nullopt};
    if (mc) {
        // The work plane goes in unrounded, since rounding happens later in `doc_route`. The path
        // "options.montecarlo" is passed along with the options, and an error here drops the
        // computed space.
        auto check = montecarlo::space_mc(*model, out.computed.result.work_plane, *mc, "options.montecarlo", cancel);
        if (!check) return base::Err{std::move(check).error()};
        out.montecarlo = std::move(check).value();
    }
    return out;
}

space::InputError maps_unsupported() {
    return space::InputError::unsupported("options.maps", "surface maps come from POST /v1/oreth/doc/maps");
}

// Copies the ids from the request but moves the light ids out of `adapted`, so call it once per
// adaptation and do not read `adapted.light_ids` afterwards.
DocIds DocIds::of(const document::DocRequest& request, document::Adapted& adapted) {
    return DocIds{request.floor_id, request.space_id, request.doc.version, std::move(adapted.light_ids)};
}

// Writes bare members, so the caller must have an object open.
void write_doc_ids(json::Writer& w, const DocIds& ids) {
    w.member("floorId", ids.floor_id).member("spaceId", ids.space_id).member_unsigned("version", ids.version);
    w.member_strings("lightIds", ids.light_ids);
}

// Expects a result that is already rounded and carries the document's notes; it only writes what
// it is given.
std::string doc_body(const DocIds& ids, const results::SpaceResult& rounded,
                     const std::optional<montecarlo::McAnswer>& mc) {
    json::Writer w(128);
    w.begin_object();
    write_doc_ids(w, ids);
    w.key("result");
    rounded.serialize(w);
    if (mc) {
        w.key("montecarlo");
        mc->serialize(w);
    }
    w.end_object();
    return w.take();
}

boost::asio::awaitable<Response> doc_route(Context ctx, std::string body, DocSteps steps) {
    auto read = document::read_doc_request(body);
    if (!read) co_return ApiError::json(read.error()).into_response();
    // Swapping with a temporary frees the body's memory, where `clear` would usually keep the
    // capacity. The read request must therefore own its text and not point into the body.
    std::string().swap(body);
    auto request = std::make_shared<const document::DocRequest>(std::move(read).value());
    // Refused before any blocking work is started, so an unsupported option costs no adaptation or
    // computation.
    if (request->options.maps) co_return ApiError::from(maps_unsupported()).into_response();

    // Awaitables made as named locals: g++ 12 destroys a temporary made inside a `co_await`
    // expression twice (here the shared request's copy).
    auto adapting = adapt_blocking(ctx.blocking, request, steps.adapt);
    auto adapted = co_await std::move(adapting);
    if (!adapted) co_return std::move(adapted).error();
    // `a` refers to `adapted` in the coroutine frame. The lambdas below use it too, so `adapted`
    // must stay in place until the computation has been awaited.
    document::Adapted& a = adapted.value();
    const DocIds ids = DocIds::of(*request, a);
    // Copied, as the shared request is const; this and the ids must be taken before the reset on
    // the next line.
    std::optional<montecarlo::MonteCarloDto> mc = request->options.montecarlo;
    request.reset();  // the document is not read again; the adapted request carries what is computed

    // The adapted request moves into the work (its file texts stay shared); the labels and notes
    // stay here for the answer.
    auto job = [space = std::move(a.request), mc = std::move(mc), cache = ctx.state.geometry_cache,
                cancel = ctx.cancel, work = steps.work]() { return work(space, *cache, mc, cancel); };
    // Capturing `ids` and `a` by reference holds only because this coroutine awaits the
    // computation before it ends; a detached run would leave both dangling.
    auto answer = [&ids, &a](DocComputed done, double ms) {
        std::vector<std::string>& notes = done.computed.result.notes;
        // The document's notes go after the result's own, and before `rounded` consumes the
        // result.
        notes.insert(notes.end(), a.notes.begin(), a.notes.end());
        const results::SpaceResult out = std::move(done.computed.result).rounded();
        const std::string timing = timing_value(ms);
        return computed_response(doc_body(ids, out, done.montecarlo), done.computed.cache_hit, timing);
    };
    // Input errors from the work pass through the adaptation's `relabel`. Errors from the
    // adaptation itself do not come this way, having already been returned above.
    auto relabel = [&a](space::InputError e) { return a.relabel(std::move(e)); };
    auto computing = computing_answer(ctx.blocking, std::move(job), std::move(answer), std::move(relabel));
    co_return co_await std::move(computing);
}

// The default `DocSteps` supplies the adaptation and the work that `doc_route` runs.
boost::asio::awaitable<Response> oreth_doc(Context ctx, std::string body) {
    return doc_route(ctx, std::move(body), DocSteps{});
}

}  // namespace oreth::service::handlers
