// The space route without the network: the whole handler on a cache hit (read, blocking work,
// rounding, writing), and the parts that run on the connection's coroutine alone.
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include "results/compute.h"
#include "service/handlers.h"
#include "space/model.h"
#include "space/request.h"

namespace {

using namespace oreth;
using namespace oreth::service;
namespace asio = boost::asio;

/// The reference office request of the examples.
std::string office_body() {
    // Finds the example relative to the source path recorded at compile time, so the benchmark
    // works from another working directory but needs the source tree in place when it runs.
    const std::string file = std::string(__FILE__);
    std::ifstream in(file.substr(0, file.rfind('/')) + "/../examples/office.json", std::ios::binary);
    if (!in) throw std::runtime_error("examples/office.json is missing");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the coroutine handler to its end as if it were a plain call. Each call has its own
// io_context, so its setup is included in the route's time.
Response answer(const AppState& state, Blocking& blocking, const std::string& body) {
    asio::io_context io;
    std::optional<Response> out;
    asio::co_spawn(io, handlers::oreth_space(Context{state, blocking}, body),
                   [&](std::exception_ptr, Response r) { out = std::move(r); });
    // run() returns once the coroutine has finished and its completion handler has filled `out`.
    // Both happen on this thread, so `out` needs no lock, and the arguments passed by reference
    // outlive their use.
    io.run();
    return std::move(*out);
}

void BM_SpaceRouteCacheHit(benchmark::State& state) {
    const std::string body = office_body();
    const AppState app = AppState::make_default();
    Blocking blocking(1);
    // This untimed request does the full computation, so that the loop measures repeats of it.
    // They have to go to the same `app` and carry the same body to be cache hits.
    if (answer(app, blocking, body).status != 200) throw std::runtime_error("the office does not compute");
    for (auto _ : state) {
        Response r = answer(app, blocking, body);
        benchmark::DoNotOptimize(r.body.data());
    }
}
BENCHMARK(BM_SpaceRouteCacheHit)->Unit(benchmark::kMillisecond);

void BM_SpaceRequestRead(benchmark::State& state) {
    const std::string body = office_body();
    for (auto _ : state) {
        auto request = space::read_request(body);
        benchmark::DoNotOptimize(request);
    }
}
BENCHMARK(BM_SpaceRequestRead)->Unit(benchmark::kMicrosecond);

// Reading, modelling and computing happen once before the loop. `computed` is const, so each pass
// starts from the same unrounded result.
void BM_SpaceAnswerRoundAndWrite(benchmark::State& state) {
    const auto request = space::read_request(office_body());
    const auto model = space::SpaceModel::from_request(*request);
    radiosity::cache::GeometryCache cache;
    const auto computed = results::compute::compute_space(*model, cache);
    if (!computed) throw std::runtime_error("the office does not compute");
    for (auto _ : state) {
        Response r = handlers::space_answer(computed->result, computed->cache_hit, 1.0);
        benchmark::DoNotOptimize(r.body.data());
    }
}
BENCHMARK(BM_SpaceAnswerRoundAndWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
