// Surface maps of the reference office (10 x 5 x 3 m, eight 600 x 600 mm luminaires from a
// hand-written IES file, eight desks, default grid, wall band, glare and maintenance) at the
// automatic texel size: the whole computation with the geometry cached, the same cold, and the
// maps alone over a solved space, on all workers and on eight.

#include <benchmark/benchmark.h>

#include <tbb/global_control.h>

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "maps/compute.h"
#include "maps/grid.h"
#include "maps/options.h"
#include "radiosity/cache.h"
#include "results/compute.h"
#include "space/model.h"
#include "space/request.h"
#include "support/reference_office.h"

namespace {

using namespace oreth;

using test::office;
using test::reference;

// Times compute_maps when the cache already holds the geometry, and splits the time into solving
// and map building from the figures each result carries.
void Warm(benchmark::State& state) {
    const space::SpaceModel& m = reference();
    // The limit on TBB threads holds as long as this object lives, so it has to outlast the timed
    // loop.
    tbb::global_control workers(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
    // Shared by all iterations. The untimed call below fills it, so the first timed one already
    // finds the geometry.
    radiosity::cache::GeometryCache cache;
    (void)maps::compute_maps(m, cache, maps::MapOptions{}, "maps");
    double solve = 0.0, build = 0.0;
    std::uint64_t texels = 0;
    for (auto _ : state) {
        auto r = maps::compute_maps(m, cache, maps::MapOptions{}, "maps");
        // A miss would time a cold run under the wrong name, so it ends the benchmark. The break
        // also keeps a failed result from being read below.
        if (!r || !r->cache_hit) {
            state.SkipWithError("expected maps over a cached geometry");
            break;
        }
        solve += r->solve_ms;
        build += r->maps_ms;
        texels = r->maps.texels;
        benchmark::DoNotOptimize(r);
    }
    // The two times are sums over the iterations and become means here; texels is simply the last
    // run's value.
    const double n = static_cast<double>(state.iterations());
    state.counters["solve_ms"] = solve / n;
    state.counters["maps_ms"] = build / n;
    state.counters["texels"] = static_cast<double>(texels);
}
// The work is spread over TBB workers, while the default CPU time covers the benchmark's own
// thread, so the rate goes by wall time.
BENCHMARK(Warm)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

void Cold(benchmark::State& state) {
    const space::SpaceModel& m = reference();
    tbb::global_control workers(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Made inside the loop so that no iteration profits from the geometry of the one before.
        radiosity::cache::GeometryCache cache;
        auto r = maps::compute_maps(m, cache, maps::MapOptions{}, "maps");
        if (!r) {
            state.SkipWithError(r.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(Cold)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void MapsOnly(benchmark::State& state) {
    const space::SpaceModel& m = reference();
    tbb::global_control workers(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
    radiosity::cache::GeometryCache cache;
    // Solved once before timing. g below refers into this result, so s has to stay alive through
    // the loops.
    auto s = results::compute::solve_space(m, cache);
    if (!s) {
        state.SkipWithError(s.error().message.c_str());
        return;
    }
    const auto& g = std::get<results::compute::Cached>(s->patches).geometry;
    std::vector<double> exitance(s->rho.size());
    // What a patch sends back is its reflectance times the light on it: 0.5 of 400 gives 200.
    for (std::size_t i = 0; i < exitance.size(); ++i) exitance[i] = s->rho[i] * s->light.patch[i];
    // Found once here, so choosing the texel size stays out of the timed loop.
    const double base = *maps::MapOptions::texel_for(maps::MapOptions{}, m, "maps");
    for (auto _ : state) {
        maps::Maps out = maps::build_maps(m, g->mesh, exitance, base);
        benchmark::DoNotOptimize(out);
    }
    // Where reflected light is gathered: coarse points, and floor texels near items.
    double coarse = 0.0, exact = 0.0;
    // Counted after the timed loop, so these figures cost no measured time.
    for (const room::Face& f : m.room.faces) {
        if (!maps::grid::textured(f)) continue;
        const maps::TexelGrid fine = maps::TexelGrid::direct(f, base);
        coarse += static_cast<double>(maps::TexelGrid::coarse(f, fine).size());
        if (f.kind != room::FaceKind::Floor) continue;
        for (const geom::P2& p : fine.dilated(f))
            for (const auto& hole : f.holes)
                if (geom::boundary_distance(hole, p.x, p.y) < 0.3) {
                    // A texel counts once however many holes are near: with two holes at 0.1 and
                    // 0.2 it still adds 1, because the break leaves the loop over holes.
                    exact += 1.0;
                    break;
                }
    }
    state.counters["coarse"] = coarse;
    state.counters["exact"] = exact;
    state.counters["patches"] = static_cast<double>(g->mesh.patches.size());
}
BENCHMARK(MapsOnly)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void DirectOnly(benchmark::State& state) {
    const space::SpaceModel& m = reference();
    tbb::global_control workers(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
    const radiosity::mesh::Mesh mesh = radiosity::mesh::mesh_faces(m.room.faces, 0.5);
    // With zero exitance on each patch there is no reflected light to gather, which leaves the
    // direct part. build_maps takes one value per patch, hence the size.
    const std::vector<double> zero(mesh.patches.size(), 0.0);
    const double base = *maps::MapOptions::texel_for(maps::MapOptions{}, m, "maps");
    for (auto _ : state) {
        maps::Maps out = maps::build_maps(m, mesh, zero, base);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(DirectOnly)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
