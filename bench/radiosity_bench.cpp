// Form factors of empty and furnished rooms: pair throughput on one worker, and the whole
// build (raw rows, reciprocity, balancing) on 1 and 8 workers.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <tbb/task_arena.h>

#include "radiosity/balance.h"
#include "radiosity/matrix.h"
#include "radiosity/mesh.h"
#include "support/radiosity_rooms.h"

namespace {

using namespace oreth;

/// The patch size that meshes the faces into about `target` patches (bisection on the count).
double size_for(const std::vector<room::Face>& faces, std::size_t target) {
    double lo = 0.01, hi = 5.0;
    for (int k = 0; k < 40; ++k) {
        const double mid = std::sqrt(lo * hi);
        if (radiosity::mesh::mesh_faces(faces, mid).patches.size() > target) lo = mid;
        else hi = mid;
    }
    return hi;
}

const room::Room& empty_room() {
    static const room::Room r = test::build_room(test::room_of(test::rect(0, 0, 10, 8), 3.0));
    return r;
}

const room::Room& furnished_l() {
    static const room::Room r = [] {
        room::RoomSpec s = test::room_of({geom::P2{0, 0}, geom::P2{10, 0}, geom::P2{10, 5}, geom::P2{6, 5},
                                          geom::P2{6, 9}, geom::P2{0, 9}},
                                         3.0);
        s.apertures.push_back(test::aperture(0, 0, 1.0, 4.0, 0.9, 2.1));
        s.apertures.push_back(test::aperture(1, 1, 1.0, 3.5, 0.9, 2.1));
        std::size_t k = 0;
        for (const double x : {1.0, 3.5, 7.0})
            for (const double y : {1.0, 3.0}) s.boxes.push_back(test::box(k++, x, y, x + 1.6, y + 0.8, 0.0, 0.75));
        for (const double y : {5.5, 7.5}) s.boxes.push_back(test::box(k++, 1.0, y, 2.6, y + 0.8, 0.0, 0.75));
        s.boxes.push_back(test::box(k++, 4.0, 8.5, 5.8, 8.95, 0.0, 2.0));  // a cabinet at the wall
        s.solids.push_back(test::solid(test::rect(4.0, 6.0, 4.5, 6.5)));
        return test::build_room(s);
    }();
    return r;
}

struct Case {
    const room::Room* room;
    radiosity::mesh::Mesh mesh;
};

Case make(const room::Room& r, std::size_t target) {
    return Case{&r, radiosity::mesh::mesh_faces(r.faces, size_for(r.faces, target))};
}

void report(benchmark::State& state, const Case& c) {
    const double n = static_cast<double>(c.mesh.patches.size());
    state.counters["patches"] = n;
    state.counters["pairs/s"] =
        benchmark::Counter(n * (n - 1) / 2, benchmark::Counter::kIsIterationInvariantRate);
}

// Raw rows only, one worker: evaluated pairs per second per core.
void BM_RawRowsOneWorker(benchmark::State& state, const room::Room& (*room)(), std::size_t target) {
    const Case c = make(room(), target);
    tbb::task_arena one(1);
    for (auto _ : state)
        one.execute([&] { benchmark::DoNotOptimize(radiosity::matrix::raw_rows(c.mesh, *c.room)); });
    report(state, c);
}

// The whole build: raw rows, reciprocity and balancing.
void BM_FormFactors(benchmark::State& state, const room::Room& (*room)(), std::size_t target) {
    const Case c = make(room(), target);
    tbb::task_arena arena(static_cast<int>(state.range(0)));
    for (auto _ : state)
        arena.execute([&] { benchmark::DoNotOptimize(radiosity::matrix::form_factors(c.mesh, *c.room)); });
    report(state, c);
}

// Balancing alone, over the reciprocal exchanges of the room (the furnished room runs all 200
// sweeps); each pass starts from a fresh copy of the unbalanced matrix.
void BM_Balance(benchmark::State& state, const room::Room& (*room)(), std::size_t target) {
    const Case c = make(room(), target);
    const std::size_t n = c.mesh.patches.size();
    std::vector<double> a;
    for (const radiosity::patch::Patch& p : c.mesh.patches) a.push_back(p.area);
    // The reciprocal exchanges G_ij = (A_i F_ij + A_j F_ji) / 2 of the raw rows.
    radiosity::matrix::RawRows f = radiosity::matrix::raw_rows(c.mesh, *c.room);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            const double g = (a[i] * f.values[i * n + j] + a[j] * f.values[j * n + i]) * 0.5;
            f.values[i * n + j] = g;
            f.values[j * n + i] = g;
        }
    tbb::task_arena arena(static_cast<int>(state.range(0)));
    base::BulkVector<double> g;
    std::size_t sweeps = 0;
    for (auto _ : state) {
        g = f.values;
        arena.execute([&] { sweeps = radiosity::balance::balance(g, n, a).count; });
        benchmark::DoNotOptimize(g.data());
    }
    state.counters["sweeps"] = static_cast<double>(sweeps);
}

BENCHMARK_CAPTURE(BM_RawRowsOneWorker, empty_2000, empty_room, 2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawRowsOneWorker, furnished_l_2000, furnished_l, 2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormFactors, empty_2000, empty_room, 2000)
    ->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FormFactors, furnished_l_2000, furnished_l, 2000)
    ->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Balance, furnished_l_2000, furnished_l, 2000)
    ->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FormFactors, empty_5000, empty_room, 5000)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
