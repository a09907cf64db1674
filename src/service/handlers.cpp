#include "service/handlers.h"

#include "json/read.h"
#include "json/writer.h"
#include "photometry/file.h"
#include "photometry/generic.h"
#include "service/dto.h"
#include "service/error.h"
#include "space/error.h"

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

}  // namespace oreth::service::handlers
