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

#include <sys/resource.h>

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

// The process's processor time (all threads, user and system), seconds: on a machine shared
// with other work it measures the work done better than the wall clock does.
double cpu_now() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Wall and processor time since a start.
struct Clock {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    double cpu = cpu_now();
};
struct Spent {
    double wall = 0.0;
    double cpu = 0.0;
};
Spent since(const Clock& c) {
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - c.wall).count(), cpu_now() - c.cpu};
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

Spent single_spaces(const Floor& f) {
    const Clock c;
    for (std::size_t s = 0; s < f.model.spaces.size(); ++s)
        benchmark::DoNotOptimize(radiosity::cache::Geometry::build(f.model.spaces[s].room, f.points[s].receivers, kSize));
    return since(c);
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
        const Spent singles = single_spaces(four);

        // Peak resident growth of one build: the peak is reset first (Linux clear_refs 5).
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        const std::uint64_t before_kb = status_kb("VmRSS:");
        Clock c;
        std::shared_ptr<floor::geometry::FloorGeometry> g = build(four);
        const Spent floor4 = since(c);
        const std::uint64_t peak_kb = status_kb("VmHWM:");

        c = Clock{};
        benchmark::DoNotOptimize(build(eight));
        const Spent floor8 = since(c);

        // A hit: the key from the spaces' points, its hash and the lookup.
        floor::geometry::FloorCache cache(8);
        {
            std::vector<std::uint64_t> key = floor::geometry::floor_key(four.model, four.points, four.sizes, true);
            const std::uint64_t h = radiosity::cache::fnv1a(key);
            cache.insert(std::move(key), h, g);
        }
        c = Clock{};
        constexpr int kHits = 20;
        for (int k = 0; k < kHits; ++k) {
            const std::vector<std::uint64_t> key = floor::geometry::floor_key(four.model, four.points, four.sizes, true);
            benchmark::DoNotOptimize(cache.lookup(key, radiosity::cache::fnv1a(key)));
        }
        const double hit = since(c).wall / kHits;

        // The build's parts, each on its own (processor time).
        const floor::zones::Layout& layout = g->layout;
        c = Clock{};
        floor::pairs::Factors raw = floor::pairs::factors(four.model, layout, g->mesh);
        const Spent factors = since(c);
        std::size_t cross = 0;
        c = Clock{};
        for (std::size_t a = 0; a < layout.zones.size(); ++a) {
            if (layout.zones[a].source.is_portal()) cross += floor::pairs::zone_pairs(layout, g->mesh, a, a, {}).size();
            for (std::size_t b = a + 1; b < layout.zones.size(); ++b) {
                const std::vector<floor::zones::Path> paths = floor::zones::paths(layout.joins, a, b);
                if (!paths.empty()) cross += floor::pairs::zone_pairs(layout, g->mesh, a, b, paths).size();
            }
        }
        const Spent cross_s = since(c);
        c = Clock{};
        const std::vector<std::span<const Receiver>> rs = four.receivers();
        for (std::size_t s = 0; s < four.model.spaces.size(); ++s)
            benchmark::DoNotOptimize(floor::receivers::space_rows(four.model, layout, g->mesh, s, rs[s]));
        const Spent receivers_s = since(c);
        c = Clock{};
        const floor::sparse::Balanced balanced = floor::sparse::balance(raw.matrix, g->mesh.area);
        const Spent balance_s = since(c);
        const std::size_t own = (g->matrix.entries() - 2 * cross) / 2;

        state.counters["cpu_floor4_over_singles"] = floor4.cpu / singles.cpu;
        state.counters["cpu_floor8_over_floor4"] = floor8.cpu / floor4.cpu;
        state.counters["wall_floor4_over_singles"] = floor4.wall / singles.wall;
        state.counters["wall_floor8_over_floor4"] = floor8.wall / floor4.wall;
        state.counters["hit_over_build_pct"] = 100.0 * hit / floor4.wall;
        state.counters["floor4_ms"] = 1e3 * floor4.wall;
        state.counters["singles4_ms"] = 1e3 * singles.wall;
        state.counters["floor8_ms"] = 1e3 * floor8.wall;
        state.counters["hit_us"] = 1e6 * hit;
        state.counters["cpu_own_rows_s"] = factors.cpu - cross_s.cpu;
        state.counters["cpu_cross_pairs_s"] = cross_s.cpu;
        state.counters["cpu_receivers_s"] = receivers_s.cpu;
        state.counters["cpu_balance_s"] = balance_s.cpu;
        state.counters["cpu_singles4_s"] = singles.cpu;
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
