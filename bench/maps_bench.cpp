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

void Warm(benchmark::State& state) {
    const space::SpaceModel& m = reference();
    tbb::global_control workers(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
    radiosity::cache::GeometryCache cache;
    (void)maps::compute_maps(m, cache, maps::MapOptions{}, "maps");
    double solve = 0.0, build = 0.0;
    std::uint64_t texels = 0;
    for (auto _ : state) {
        auto r = maps::compute_maps(m, cache, maps::MapOptions{}, "maps");
        if (!r || !r->cache_hit) {
            state.SkipWithError("expected maps over a cached geometry");
            break;
        }
        solve += r->solve_ms;
        build += r->maps_ms;
        texels = r->maps.texels;
        benchmark::DoNotOptimize(r);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["solve_ms"] = solve / n;
    state.counters["maps_ms"] = build / n;
    state.counters["texels"] = static_cast<double>(texels);
}
BENCHMARK(Warm)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

void Cold(benchmark::State& state) {
    const space::SpaceModel& m = reference();
    tbb::global_control workers(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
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
    auto s = results::compute::solve_space(m, cache);
    if (!s) {
        state.SkipWithError(s.error().message.c_str());
        return;
    }
    const auto& g = std::get<results::compute::Cached>(s->patches).geometry;
    std::vector<double> exitance(s->rho.size());
    for (std::size_t i = 0; i < exitance.size(); ++i) exitance[i] = s->rho[i] * s->light.patch[i];
    const double base = *maps::MapOptions::texel_for(maps::MapOptions{}, m, "maps");
    for (auto _ : state) {
        maps::Maps out = maps::build_maps(m, g->mesh, exitance, base);
        benchmark::DoNotOptimize(out);
    }
    // Where reflected light is gathered: coarse points, and floor texels near items.
    double coarse = 0.0, exact = 0.0;
    for (const room::Face& f : m.room.faces) {
        if (!maps::grid::textured(f)) continue;
        const maps::TexelGrid fine = maps::TexelGrid::direct(f, base);
        coarse += static_cast<double>(maps::TexelGrid::coarse(f, fine).size());
        if (f.kind != room::FaceKind::Floor) continue;
        for (const geom::P2& p : fine.dilated(f))
            for (const auto& hole : f.holes)
                if (geom::boundary_distance(hole, p.x, p.y) < 0.3) {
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
    const std::vector<double> zero(mesh.patches.size(), 0.0);
    const double base = *maps::MapOptions::texel_for(maps::MapOptions{}, m, "maps");
    for (auto _ : state) {
        maps::Maps out = maps::build_maps(m, mesh, zero, base);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(DirectOnly)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
