#include "service/serve.h"

#include <array>
#include <chrono>
#include <memory>
#include <exception>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include "base/cancel.h"
#include "service/error.h"

namespace oreth::service {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

using Parser = http::request_parser<http::string_body>;

/// Gives back one connection slot when the connection's task ends.
class OpenSlot {
public:
    explicit OpenSlot(std::atomic<std::size_t>& open) : open_(&open) {}
    OpenSlot(OpenSlot&& o) noexcept : open_(std::exchange(o.open_, nullptr)) {}
    OpenSlot(const OpenSlot&) = delete;
    OpenSlot& operator=(const OpenSlot&) = delete;
    OpenSlot& operator=(OpenSlot&&) = delete;
    ~OpenSlot() {
        if (open_ != nullptr) open_->fetch_sub(1, std::memory_order_relaxed);
    }

private:
    std::atomic<std::size_t>* open_;
};

/// True for a failure of the HTTP grammar (as opposed to the transport or a timeout), which
/// deserves an answer; a message cut short by the peer does not.
bool is_protocol_error(const error_code& ec) {
    static const auto& http_category = http::make_error_code(http::error::bad_method).category();
    return ec.category() == http_category && ec != http::error::end_of_stream && ec != http::error::partial_message;
}

bool expects_continue(const Parser& parser) {
    const auto& req = parser.get();
    const auto it = req.find(http::field::expect);
    return it != req.end() && beast::iequals(it->value(), "100-continue");
}

using Clock = std::chrono::steady_clock;

/// One connection: its socket and the deadline of the step in progress. A watchdog closes the
/// socket when the deadline passes; moving the deadline later costs no timer operation (the
/// watchdog re-arms when it wakes early), so a request touches the timer queue only rarely.
struct Connection {
    tcp::socket socket;
    asio::steady_timer timer;
    Clock::time_point deadline = Clock::time_point::max();
    bool done = false;

    explicit Connection(tcp::socket s) : socket(std::move(s)), timer(socket.get_executor(), Clock::time_point::max()) {}

    void expires_after(Clock::duration d) { expires_at(Clock::now() + d); }
    void expires_never() { deadline = Clock::time_point::max(); }
    void expires_at(Clock::time_point t) {
        deadline = t;
        if (t < timer.expiry()) timer.expires_at(t);  // wakes the watchdog, which re-arms
    }
    /// Ends the watchdog; the socket closes when the last owner lets go.
    void finish() {
        done = true;
        timer.cancel();
    }
};

asio::awaitable<void> watchdog(std::shared_ptr<Connection> c) {
    while (!c->done) {
        if (c->deadline <= Clock::now()) {
            error_code ignored;
            c->socket.close(ignored);  // the pending step fails and the session ends
            co_return;
        }
        c->timer.expires_at(c->deadline);
        co_await c->timer.async_wait(use_tuple);
    }
}

/// The status line and header block of an answer, names as the handler set them.
std::string head_of(const Response& res, unsigned version, bool keep) {
    const auto reason = http::obsolete_reason(http::int_to_status(res.status));
    std::string head;
    head.reserve(128);
    head.append(version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ").append(std::to_string(res.status)).append(" ");
    head.append(reason.data(), reason.size()).append("\r\n");
    for (const auto& [name, value] : res.headers) head.append(name).append(": ").append(value).append("\r\n");
    head.append("content-length: ").append(std::to_string(res.body.size())).append("\r\n");
    if (!keep) head.append("connection: close\r\n");
    else if (version == 10) head.append("connection: keep-alive\r\n");
    head.append("\r\n");
    return head;
}

asio::awaitable<error_code> write_response(Connection& stream, Response res, unsigned version, bool head,
                                           bool keep, const Limits& limits) {
    const std::string text = head_of(res, version, keep);
    const std::array<asio::const_buffer, 2> parts{asio::buffer(text),
                                                  head ? asio::const_buffer() : asio::buffer(res.body)};
    stream.expires_after(limits.write_timeout);
    auto [ec, n] = co_await asio::async_write(stream.socket, parts, use_tuple);
    (void)n;
    co_return ec;
}

/// Half-closes and drops what the client still sends for a while, so that an answer written
/// before the client finished its body is not lost to a reset.
asio::awaitable<void> linger(Connection& stream, const Limits& limits) {
    error_code ignored;
    stream.socket.shutdown(tcp::socket::shutdown_send, ignored);
    stream.expires_after(limits.linger);
    std::array<char, 16384> sink;
    for (;;) {
        auto [ec, n] = co_await stream.socket.async_read_some(asio::buffer(sink), use_tuple);
        (void)n;
        if (ec) break;
    }
}

asio::awaitable<Response> call(const Route& route, Server& server, std::string body, base::Cancel cancel) {
    try {
        if (const auto* plain = std::get_if<PlainHandler>(&route.handler)) co_return (*plain)(body);
        const auto& computing = std::get<ComputingHandler>(route.handler);
        // Made as named locals: g++ 12 destroys a temporary made inside a `co_await` expression
        // twice, and the context holds a shared flag.
        const Context ctx{server.router.state(), server.blocking, std::move(cancel)};
        auto running = computing(ctx, std::move(body));
        co_return co_await std::move(running);
    } catch (const std::exception& e) {
        co_return ApiError::internal(e.what()).into_response();
    } catch (...) {
        co_return ApiError::internal("internal error").into_response();
    }
}

/// Watches the socket while a computing handler works: end of stream or a reset raises `cancel`,
/// so that a long computation nobody waits for can stop. Bytes that arrive meanwhile (the next
/// request of a pipelining client) are kept in `buffer` for the session, and the watch ends
/// there. Never completes by itself: it is cancelled when the handler has answered.
asio::awaitable<void> watch(Connection& stream, beast::flat_buffer& buffer, base::Cancel cancel) {
    auto [ec, n] = co_await stream.socket.async_read_some(buffer.prepare(4096), use_tuple);
    if (!ec) {
        buffer.commit(n);
    } else if (ec == asio::error::operation_aborted) {
        co_return;  // the handler answered
    } else {
        cancel.set();  // end of stream, reset or a closed socket: nobody to answer
    }
    asio::steady_timer never(stream.socket.get_executor(), Clock::time_point::max());
    co_await never.async_wait(use_tuple);
}

/// Runs a computing handler while `watch` looks after the socket, and gives the handler's answer
/// once both have ended.
asio::awaitable<Response> call_watched(const Route& route, Server& server, std::string body, Connection& stream,
                                       beast::flat_buffer& buffer) {
    using namespace asio::experimental::awaitable_operators;
    const base::Cancel cancel = base::Cancel::make();
    // Made as named locals, as in `call`.
    auto handler = call(route, server, std::move(body), cancel);
    auto watcher = watch(stream, buffer, cancel);
    auto both = std::move(handler) || std::move(watcher);
    auto done = co_await std::move(both);
    if (auto* res = std::get_if<0>(&done)) co_return std::move(*res);
    co_return ApiError::internal("internal error").into_response();  // the watch never ends first
}

asio::awaitable<void> session(std::shared_ptr<Connection> connection, Server& server, OpenSlot slot) {
    (void)slot;
    struct Finish {
        Connection& c;
        ~Finish() { c.finish(); }
    } finish{*connection};
    Connection& stream = *connection;
    const Limits& limits = server.limits;
    beast::flat_buffer buffer;
    bool first = true;
    for (;;) {
        // Wait for the first byte of the next request: a new connection has the header time, an
        // idle keep-alive connection the idle time.
        if (buffer.size() == 0) {
            stream.expires_after(first ? limits.header_timeout : limits.idle_timeout);
            auto [ec, n] = co_await stream.socket.async_read_some(buffer.prepare(4096), use_tuple);
            if (ec) co_return;
            buffer.commit(n);
        }
        first = false;

        Parser parser;
        parser.header_limit(static_cast<std::uint32_t>(limits.header_bytes));
        parser.body_limit(boost::none);  // the declared length is checked after routing
        stream.expires_after(limits.header_timeout);
        if (auto [ec, n] = co_await http::async_read_header(stream.socket, buffer, parser, use_tuple); ec) {
            (void)n;
            if (ec == http::error::header_limit) {
                co_await write_response(stream, empty_response(431), 11, false, false, limits);
                co_await linger(stream, limits);
            } else if (is_protocol_error(ec)) {
                co_await write_response(stream, empty_response(400), 11, false, false, limits);
                co_await linger(stream, limits);
            }
            co_return;
        }

        const auto& req = parser.get();
        const unsigned version = req.version();
        bool keep = req.keep_alive();
        const Match match = server.router.match(req.method(), req.target());
        const bool found = match.kind == Match::Kind::Found;
        const auto length = parser.content_length();
        const bool has_body = parser.chunked() || (length && *length > 0);
        const bool wants_continue = expects_continue(parser);
        const Response unrouted = match.kind == Match::Kind::NotFound ? empty_response(404)
                                  : found                            ? Response{}
                                                                     : method_not_allowed(match.allow);

        Response res;
        bool run = false;
        if (length && *length > limits.body_bytes) {
            // Refused on the declared length, before any body byte is read.
            res = found ? body_too_large() : unrouted;
            keep = false;
        } else if (!found && has_body && wants_continue) {
            // The client waits for a word before it sends the body: answer without reading it.
            res = unrouted;
            keep = false;
        } else {
            bool body_ok = true;
            if (has_body) {
                if (wants_continue) {
                    http::response<http::empty_body> go{http::status::continue_, 11};
                    stream.expires_after(limits.write_timeout);
                    if (auto [ec, n] = co_await http::async_write(stream.socket, go, use_tuple); ec) co_return;
                }
                parser.body_limit(limits.body_bytes);
                stream.expires_after(limits.body_timeout);
                auto [ec, n] = co_await http::async_read(stream.socket, buffer, parser, use_tuple);
                (void)n;
                if (ec == http::error::body_limit) {
                    res = found ? body_too_large() : unrouted;
                    keep = false;
                    body_ok = false;
                } else if (is_protocol_error(ec)) {
                    res = found ? body_unreadable(ec.message()) : unrouted;
                    keep = false;
                    body_ok = false;
                } else if (ec) {
                    co_return;  // cut short, reset or timed out: nobody to answer
                }
            }
            if (body_ok) {
                if (found) run = true;
                else res = unrouted;
            }
        }

        if (run) {
            stream.expires_never();  // no timer runs while a handler works
            if (std::holds_alternative<ComputingHandler>(match.route->handler)) {
                res = co_await call_watched(*match.route, server, std::move(parser.get().body()), stream, buffer);
            } else {
                auto plain = call(*match.route, server, std::move(parser.get().body()), base::Cancel{});
                res = co_await std::move(plain);
            }
        }
        if (auto ec = co_await write_response(stream, std::move(res), version, match.head, keep, limits); ec) co_return;
        if (!keep) {
            co_await linger(stream, limits);
            co_return;
        }
    }
}

}  // namespace

Runtime::Runtime() : Runtime(std::max(1u, std::thread::hardware_concurrency())) {}

Runtime::Runtime(std::size_t worker_threads)
    : threads(std::max<std::size_t>(1, worker_threads)), io(static_cast<int>(threads)), blocking(threads) {}

base::Result<tcp::acceptor, error_code> listen(asio::io_context& io, const tcp::endpoint& address) {
    tcp::acceptor acceptor(io);
    error_code ec;
    acceptor.open(address.protocol(), ec);
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(address, ec);
    // The kernel caps the backlog at its own maximum.
    if (!ec) acceptor.listen(std::numeric_limits<int>::max(), ec);
    if (ec) return base::Err{ec};
    return base::Result<tcp::acceptor, error_code>(std::move(acceptor));
}

asio::awaitable<void> accept_loop(tcp::acceptor acceptor, Server& server) {
    const auto executor = co_await asio::this_coro::executor;
    for (;;) {
        auto [ec, socket] = co_await acceptor.async_accept(asio::make_strand(executor), use_tuple);
        if (ec) {
            if (ec == asio::error::connection_refused || ec == asio::error::connection_aborted ||
                ec == asio::error::connection_reset)
                continue;
            asio::steady_timer pause(executor, std::chrono::seconds(1));
            co_await pause.async_wait(use_tuple);
            continue;
        }
        if (server.open.load(std::memory_order_relaxed) >= server.limits.max_connections) {
            error_code ignored;
            socket.close(ignored);
            continue;
        }
        server.open.fetch_add(1, std::memory_order_relaxed);
        OpenSlot slot(server.open);
        error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        const auto strand = socket.get_executor();
        auto connection = std::make_shared<Connection>(tcp::socket(std::move(socket)));
        asio::co_spawn(strand, watchdog(connection), [](const std::exception_ptr&) {});
        asio::co_spawn(strand, session(std::move(connection), server, std::move(slot)),
                       [](const std::exception_ptr&) {});
    }
}

error_code serve(Runtime& runtime, const tcp::endpoint& address) {
    auto acceptor = listen(runtime.io, address);
    if (!acceptor) return acceptor.error();
    Server server(router(AppState::make_default()), runtime.blocking);
    asio::co_spawn(runtime.io, accept_loop(std::move(acceptor.value()), server), asio::detached);
    auto work = [&runtime] {
        for (;;) {
            try {
                runtime.io.run();
                return;
            } catch (...) {
                // a fault that escaped one task; the others go on
            }
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(runtime.threads - 1);
    for (std::size_t i = 1; i < runtime.threads; ++i) workers.emplace_back(work);
    work();
    for (auto& t : workers) t.join();
    return {};
}

}  // namespace oreth::service
