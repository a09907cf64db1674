#pragma once

// Running a coroutine to its end on an I/O context of its own, for tests of routes and answers.

#include <exception>
#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

namespace oreth::test {

/// Runs `a` to its end on a context of its own and returns its value; rethrows what it threw.
template <class T>
T run_to_end(boost::asio::awaitable<T> a) {
    boost::asio::io_context io;
    std::optional<T> out;
    std::exception_ptr fault;
    boost::asio::co_spawn(io, std::move(a), [&](std::exception_ptr e, T v) {
        fault = e;
        if (!e) out = std::move(v);
    });
    io.run();
    if (fault) std::rethrow_exception(fault);
    return std::move(*out);
}

}  // namespace oreth::test
