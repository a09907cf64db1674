// Room building of a furnished office, and the restricted sight test with a handful of occluders.

#include <cstddef>
#include <random>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "room/build.h"
#include "support/room_builders.h"

namespace {

using namespace oreth;
using geom::V3;

// A 40 m x 25 m office with 200 desks, in back-to-back pairs whose footprints touch, and a window band.
room::RoomSpec office() {
    room::RoomSpec s = test::room_of(test::rect(0, 0, 40, 25), 3.0);
    std::size_t i = 0;
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 10; ++col)
            for (int side = 0; side < 2; ++side) {
                const double x0 = 1.0 + col * 3.8, y0 = 1.0 + row * 2.3 + side * 0.8;
                s.boxes.push_back(test::box(i, x0, y0, x0 + 1.6, y0 + 0.8, 0.0, 0.75));
                ++i;
            }
    for (std::size_t k = 0; k < 8; ++k)
        s.apertures.push_back(test::aperture(k, 0, 1.0 + 4.8 * k, 4.8 * k + 4.6, 0.9, 2.4));
    return s;
}

void BM_BuildOffice(benchmark::State& state) {
    const room::RoomSpec spec = office();
    for (auto _ : state) {
        auto room = room::Room::build(spec);
        benchmark::DoNotOptimize(room.ok());
    }
}
BENCHMARK(BM_BuildOffice)->Unit(benchmark::kMillisecond);

// Two boxes, 8 of whose faces are tested per segment; in an L-shaped room (first argument 0, the
// plan test runs) or a rectangular one (1); random segments (second argument 0) or light to
// work plane (1).
void BM_RestrictedVisible(benchmark::State& state) {
    room::RoomSpec spec = state.range(0) == 0 ? test::room_of({{0, 0}, {12, 0}, {12, 6}, {6, 6}, {6, 10}, {0, 10}}, 3.0)
                                              : test::room_of(test::rect(0, 0, 12, 10), 3.0);
    spec.boxes.push_back(test::box(0, 2, 2, 3.6, 2.8, 0.0, 0.75));
    spec.boxes.push_back(test::box(1, 3, 4, 3.5, 4.5, 1.5, 2.0));
    auto built = room::Room::build(spec);
    const room::Room& room = built.value();
    std::vector<std::size_t> ids;
    room::Occluders::relevant(room.occluders, room.faces, V3{1, 1, 0}, V3{5, 5, 3}, room.faces.size(),
                              room.faces.size(), ids);
    ids.resize(8);
    const room::Restricted sight(room.outline, room.faces, ids);
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> xy(1.0, 5.0), z(0.0, 2.8);
    std::vector<std::pair<V3, V3>> segments;
    for (int k = 0; k < 1024; ++k) {
        if (state.range(1) == 0)  // anywhere to anywhere in the region
            segments.emplace_back(V3{xy(rng), xy(rng), z(rng)}, V3{xy(rng), xy(rng), z(rng)});
        else  // from lights under the ceiling down to the work plane
            segments.emplace_back(V3{xy(rng), xy(rng), 2.8}, V3{xy(rng), xy(rng), 0.8});
    }
    std::size_t k = 0;
    for (auto _ : state) {
        const auto& [p, q] = segments[k++ & 1023];
        benchmark::DoNotOptimize(sight.visible(p, q));
    }
    state.counters["occluders"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_RestrictedVisible)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});

// The plan test alone over the L-shaped outline of BM_RestrictedVisible: segments in the region
// of its occluders (argument 0), which lies clear of every wall line, or anywhere in the L's
// bounding box (1).
void BM_PlanCrossed(benchmark::State& state) {
    const geom::Outline outline = geom::Outline::make({{0, 0}, {12, 0}, {12, 6}, {6, 6}, {6, 10}, {0, 10}});
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> xy(state.range(0) == 0 ? 1.0 : 0.0, state.range(0) == 0 ? 5.0 : 12.0);
    std::vector<std::pair<geom::P2, geom::P2>> segments;
    for (int k = 0; k < 1024; ++k) segments.emplace_back(geom::P2{xy(rng), xy(rng)}, geom::P2{xy(rng), xy(rng)});
    std::size_t k = 0;
    for (auto _ : state) {
        const auto& [p, q] = segments[k++ & 1023];
        benchmark::DoNotOptimize(room::plan::outline_crossed(outline, p.x, p.y, q.x, q.y));
    }
}
BENCHMARK(BM_PlanCrossed)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
