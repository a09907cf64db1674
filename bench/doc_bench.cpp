// Reading a document request and adapting one of its spaces, for a floor of n rooms with ten
// lights each and one for 4n rooms: the larger floor should take at most 4.5 times as long.
// `BM_ReadAndAdapt/1` is the small floor, `/4` the large one.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>

#include "document/adapter.h"
#include "document/request.h"
#include "space/request.h"

namespace {

constexpr std::size_t base_rooms = 200;

/// A floor of `rooms` 5 x 4 m rooms in rows of 20, ten generic downlights in each, a desk in
/// each; the space asked for is the first room.
std::string floor_request(std::size_t rooms) {
    std::string s = R"({"doc":{"schema":"tolvanes.project/1","version":2,
"settings":{"workPlaneMm":800,"maintenanceFactor":0.8},
"fixtures":[{"id":"G","family":"downlight","body":{"shape":"round"},
  "photometry":{"lumens":1500,"watts":12,"perMetre":false,
                "distribution":{"kind":"generic","profile":"cosine-power","beamDeg":60}}}],
"floors":[{"id":"F","spaces":[)";
    auto corner = [](std::size_t room, std::size_t dx, std::size_t dy) {
        const std::size_t col = room % 20, row = room / 20;
        std::string c = std::to_string(col * 5000 + dx);
        c.insert(c.begin(), '[');
        c.push_back(',');
        c.append(std::to_string(row * 4000 + dy)).push_back(']');
        return c;
    };
    for (std::size_t r = 0; r < rooms; ++r) {
        if (r) s += ',';
        s += R"({"id":"R)" + std::to_string(r) + R"(","outline":[)" + corner(r, 0, 0) + "," + corner(r, 5000, 0) + "," +
             corner(r, 5000, 4000) + "," + corner(r, 0, 4000) +
             R"(],"ceiling":{"heightMm":2800},"reflectance":{"ceiling":0.7,"walls":0.5,"floor":0.2}})";
    }
    s += R"(],"lights":[)";
    for (std::size_t r = 0; r < rooms; ++r) {
        for (int k = 0; k < 10; ++k) {
            if (r || k) s += ',';
            const std::size_t col = r % 20, row = r / 20;
            s += R"({"id":"L)" + std::to_string(r * 10 + static_cast<std::size_t>(k)) +
                 R"(","fixtureId":"G","position":{"x":)" + std::to_string(col * 5000 + 500 + 1000 * (k % 5)) +
                 R"(,"y":)" + std::to_string(row * 4000 + 1000 + 2000 * (k / 5)) +
                 R"(},"mountingHeightMm":2800,"rotationDeg":0,"tiltDeg":0,"dimming":1})";
        }
    }
    s += R"(],"furniture":[)";
    for (std::size_t r = 0; r < rooms; ++r) {
        if (r) s += ',';
        const std::size_t col = r % 20, row = r / 20;
        s += R"({"id":"D)" + std::to_string(r) + R"(","position":{"x":)" + std::to_string(col * 5000 + 2500) +
             R"(,"y":)" + std::to_string(row * 4000 + 2000) +
             R"(},"rotationDeg":0,"size":{"w":1600,"d":800,"h":720}})";
    }
    s += R"(]}]},"floorId":"F","spaceId":"R0","options":{"furniture":{"reflectance":0.5}}})";
    return s;
}

void BM_ReadAndAdapt(benchmark::State& state) {
    const std::string text = floor_request(base_rooms * static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto request = oreth::document::read_doc_request(text);
        if (!request.ok()) {
            state.SkipWithError("read failed");
            break;
        }
        auto adapted = oreth::document::to_space_request(*request);
        if (!adapted.ok() || adapted->request.lights.size() != 10) {
            state.SkipWithError("adaptation failed");
            break;
        }
        benchmark::DoNotOptimize(adapted);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadAndAdapt)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// The two parts apart: reading the body, and adapting the read request.
void BM_Read(benchmark::State& state) {
    const std::string text = floor_request(base_rooms * static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto request = oreth::document::read_doc_request(text);
        benchmark::DoNotOptimize(request);
    }
}
BENCHMARK(BM_Read)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_Adapt(benchmark::State& state) {
    const auto request = oreth::document::read_doc_request(floor_request(base_rooms * static_cast<std::size_t>(state.range(0))));
    if (!request.ok()) {
        state.SkipWithError("read failed");
        return;
    }
    for (auto _ : state) {
        auto adapted = oreth::document::to_space_request(*request);
        benchmark::DoNotOptimize(adapted);
    }
}
BENCHMARK(BM_Adapt)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// What the document route does before its computation beside what the space route does: the
// reference office read as a document and adapted, and read as a space request.
std::string example(const char* name) {
    std::ifstream in(std::string(ORETH_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void BM_OfficeDocument(benchmark::State& state) {
    const std::string text = example("office-doc.json");
    for (auto _ : state) {
        auto request = oreth::document::read_doc_request(text);
        if (!request.ok()) {
            state.SkipWithError("read failed");
            break;
        }
        auto adapted = oreth::document::to_space_request(*request);
        benchmark::DoNotOptimize(adapted);
    }
}
BENCHMARK(BM_OfficeDocument)->Unit(benchmark::kMicrosecond);

void BM_OfficeSpaceRequest(benchmark::State& state) {
    const std::string text = example("office.json");
    for (auto _ : state) {
        auto request = oreth::space::read_request(text);
        if (!request.ok()) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(request);
    }
}
BENCHMARK(BM_OfficeSpaceRequest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
