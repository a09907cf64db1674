// Floor computation against the same rooms computed one by one: N rooms of 5 x 5 x 3 m in a
// row, four lights each, 0.4 m patches; unjoined, or joined by 0.9 x 2.1 m doors in the shared
// walls. Every iteration starts from empty caches unless it measures a cache hit. The argument
// is the number of workers of the data-parallel pool.

#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <tbb/global_control.h>

#include "floor/compute.h"
#include "floor/geometry.h"
#include "floor/spec.h"
#include "radiosity/cache.h"
#include "results/points.h"
#include "results/compute.h"
#include "space/model.h"
#include "support/space_requests.h"

namespace {

using namespace oreth;

// Builds room i of n as a request in millimetres, on top of the test office: it spans x from 5000
// i to 5000 (i + 1), so room 2 lies between 10000 and 15000 and shares a wall with rooms 1 and 3.
// The first room gets no west door and the last no east door.
space::SpaceRequest room_request(std::size_t i, std::size_t n, bool doors) {
    space::SpaceRequest r = test::office();
    const double x0 = 5000.0 * static_cast<double>(i);
    r.outline = test::rect_mm(x0, 0, x0 + 5000, 5000);
    r.settings.grid_mm = 500;
    r.settings.patch_mm = 400;
    if (doors && i + 1 < n) r.apertures.push_back({1, 2000, 2900, 0, 2100});  // wall x = x0 + 5, from (x0 + 5, 0)
    // Edge 3 runs back from y = 5000, so its offsets mirror those of edge 1: 2100 to 3000 along it
    // is y = 2900 down to 2000, the same opening as the neighbour's 2000 to 2900.
    if (doors && i > 0) r.apertures.push_back({3, 2100, 3000, 0, 2100});      // wall x = x0, from (x0, 5)
    for (double x : {1250.0, 3750.0})
        for (double y : {1250.0, 3750.0}) {
            space::LightDto l;
            // The list's size before the push is also the light's index, which keeps the generated
            // ids distinct within a room.
            l.id = std::to_string(r.lights.size());
            l.shape.value = space::ShapeDto::Point{};
            l.position = space::PointMm{x0 + x, y};
            l.mounting_height_mm = 2900;
            l.dimming = 1.0;
            l.lumens = 2000;
            l.photometry.value = space::PhotometryDto::Generic{photometry::GenericProfile::Lambertian, 120.0};
            r.lights.push_back(std::move(l));
        }
    return r;
}

// Validates each request into a space model and, with doors, adds the n - 1 portals between
// neighbours. Portals name their spaces by index, so the spaces must stay in row order.
floor::spec::FloorModel rooms(std::size_t n, bool doors) {
    floor::spec::FloorModel f;
    for (std::size_t i = 0; i < n; ++i) {
        auto m = space::SpaceModel::from_request(room_request(i, n, doors));
        // A refused room ends the whole process, so callers get a complete floor and need no check
        // of their own.
        if (!m.ok()) {
            std::fprintf(stderr, "%s: %s\n", m.error().field.c_str(), m.error().message.c_str());
            std::abort();
        }
        f.spaces.push_back(std::move(m).value());
    }
    if (doors)
        for (std::size_t i = 0; i + 1 < n; ++i) {
            floor::spec::PortalSpec p;
            // The sides repeat the apertures of room_request in metres: 2000 to 2900 on edge 1
            // becomes 2.0 to 2.9, and 2100 to 3000 on edge 3 becomes 2.1 to 3.0. Change both
            // places together.
            p.a = floor::spec::PortalSide{2.0, 2.9, 0.0, 2.1, i, 1};
            p.b = floor::spec::PortalSide{2.1, 3.0, 0.0, 2.1, i + 1, 3};
            f.portals.push_back(p);
        }
    return f;
}

// Scales in place, so factors accumulate over calls; only the emitters change, not the rooms or
// their patch sizes.
void scale_lights(floor::spec::FloorModel& f, double factor) {
    for (space::SpaceModel& s : f.spaces)
        for (direct::Emitter& e : s.emitters) e.scale *= factor;
}

void report_rss(benchmark::State& state) {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives ru_maxrss in KiB. It is the peak of the process so far and never falls, so it
    // includes what earlier benchmarks in the same run used.
    state.counters["peak_rss_mb"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_SpacesCold(benchmark::State& state) {
    // The limit holds while this object lives, so it must stay in scope for the whole timed loop.
    tbb::global_control pool(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
    const floor::spec::FloorModel f = rooms(static_cast<std::size_t>(state.range(1)), false);
    for (auto _ : state) {
        for (const space::SpaceModel& s : f.spaces) {
            // A new cache for each room, not just each iteration: the rooms are alike apart from
            // position and doors, and none may profit from another's entry.
            radiosity::cache::GeometryCache cache;
            auto r = results::compute::compute_space(s, cache);
            benchmark::DoNotOptimize(r);
        }
    }
}

void BM_FloorCold(benchmark::State& state) {
    tbb::global_control pool(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
    const floor::spec::FloorModel f = rooms(static_cast<std::size_t>(state.range(1)), state.range(2) != 0);
    for (auto _ : state) {
        floor::geometry::FloorCache cache;
        auto r = floor::compute::compute_floor(f, cache);
        // SkipWithError does not leave the loop body; this pass runs to its end and no further one
        // starts.
        if (!r.ok()) state.SkipWithError(r.error().message.c_str());
        benchmark::DoNotOptimize(r);
    }
    report_rss(state);
}

// The floor geometry alone (meshes, pairs, receiver rows, balancing): what a cold floor spends
// before its light is computed.
void BM_FloorGeometryBuild(benchmark::State& state) {
    tbb::global_control pool(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
    const floor::spec::FloorModel f = rooms(static_cast<std::size_t>(state.range(1)), state.range(2) != 0);
    // Points, sizes and slices are made outside the timed loop and share the order of f.spaces.
    // The slices are views that own nothing, so pts is filled before they are taken and must
    // outlive the builds.
    std::vector<results::points::Points> pts;
    std::vector<double> sizes;
    std::vector<std::span<const radiosity::points::Receiver>> slices;
    for (const space::SpaceModel& s : f.spaces) pts.push_back(std::move(results::points::points(s)).value());
    for (std::size_t k = 0; k < f.spaces.size(); ++k) {
        // Dereferenced without a test, which relies on room_request setting patch_mm.
        sizes.push_back(*f.spaces[k].settings.patch);
        slices.emplace_back(pts[k].receivers);
    }
    for (auto _ : state) {
        auto g = floor::geometry::FloorGeometry::build(f, sizes, slices, true);
        benchmark::DoNotOptimize(g);
    }
}

void BM_SpacesHitNewLumens(benchmark::State& state) {
    tbb::global_control pool(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
    floor::spec::FloorModel f = rooms(static_cast<std::size_t>(state.range(1)), false);
    radiosity::cache::GeometryCache cache;
    // Warms the one cache shared by all rooms before timing starts; the results are dropped.
    for (const space::SpaceModel& s : f.spaces) (void)results::compute::compute_space(s, cache);
    double factor = 1.0;
    for (auto _ : state) {
        // Alternates 1.25 and 0.8, whose product is 1: the lights stand at 1.25, 1.0, 1.25 and so
        // on times their first output, so each pass differs from the one before without drifting.
        factor = factor > 1.0 ? 0.8 : 1.25;
        scale_lights(f, factor);
        for (const space::SpaceModel& s : f.spaces) {
            auto r = results::compute::compute_space(s, cache);
            benchmark::DoNotOptimize(r);
        }
    }
}

void BM_FloorHitNewLumens(benchmark::State& state) {
    tbb::global_control pool(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
    floor::spec::FloorModel f = rooms(static_cast<std::size_t>(state.range(1)), false);
    // Filled by one untimed computation, then kept across iterations.
    floor::geometry::FloorCache cache;
    (void)floor::compute::compute_floor(f, cache);
    double factor = 1.0;
    for (auto _ : state) {
        factor = factor > 1.0 ? 0.8 : 1.25;
        scale_lights(f, factor);
        auto r = floor::compute::compute_floor(f, cache);
        // Guards the meaning of the figure: a miss would time a geometry build as well. The ok
        // test comes first because cache_hit is readable only on success.
        if (!r.ok() || !r->cache_hit) state.SkipWithError("expected a floor-cache hit");
        benchmark::DoNotOptimize(r);
    }
}

// Arguments: workers, rooms (, doors).
BENCHMARK(BM_SpacesCold)->Args({1, 4})->Args({8, 4})->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time is used because the work is spread over pool threads, which the main thread's
// processor time would not count.
BENCHMARK(BM_FloorCold)
    ->Args({1, 4, 0})
    ->Args({8, 4, 0})
    ->Args({1, 4, 1})
    ->Args({8, 4, 1})
    ->Args({1, 16, 1})
    ->Args({8, 16, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FloorGeometryBuild)
    ->Args({1, 4, 0})
    ->Args({1, 4, 1})
    ->Args({1, 16, 1})
    ->Args({8, 4, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SpacesHitNewLumens)->Args({1, 4})->Args({8, 4})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorHitNewLumens)->Args({1, 4})->Args({8, 4})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Stands outside the unnamed namespace because the main it defines must be the global one.
BENCHMARK_MAIN();
