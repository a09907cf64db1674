// Rounding, checking and writing a space result with a full 500 × 500 work-plane grid and a
// wall band, the largest result a request can produce.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "results/finite.h"
#include "results/json.h"
#include "results/round.h"

namespace {

using namespace oreth::results;

// Times three steps on a synthetic space result: rounding it, checking it for non-finite numbers,
// and writing it as JSON. The result holds two grids and a band of four walls, and is filled by
// formula before each timed loop, so no lighting is computed. The grid statistics are fixed
// figures, not derived from the cells.
GridResult big_grid(std::size_t n) {
    GridResult g;
    g.nx = n;
    g.ny = n;
    g.initial.resize(n * n);
    g.maintained.resize(n * n);
    for (std::size_t i = 0; i < n * n; ++i) {
        if (i % 7 == 3) continue;  // masked-off cells
        const double v = 300.0 + 200.0 * std::sin(0.001 * static_cast<double>(i));
        g.initial[i] = v;
        g.maintained[i] = v * 0.8;
    }
    g.stats = {{n * n, 310.0, 100.0, 500.0, 0.3, 0.2}, {n * n, 248.0, 80.0, 400.0, 0.3, 0.2}};
    return g;
}

SpaceResult big_result() {
    SpaceResult r;
    r.work_plane = big_grid(500);
    r.floor = big_grid(500);
    BandResult band;
    for (std::size_t w = 0; w < 4; ++w) {
        // The 500 and 10 have to multiply to the number of values pushed below, 5000 for each of
        // the two lists.
        BandWall wall{w, 500, 10, {}, {}, {}};
        for (std::size_t k = 0; k < 5000; ++k) {
            wall.initial.push_back(100.0 + 1e-3 * static_cast<double>(k));
            wall.maintained.push_back(80.0 + 1e-3 * static_cast<double>(k));
        }
        band.walls.push_back(wall);
    }
    r.wall_band = band;
    return r;
}

void BM_RoundResult(benchmark::State& state) {
    const SpaceResult r = big_result();
    for (auto _ : state) {
        // rounded() is called on an rvalue, so each pass gives up its own copy and r stays
        // unrounded for the next. The time of the copy is therefore part of the figure.
        SpaceResult copy = r;
        benchmark::DoNotOptimize(std::move(copy).rounded());
    }
}
BENCHMARK(BM_RoundResult)->Unit(benchmark::kMillisecond);

void BM_CheckFinite(benchmark::State& state) {
    const SpaceResult r = big_result();
    for (auto _ : state) benchmark::DoNotOptimize(finite::check_finite(r).ok());
}
BENCHMARK(BM_CheckFinite)->Unit(benchmark::kMillisecond);

void BM_WriteResult(benchmark::State& state) {
    // Rounded once up front, so the loop times the writing alone.
    const SpaceResult r = big_result().rounded();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = to_json(r);
        // Every pass writes the same r, so the size from the last pass stands for all of them in
        // the byte rate.
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_WriteResult)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
