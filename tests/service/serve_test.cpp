/*
 * Runs the HTTP server on a real loopback socket and talks to it with a blocking client that
 * writes raw request text. The served router is the service's own plus routes that throw, compute
 * on the pool, sleep or watch for cancellation, so the connection handling can be observed apart
 * from the real computations. Requests are built as strings, which allows malformed, unfinished
 * and pipelined input. Most cases share the Served fixture with default limits; the Hardened ones
 * start a server with short timeouts and a cap of two connections. The watched route reports
 * through two global atomics, because its client may be gone before it ends.
 */
#include "service/serve.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <gtest/gtest.h>

#include "service/handlers.h"
#include "support/live_server.h"

namespace oreth::service {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// This text is 51 bytes long, which is the content-length that the HEAD case expects.
constexpr const char* health_body = R"({"service":"oreth","status":"ok","version":"0.1.0"})";

/// What the last "/until-cancelled" task saw: 0 running, 1 ran to its end, 2 cancelled; and when
/// it stopped.
std::atomic<int> watched_outcome{0};
// The time is stored as a raw tick count of steady_clock, and the cancellation test turns it back
// into a time point.
std::atomic<std::chrono::steady_clock::rep> watched_stop{0};

/// The service's router plus test routes: one that reports the body size, one that throws, one
/// that computes on the blocking pool, and one that works for as many milliseconds as its body
/// says unless its request is cancelled.
Router test_router() {
    Router r = router(AppState::make_default());
    r.post("/size", [](std::string_view body) { return text_response(200, std::to_string(body.size())); });
    // The return type is spelled out because a lambda without a return statement would be deduced
    // as void.
    r.post("/throw", [](std::string_view) -> Response { throw std::runtime_error("boom"); });
    r.post_computing("/compute", [](Context ctx, std::string body) -> asio::awaitable<Response> {
        // The body is moved into the task, so the pool thread owns its text and does not depend on
        // the coroutine's frame.
        auto work = [b = std::move(body)] {
            // The quotes in this message make the escaping in the error answer visible.
            if (b == "fault") throw std::runtime_error("bad \"x\"");
            return b.size() * 2;
        };
        auto out = co_await ctx.blocking.run(std::move(work));
        // A fault in the task arrives here as an error value, not as an exception, and is turned
        // into the answer.
        if (!out) co_return out.error().into_response();
        co_return text_response(200, std::to_string(out.value()));
    });
    r.post_computing("/until-cancelled", [](Context ctx, std::string body) -> asio::awaitable<Response> {
        // The task keeps its own handle to the request's cancel flag, so it can poll it from the
        // pool thread.
        auto work = [ms = std::stoi(body), cancel = ctx.cancel] {
            // The reset happens when the task starts, so a result left by an earlier task does not
            // pass for this one's.
            watched_outcome = 0;
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (std::chrono::steady_clock::now() < end && !cancel.requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The stop time is stored before the outcome. A reader that has seen a nonzero outcome
            // can therefore rely on the time being the matching one.
            watched_stop = std::chrono::steady_clock::now().time_since_epoch().count();
            watched_outcome = cancel.requested() ? 2 : 1;
            cancel.check();
            return std::string("done");
        };
        auto out = co_await ctx.blocking.run(std::move(work));
        if (!out) co_return out.error().into_response();
        co_return text_response(200, out.value());
    });
    r.post_computing("/slow", [](Context ctx, std::string) -> asio::awaitable<Response> {
        auto work = [] {
            // 400 ms is longer than each 150 ms timeout in short_limits(), which the timer test
            // relies on.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            return 1;
        };
        auto out = co_await ctx.blocking.run(std::move(work));
        co_return text_response(200, std::to_string(out.value()));
    });
    return r;
}

/// The test router served on 127.0.0.1 at an ephemeral port.
class LiveServer : public test::LiveServer {
public:
    // Each server gets a router and state of its own, so caches are not shared between servers.
    explicit LiveServer(Limits limits = {}) : test::LiveServer(test_router(), limits) {}
};

/// A blocking client connection with a receive timeout, so a faulty server fails the test.
class Client {
public:
    explicit Client(const tcp::endpoint& ep) : socket_(io_) {
        socket_.connect(ep);
        timeval tv{10, 0};
        ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    void send(std::string_view raw) { asio::write(socket_, asio::buffer(raw.data(), raw.size())); }
    // buffer_ is a member because one read may take in bytes of the next answer too. They stay
    // there for the next call, which is what makes pipelined answers readable.
    http::response<http::string_body> receive(bool head = false) {
        http::response_parser<http::string_body> p;
        p.body_limit(boost::none);
        // An answer to HEAD announces a content-length but sends no body. Without skip the parser
        // would wait for those bytes.
        p.skip(head);
        http::read(socket_, buffer_, p);
        return p.release();
    }
    /// True when the server has closed the connection (nothing more arrives).
    bool closed() {
        boost::system::error_code ec;
        char c;
        // Bytes left over from an earlier read mean that the server did send more, so the
        // connection does not count as finished.
        if (buffer_.size() != 0) return false;
        // This blocks until something happens, and a byte that arrives is consumed, so a false
        // result leaves the stream unusable for a further receive().
        socket_.read_some(asio::buffer(&c, 1), ec);
        // A reset counts as closed too: TCP reports one when the peer closes with unread data
        // pending, as can happen with refused bodies.
        return ec == asio::error::eof || ec == asio::error::connection_reset;
    }

private:
    // The socket is built from this context and must be destroyed before it, so the context has to
    // be declared first.
    asio::io_context io_;
    tcp::socket socket_;
    beast::flat_buffer buffer_;
};

std::string get(std::string_view target, std::string_view method = "GET") {
    return std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nhost: test\r\n\r\n";
}

std::string post(std::string_view target, const std::string& body, std::string_view extra = "") {
    // extra goes right before the blank line, so it must consist of whole header lines, each with
    // its own line ending. The default adds nothing.
    return "POST " + std::string(target) + " HTTP/1.1\r\nhost: test\r\ncontent-length: " + std::to_string(body.size()) +
           "\r\n" + std::string(extra) + "\r\n" + body;
}

std::string chunked(std::string_view target, const std::string& body) {
    std::string out = "POST " + std::string(target) + " HTTP/1.1\r\nhost: test\r\ntransfer-encoding: chunked\r\n\r\n";
    constexpr std::size_t chunk_bytes = 1 << 20;
    // Each chunk is preceded by its size in hexadecimal. A body of 1048577 bytes goes out as a
    // chunk marked 100000 and one marked 1, followed by the closing 0 chunk. An empty body
    // produces the closing chunk alone.
    for (std::size_t at = 0; at < body.size(); at += chunk_bytes) {
        const std::size_t n = std::min(chunk_bytes, body.size() - at);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        out += size;
        out.append(body, at, n);
        out += "\r\n";
    }
    out += "0\r\n\r\n";
    return out;
}

// Looking up a header ignores case, so the spelling on the wire can be checked only by walking the
// raw names.
bool all_names_lower_case(const http::response<http::string_body>& res) {
    for (const auto& f : res) {
        for (char c : f.name_string())
            if (std::isupper(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// A new server with default limits is started for each test, so connections and state do not carry
// over.
class Served : public ::testing::Test {
protected:
    LiveServer server_;
};

TEST_F(Served, AnswersHealthWithLowerCaseHeadersAndTheSameBytesEachTime) {
    Client c(server_.endpoint());
    for (int i = 0; i < 2; ++i) {
        c.send(get("/health"));
        const auto res = c.receive();
        EXPECT_EQ(res.result_int(), 200u);
        EXPECT_EQ(res.body(), health_body);
        EXPECT_EQ(res["content-type"], "application/json");
        EXPECT_EQ(res.count("x-oreth-cache"), 0u);
        EXPECT_EQ(res.count("server-timing"), 0u);
        EXPECT_TRUE(all_names_lower_case(res));
    }
}

TEST_F(Served, AnswersHeadOnHealthWithHeadersOnly) {
    Client c(server_.endpoint());
    c.send(get("/health", "HEAD"));
    const auto head = c.receive(true);
    EXPECT_EQ(head.result_int(), 200u);
    // The length is that of the body a GET would return, although none is sent.
    EXPECT_EQ(head["content-length"], "51");
    EXPECT_EQ(head["content-type"], "application/json");
    // No body bytes followed the head answer: the next answer parses cleanly.
    c.send(get("/health"));
    EXPECT_EQ(c.receive().body(), health_body);
}

TEST_F(Served, AnswersUnknownPathsAndWrongMethodsWithEmptyBodies) {
    struct Case {
        std::string request;
        unsigned status;
        const char* allow;
    };
    const Case cases[] = {
        {get("/health/"), 404, nullptr},
        {get("/v1/oreth/nothing"), 404, nullptr},
        {post("/v1/oreth/unknown", "{}"), 404, nullptr},
        {post("/health", "x"), 405, "GET,HEAD"},
        {get("/size"), 405, "POST"},
        {get("/size", "PUT"), 405, "POST"},
    };
    // One connection carries all the cases, so this also shows that a 404 or 405 leaves it usable,
    // even when the refused request had a body.
    Client c(server_.endpoint());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.request);
        c.send(k.request);
        const auto res = c.receive();
        EXPECT_EQ(res.result_int(), k.status);
        EXPECT_TRUE(res.body().empty());
        if (k.allow) EXPECT_EQ(res["allow"], k.allow);
        else EXPECT_EQ(res.count("allow"), 0u);
    }
}

TEST_F(Served, PassesABodyOfExactlyTheLimitAndRefusesOneByteMore) {
    struct Case {
        bool chunked;
        std::size_t size;
        unsigned status;
        std::string body;
    };
    const Case cases[] = {
        {false, body_limit, 200, std::to_string(body_limit)},
        {false, body_limit + 1, 413, "Failed to buffer the request body: length limit exceeded"},
        {true, body_limit, 200, std::to_string(body_limit)},
        {true, body_limit + 1, 413, "Failed to buffer the request body: length limit exceeded"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.size) + (k.chunked ? " chunked" : " content-length"));
        // A new connection is needed for each case, because a 413 ends the one it was sent on.
        Client c(server_.endpoint());
        const std::string body(k.size, 'a');
        // The client writes the complete request before it reads, so the 413 must reach it even
        // though it was still sending when the limit was passed.
        c.send(k.chunked ? chunked("/size", body) : post("/size", body));
        const auto res = c.receive();
        EXPECT_EQ(res.result_int(), k.status);
        EXPECT_EQ(res.body(), k.body);
        if (k.status == 413) {
            EXPECT_EQ(res["content-type"], "text/plain; charset=utf-8");
            EXPECT_TRUE(c.closed());
        }
    }
}

TEST_F(Served, AnswersExpectContinueBeforeReadingTheBody) {
    Client c(server_.endpoint());
    c.send("POST /size HTTP/1.1\r\nhost: t\r\ncontent-length: 5\r\nexpect: 100-continue\r\n\r\n");
    // The interim 100 is read as an answer of its own, and the body is sent after it. The final
    // answer follows on the same connection.
    EXPECT_EQ(c.receive().result_int(), 100u);
    c.send("hello");
    const auto res = c.receive();
    EXPECT_EQ(res.result_int(), 200u);
    EXPECT_EQ(res.body(), "5");

    Client big(server_.endpoint());
    // The declared length is 16 MiB plus one byte. The first answer to arrive is the 413, so the
    // client is not invited to send a body that would be refused.
    big.send("POST /size HTTP/1.1\r\nhost: t\r\ncontent-length: 16777217\r\nexpect: 100-continue\r\n\r\n");
    EXPECT_EQ(big.receive().result_int(), 413u);
}

TEST_F(Served, RefusesAnOversizedDeclaredLengthWithoutWaitingForTheBody) {
    struct Case {
        const char* target;
        unsigned status;
    };
    // The route decides before the size does: an unknown path gets 404 and a wrong method 405,
    // although the declared length is far too large in each case.
    for (const Case& k : {Case{"/size", 413}, Case{"/nowhere", 404}, Case{"/health", 405}}) {
        SCOPED_TRACE(k.target);
        Client c(server_.endpoint());
        c.send("POST " + std::string(k.target) + " HTTP/1.1\r\nhost: t\r\ncontent-length: 999999999999\r\n\r\n");
        EXPECT_EQ(c.receive().result_int(), k.status);
        // The announced body was never read, so the server could not tell where a next request
        // begins. Closing is the way out.
        EXPECT_TRUE(c.closed());
    }
}

TEST_F(Served, ServesFiftyRequestsOnOneConnectionAndPipelinedRequestsInOrder) {
    Client c(server_.endpoint());
    // The sizes run from 0 to 49, so the first round also covers an empty body.
    for (int i = 0; i < 50; ++i) {
        c.send(post("/size", std::string(static_cast<std::size_t>(i), 'x')));
        const auto res = c.receive();
        ASSERT_EQ(res.result_int(), 200u);
        ASSERT_EQ(res.body(), std::to_string(i));
    }
    // Four requests go out in one write. The quick 404 in the middle must neither overtake the
    // answer before it nor end the connection.
    c.send(post("/size", "abc") + get("/nowhere") + get("/health") + post("/size", "abcdefg"));
    EXPECT_EQ(c.receive().body(), "3");
    EXPECT_EQ(c.receive().result_int(), 404u);
    EXPECT_EQ(c.receive().body(), health_body);
    EXPECT_EQ(c.receive().body(), "7");
}

TEST_F(Served, AnswersAMalformedChunkedBodyWith400AndItsReason) {
    Client c(server_.endpoint());
    // zz is not a hexadecimal chunk size, so the body fails while it is being read, before the
    // handler could run.
    c.send("POST /size HTTP/1.1\r\nhost: t\r\ntransfer-encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n");
    const auto res = c.receive();
    EXPECT_EQ(res.result_int(), 400u);
    EXPECT_EQ(res["content-type"], "text/plain; charset=utf-8");
    // rfind with position 0 tests for a prefix. The rest is the parser's own reason, which is left
    // open here.
    EXPECT_EQ(res.body().rfind("Failed to buffer the request body: ", 0), 0u);
}

TEST_F(Served, TurnsAHandlerFaultInto500InternalAndKeepsServing) {
    Client c(server_.endpoint());
    c.send(post("/throw", "{}"));
    const auto res = c.receive();
    EXPECT_EQ(res.result_int(), 500u);
    // The exception's text becomes the message, and the remaining fields are null.
    EXPECT_EQ(res.body(), R"({"error":{"code":"internal","field":null,"line":null,"message":"boom"}})");
    c.send(get("/health"));
    EXPECT_EQ(c.receive().body(), health_body);
}

TEST_F(Served, RunsComputingHandlersOnTheBlockingPool) {
    Client c(server_.endpoint());
    c.send(post("/compute", "abcd"));
    EXPECT_EQ(c.receive().body(), "8");
    c.send(post("/compute", "fault"));
    const auto res = c.receive();
    EXPECT_EQ(res.result_int(), 500u);
    // The message is escaped twice. The fault description first quotes bad "x" as "bad \"x\"", and
    // writing that into JSON escapes each quote and backslash again.
    EXPECT_NE(res.body().find(R"(panicked with message \"bad \\\"x\\\"\")"), std::string::npos) << res.body();
    // The same connection and pool must still work after the fault: two bytes give 4.
    c.send(post("/compute", "ab"));
    EXPECT_EQ(c.receive().body(), "4");
}

TEST_F(Served, CancelsTheComputationOfAClientThatWentAway) {
    {
        Client c(server_.endpoint());
        c.send(post("/until-cancelled", "10000"));
        // The pause lets the task start, so that the disconnect meets a running computation and
        // not a queued one.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }  // the client closes its socket
    const auto closed = std::chrono::steady_clock::now();
    // The wait gives up after 5 seconds, half of the 10 the task was asked to work, so an outcome
    // of 1 cannot turn up in time.
    while (watched_outcome == 0 && std::chrono::steady_clock::now() - closed < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(watched_outcome, 2);
    const auto stopped = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(watched_stop.load()));
    // The bound is measured from the disconnect to the moment the task itself stopped, so the
    // polling interval does not count.
    EXPECT_LT(stopped - closed, std::chrono::seconds(1));
    // The server goes on serving.
    Client next(server_.endpoint());
    next.send(get("/health"));
    EXPECT_EQ(next.receive().body(), health_body);
}

TEST_F(Served, LiveClientsOfAWatchedComputationSeeNoChange) {
    // The next request arrives while the first computes: it is neither taken for a departure nor
    // lost.
    Client c(server_.endpoint());
    // Both requests go out in one write, so the second is already waiting while the server watches
    // the connection for a disconnect. Bytes read during that watch must be kept for the next
    // request.
    c.send(post("/until-cancelled", "300") + get("/health"));
    const auto first = c.receive();
    EXPECT_EQ(first.result_int(), 200u);
    EXPECT_EQ(first.body(), "done");
    // 1 means that the task ran its full time and saw no cancellation.
    EXPECT_EQ(watched_outcome, 1);
    EXPECT_EQ(c.receive().body(), health_body);
    // The same connection computes twice more, to show that the watch from the first request left
    // nothing behind.
    c.send(post("/until-cancelled", "20"));
    EXPECT_EQ(c.receive().body(), "done");
    c.send(post("/compute", "abc"));
    EXPECT_EQ(c.receive().body(), "6");
}

TEST_F(Served, ClosesAfterAnsweringWhenTheClientAsksForIt) {
    Client c(server_.endpoint());
    c.send("GET /health HTTP/1.1\r\nhost: t\r\nconnection: close\r\n\r\n");
    const auto res = c.receive();
    EXPECT_EQ(res.body(), health_body);
    EXPECT_EQ(res["connection"], "close");
    // HTTP/1.1 keeps connections open by default, so the close here follows from the client's
    // header.
    EXPECT_TRUE(c.closed());
}

TEST_F(Served, AnswersABrokenRequestLineWith400AndCloses) {
    Client c(server_.endpoint());
    c.send("NOT A REQUEST\r\n\r\n");
    EXPECT_EQ(c.receive().result_int(), 400u);
    // After a request line that cannot be parsed there is no known start for a next request, so
    // the connection ends.
    EXPECT_TRUE(c.closed());
}

TEST_F(Served, AnswersPhotometryRoutesWithTheirFixedHeadersInOrder) {
    Client c(server_.endpoint());
    const std::string body = R"({"profile":"lambertian","beamDeg":120})";
    c.send(post("/v1/photometry/generic", body));
    const auto res = c.receive();
    EXPECT_EQ(res.result_int(), 200u);
    // The expected body comes from calling the handler directly, so the check is that serving does
    // not alter it.
    EXPECT_EQ(res.body(), handlers::photometry_generic(body).body);
    std::vector<std::string> names;
    for (const auto& f : res) names.emplace_back(f.name_string());
    // The order on the wire is fixed. The handler's headers come first and the content-length
    // after them.
    EXPECT_EQ(names, (std::vector<std::string>{"content-type", "x-oreth-cache", "server-timing", "content-length"}));
    EXPECT_EQ(res["server-timing"], "oreth;dur=0.00");
    c.send(get("/v1/photometry/parse"));
    EXPECT_EQ(c.receive()["allow"], "POST");
}

// The four timeouts are equal and short, so a test sees a close soon. One that needs a limit out
// of the way raises it in its own copy.
Limits short_limits() {
    Limits l;
    l.header_timeout = std::chrono::milliseconds(150);
    l.body_timeout = std::chrono::milliseconds(150);
    l.idle_timeout = std::chrono::milliseconds(150);
    l.write_timeout = std::chrono::milliseconds(150);
    l.max_connections = 2;
    return l;
}

TEST(Hardened, ClosesAConnectionWhoseHeaderDoesNotArriveInTime) {
    LiveServer server(short_limits());
    Client c(server.endpoint());
    // The blank line that ends a header is missing, so the server is left waiting for the rest.
    c.send("GET /health HTTP/1.1\r\nhost: t\r\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(c.closed());
    // The bound is loose compared with the 150 ms limit, so a slow machine does not fail the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(Hardened, ClosesAConnectionLeftIdleAndABodyThatStalls) {
    LiveServer server(short_limits());
    Client idle(server.endpoint());
    // One complete exchange comes first, so that the idle limit between requests applies and not
    // the wait for a first header.
    idle.send(get("/health"));
    EXPECT_EQ(idle.receive().body(), health_body);
    EXPECT_TRUE(idle.closed());
    Client stalled(server.endpoint());
    // Three of ten announced bytes arrive. closed() would be false if any answer came, so the
    // stalled request has to end in silence.
    stalled.send("POST /size HTTP/1.1\r\nhost: t\r\ncontent-length: 10\r\n\r\nabc");
    EXPECT_TRUE(stalled.closed());
}

TEST(Hardened, RunsNoTimerWhileAComputationIsInFlight) {
    LiveServer server(short_limits());
    Client c(server.endpoint());
    c.send(post("/slow", ""));  // takes longer than every timeout
    const auto res = c.receive();
    EXPECT_EQ(res.result_int(), 200u);
    EXPECT_EQ(res.body(), "1");
}

TEST(Hardened, ClosesConnectionsBeyondTheCapAtOnce) {
    Limits limits = short_limits();
    // The first two clients must still be connected when the third arrives, so the limits that
    // would drop them are raised from 150 ms to 30 seconds.
    limits.idle_timeout = std::chrono::seconds(30);
    limits.header_timeout = std::chrono::seconds(30);
    LiveServer server(limits);
    Client a(server.endpoint()), b(server.endpoint());
    // A finished connect() may mean just that the system queued the connection. An answered
    // request proves that the server has accepted it and holds both places.
    for (Client* c : {&a, &b}) {
        c->send(get("/health"));
        EXPECT_EQ(c->receive().result_int(), 200u);
    }
    Client third(server.endpoint());
    EXPECT_TRUE(third.closed());
    // Turning the third client away must not disturb those already inside the cap.
    a.send(get("/health"));
    EXPECT_EQ(a.receive().result_int(), 200u);
}

/// Malformed bodies of every kind for a route whose valid body is `valid`: every truncation, deep
/// nesting, invalid UTF-8 inside strings, numbers out of range and values of the wrong type;
/// `count` of them, cycling through the kinds.
std::vector<std::string> malformed_bodies(const std::string& valid, const std::vector<std::string>& keys,
                                          std::size_t count) {
    std::vector<std::string> kinds;
    // The lengths run from 0 to one less than the full text, so the empty body is included and the
    // valid one is not.
    for (std::size_t n = 0; n < valid.size(); ++n) kinds.push_back(valid.substr(0, n));
    // The depths sit closely around 128 and then go far beyond it. Each is tried as open brackets,
    // as balanced brackets and as nested objects, so both a truncated and a complete deep text
    // occur.
    for (std::size_t depth : {120, 126, 127, 128, 129, 200, 5000}) {
        kinds.push_back(std::string(depth, '['));
        kinds.push_back(std::string(depth, '[') + std::string(depth, ']'));
        std::string obj;
        for (std::size_t i = 0; i < depth; ++i) obj += "{\"" + keys[0] + "\":";
        kinds.push_back(obj);
    }
    // Steps of 3 from 0x80 to 0xFE give 43 byte values, each invalid as a string's only byte. In
    // the second form the lead byte 0xC3 is followed by a quote instead of a continuation byte.
    for (int b = 0x80; b <= 0xFF; b += 3) {
        kinds.push_back("{\"" + keys[0] + "\":\"" + std::string(1, static_cast<char>(b)) + "\"}");
        kinds.push_back("[\"a\xc3\",\"" + std::string(2, static_cast<char>(b)) + "\"]");
    }
    // Each number exceeds the largest double, about 1.8e308. The last one does so through its
    // digits and exponent together, near 1.2e329.
    for (const char* big : {"1e400", "-1e400", "1e999999999999", "123456789012345678901234567890e300"}) {
        for (const auto& k : keys) kinds.push_back("{\"" + k + "\":" + big + "}");
        kinds.push_back(std::string("[\"ies\",") + big + "]");
    }
    // Each value is tried under each key alone, so even where its type fits, the other members are
    // missing or it is refused in itself. The bare value then stands in place of the whole object.
    for (const char* wrong : {"true", "null", "[]", "{}", "\"x\"", "1", "-1", "0.5"}) {
        for (const auto& k : keys) kinds.push_back("{\"" + k + "\":" + wrong + "}");
        kinds.push_back(wrong);
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; out.size() < count; ++i) {
        std::string body = kinds[i % kinds.size()];
        // From the second round on, a body gets as many spaces as rounds have passed, then an x.
        // The empty truncation becomes " x" in round two and "  x" in round three, so the position
        // of the error moves.
        if (i >= kinds.size()) body += std::string(i / kinds.size(), ' ') + "x";  // still malformed, new position
        out.push_back(std::move(body));
    }
    return out;
}

TEST_F(Served, AnswersAThousandMalformedBodiesPerRouteWithTheirExactErrorsAndStillServes) {
    struct RouteCase {
        const char* path;
        // The handler is held as a plain function pointer, so the expected answer can be computed
        // without the server.
        Response (*handler)(std::string_view);
        std::string valid;
        std::vector<std::string> keys;
    };
    const RouteCase routes[] = {
        {"/v1/photometry/parse", handlers::photometry_parse,
         R"({"format":"ies","text":"IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 3 1 1 2 0 0 0\n1 1 10\n0 45 90\n0\n1000 700 0\n"})",
         {"format", "text"}},
        {"/v1/photometry/generic", handlers::photometry_generic, R"({"profile":"batwing","beamDeg":90,"lumens":1200})",
         {"profile", "beamDeg", "lumens"}},
    };
    for (const RouteCase& route : routes) {
        SCOPED_TRACE(route.path);
        // All the bodies for one route share a connection, so a 400 for bad JSON must leave it
        // open and in step.
        Client c(server_.endpoint());
        for (const std::string& body : malformed_bodies(route.valid, route.keys, 1000)) {
            c.send(post(route.path, body));
            const auto res = c.receive();
            const Response expected = route.handler(body);
            ASSERT_EQ(res.result_int(), 400u) << body;
            ASSERT_EQ(res.body(), expected.body) << body;
            // The error's line number is left out of the prefix because it varies with the body;
            // the direct comparison above covers it.
            ASSERT_EQ(res.body().rfind(R"({"error":{"code":"invalid_json","field":null,"line":)", 0), 0u) << body;
        }
    }
    Client after(server_.endpoint());
    after.send(get("/health"));
    EXPECT_EQ(after.receive().body(), health_body);
}

TEST(Blocking, DescribesFaultsLikeTheRuntime) {
    EXPECT_EQ(Blocking::panicked(7, std::nullopt).message, "task 7 panicked");
    EXPECT_EQ(Blocking::panicked(3, "a\"b\\c\nd'\x01").message, R"(task 3 panicked with message "a\"b\\c\nd\'\u{1}")");
    EXPECT_EQ(Blocking::panicked(3, "x").code, "internal");
    EXPECT_EQ(Blocking::panicked(3, "x").status, 500);
    EXPECT_EQ(Blocking::cancelled(9).message, "task 9 was cancelled");
    EXPECT_EQ(Blocking::cancelled(9).status, 500);
}

}  // namespace
}  // namespace oreth::service
