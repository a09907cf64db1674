/*
 * Times is_simple and is_simple_all_pairs on the same jittered circular outlines, built before the
 * timed loop so only the test itself is measured. Both run at 1000 and 10000 vertices, where they
 * compare directly; is_simple goes on to 300000.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "geom/poly2.h"

namespace {

using oreth::geom::P2;

/// A simple outline of n points around a 50 m circle with a 5 mm jitter in radius, like a traced
/// curved plan.
std::vector<P2> jagged_star(std::size_t n) {
    // A fixed seed, so both benchmarks get the same polygon for the same n.
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> radius(49.995, 50.005);
    std::vector<P2> p;
    p.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The angle stops one step short of a full turn, so the last vertex doesn't repeat the
        // first: n = 4 gives 0, 90, 180 and 270 degrees.
        const double a = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
        const double r = radius(rng);
        p.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return p;
}

void BM_IsSimpleStar(benchmark::State& state) {
    const std::vector<P2> p = jagged_star(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(oreth::geom::is_simple(p));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_IsSimpleStar)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

void BM_IsSimpleAllPairsStar(benchmark::State& state) {
    const std::vector<P2> p = jagged_star(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(oreth::geom::is_simple_all_pairs(p));
}
BENCHMARK(BM_IsSimpleAllPairsStar)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
