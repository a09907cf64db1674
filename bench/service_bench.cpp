// Handler costs without the network, and one keep-alive round trip over loopback.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include "service/handlers.h"
#include "service/serve.h"

namespace {

using namespace oreth::service;
namespace asio = boost::asio;
namespace http = boost::beast::http;

/// The body of examples/photometry-parse.json: a typical downlight file.
const std::string parse_body = std::string(R"({"format":"ies","text":")") +
    "IESNA:LM-63-2002\\n"
    "[TEST] OR-0001\\n"
    "[MANUFAC] Oreth example\\n"
    "[LUMCAT] DL-100\\n"
    "[LUMINAIRE] Recessed downlight, 100 mm opening\\n"
    "TILT=NONE\\n"
    "1 1000 0.38 7 1 1 2 -0.1 0 0\\n"
    "1 1 12\\n"
    "0 15 30 45 60 75 90\\n"
    "0\\n"
    "1000 960 800 520 220 40 0\\n" + "\"}";

const std::string generic_body = R"({"profile":"cosine-power","beamDeg":60,"lumens":1200})";

void BM_HealthHandler(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(handlers::health());
}
BENCHMARK(BM_HealthHandler);

// Calls the handler directly on the JSON body, so each pass includes unpacking the JSON as well as
// parsing the IES text inside it.
void BM_PhotometryParseHandler(benchmark::State& state) {
    const std::string& body = parse_body;
    for (auto _ : state) benchmark::DoNotOptimize(handlers::photometry_parse(body));
}
BENCHMARK(BM_PhotometryParseHandler)->Unit(benchmark::kMicrosecond);

void BM_PhotometryGenericHandler(benchmark::State& state) {
    const std::string& body = generic_body;
    for (auto _ : state) benchmark::DoNotOptimize(handlers::photometry_generic(body));
}
BENCHMARK(BM_PhotometryGenericHandler)->Unit(benchmark::kMicrosecond);

// The server runs on a worker thread while this thread is a blocking client. Connecting happens
// before the loop, so a pass covers one request and its response on an open connection.
void BM_HealthRoundTrip(benchmark::State& state) {
    Blocking blocking(1);
    auto server = std::make_unique<Server>(router(AppState::make_default()), blocking);
    asio::io_context io(1);
    // Port 0 lets the system pick a free port. The endpoint is read back on the next line, before
    // the acceptor is moved into the accept loop.
    auto acceptor = listen(io, {asio::ip::address_v4::loopback(), 0});
    const auto endpoint = acceptor->local_endpoint();
    // Spawned before the worker starts, because run() returns at once when the context has no
    // work.
    asio::co_spawn(io, accept_loop(std::move(acceptor.value()), *server), asio::detached);
    std::thread worker([&io] { io.run(); });

    asio::io_context client_io;
    asio::ip::tcp::socket socket(client_io);
    socket.connect(endpoint);
    // Kept across passes, since a read may take in bytes beyond the current response and the next
    // read has to begin with them.
    boost::beast::flat_buffer buffer;
    // HTTP/1.1 keeps the connection open unless told otherwise, so the one socket can serve every
    // pass.
    const std::string request = "GET /health HTTP/1.1\r\nhost: bench\r\n\r\n";
    for (auto _ : state) {
        asio::write(socket, asio::buffer(request));
        http::response<http::string_body> res;
        http::read(socket, buffer, res);
        benchmark::DoNotOptimize(res);
    }
    // stop() makes run() return even with operations still pending. The join has to come before
    // the locals are destroyed, as the worker uses `io` and `server`, and destroying a joinable
    // std::thread ends the program.
    io.stop();
    worker.join();
}
BENCHMARK(BM_HealthRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
