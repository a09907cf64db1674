// Rates of the photon tracer's pieces on one core, each beside the closest-hit rate of the
// ray-casting world (unit directions, 10 000 m) on the same furnished room: emission from 8
// rectangular lights on one generic table and from one 361 × 181 full table, scattering off an
// uncoated and a coated surface, the cell lookup over 64 grids, one job's tallies made and
// merged on 250 000 cells, and 8 threads tracing on shared against private scenes and sources.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "direct/emitter.h"
#include "direct/frame.h"
#include "montecarlo/bsdf.h"
#include "montecarlo/cells.h"
#include "montecarlo/emit.h"
#include "montecarlo/scene.h"
#include "montecarlo/tally.h"
#include "photometry/generic.h"
#include "photometry/table.h"
#include "support/world_scene.h"
#include "world/world.h"

namespace {

using namespace oreth;
using geom::V3;
using montecarlo::Stream;

constexpr std::size_t kRays = 1 << 16;

const std::vector<room::Face>& room_faces() {
    static const auto faces = testing::furnished_room(165, 2024);
    return faces;
}

const montecarlo::Scene& scene() {
    static const montecarlo::Scene s(room_faces(), std::vector<double>(room_faces().size(), 0.5),
                                     montecarlo::Coats{});
    return s;
}

struct Rays {
    std::vector<V3> o, d;
};

const Rays& rays() {
    static const Rays r = [] {
        Rays out;
        std::mt19937_64 rng(5);
        std::uniform_real_distribution<double> ux(0.01, testing::kRoomX - 0.01), uy(0.01, testing::kRoomY - 0.01),
            uz(0.01, testing::kRoomZ - 0.01);
        std::normal_distribution<double> g;
        for (std::size_t i = 0; i < kRays; ++i) {
            out.o.push_back({ux(rng), uy(rng), uz(rng)});
            out.d.push_back(geom::unit({g(rng), g(rng), g(rng)}));
        }
        return out;
    }();
    return r;
}

void BM_Hit(benchmark::State& state) {
    const world::World& w = scene().world();
    const Rays& r = rays();
    std::size_t hits = 0;
    for (auto _ : state)
        for (std::size_t i = 0; i < kRays; ++i) hits += w.hit(r.o[i], r.d[i], 10'000.0).has_value();
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRays));
}
BENCHMARK(BM_Hit)->Unit(benchmark::kMillisecond);

std::vector<direct::Emitter> rect_lights() {
    auto g = photometry::generic::generate(photometry::GenericProfile::CosinePower, 60.0);
    auto table = std::make_shared<const photometry::IntensityTable>(g.ok() ? g->table : photometry::IntensityTable{});
    std::vector<direct::Emitter> out;
    for (int i = 0; i < 8; ++i)
        out.push_back(direct::Emitter{direct::Rect{{1.0 + 1.2 * i, 4.5, 2.9}, direct::point_frame(15.0 * i, 0.0), 1.2, 0.3}, "r",
                       table, 3.0});
    return out;
}

std::vector<direct::Emitter> full_table_light() {
    std::vector<double> c, g, v;
    for (int k = 0; k <= 360; ++k) c.push_back(k);
    for (int j = 0; j <= 180; ++j) g.push_back(j);
    for (int k = 0; k <= 360; ++k)
        for (int j = 0; j <= 180; ++j)
            v.push_back(j <= 100 ? 200.0 * (1.2 + std::cos(k * 0.05)) * std::cos(j * 0.9 * 3.14159265 / 180.0) : 0.0);
    // Plane 360 repeats plane 0.
    for (int j = 0; j <= 180; ++j) v[360 * 181 + j] = v[j];
    auto t = photometry::IntensityTable::make(photometry::Symmetry::Full, c, g, v);
    auto table = std::make_shared<const photometry::IntensityTable>(t.ok() ? std::move(t).value()
                                                                           : photometry::IntensityTable{});
    return {direct::Emitter{direct::Point{{6, 4.5, 2.9}, direct::Frame{}}, "f", table, 3.0}};
}

void emit_rate(benchmark::State& state, const montecarlo::Sources& src) {
    Stream s(1, 0, 0);
    double sum = 0.0;
    for (auto _ : state)
        for (std::size_t i = 0; i < kRays; ++i) sum += src.emit(s).direction.z;
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRays));
}

void BM_EmitGenericRects(benchmark::State& state) {
    static const montecarlo::Sources src(rect_lights());
    emit_rate(state, src);
}
BENCHMARK(BM_EmitGenericRects)->Unit(benchmark::kMillisecond);

void BM_EmitFullTable(benchmark::State& state) {
    static const montecarlo::Sources src(full_table_light());
    emit_rate(state, src);
}
BENCHMARK(BM_EmitFullTable)->Unit(benchmark::kMillisecond);

void scatter_rate(benchmark::State& state, const std::optional<montecarlo::Coat>& coat) {
    const Rays& r = rays();
    Stream s(2, 0, 0);
    const V3 n{0.0, 0.0, 1.0};
    double sum = 0.0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < kRays; ++i) {
            V3 wo = r.d[i];
            if (wo.z < 0.0) wo.z = -wo.z;
            auto sc = montecarlo::bsdf::scatter(n, wo, coat, s, 0.5);
            sum += sc ? sc->weight : 0.0;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRays));
}

void BM_ScatterUncoated(benchmark::State& state) { scatter_rate(state, std::nullopt); }
BENCHMARK(BM_ScatterUncoated)->Unit(benchmark::kMillisecond);

void BM_ScatterCoated(benchmark::State& state) { scatter_rate(state, montecarlo::Coat{0.09, 1.5}); }
BENCHMARK(BM_ScatterCoated)->Unit(benchmark::kMillisecond);

// 64 grids of 8 × 8 tiles over the room, 0.05 m cells, every cell masked but one in nine.
const montecarlo::GridSet& grids() {
    static const montecarlo::GridSet set = [] {
        std::vector<montecarlo::GridSpec> specs;
        std::vector<std::vector<bool>> masks;
        const double w = testing::kRoomX / 8, h = testing::kRoomY / 8;
        for (int gy = 0; gy < 8; ++gy)
            for (int gx = 0; gx < 8; ++gx) {
                const std::size_t nx = 30, ny = 22;
                specs.push_back({gx * w, gy * h, w / nx, h / ny, nx, ny, 0.8});
                std::vector<bool> m(nx * ny, true);
                for (std::size_t c = 0; c < m.size(); c += 9) m[c] = false;
                masks.push_back(std::move(m));
            }
        return montecarlo::GridSet(std::move(specs), std::move(masks));
    }();
    return set;
}

void BM_CellsIndex64Grids(benchmark::State& state) {
    const montecarlo::GridSet& set = grids();
    const Rays& r = rays();
    std::size_t found = 0;
    for (auto _ : state)
        for (std::size_t i = 0; i < kRays; ++i) found += set.index(r.o[i].x, r.o[i].y).value_or(0);
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRays));
}
BENCHMARK(BM_CellsIndex64Grids)->Unit(benchmark::kMillisecond);

// One job's tallies: 250 000 cells, 4096 photons crossing the plane about twice each, then
// merged into the batch. Items are jobs; compare the time per job with 4096 hits.
void BM_CountsJobMadeAndMerged(benchmark::State& state) {
    const std::size_t cells = 250'000;
    montecarlo::Counts batch(cells);
    std::mt19937_64 rng(3);
    std::vector<std::size_t> where(8192);
    for (std::size_t& c : where) c = rng() % cells;
    for (auto _ : state) {
        montecarlo::Counts job(cells);
        for (std::size_t i = 0; i < where.size(); ++i) {
            if (i % 4 == 0)
                job.add_direct(where[i], 1e-3);
            else
                job.add_indirect(where[i], 1e-4);
        }
        job.lost += 1e-3;
        batch += job;
    }
    benchmark::DoNotOptimize(batch.escaped);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_CountsJobMadeAndMerged)->Unit(benchmark::kMicrosecond);

// A photon's first bounce: emit, hit, scatter off the face met.
double bounce(const montecarlo::Scene& sc, const montecarlo::Sources& src, Stream& s) {
    const montecarlo::Photon p = src.emit(s);
    auto hit = sc.world().hit(p.origin, p.direction, 10'000.0);
    if (!hit) return 0.0;
    const room::Face& f = sc.world().faces()[hit->face];
    const montecarlo::Surface& surf = sc.surface(hit->face);
    auto out = montecarlo::bsdf::scatter(f.normal, -p.direction, surf.coat, s, surf.albedo);
    return out ? out->weight : 0.0;
}

constexpr std::size_t kBounces = 1 << 14;

void BM_EightThreadsShared(benchmark::State& state) {
    static const montecarlo::Sources src(rect_lights());
    Stream s(9, static_cast<std::uint64_t>(state.thread_index()), 0);
    double sum = 0.0;
    for (auto _ : state)
        for (std::size_t i = 0; i < kBounces; ++i) sum += bounce(scene(), src, s);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBounces));
}
BENCHMARK(BM_EightThreadsShared)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(8);

void BM_EightThreadsPrivate(benchmark::State& state) {
    const montecarlo::Sources src(rect_lights());
    const montecarlo::Scene sc(room_faces(), std::vector<double>(room_faces().size(), 0.5), montecarlo::Coats{});
    Stream s(9, static_cast<std::uint64_t>(state.thread_index()), 0);
    double sum = 0.0;
    for (auto _ : state)
        for (std::size_t i = 0; i < kBounces; ++i) sum += bounce(sc, src, s);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBounces));
}
BENCHMARK(BM_EightThreadsPrivate)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(8);

}  // namespace

BENCHMARK_MAIN();
