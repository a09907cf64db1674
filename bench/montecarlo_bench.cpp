// Rates of the photon tracer's pieces on one core, each beside the closest-hit rate of the
// ray-casting world (unit directions, 10 000 m) on the same furnished room: emission from 8
// rectangular lights on one generic table and from one 361 × 181 full table, scattering off an
// uncoated and a coated surface, the cell lookup over 64 grids, one job's tallies made and
// merged on 250 000 cells, and 8 threads tracing on shared against private scenes and sources.
// Then whole runs on the reference office (below).

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <memory>
#include <random>
#include <vector>

#include "direct/emitter.h"
#include "direct/frame.h"
#include "montecarlo/bsdf.h"
#include "montecarlo/cells.h"
#include "montecarlo/emit.h"
#include "montecarlo/scene.h"
#include "montecarlo/outcome.h"
#include "montecarlo/tally.h"
#include "photometry/generic.h"
#include "photometry/table.h"
#include "support/reference_office.h"
#include "support/world_scene.h"
#include "world/world.h"

namespace {

using namespace oreth;
using geom::V3;
using montecarlo::Stream;

// Rays or photons per iteration in the one-core loops, 65 536. Item counts are multiplied by it,
// so the reported rates are per ray and not per iteration.
constexpr std::size_t kRays = 1 << 16;

const std::vector<room::Face>& room_faces() {
    static const auto faces = testing::furnished_room(165, 2024);
    return faces;
}

// One scene for the whole process, with reflectance 0.5 on each face. BM_EightThreadsShared reads
// it from eight threads; the language makes the first construction of a local static thread-safe.
const montecarlo::Scene& scene() {
    static const montecarlo::Scene s(room_faces(), std::vector<double>(room_faces().size(), 0.5),
                                     montecarlo::Coats{});
    return s;
}

// Two parallel arrays: o[i] is the origin of the ray with direction d[i], so both must grow
// together.
struct Rays {
    std::vector<V3> o, d;
};

// Random origins inside the room, kept 0.01 away from its bounds. The same rays serve the hit,
// scatter and cell lookup benchmarks, so those rates are measured on the same input.
const Rays& rays() {
    static const Rays r = [] {
        Rays out;
        std::mt19937_64 rng(5);
        std::uniform_real_distribution<double> ux(0.01, testing::kRoomX - 0.01), uy(0.01, testing::kRoomY - 0.01),
            uz(0.01, testing::kRoomZ - 0.01);
        std::normal_distribution<double> g;
        for (std::size_t i = 0; i < kRays; ++i) {
            out.o.push_back({ux(rng), uy(rng), uz(rng)});
            // Three independent normal values scaled to unit length are spread evenly over the
            // sphere. Uniform values from a cube would crowd towards its corners.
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
    // Adding up the hits uses each result, and DoNotOptimize on the sum keeps the compiler from
    // dropping the loop. The other rate loops do the same with their sums.
    for (auto _ : state)
        for (std::size_t i = 0; i < kRays; ++i) hits += w.hit(r.o[i], r.d[i], 10'000.0).has_value();
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRays));
}
BENCHMARK(BM_Hit)->Unit(benchmark::kMillisecond);

// Eight lights in a row, x from 1.0 to 9.4 in steps of 1.2, each with its frame argument 15 higher
// than the last. They share one table through the shared_ptr.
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
    // Values go in plane by plane, so (k, j) sits at k * 181 + j. The cosine reaches zero at j =
    // 100, where j * 0.9 is 90 degrees, and the rows beyond are set to 0 instead of going
    // negative. The factor in k doesn't close by itself: it is 2.2 at k = 0 but about 1.86 at k =
    // 360, so the last plane is overwritten with the first.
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

// The stream lives outside the loop and runs on from one iteration to the next, so later
// iterations draw new photons instead of repeating the first 65 536.
void emit_rate(benchmark::State& state, const montecarlo::Sources& src) {
    Stream s(1, 0, 0);
    double sum = 0.0;
    for (auto _ : state)
        for (std::size_t i = 0; i < kRays; ++i) sum += src.emit(s).direction.z;
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRays));
}

void BM_EmitGenericRects(benchmark::State& state) {
    // Static because the library may call the function several times while it settles on an
    // iteration count; the sources are then built only once.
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
            // Mirrors directions that point below the surface, so wo lies on the side of the
            // normal: (0.6, 0, -0.8) becomes (0.6, 0, 0.8) and keeps its length.
            if (wo.z < 0.0) wo.z = -wo.z;
            auto sc = montecarlo::bsdf::scatter(n, wo, coat, s, 0.5);
            // scatter can return nothing, which counts as weight 0.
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
                // Clears cells 0, 9, 18 and so on up to 657, which is 74 of the 660 in a tile.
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
    // Sums the indices found and not their number, so the value itself is used; a miss adds 0.
    // Only x and y of the ray origins matter here.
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
    // The 8192 target cells are drawn before timing, two for each of the 4096 photons, so the loop
    // measures the tallies and not the random generator.
    std::vector<std::size_t> where(8192);
    for (std::size_t& c : where) c = rng() % cells;
    for (auto _ : state) {
        // Made anew in each iteration on purpose: setting up 250 000 cells is part of the cost of
        // a job. The batch lives outside the loop and keeps adding up.
        montecarlo::Counts job(cells);
        for (std::size_t i = 0; i < where.size(); ++i) {
            // One crossing in four is direct, so a job makes 2048 direct and 6144 indirect
            // additions.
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
    // A photon that meets nothing within the distance has no surface to scatter off and adds 0.
    if (!hit) return 0.0;
    const room::Face& f = sc.world().faces()[hit->face];
    const montecarlo::Surface& surf = sc.surface(hit->face);
    // The photon travels towards the face, while scatter takes the direction pointing away from
    // it, hence the minus. The face index of the hit selects both the geometry and the surface
    // data, so the two must keep the same order.
    auto out = montecarlo::bsdf::scatter(f.normal, -p.direction, surf.coat, s, surf.albedo);
    return out ? out->weight : 0.0;
}

// Bounces per thread and iteration, 16 384. The library adds up the items of the threads, so the
// reported rate is for all eight together.
constexpr std::size_t kBounces = 1 << 14;

void BM_EightThreadsShared(benchmark::State& state) {
    // A local static, so the eight threads read the same sources, as they do the scene from
    // scene().
    static const montecarlo::Sources src(rect_lights());
    // The thread index goes into the stream, so each thread follows its own photons. The private
    // variant uses the same numbers and so the same streams, which leaves sharing as the
    // difference between the two.
    Stream s(9, static_cast<std::uint64_t>(state.thread_index()), 0);
    double sum = 0.0;
    for (auto _ : state)
        for (std::size_t i = 0; i < kBounces; ++i) sum += bounce(scene(), src, s);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBounces));
}
BENCHMARK(BM_EightThreadsShared)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(8);

void BM_EightThreadsPrivate(benchmark::State& state) {
    // Locals, so each thread builds its own lights, table and scene. The threads start the timed
    // loop together after this setup, which is therefore not measured.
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

// Whole runs on the reference office (10 × 5 × 3 m, eight panels, eight desks), every
// reflectance 0.5, closed, photons traced in "traced" mode, beside `World::hit` on the rays such
// a run casts: cosine-distributed rays leaving points of the room's faces. The ratios:
// 2 × photons/s against rays/s on one thread (about two casts a photon), 8 threads against 8
// single-thread runs at once, and a 250 000-cell grid against the default 50 cells.

const space::SpaceModel& grey_office() {
    static const space::SpaceModel m = [] {
        space::SpaceRequest r = oreth::test::office(10000, 5000, std::nullopt);
        r.reflectance = space::ReflectanceDto{0.5, 0.5, 0.5, {}};
        // The request may come without furniture, so the reflectance is set only where there is
        // some.
        if (r.furniture) r.furniture->reflectance = 0.5;
        auto model = space::SpaceModel::from_request(r);
        // There is no benchmark state to report to at this point, and no run makes sense without
        // the model, so the process stops.
        if (!model) std::abort();
        return std::move(model).value();
    }();
    return m;
}

const montecarlo::Scene& office_scene() {
    static const montecarlo::Scene s = montecarlo::Scene::of_space(grey_office(), montecarlo::Coats{});
    return s;
}

// The default grid of the office: 10 × 5 cells of 1 m at 0.8 m; or about 250 000 cells.
results::GridResult office_grid(std::size_t nx, std::size_t ny) {
    results::GridResult g;
    // Lengths here are in millimetres: 800 is the 0.8 m plane.
    g.height_mm = 800.0;
    // 10 × 5 cells give a spacing of 1000 by 1000; 707 × 354 give about 14.1 by 14.1 and 250 278
    // cells.
    g.spacing_mm = {10000.0 / static_cast<double>(nx), 5000.0 / static_cast<double>(ny)};
    // The origin is the centre of the first cell, half a spacing in from the corner: (500, 500) on
    // the default grid.
    g.origin_mm = {g.spacing_mm.x / 2, g.spacing_mm.y / 2};
    g.nx = nx;
    g.ny = ny;
    g.initial.assign(nx * ny, 0.0);
    return g;
}

montecarlo::McOutcome office_run(std::uint64_t photons, std::size_t batches, const results::GridResult& grid) {
    montecarlo::McOptions o;
    o.photons = photons;
    o.batches = batches;
    o.direct = montecarlo::DirectMode::Traced;
    // The call takes a list of grids; the wrappers let it refer to the caller's grid without a
    // copy, so that grid must outlive the call.
    const std::reference_wrapper<const results::GridResult> grids[] = {std::cref(grid)};
    return montecarlo::on_work_planes(office_scene(), grey_office().emitters, grids, o.direct, o);
}

const Rays& face_rays() {
    static const Rays r = [] {
        Rays out;
        const auto& faces = office_scene().world().faces();
        std::vector<double> cdf;
        double total = 0.0;
        // Running sums of the areas, used to pick faces by size. Areas 50 and 15 give 50 and 65.
        for (const room::Face& f : faces) cdf.push_back(total += f.area);
        std::mt19937_64 rng(11);
        std::uniform_real_distribution<double> u01(0.0, 1.0);
        Stream s(11, 0, 0);
        while (out.o.size() < kRays) {
            // Finds the first running sum not below the draw, so a larger face is picked more
            // often: with sums 50 and 65, a draw of 0.9 gives 58.5 and picks the second face. The
            // min on the next line keeps the index valid should the search run to the end.
            const auto k = static_cast<std::size_t>(std::lower_bound(cdf.begin(), cdf.end(), u01(rng) * total) - cdf.begin());
            const room::Face& f = faces[std::min(k, faces.size() - 1)];
            // A face without an outline has no box to draw from, and apertures give no rays.
            // Either way the loop draws again, and it ends only when kRays rays have been
            // accepted.
            if (f.outline.empty() || f.kind == room::FaceKind::Aperture) continue;
            double ulo = f.outline[0].x, uhi = ulo, vlo = f.outline[0].y, vhi = vlo;
            for (const geom::P2& p : f.outline) {
                ulo = std::min(ulo, p.x), uhi = std::max(uhi, p.x), vlo = std::min(vlo, p.y), vhi = std::max(vhi, p.y);
            }
            const double u = ulo + (uhi - ulo) * u01(rng), v = vlo + (vhi - vlo) * u01(rng);
            // The point was drawn from the box around the outline, so it may lie off the face. It
            // is then dropped and the next turn picks a face anew.
            if (!f.contains(u, v)) continue;
            // Lifts the origin slightly off the face along its normal, so that the ray does not
            // meet its own face at distance zero.
            out.o.push_back((f.origin + f.u * u + f.v * v) + f.normal * 1e-7);
            out.d.push_back(montecarlo::bsdf::cosine(f.normal, s));
        }
        return out;
    }();
    return r;
}

void BM_OfficeHitCosineRays(benchmark::State& state) {
    const world::World& w = office_scene().world();
    const Rays& r = face_rays();
    std::size_t hits = 0;
    for (auto _ : state)
        for (std::size_t i = 0; i < kRays; ++i) hits += w.hit(r.o[i], r.d[i], 10'000.0).has_value();
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRays));
}
BENCHMARK(BM_OfficeHitCosineRays)->Unit(benchmark::kMillisecond);

// The tracer's own query on the same rays: the face turned towards the ray among coincident ones.
void BM_OfficeHitFacingCosineRays(benchmark::State& state) {
    const world::World& w = office_scene().world();
    const Rays& r = face_rays();
    std::size_t hits = 0;
    for (auto _ : state)
        for (std::size_t i = 0; i < kRays; ++i) hits += w.hit_facing(r.o[i], r.d[i], 10'000.0).has_value();
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRays));
}
BENCHMARK(BM_OfficeHitFacingCosineRays)->Unit(benchmark::kMillisecond);

// Items are photons; one thread.
void BM_OfficeRunOneThread(benchmark::State& state) {
    // Holds TBB to one thread for as long as it lives, which covers the whole loop.
    const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    const results::GridResult grid = office_grid(10, 5);
    std::uint64_t traced = 0;
    // Adds the photon count the run reports, so the rate rests on that figure and not on the
    // number asked for.
    for (auto _ : state) traced += office_run(400'000, 2, grid).photons;
    state.SetItemsProcessed(static_cast<std::int64_t>(traced));
}
BENCHMARK(BM_OfficeRunOneThread)->Unit(benchmark::kMillisecond);

// One run on `threads` threads, against `threads` one-thread runs side by side (each in its own
// one-thread arena). Items are photons; the rate is over the wall time.
void BM_OfficeRunThreads(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const results::GridResult grid = office_grid(10, 5);
    tbb::task_arena arena(threads);
    std::uint64_t traced = 0;
    // The photons grow with the threads: 8 × 400 000 = 3 200 000, the same total as eight runs in
    // BM_OfficeRunsSideBySide, so the two wall times compare directly.
    for (auto _ : state) arena.execute([&] { traced += office_run(static_cast<std::uint64_t>(threads) * 400'000, 2, grid).photons; });
    state.SetItemsProcessed(static_cast<std::int64_t>(traced));
}
BENCHMARK(BM_OfficeRunThreads)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OfficeRunsSideBySide(benchmark::State& state) {
    const int runs = static_cast<int>(state.range(0));
    const results::GridResult grid = office_grid(10, 5);
    std::uint64_t traced = 0;
    for (auto _ : state) {
        std::vector<std::thread> side;
        // One slot per run, each written by its own thread, so no lock is needed. The slots are
        // read only after all threads have been joined.
        std::vector<std::uint64_t> done(static_cast<std::size_t>(runs), 0);
        for (int k = 0; k < runs; ++k)
            side.emplace_back([&, k] {
                // An arena of one keeps the run on the thread that enters it; otherwise TBB
                // workers could join in and the runs would not be single-threaded.
                tbb::task_arena one(1);
                one.execute([&] { done[static_cast<std::size_t>(k)] = office_run(400'000, 2, grid).photons; });
            });
        for (std::thread& t : side) t.join();
        for (const std::uint64_t d : done) traced += d;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(traced));
}
// The benchmark's own thread mostly waits in join, so its CPU time would say little; wall time is
// what counts.
BENCHMARK(BM_OfficeRunsSideBySide)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// 2 000 000 photons in 16 batches on all cores, over the default grid and over 707 × 354 cells.
void BM_OfficeRunGridCells(benchmark::State& state) {
    const auto nx = static_cast<std::size_t>(state.range(0)), ny = static_cast<std::size_t>(state.range(1));
    const results::GridResult grid = office_grid(nx, ny);
    for (auto _ : state) benchmark::DoNotOptimize(office_run(2'000'000, 16, grid).lost_lm);
    state.counters["cells"] = static_cast<double>(nx * ny);
}
BENCHMARK(BM_OfficeRunGridCells)->Args({10, 5})->Args({707, 354})->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on one thread, where only the work per photon counts.
void BM_OfficeRunGridCellsOneThread(benchmark::State& state) {
    const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    const auto nx = static_cast<std::size_t>(state.range(0)), ny = static_cast<std::size_t>(state.range(1));
    const results::GridResult grid = office_grid(nx, ny);
    // 400 000 photons here. The photon and batch counts are the same for both grids, so the
    // difference between the two rows comes from the number of cells.
    for (auto _ : state) benchmark::DoNotOptimize(office_run(400'000, 16, grid).lost_lm);
    state.counters["cells"] = static_cast<double>(nx * ny);
}
BENCHMARK(BM_OfficeRunGridCellsOneThread)->Args({10, 5})->Args({707, 354})->Unit(benchmark::kMillisecond);

// The resident peak of one 2-batch run on about 250 000 cells, from a reset of the peak:
// 2 000 000 against 20 000 000 photons.
long peak_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // VmHWM is the peak resident size of the process in KiB. The text after the six characters of
    // the label is padding, the number and a unit; stol skips the padding and stops at the unit.
    // Without such a line the result is 0.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

void BM_OfficeRunPeakMemory(benchmark::State& state) {
    const results::GridResult grid = office_grid(707, 354);
    long peak = 0;
    for (auto _ : state) {
        // Writing 5 resets the peak to the current resident size, so earlier benchmarks don't
        // count. The temporary stream closes at the end of the statement, which puts the write
        // before the run.
        std::ofstream("/proc/self/clear_refs") << "5";
        benchmark::DoNotOptimize(office_run(static_cast<std::uint64_t>(state.range(0)), 2, grid).lost_lm);
        peak = std::max(peak, peak_kib());
    }
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
}
// One iteration per photon count, since the peak is wanted and not an average time. Comparing the
// two rows shows whether memory grows with the photons.
BENCHMARK(BM_OfficeRunPeakMemory)->Arg(2'000'000)->Arg(20'000'000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
