/*
 * Keeps the route table and finds the entry for a request. The adders append to one vector, which
 * match scans in order once target_path has reduced the target to a bare path. A hit gives a
 * pointer into that vector; a path present only under other methods gives the text that
 * method_not_allowed puts in its answer.
 */
#include "service/router.h"

#include "service/floor.h"
#include "service/handlers.h"
#include "service/maps.h"
#include "service/montecarlo.h"

namespace oreth::service {

namespace http = boost::beast::http;

Router& Router::get(std::string path, PlainHandler handler) {
    routes_.push_back(Route{std::move(path), http::verb::get, std::move(handler)});
    return *this;
}

Router& Router::post(std::string path, PlainHandler handler) {
    routes_.push_back(Route{std::move(path), http::verb::post, std::move(handler)});
    return *this;
}

Router& Router::post_computing(std::string path, ComputingHandler handler) {
    routes_.push_back(Route{std::move(path), http::verb::post, std::move(handler)});
    return *this;
}

std::string_view target_path(std::string_view target) noexcept {
    // The query is cut first, so a "://" inside it cannot pass for the end of a scheme.
    if (const auto q = target.find('?'); q != std::string_view::npos) target = target.substr(0, q);
    if (!target.empty() && target.front() != '/') {
        // absolute form: scheme "://" authority path
        const auto scheme = target.find("://");
        if (scheme != std::string_view::npos) {
            const auto slash = target.find('/', scheme + 3);
            return slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
        }
    }
    return target;
}

Match Router::match(http::verb method, std::string_view target) const {
    const std::string_view path = target_path(target);
    Match m;
    bool get = false, post = false;
    for (const Route& r : routes_) {
        if (r.path != path) continue;
        if (r.method == method || (method == http::verb::head && r.method == http::verb::get)) {
            m.kind = Match::Kind::Found;
            // Adding a route can move the vector's storage and leave this pointer dangling, so the
            // table must be complete before matching starts.
            m.route = &r;
            m.head = method == http::verb::head;
            return m;
        }
        // The scan goes on after a wrong method, since a later entry may hold the same path under
        // the right one.
        get = get || r.method == http::verb::get;
        post = post || r.method == http::verb::post;
    }
    if (get || post) {
        m.kind = Match::Kind::MethodNotAllowed;
        if (get) m.allow = "GET,HEAD";
        // A path with both GET and POST entries gives "GET,HEAD,POST".
        if (post) m.allow += m.allow.empty() ? "POST" : ",POST";
    }
    return m;
}

Router router(AppState state) {
    Router r(std::move(state));
    r.get("/health", [](std::string_view) { return handlers::health(); });
    r.post_computing("/v1/oreth/space", handlers::oreth_space);
    r.post_computing("/v1/oreth/doc", handlers::oreth_doc);
    r.post_computing("/v1/oreth/floor", floor::oreth_floor);
    r.post_computing("/v1/oreth/montecarlo", montecarlo::oreth_montecarlo);
    r.post_computing("/v1/oreth/maps", maps::oreth_maps);
    r.post_computing("/v1/oreth/doc/maps", maps::oreth_doc_maps);
    r.post("/v1/photometry/parse", handlers::photometry_parse);
    r.post("/v1/photometry/generic", handlers::photometry_generic);
    return r;
}

Response method_not_allowed(std::string allow) {
    Response r = empty_response(405);
    r.set("allow", std::move(allow));
    return r;
}

Response body_too_large() { return text_response(413, "Failed to buffer the request body: length limit exceeded"); }

Response body_unreadable(std::string_view reason) {
    return text_response(400, "Failed to buffer the request body: " + std::string(reason));
}

}  // namespace oreth::service
