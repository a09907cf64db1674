#pragma once

// The computing-route pattern shared by every route that computes: the route reads its request,
// then `computing_answer` starts the clock, runs the work on the blocking pool, awaits it on the
// connection's coroutine, stops the clock and answers. A route supplies the work (which owns its
// request and cache references and returns its value or an input error) and the writer of its
// success answer:
//
//     auto work = [request = std::move(request), cache = ctx.state.geometry_cache]() {
//         return compute_blocking(request, *cache);
//     };
//     co_return co_await computing_answer(ctx.blocking, std::move(work),
//         [](Computed c, double ms) { return space_answer(std::move(c.result), c.cache_hit, ms); });

#include <chrono>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "base/result.h"
#include "service/blocking.h"
#include "service/error.h"
#include "service/response.h"
#include "space/error.h"

namespace oreth::service {

/// The outcome of blocking work with the milliseconds from the clock's start, taken before the
/// work was handed over (so the wait for a free blocking thread counts), to its completion.
template <class T>
struct Timed {
    T value;
    double ms = 0.0;
};

/// A steady-clock duration in milliseconds: (seconds + nanoseconds / 1e9) × 1000.
[[nodiscard]] double milliseconds(std::chrono::steady_clock::duration elapsed) noexcept;

/// The "server-timing" value of a duration in milliseconds: "oreth;dur={:.2}".
[[nodiscard]] std::string timing_value(double ms);

/// The success answer of a computing route: 200 with `body`, then the headers "content-type"
/// "application/json", "x-oreth-cache" "hit" or "miss", and "server-timing" `timing` when it is a
/// valid header value (left out otherwise).
[[nodiscard]] Response computed_response(std::string body, bool cache_hit, std::string_view timing);

/// Starts the clock, runs `work` on the blocking pool and awaits it without holding an
/// asynchronous worker, then stops the clock. A fault escaping the work (a parallel loop's
/// included) gives the 500 "internal" error of its task and no duration.
template <class F>
[[nodiscard]] boost::asio::awaitable<base::Result<Timed<std::invoke_result_t<F&>>, ApiError>> timed_blocking(
    Blocking& blocking, F work) {
    using Out = base::Result<Timed<std::invoke_result_t<F&>>, ApiError>;
    const auto start = std::chrono::steady_clock::now();
    auto out = co_await blocking.run(std::move(work));
    if (!out) co_return Out(base::Err{std::move(out).error()});
    const double ms = milliseconds(std::chrono::steady_clock::now() - start);
    co_return Out(Timed<std::invoke_result_t<F&>>{std::move(out).value(), ms});
}

/// An answer that is ready without any work (a request that did not read, for example).
[[nodiscard]] boost::asio::awaitable<Response> ready(Response response);

/// No relabelling: the input error as the calculation side returned it.
struct SameError {
    space::InputError operator()(space::InputError e) const { return e; }
};

/// The whole computing part of a route after its request was read and checked. `work` runs on the
/// blocking pool and returns `space::Result<T>`; `answer(T, ms)` makes the success answer on the
/// connection's coroutine (round, timing text, write, `computed_response`). Answers in this order:
/// a fault in the work as 500 "internal"; an input error, relabelled by `relabel`, through
/// `ApiError::from` (422, or 500 "numeric"); a fault while answering as 500 "internal" with its
/// message. Error answers carry neither cache nor timing header.
template <class F, class Answer, class Relabel = SameError>
[[nodiscard]] boost::asio::awaitable<Response> computing_answer(Blocking& blocking, F work, Answer answer,
                                                                Relabel relabel = {}) {
    auto timed = co_await timed_blocking(blocking, std::move(work));
    if (!timed) co_return timed.error().into_response();
    auto& outcome = timed.value().value;
    if (!outcome) co_return ApiError::from(relabel(std::move(outcome).error())).into_response();
    try {
        co_return answer(std::move(outcome).value(), timed.value().ms);
    } catch (const std::exception& e) {
        co_return ApiError::internal(e.what()).into_response();
    }
}

}  // namespace oreth::service
