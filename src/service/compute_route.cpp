/*
 * Formats the duration of a computation and builds the answers that routes send, with their cache
 * and timing headers.
 */
#include "service/compute_route.h"

#include "base/format.h"

namespace oreth::service {

double milliseconds(std::chrono::steady_clock::duration elapsed) noexcept {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    // Splitting off whole seconds keeps the sum exact to the documented formula: 1.5 s gives (1 +
    // 0.5) × 1000 = 1500.
    const auto seconds = ns / 1'000'000'000;
    const auto nanos = ns % 1'000'000'000;
    return (static_cast<double>(seconds) + static_cast<double>(nanos) / 1e9) * 1000.0;
}

std::string timing_value(double ms) { return "oreth;dur=" + base::fixed(ms, 2); }

Response computed_response(std::string body, bool cache_hit, std::string_view timing) {
    Response r;
    r.status = 200;
    r.body = std::move(body);
    r.set("content-type", "application/json");
    r.set("x-oreth-cache", cache_hit ? "hit" : "miss");
    if (is_header_value(timing)) r.set("server-timing", std::string(timing));
    return r;
}

// Taken by value, so the coroutine frame owns the response until it is awaited.
boost::asio::awaitable<Response> ready(Response response) { co_return response; }

}  // namespace oreth::service
