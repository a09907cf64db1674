#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/http/verb.hpp>

#include "base/cancel.h"
#include "service/blocking.h"
#include "service/response.h"
#include "service/state.h"

namespace oreth::service {

/// The largest request body that any route accepts, in bytes (16 MiB).
inline constexpr std::size_t body_limit = 16'777'216;

/// What a computing handler receives besides the body: the shared state, the blocking pool and
/// the request's cancellation flag, raised when the client goes away while the handler works
/// (only long computations read it).
struct Context {
    const AppState& state;
    Blocking& blocking;
    base::Cancel cancel = {};
};

/// A handler that answers on the asynchronous worker: the whole request body in, the answer out.
using PlainHandler = std::function<Response(std::string_view body)>;
/// A handler that awaits work on the blocking pool: the context and the body (owned) in, the
/// answer out.
using ComputingHandler = std::function<boost::asio::awaitable<Response>(Context, std::string body)>;

/// One entry of the route table: an exact path, one method and its handler.
struct Route {
    std::string path;
    boost::beast::http::verb method;
    std::variant<PlainHandler, ComputingHandler> handler;
};

/// How a request's method and target meet the route table.
struct Match {
    enum class Kind { Found, NotFound, MethodNotAllowed };
    Kind kind = Kind::NotFound;
    const Route* route = nullptr;  ///< the route, when found
    std::string allow;             ///< the path's methods ("GET,HEAD", "POST"), when not allowed
    bool head = false;             ///< a HEAD answered by a GET route: headers only
};

/// The route table of the process with the state attached to every route.
class Router {
public:
    explicit Router(AppState state) : state_(std::move(state)) {}

    /// Adds a GET route (HEAD is answered by it too).
    Router& get(std::string path, PlainHandler handler);
    /// Adds a POST route that answers on the asynchronous worker.
    Router& post(std::string path, PlainHandler handler);
    /// Adds a POST route whose handler awaits the blocking pool.
    Router& post_computing(std::string path, ComputingHandler handler);

    /// Matches the path of `target` (up to "?"; an absolute-form target gives its path) exactly.
    [[nodiscard]] Match match(boost::beast::http::verb method, std::string_view target) const;

    [[nodiscard]] const AppState& state() const noexcept { return state_; }
    [[nodiscard]] const std::vector<Route>& routes() const noexcept { return routes_; }

private:
    AppState state_;
    std::vector<Route> routes_;
};

/// The path of a request target: up to the first "?", without the scheme and authority of an
/// absolute-form target.
[[nodiscard]] std::string_view target_path(std::string_view target) noexcept;

/// The route table of the service, in this order: GET "/health", POST "/v1/oreth/space",
/// POST "/v1/oreth/doc", POST "/v1/oreth/floor", POST "/v1/oreth/montecarlo", POST "/v1/oreth/maps",
/// POST "/v1/oreth/doc/maps", POST "/v1/photometry/parse", POST "/v1/photometry/generic".
[[nodiscard]] Router router(AppState state);

/// The 405 answer: empty body and "allow" with the path's methods.
[[nodiscard]] Response method_not_allowed(std::string allow);

/// The answer to a body over the limit: 413, plain text
/// "Failed to buffer the request body: length limit exceeded".
[[nodiscard]] Response body_too_large();

/// The answer to a body that cannot be read: 400, plain text
/// "Failed to buffer the request body: {reason}".
[[nodiscard]] Response body_unreadable(std::string_view reason);

}  // namespace oreth::service
