// Direct light on the patches of a furnished office from a grid of downlights and a cosine cove
// strip, and the receiver factors of a work-plane grid, on 8 worker threads.

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include "direct/emitter.h"
#include "photometry/table.h"
#include "radiosity/direct.h"
#include "radiosity/mesh.h"
#include "radiosity/points.h"
#include "support/radiosity_rooms.h"
#include "support/room_builders.h"

namespace {

using namespace oreth;
using geom::V3;

// Times two radiosity calls over one shared scene: the direct light on its mesh patches, and the
// factors of a grid of receivers. The scene is built on the first call of scene() and kept in a
// static, so both benchmarks read the same room, mesh, lights and receivers, and building it stays
// outside the timed loops. Each benchmark caps TBB at kThreads for as long as its local
// global_control lives.
constexpr int kThreads = 8;

// Samples an intensity at each whole degree from 0 to 180, giving 181 angles and 181 values for
// the single C-plane. Without `cosine` the curve is c * c + 0.05 up to and including 60 degrees,
// then zero: 1.05 at 0, 0.30 at 60, 0 at 61.
std::shared_ptr<const photometry::IntensityTable> table(bool cosine) {
    std::vector<double> g, v;
    for (int i = 0; i <= 180; ++i) {
        g.push_back(i);
        // The cosine turns negative past 90 degrees; the clamp makes the upper half of the cosine
        // curve zero.
        const double c = std::max(std::cos(i * 3.141592653589793 / 180.0), 0.0);
        v.push_back(cosine ? c : (i <= 60 ? c * c + 0.05 : 0.0));
    }
    return std::make_shared<const photometry::IntensityTable>(
        photometry::IntensityTable::make(photometry::Symmetry::Rotational, {0.0}, g, v).value());
}

// A 12 x 8 x 3 m office with eight desks, meshed at 0.5 m.
struct Scene {
    room::Room room;
    radiosity::mesh::Mesh mesh;
    std::vector<direct::Emitter> lights;
    std::vector<radiosity::points::Receiver> receivers;
};

const Scene& scene() {
    static const Scene s = [] {
        room::RoomSpec spec = test::room_of(test::rect(0, 0, 12, 8), 3.0);
        std::size_t i = 0;
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 4; ++col, ++i) {
                // The last desk (row 1, col 3) spans x 9.4 to 11.0 and y 5.0 to 5.8, inside the 12
                // x 8 plan. New counts or spacings must keep it there.
                const double x0 = 1.0 + col * 2.8, y0 = 1.5 + row * 3.5;
                spec.boxes.push_back(test::box(i, x0, y0, x0 + 1.6, y0 + 0.8, 0.72, 0.75));
            }
        Scene out;
        out.room = test::build_room(spec);
        out.mesh = radiosity::mesh::mesh_faces(out.room.faces, 0.5);
        const auto down = table(false);
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 3; ++y)
                out.lights.push_back(direct::Emitter{direct::Point{V3{1.5 + 3.0 * x, 1.3 + 2.7 * y, 2.95}, direct::Frame{}},
                                                     "d", down, 300.0});
        const direct::Frame up{V3{0, 0, 1}, V3{1, 0, 0}, V3{0, 1, 0}};
        // The segment length is given by hand and has to follow its end points: 11.8 - 0.2 = 11.6.
        out.lights.push_back(direct::Emitter{direct::Path{{direct::Segment{V3{0.2, 0.2, 2.6}, V3{11.8, 0.2, 2.6}, 11.6, up}}},
                                             "cove", table(true), 100.0});
        // Cell centres at a 0.5 m pitch, 24 by 16, give 384 receivers. They lie at 0.8 m, just
        // above the desk tops at 0.75 m.
        for (double x = 0.25; x < 12.0; x += 0.5)
            for (double y = 0.25; y < 8.0; y += 0.5) out.receivers.push_back({V3{x, y, 0.8}, V3{0, 0, 1}});
        return out;
    }();
    return s;
}

void BM_PatchDirect(benchmark::State& state) {
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, kThreads);
    const Scene& s = scene();
    for (auto _ : state) {
        std::vector<double> e = radiosity::direct::patch_direct(s.mesh, s.lights, s.room);
        benchmark::DoNotOptimize(e.data());
    }
    state.counters["patches"] = static_cast<double>(s.mesh.patches.size());
    state.counters["emitters"] = static_cast<double>(s.lights.size());
}
// Wall time is needed here, since the default CPU time covers the main thread and leaves out the
// work done on TBB workers.
BENCHMARK(BM_PatchDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReceiverFactors(benchmark::State& state) {
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, kThreads);
    const Scene& s = scene();
    for (auto _ : state) {
        std::vector<double> r = radiosity::points::receiver_factors(s.mesh, s.room, s.receivers);
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["patches"] = static_cast<double>(s.mesh.patches.size());
    state.counters["receivers"] = static_cast<double>(s.receivers.size());
}
BENCHMARK(BM_ReceiverFactors)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
