// The space computation of a reference office (10 x 5 x 3 m, eight 600 x 600 mm luminaires from
// a hand-written IES file, eight desks, default grid, wall band, glare and maintenance): cold
// with an empty geometry cache, and a cache hit; and a room meshed into about 5000 patches.
// Run the big room alone (--benchmark_filter=BigRoom) to read its peak memory from "peak_mb".

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "radiosity/cache.h"
#include "results/compute.h"
#include "space/model.h"
#include "space/request.h"

namespace {

using namespace oreth;

// A recessed 600 x 600 mm panel, 3600 lm, rotationally symmetric.
const char* const kPanelIes =
    "IESNA:LM-63-2002\n"
    "[TEST] bench panel\n"
    "[LUMINAIRE] recessed panel 600 x 600\n"
    "TILT=NONE\n"
    "1 3600 1 7 1 1 2 0.6 0.6 0\n"
    "1 1 36\n"
    "0 15 30 45 60 75 90\n"
    "0\n"
    "1150 1110 990 800 560 280 0\n";

space::PointMm pt(double x, double y) { return space::PointMm{x, y}; }

space::SpaceRequest office(double w_mm, double d_mm, std::optional<double> patch_mm) {
    space::SpaceRequest r;
    r.outline = {pt(0, 0), pt(w_mm, 0), pt(w_mm, d_mm), pt(0, d_mm)};
    r.ceiling_height_mm = 3000;
    r.reflectance.ceiling = 0.7;
    r.reflectance.walls = 0.5;
    r.reflectance.floor = 0.2;
    r.settings.work_plane_mm = 800;
    r.settings.maintenance = space::MaintenanceDto{0.9, 0.95, 0.9, 0.95};
    r.settings.maintenance_factor = ((0.9 * 0.95) * 0.9) * 0.95;
    r.settings.wall_band = space::WallBandDto{500, 2500};
    r.settings.glare = true;
    r.settings.patch_mm = patch_mm;
    for (int i = 0; i < 8; ++i) {
        space::LightDto l;
        char id[8];
        std::snprintf(id, sizeof id, "L%d", i + 1);
        l.id = id;
        l.shape.value = space::ShapeRect{600, 600};
        l.position = pt(w_mm * (0.125 + 0.25 * (i % 4)), d_mm * (i < 4 ? 0.25 : 0.75));
        l.mounting_height_mm = 2990;
        l.dimming = 1.0;
        l.watts = 36;
        l.photometry.value = space::PhotometryFile{photometry::FileFormat::Ies, kPanelIes};
        r.lights.push_back(std::move(l));
    }
    space::FurnitureDto f;
    f.reflectance = 0.4;
    for (int i = 0; i < 8; ++i) {
        space::BoxDto b;
        b.position = pt(w_mm * (0.125 + 0.25 * (i % 4)), d_mm * (i < 4 ? 0.3 : 0.7));
        b.size = space::SizeDto{1600, 800, 750};
        f.items.push_back(b);
    }
    r.furniture = f;
    return r;
}

const space::SpaceModel& reference() {
    static const space::SpaceModel m = [] {
        auto r = space::SpaceModel::from_request(office(10000, 5000, std::nullopt));
        if (!r) {
            std::fprintf(stderr, "reference office: %s\n", r.error().message.c_str());
            std::abort();
        }
        return std::move(r).value();
    }();
    return m;
}

double peak_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void Cold(benchmark::State& state) {
    const space::SpaceModel& m = reference();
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
BENCHMARK(Cold)->Unit(benchmark::kMillisecond)->UseRealTime();

void CacheHit(benchmark::State& state) {
    const space::SpaceModel& m = reference();
    radiosity::cache::GeometryCache cache;
    (void)results::compute::compute_space(m, cache);
    for (auto _ : state) {
        auto s = results::compute::compute_space(m, cache);
        if (!s || !s->cache_hit) state.SkipWithError("expected a cache hit");
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(CacheHit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The radiosity geometry of the reference office alone (mesh, form factors, receiver factors):
// the part of a cold computation that the cache saves.
void GeometryOnly(benchmark::State& state) {
    const space::SpaceModel& m = reference();
    const auto p = results::points::points(m);
    const double s = results::compute::patch_size(m.room.outline, m.room.ceiling, m.settings.patch);
    for (auto _ : state) {
        auto g = radiosity::cache::Geometry::build(m.room, p->receivers, s);
        benchmark::DoNotOptimize(g);
    }
}
BENCHMARK(GeometryOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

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
