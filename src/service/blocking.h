#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/cancel.h"
#include "base/result.h"
#include "service/error.h"

namespace oreth::service {

/// The pool of blocking threads on which computations run, off the asynchronous workers. It holds
/// at most `max_threads` threads; further tasks wait in its queue.
class Blocking {
public:
    static constexpr std::size_t max_threads = 512;

    /// A pool of `threads` threads, clamped to 1..512.
    explicit Blocking(std::size_t threads) : pool_(std::clamp<std::size_t>(threads, 1, max_threads)) {}
    Blocking(const Blocking&) = delete;
    Blocking& operator=(const Blocking&) = delete;
    ~Blocking() { pool_.join(); }

    /// Runs `work` (which owns everything it needs) on a blocking thread and resumes the awaiting
    /// coroutine on its own executor with the value. An exception escaping `work` becomes the
    /// 500 "internal" error "task {n} panicked with message {text}" ("task {n} panicked" when it
    /// carries no text), and `base::Cancelled` the 500 "internal" error "task {n} was cancelled";
    /// the pool goes on serving. Build `work` as a named local and move it in
    /// (`auto job = [..] {..}; co_await blocking.run(std::move(job));`): g++ 12 miscompiles a
    /// capturing lambda made as a temporary inside a `co_await` expression.
    template <class F>
    [[nodiscard]] auto run(F work) {
        using Out = base::Result<std::invoke_result_t<F&>, ApiError>;
        return boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void(Out)>(
            [this](auto handler, F w) {
                const auto back = boost::asio::get_associated_executor(handler);
                const std::uint64_t task = next_task_.fetch_add(1, std::memory_order_relaxed);
                boost::asio::post(pool_, [handler = std::move(handler), w = std::move(w), task, back,
                                          guard = boost::asio::make_work_guard(back)]() mutable {
                    Out out = execute(w, task);
                    boost::asio::dispatch(back, [handler = std::move(handler), out = std::move(out)]() mutable {
                        std::move(handler)(std::move(out));
                    });
                });
            },
            boost::asio::use_awaitable, std::move(work));
    }

    /// The "internal" error of a task that ended by a fault, with the fault's text in double
    /// quotation marks and debug escapes, or without text.
    [[nodiscard]] static ApiError panicked(std::uint64_t task, std::optional<std::string_view> text);

    /// The "internal" error of a task that stopped because its request was cancelled.
    [[nodiscard]] static ApiError cancelled(std::uint64_t task);

private:
    template <class F>
    static base::Result<std::invoke_result_t<F&>, ApiError> execute(F& work, std::uint64_t task) {
        try {
            return work();
        } catch (const base::Cancelled&) {
            return base::Err{cancelled(task)};
        } catch (const std::exception& e) {
            return base::Err{panicked(task, e.what())};
        } catch (...) {
            return base::Err{panicked(task, std::nullopt)};
        }
    }

    boost::asio::thread_pool pool_;
    std::atomic<std::uint64_t> next_task_{1};
};

}  // namespace oreth::service
