#include "service/handlers.h"

#include "json/read.h"
#include "json/writer.h"
#include "photometry/file.h"
#include "photometry/generic.h"
#include "service/compute_route.h"
#include "service/dto.h"
#include "service/error.h"
#include "space/error.h"
#include "space/model.h"

namespace oreth::service::handlers {

Response health() {
    std::string body;
    body.reserve(128);
    body.append("{\"service\":\"oreth\",\"status\":\"ok\",\"version\":\"").append(version).append("\"}");
    return json_response(200, std::move(body));
}

Response photometry_answer(std::string body) {
    Response r = json_response(200, std::move(body));
    r.set("x-oreth-cache", "miss");
    r.set("server-timing", "oreth;dur=0.00");
    return r;
}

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

space::Result<results::compute::Computed> compute_blocking(const space::SpaceRequest& request,
                                                          radiosity::cache::GeometryCache& cache) {
    auto model = space::SpaceModel::from_request(request);
    if (!model) return base::Err{std::move(model).error()};
    return results::compute::compute_space(*model, cache);
}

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

}  // namespace oreth::service::handlers
