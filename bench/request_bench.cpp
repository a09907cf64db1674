// Reading a large space request: 100 000 outline corners and 1 000 lights.

#include <benchmark/benchmark.h>

#include <string>

#include "space/request.h"

namespace {

// Builds one large JSON request as text and times how long read_request takes to turn it into a
// request object. The text is made once before the loop, and each pass checks the corner and light
// counts, so these must change together with the loop limits here.
std::string big_request() {
    std::string s = R"({"outline":[)";
    for (int i = 0; i < 100000; ++i) {
        if (i) s += ',';
        // x grows by 10 per corner, so no two corners coincide, while y jumps about below 100000:
        // corner 1 is (10.5, 7919) and corner 13 is (130.5, 2947).
        s += "{\"x\":" + std::to_string(i * 10) + ".5,\"y\":" + std::to_string((i * 7919) % 100000) + "}";
    }
    s += R"(],"ceilingHeightMm":2800,"reflectance":{"ceiling":0.8,"walls":0.5,"floor":0.2},"lights":[)";
    for (int i = 0; i < 1000; ++i) {
        if (i) s += ',';
        s += R"({"id":"L)" + std::to_string(i) + R"(","shape":{"kind":"rect","lengthMm":600,"widthMm":600},)"
             R"("position":{"x":)" + std::to_string(i * 3) + R"(,"y":1500},"mountingHeightMm":2800,"dimming":1,)"
             R"("photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})";
    }
    s += R"(],"settings":{"workPlaneMm":800,"maintenanceFactor":0.8}})";
    return s;
}

void BM_ReadLargeRequest(benchmark::State& state) {
    const std::string text = big_request();
    for (auto _ : state) {
        auto r = oreth::space::read_request(text);
        if (!r.ok() || r->outline.size() != 100000 || r->lights.size() != 1000) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadLargeRequest)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
