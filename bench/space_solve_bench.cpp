// The space computation of a reference office (10 x 5 x 3 m, eight 600 x 600 mm luminaires from
// a hand-written IES file, eight desks, default grid, wall band, glare and maintenance): cold
// with an empty geometry cache, and a cache hit; and a room meshed into about 5000 patches.
// Run the big room alone (--benchmark_filter=BigRoom) to read its peak memory from "peak_mb".

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <tbb/global_control.h>

#include <cstdio>
#include <string>
#include <vector>

#include "radiosity/cache.h"
#include "results/compute.h"
#include "space/model.h"
#include "space/request.h"
#include "support/reference_office.h"

namespace {

using namespace oreth;

using test::office;
using test::reference;

double peak_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// The argument is the number of workers.
void Cold(benchmark::State& state) {
    const space::SpaceModel& m = reference();
    tbb::global_control workers(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
    std::size_t patches = 0;
    for (auto _ : state) {
        radiosity::cache::GeometryCache cache;
        auto s = results::compute::compute_space(m, cache);
        if (!s) state.SkipWithError(s.error().message.c_str());
        else patches = s->result.interreflection ? s->result.interreflection->patches : 0;
        benchmark::DoNotOptimize(s);
    }
    state.counters["patches"] = static_cast<double>(patches);
    state.counters["receivers"] = static_cast<double>(results::points::points(m)->receivers.size());
}
BENCHMARK(Cold)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void CacheHit(benchmark::State& state) {
    const space::SpaceModel& m = reference();
    tbb::global_control workers(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
    radiosity::cache::GeometryCache cache;
    (void)results::compute::compute_space(m, cache);
    for (auto _ : state) {
        auto s = results::compute::compute_space(m, cache);
        if (!s || !s->cache_hit) state.SkipWithError("expected a cache hit");
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(CacheHit)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The radiosity geometry of the reference office alone (mesh, form factors, receiver factors):
// the part of a cold computation that the cache saves.
void GeometryOnly(benchmark::State& state) {
    const space::SpaceModel& m = reference();
    tbb::global_control workers(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
    const auto p = results::points::points(m);
    const double s = results::compute::patch_size(m.room.outline, m.room.ceiling, m.settings.patch);
    for (auto _ : state) {
        auto g = radiosity::cache::Geometry::build(m.room, p->receivers, s);
        benchmark::DoNotOptimize(g);
    }
}
BENCHMARK(GeometryOnly)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BigRoom(benchmark::State& state) {
    // 20 x 12 m at 390 mm patches: close to the 5000-patch limit
    static const space::SpaceModel m = [] {
        auto r = space::SpaceModel::from_request(office(20000, 12000, 390));
        if (!r) {
            std::fprintf(stderr, "big room: %s\n", r.error().message.c_str());
            std::abort();
        }
        return std::move(r).value();
    }();
    std::size_t patches = 0;
    for (auto _ : state) {
        radiosity::cache::GeometryCache cache;
        auto s = results::compute::compute_space(m, cache);
        if (!s) state.SkipWithError(s.error().message.c_str());
        else patches = s->result.interreflection ? s->result.interreflection->patches : 0;
        benchmark::DoNotOptimize(s);
    }
    state.counters["patches"] = static_cast<double>(patches);
    state.counters["counted"] =
        static_cast<double>(results::compute::patch_count(m.room.faces, 0.39));
    state.counters["peak_mb"] = peak_mb();
}
BENCHMARK(BigRoom)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
