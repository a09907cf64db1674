// Closest-hit and segment-blocking rates of the ray-casting world on a furnished room of about
// 1000 faces, the build time of 100 000 faces, and (when built with Embree) Embree's
// rtcIntersect1 / rtcOccluded1 on the same scene triangulated.

#include <benchmark/benchmark.h>

#include <atomic>
#include <random>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "support/world_scene.h"
#include "world/world.h"

#ifdef ORETH_HAVE_EMBREE
#include <embree3/rtcore.h>
#endif

namespace {

using oreth::geom::V3;
using oreth::world::World;

constexpr std::size_t kBoxes = 165;  // 6 room faces + 990 furniture faces
// Must stay a power of two: the loops wrap ray indices with & (kRays - 1).
constexpr std::size_t kRays = 1 << 16;

// Parallel arrays, one entry per ray: origin o, direction d for the closest-hit runs, and end
// point q for the blocking runs.
struct Rays {
    std::vector<V3> o, d, q;
};

// Made once from a fixed seed and shared by the World and the Embree scene, so both are measured
// on the same geometry.
const std::vector<oreth::room::Face>& room_faces() {
    static const auto faces = oreth::testing::furnished_room(kBoxes, 2024);
    return faces;
}

// Built on the first call. Initialisation of a local static is thread-safe, so benchmark threads
// may arrive together; afterwards they share it read-only.
const World& room_world() {
    static const World w(room_faces());
    return w;
}

// The fixed seed gives every run and every benchmark the same rays.
const Rays& rays() {
    static const Rays r = [] {
        Rays out;
        std::mt19937_64 rng(5);
        // Origins and end points keep 0.01 away from the room's limits, but they are not tested
        // against the furniture.
        std::uniform_real_distribution<double> ux(0.01, oreth::testing::kRoomX - 0.01),
            uy(0.01, oreth::testing::kRoomY - 0.01), uz(0.01, oreth::testing::kRoomZ - 0.01);
        // Three independent normal values give directions spread evenly over the sphere. Their
        // length is left as drawn, not scaled to 1.
        std::normal_distribution<double> g;
        for (std::size_t i = 0; i < kRays; ++i) {
            // Braces evaluate their elements left to right, which keeps the order of the random
            // draws fixed.
            out.o.push_back({ux(rng), uy(rng), uz(rng)});
            out.d.push_back({g(rng), g(rng), g(rng)});
            out.q.push_back({ux(rng), uy(rng), uz(rng)});
        }
        return out;
    }();
    return r;
}

void BM_WorldHit(benchmark::State& state) {
    const World& w = room_world();
    const Rays& r = rays();
    // Starts each thread at a different ray, so that threads do not walk the same rays in step:
    // thread 1 begins at 4099, thread 7 at 28693. Each thread still traces the full set.
    const std::size_t offset = static_cast<std::size_t>(state.thread_index()) * 4099;
    std::size_t hits = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < kRays; ++i) {
            // Wraps past the end of the set: i = 65535 with offset 4099 gives 69634, which becomes
            // 4098.
            const std::size_t k = (i + offset) & (kRays - 1);
            hits += w.hit(r.o[k], r.d[k], std::numeric_limits<double>::infinity()).has_value();
        }
    }
    // Makes the sum count as used, so the traced results cannot be discarded as dead code.
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRays));
    state.counters["faces"] = static_cast<double>(w.faces().size());
}
BENCHMARK(BM_WorldHit)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(8);

// Asks only whether something lies between o and q, over the same ray order as the closest-hit
// run.
void BM_WorldBlocked(benchmark::State& state) {
    const World& w = room_world();
    const Rays& r = rays();
    const std::size_t offset = static_cast<std::size_t>(state.thread_index()) * 4099;
    std::size_t blocked = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < kRays; ++i) {
            const std::size_t k = (i + offset) & (kRays - 1);
            blocked += w.blocked(r.o[k], r.q[k]);
        }
    }
    benchmark::DoNotOptimize(blocked);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRays));
    state.counters["blocked_share"] = static_cast<double>(blocked) / static_cast<double>(state.iterations() * kRays);
}
BENCHMARK(BM_WorldBlocked)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(8);

// Rays 0 .. kRays·threads (wrapping over the ray set) shared out by the thread pool on
// `threads` workers; `trace(k)` answers ray k with 1 or 0.
template <class Trace>
void run_in_arena(benchmark::State& state, Trace&& trace) {
    const int threads = static_cast<int>(state.range(0));
    tbb::task_arena arena(threads);
    // The work grows with the workers, 65536 rays for one and 524288 for eight, so with perfect
    // scaling the time per iteration stays level while the item rate rises.
    const std::size_t total = kRays * static_cast<std::size_t>(threads);
    std::atomic<std::size_t> count{0};
    for (auto _ : state) {
        arena.execute([&] {
            // A range of 2048 rays or fewer is not split further, which keeps scheduling cost
            // small beside the tracing.
            tbb::parallel_for(tbb::blocked_range<std::size_t>(0, total, 2048), [&](const tbb::blocked_range<std::size_t>& r) {
                // Summing locally and adding once per chunk spares the workers from contending for
                // the shared counter on each ray. Relaxed order is enough, because parallel_for
                // returns only after its chunks have finished.
                std::size_t local = 0;
                for (std::size_t i = r.begin(); i < r.end(); ++i) local += trace(i & (kRays - 1));
                count.fetch_add(local, std::memory_order_relaxed);
            });
        });
    }
    benchmark::DoNotOptimize(count.load());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * total));
}

void BM_WorldHitArena(benchmark::State& state) {
    const World& w = room_world();
    const Rays& r = rays();
    run_in_arena(state, [&](std::size_t k) {
        return w.hit(r.o[k], r.d[k], std::numeric_limits<double>::infinity()).has_value() ? 1u : 0u;
    });
}
BENCHMARK(BM_WorldHitArena)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WorldBlockedArena(benchmark::State& state) {
    const World& w = room_world();
    const Rays& r = rays();
    run_in_arena(state, [&](std::size_t k) { return w.blocked(r.o[k], r.q[k]) ? 1u : 0u; });
}
BENCHMARK(BM_WorldBlockedArena)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The argument counts boxes, not faces: 16666 boxes of 6 faces plus the room's 6 make 100002.
void BM_WorldBuild(benchmark::State& state) {
    const auto faces = oreth::testing::furnished_room(static_cast<std::size_t>(state.range(0)), 11);
    for (auto _ : state) {
        // The copy that the World consumes is made with the clock stopped, so copying the faces is
        // not charged to the build.
        state.PauseTiming();
        auto copy = faces;
        state.ResumeTiming();
        const World w(std::move(copy));
        benchmark::DoNotOptimize(w.nodes().data());
        state.PauseTiming();
        { [[maybe_unused]] const World drop = std::move(const_cast<World&>(w)); }
        state.ResumeTiming();
    }
    state.counters["faces"] = static_cast<double>(faces.size());
}
BENCHMARK(BM_WorldBuild)->Arg(16666)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same build on one worker.
void BM_WorldBuildOneThread(benchmark::State& state) {
    // Parallel work started inside a one-slot arena stays on the calling thread, so the whole
    // benchmark loop runs within it.
    tbb::task_arena arena(1);
    arena.execute([&] { BM_WorldBuild(state); });
}
BENCHMARK(BM_WorldBuildOneThread)->Arg(16666)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef ORETH_HAVE_EMBREE

// The faces of room_faces() as one triangle mesh in single precision, built in the constructor and
// then only queried.
struct EmbreeScene {
    RTCDevice device = nullptr;
    RTCScene scene = nullptr;
    EmbreeScene() {
        // Limits Embree's own build threads; queries run on whichever benchmark thread calls them.
        device = rtcNewDevice("threads=1");
        scene = rtcNewScene(device);
        std::vector<float> vertices;
        std::vector<unsigned> triangles;
        for (const auto& f : room_faces()) {
            // Index of this face's first vertex, taken before its corners are appended. With 24
            // floats stored, that is 8.
            const unsigned base = static_cast<unsigned>(vertices.size() / 3);
            for (const auto& p : f.outline) {
                const V3 w = f.at(p.x, p.y);
                vertices.insert(vertices.end(), {static_cast<float>(w.x), static_cast<float>(w.y), static_cast<float>(w.z)});
            }
            // Splits the outline into a fan around its first corner: four corners give (0, 1, 2)
            // and (0, 2, 3). A fan matches the outline only when that is convex. Writing the test
            // as k + 1 < size avoids unsigned wrap-around for an empty outline.
            for (unsigned k = 1; k + 1 < f.outline.size(); ++k) triangles.insert(triangles.end(), {base, base + k, base + k + 1});
        }
        RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        // Embree allocates and owns this buffer; it has to be filled before the geometry is
        // committed.
        auto* vb = static_cast<float*>(rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                               3 * sizeof(float), vertices.size() / 3));
        std::copy(vertices.begin(), vertices.end(), vb);
        auto* ib = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                                  3 * sizeof(unsigned), triangles.size() / 3));
        std::copy(triangles.begin(), triangles.end(), ib);
        rtcCommitGeometry(geom);
        rtcAttachGeometry(scene, geom);
        // The scene holds its own reference after attaching, so the local handle can go.
        rtcReleaseGeometry(geom);
        // Builds the acceleration structure, so it must follow the attach and precede the first
        // query.
        rtcCommitScene(scene);
    }
    ~EmbreeScene() {
        rtcReleaseScene(scene);
        rtcReleaseDevice(device);
    }
};

const EmbreeScene& embree_scene() {
    static const EmbreeScene s;
    return s;
}

void BM_EmbreeIntersect1(benchmark::State& state) {
    const EmbreeScene& s = embree_scene();
    const Rays& r = rays();
    const std::size_t offset = static_cast<std::size_t>(state.thread_index()) * 4099;
    std::size_t hits = 0;
    RTCIntersectContext ctx;
    rtcInitIntersectContext(&ctx);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kRays; ++i) {
            const std::size_t k = (i + offset) & (kRays - 1);
            RTCRayHit rh{};
            rh.ray.org_x = static_cast<float>(r.o[k].x);
            rh.ray.org_y = static_cast<float>(r.o[k].y);
            rh.ray.org_z = static_cast<float>(r.o[k].z);
            rh.ray.dir_x = static_cast<float>(r.d[k].x);
            rh.ray.dir_y = static_cast<float>(r.d[k].y);
            rh.ray.dir_z = static_cast<float>(r.d[k].z);
            rh.ray.tnear = 1e-9f;
            rh.ray.tfar = std::numeric_limits<float>::infinity();
            // The ray was zero-initialised, and where Embree's ray masking is enabled a zero mask
            // would match no geometry.
            rh.ray.mask = 0xFFFFFFFFu;
            // Embree writes geomID only on a hit. Left at zero, a valid ID, a miss would be
            // counted as a hit.
            rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            rtcIntersect1(s.scene, &ctx, &rh);
            hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRays));
}
BENCHMARK(BM_EmbreeIntersect1)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(8);

void BM_EmbreeOccluded1(benchmark::State& state) {
    const EmbreeScene& s = embree_scene();
    const Rays& r = rays();
    const std::size_t offset = static_cast<std::size_t>(state.thread_index()) * 4099;
    std::size_t blocked = 0;
    RTCIntersectContext ctx;
    rtcInitIntersectContext(&ctx);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kRays; ++i) {
            const std::size_t k = (i + offset) & (kRays - 1);
            RTCRay ray{};
            ray.org_x = static_cast<float>(r.o[k].x);
            ray.org_y = static_cast<float>(r.o[k].y);
            ray.org_z = static_cast<float>(r.o[k].z);
            // The direction is the whole segment, not a unit vector, so t = 1 falls on q. The
            // limits below are therefore fractions of the segment and leave out surfaces right at
            // either end.
            ray.dir_x = static_cast<float>(r.q[k].x - r.o[k].x);
            ray.dir_y = static_cast<float>(r.q[k].y - r.o[k].y);
            ray.dir_z = static_cast<float>(r.q[k].z - r.o[k].z);
            ray.tnear = 1e-6f;
            ray.tfar = 1.0f - 1e-6f;
            ray.mask = 0xFFFFFFFFu;
            rtcOccluded1(s.scene, &ctx, &ray);
            // rtcOccluded1 reports a hit by setting tfar to minus infinity and leaves it unchanged
            // otherwise.
            blocked += ray.tfar < 0.0f;
        }
    }
    benchmark::DoNotOptimize(blocked);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRays));
}
BENCHMARK(BM_EmbreeOccluded1)->Unit(benchmark::kMillisecond)->UseRealTime()->Threads(1)->Threads(8);

#endif

}  // namespace

BENCHMARK_MAIN();
