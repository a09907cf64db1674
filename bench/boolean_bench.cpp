// Union, intersection and difference of item footprints and room outlines of tens of points.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geom/boolean.h"

namespace {

using oreth::geom::P2;
using namespace oreth::geom::boolean;

// Even vertices lie at r1 and odd ones at r0, counter-clockwise, so n should be even for them to
// alternate around the whole ring. With n = 4 the shape is a plain rhombus.
std::vector<P2> star(double cx, double cy, double r0, double r1, int n) {
    std::vector<P2> p;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * std::numbers::pi * i / n;
        const double r = (i % 2 == 0) ? r1 : r0;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return p;
}

void BM_Combine(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto op = static_cast<BoolOp>(state.range(1));
    const auto a = star(0.0, 0.0, 2.0, 3.0, n);
    // The centres are about 1.48 apart, less than either star's inner radius, so the two always
    // overlap and no operation gets disjoint input.
    const auto b = star(1.3, 0.7, 1.5, 2.5, n);
    for (auto _ : state) {
        auto rings = combine(a, b, op);
        benchmark::DoNotOptimize(rings);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Combine)->ArgsProduct({{4, 16, 64}, {0, 1, 2}});

void BM_OverlapArea(benchmark::State& state) {
    const std::vector<P2> a{{0, 0}, {1.2, 0}, {1.2, 0.8}, {0, 0.8}};
    // The rectangles share 0.6 by 0.5, an area of 0.3.
    const std::vector<P2> b{{0.6, 0.3}, {1.8, 0.3}, {1.8, 1.1}, {0.6, 1.1}};
    for (auto _ : state) benchmark::DoNotOptimize(overlap_area(a, b));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OverlapArea);

}  // namespace

BENCHMARK_MAIN();
