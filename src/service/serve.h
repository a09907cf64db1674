#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <boost/system/error_code.hpp>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "base/result.h"
#include "service/blocking.h"
#include "service/router.h"

namespace oreth::service {

/// The limits of the HTTP layer. None changes an answer that a well-behaved client sees.
struct Limits {
    std::size_t body_bytes = body_limit;
    std::size_t header_bytes = 65'536;
    std::size_t max_connections = 10'000;
    std::chrono::steady_clock::duration header_timeout = std::chrono::seconds(30);
    std::chrono::steady_clock::duration body_timeout = std::chrono::seconds(60);
    std::chrono::steady_clock::duration idle_timeout = std::chrono::seconds(60);
    std::chrono::steady_clock::duration write_timeout = std::chrono::seconds(60);
    /// How long a closing connection goes on reading (and dropping) what the client still sends,
    /// so that the client receives the answer before the socket closes.
    std::chrono::steady_clock::duration linger = std::chrono::seconds(2);
};

/// The asynchronous runtime: one I/O context run by one thread per processor, and the blocking
/// pool sized to the processor count (each computation already spreads over all cores).
struct Runtime {
    std::size_t threads;
    boost::asio::io_context io;
    Blocking blocking;

    /// A runtime for this machine; throws when the operating system refuses its resources.
    Runtime();
    explicit Runtime(std::size_t worker_threads);
};

/// Opens a TCP listener on the address with address reuse and the largest backlog the system
/// allows; fails with the operating system's error.
[[nodiscard]] base::Result<boost::asio::ip::tcp::acceptor, boost::system::error_code> listen(
    boost::asio::io_context& io, const boost::asio::ip::tcp::endpoint& address);

/// The shared parts of all connections of one listener.
struct Server {
    Router router;
    Blocking& blocking;
    Limits limits;
    std::atomic<std::size_t> open{0};  ///< connections open now

    Server(Router r, Blocking& b, Limits l = {}) : router(std::move(r)), blocking(b), limits(l) {}
};

/// Accepts connections for ever, each handled as a task of its own on the listener's I/O context.
/// A failed accept that concerns only the incoming connection is dropped; any other is followed
/// by a pause of one second. `server` must outlive every task.
boost::asio::awaitable<void> accept_loop(boost::asio::ip::tcp::acceptor acceptor, Server& server);

/// Binds the address, creates the state and the router, and serves HTTP/1.1 on the runtime's
/// threads; returns the error that stopped it (a bind failure, in practice).
[[nodiscard]] boost::system::error_code serve(Runtime& runtime, const boost::asio::ip::tcp::endpoint& address);

}  // namespace oreth::service
