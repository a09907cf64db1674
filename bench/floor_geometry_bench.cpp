// The floor geometry build against the single-space geometries of the same rooms: 6 x 5 x 3 m
// rooms in a row at 0.3 m patches, with their receivers, joined by 0.9 x 2.1 m doors (every
// third door through a 0.2 m wall, the others in zero-thickness walls). One run each, on
// kThreads workers; the ratios, the split of the build and the peak resident growth are
// reported as counters of the "FloorGeometry/Report" run.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include "floor/geometry.h"
#include "floor/pairs.h"
#include "floor/receivers.h"
#include "floor/sparse.h"
#include "floor/zones.h"
#include "radiosity/cache.h"
#include "results/points.h"
#include "support/radiosity_rooms.h"
#include "support/room_builders.h"

namespace {

using namespace oreth;
using radiosity::points::Receiver;

constexpr int kThreads = 6;
constexpr double kSize = 0.3;

struct Floor {
    floor::spec::FloorModel model;
    std::vector<results::points::Points> points;
    std::vector<double> sizes;

    [[nodiscard]] std::vector<std::span<const Receiver>> receivers() const {
        std::vector<std::span<const Receiver>> out;
        for (const results::points::Points& p : points) out.emplace_back(p.receivers);
        return out;
    }
};

// Room k spans x from its start, 6 m long and 5 m deep; the door to room k + 1 sits at y 2.05 …
// 2.95 in its east wall (edge 1) and the next room's west wall (edge 3).
Floor rooms(std::size_t n) {
    Floor f;
    double x = 0.0;
    std::vector<double> starts;
    for (std::size_t k = 0; k < n; ++k) {
        starts.push_back(x);
        x += 6.0 + (k % 3 == 2 ? 0.2 : 0.0);
    }
    for (std::size_t k = 0; k < n; ++k) {
        room::RoomSpec spec = test::room_of(test::rect(starts[k], 0, starts[k] + 6, 5), 3.0);
        std::size_t opening = 0;
        if (k > 0) spec.apertures.push_back(test::aperture(opening++, 3, 2.05, 2.95, 0.0, 2.1));
        if (k + 1 < n) spec.apertures.push_back(test::aperture(opening++, 1, 2.05, 2.95, 0.0, 2.1));
        space::SpaceModel m;
        m.room = test::build_room(spec);
        m.reflectance.ceiling = 0.8;
        m.reflectance.walls = 0.5;
        m.reflectance.floor = 0.2;
        m.settings.work_plane = 0.8;
        m.settings.wall_band = std::pair{0.5, 2.0};
        f.points.push_back(std::move(results::points::points(m)).value());
        f.model.spaces.push_back(std::move(m));
        f.sizes.push_back(kSize);
    }
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const floor::spec::PortalSide a{2.05, 2.95, 0.0, 2.1, k, 1};
        const floor::spec::PortalSide b{2.05, 2.95, 0.0, 2.1, k + 1, 3};
        f.model.portals.push_back({"door", "door", a, b});
    }
    return f;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A "Vm…:" figure of /proc/self/status, in KiB (`field` with its colon).
std::uint64_t status_kb(std::string_view field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (std::string_view(line).substr(0, field.size()) == field) return std::stoull(line.substr(field.size()));
    return 0;
}

std::shared_ptr<floor::geometry::FloorGeometry> build(const Floor& f) {
    return std::move(floor::geometry::FloorGeometry::build(f.model, f.sizes, f.receivers(), true)).value();
}

double single_spaces(const Floor& f) {
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t s = 0; s < f.model.spaces.size(); ++s)
        benchmark::DoNotOptimize(radiosity::cache::Geometry::build(f.model.spaces[s].room, f.points[s].receivers, kSize));
    return seconds_since(t0);
}

void BM_FloorBuild(benchmark::State& state) {
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, kThreads);
    const Floor f = rooms(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(build(f));
}
BENCHMARK(BM_FloorBuild)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SingleSpaceBuilds(benchmark::State& state) {
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, kThreads);
    const Floor f = rooms(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(single_spaces(f));
}
BENCHMARK(BM_SingleSpaceBuilds)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Everything in one run: the ratios and the build's parts.
void BM_Report(benchmark::State& state) {
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, kThreads);
    const Floor four = rooms(4);
    const Floor eight = rooms(8);
    for (auto _ : state) {
        const double singles = single_spaces(four);

        // Peak resident growth of one build: the peak is reset first (Linux clear_refs 5).
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        const std::uint64_t before_kb = status_kb("VmRSS:");
        auto t0 = std::chrono::steady_clock::now();
        std::shared_ptr<floor::geometry::FloorGeometry> g = build(four);
        const double floor4 = seconds_since(t0);
        const std::uint64_t peak_kb = status_kb("VmHWM:");

        t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(build(eight));
        const double floor8 = seconds_since(t0);

        // A hit: the key from the spaces' points, its hash and the lookup.
        floor::geometry::FloorCache cache(8);
        {
            std::vector<std::uint64_t> key = floor::geometry::floor_key(four.model, four.points, four.sizes, true);
            const std::uint64_t h = radiosity::cache::fnv1a(key);
            cache.insert(std::move(key), h, g);
        }
        t0 = std::chrono::steady_clock::now();
        constexpr int kHits = 20;
        for (int k = 0; k < kHits; ++k) {
            const std::vector<std::uint64_t> key = floor::geometry::floor_key(four.model, four.points, four.sizes, true);
            benchmark::DoNotOptimize(cache.lookup(key, radiosity::cache::fnv1a(key)));
        }
        const double hit = seconds_since(t0) / kHits;

        // The build's parts, each on its own.
        const floor::zones::Layout& layout = g->layout;
        t0 = std::chrono::steady_clock::now();
        floor::pairs::Factors raw = floor::pairs::factors(four.model, layout, g->mesh);
        const double factors = seconds_since(t0);
        std::size_t cross = 0;
        t0 = std::chrono::steady_clock::now();
        for (std::size_t a = 0; a < layout.zones.size(); ++a) {
            if (layout.zones[a].source.is_portal()) cross += floor::pairs::zone_pairs(layout, g->mesh, a, a, {}).size();
            for (std::size_t b = a + 1; b < layout.zones.size(); ++b) {
                const std::vector<floor::zones::Path> paths = floor::zones::paths(layout.joins, a, b);
                if (!paths.empty()) cross += floor::pairs::zone_pairs(layout, g->mesh, a, b, paths).size();
            }
        }
        const double cross_s = seconds_since(t0);
        t0 = std::chrono::steady_clock::now();
        const std::vector<std::span<const Receiver>> rs = four.receivers();
        for (std::size_t s = 0; s < four.model.spaces.size(); ++s)
            benchmark::DoNotOptimize(floor::receivers::space_rows(four.model, layout, g->mesh, s, rs[s]));
        const double receivers_s = seconds_since(t0);
        t0 = std::chrono::steady_clock::now();
        const floor::sparse::Balanced balanced = floor::sparse::balance(raw.matrix, g->mesh.area);
        const double balance_s = seconds_since(t0);
        const std::size_t own = (g->matrix.entries() - 2 * cross) / 2;

        state.counters["floor4_over_singles"] = floor4 / singles;
        state.counters["floor8_over_floor4"] = floor8 / floor4;
        state.counters["hit_over_build_pct"] = 100.0 * hit / floor4;
        state.counters["floor4_ms"] = 1e3 * floor4;
        state.counters["singles4_ms"] = 1e3 * singles;
        state.counters["floor8_ms"] = 1e3 * floor8;
        state.counters["hit_us"] = 1e6 * hit;
        state.counters["own_rows_ms"] = 1e3 * (factors - cross_s);
        state.counters["cross_pairs_ms"] = 1e3 * cross_s;
        state.counters["receivers_ms"] = 1e3 * receivers_s;
        state.counters["balance_ms"] = 1e3 * balance_s;
        state.counters["balance_steps"] = static_cast<double>(balanced.steps);
        state.counters["patches"] = static_cast<double>(g->mesh.owner.size());
        state.counters["cross_per_own_pair"] = static_cast<double>(cross) / static_cast<double>(own);
        state.counters["bytes_MiB"] = static_cast<double>(g->bytes()) / 1048576.0;
        state.counters["peak_growth_over_bytes"] =
            static_cast<double>(peak_kb - before_kb) * 1024.0 / static_cast<double>(g->bytes());
    }
}
BENCHMARK(BM_Report)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
