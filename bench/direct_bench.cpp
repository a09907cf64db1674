// Direct illuminance of a 600 x 600 mm luminaire at 10 000 work-plane receivers of an empty room,
// on 1 to 8 threads; items are emitter samples (sight test plus point-source law).

#include <cstddef>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include "base/parallel.h"
#include "direct/emitter.h"
#include "photometry/generic.h"
#include "room/build.h"
#include "support/room_builders.h"

namespace {

using namespace oreth;
using geom::V3;

struct Scene {
    room::Room room;
    direct::Emitter emitter;
    std::vector<V3> receivers;
    std::size_t samples = 0;
};

// Forwards to the room and counts the samples of one pass.
struct Counting {
    const room::Room* room;
    // Mutable because visible() is const. The counter is not atomic, so this wrapper is meant for
    // a pass on one thread; the timed loops use the room directly and don't pay for counting.
    mutable std::size_t calls = 0;
    bool visible(const V3& a, const V3& b) const noexcept {
        ++calls;
        return room->visible(a, b);
    }
};

const Scene& scene() {
    static const Scene s = [] {
        // The emitter starts empty and is filled in below, once its intensity table has been
        // generated.
        Scene out{room::Room::build(test::room_of(test::rect(0, 0, 10, 10), 3.0)).value(), {}, {}, 0};
        auto table = photometry::generic::generate(photometry::GenericProfile::CosinePower, 60.0).value().table;
        out.emitter = direct::Emitter{direct::Rect{{5.0, 5.0, 2.8}, direct::point_frame(0.0, 0.0), 0.6, 0.6}, "L",
                                      std::make_shared<const photometry::IntensityTable>(std::move(table)), 4.0};
        for (int i = 0; i < 100; ++i)
            for (int j = 0; j < 100; ++j) out.receivers.push_back({0.05 + 0.1 * j, 0.05 + 0.1 * i, 0.8});
        Counting c{&out.room};
        for (const V3& p : out.receivers) (void)out.emitter.oreth(c, p, {0, 0, 1});
        out.samples = c.calls;
        return out;
    }();
    return s;
}

void BM_RectAtReceivers(benchmark::State& state) {
    const Scene& s = scene();
    const auto threads = static_cast<std::size_t>(state.range(0));
    // The cap on TBB's parallelism holds while this object lives, so it has to stay in scope
    // through the timed loop.
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    std::vector<double> lux(s.receivers.size());
    for (auto _ : state) {
        base::parallel_slices(s.receivers.size(), 64, [&](std::size_t b, std::size_t e) {
            // Each slice writes only its own indices of lux, so the threads need no lock.
            for (std::size_t i = b; i < e; ++i) lux[i] = s.emitter.oreth(s.room, s.receivers[i], {0, 0, 1});
        });
        benchmark::DoNotOptimize(lux.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * s.samples));
    state.counters["samples_per_pass"] = static_cast<double>(s.samples);
    // The rate is divided by the thread count, so perfect scaling shows the same figure for 1 and
    // 8 threads. It relies on UseRealTime below: the main thread's CPU time would leave out work
    // done by the other threads.
    state.counters["per_core"] = benchmark::Counter(static_cast<double>(state.iterations() * s.samples) /
                                                        static_cast<double>(threads),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RectAtReceivers)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same receivers lit by a 600 mm disk and by a 2 m line of the same table, on one thread.
void BM_OtherShapes(benchmark::State& state) {
    const Scene& s = scene();
    // The copy shares the intensity table through its pointer; only the shape is replaced, and the
    // shared scene stays as it was.
    direct::Emitter e = s.emitter;
    if (state.range(0) == 0) {
        e.shape = direct::Disk{{5.0, 5.0, 2.8}, direct::point_frame(0.0, 0.0), 0.3};
    } else {
        // The length 2.0 repeats the distance between the end points, x = 4 to x = 6, and must
        // change with them.
        e.shape = direct::Path{{direct::Segment{{4.0, 5.0, 2.8}, {6.0, 5.0, 2.8}, 2.0, direct::segment_frame({1, 0}, 0)}}};
    }
    // The sample count depends on the shape, so the rectangle's count in the scene can't be reused
    // and one untimed pass counts again.
    Counting c{&s.room};
    for (const V3& p : s.receivers) (void)e.oreth(c, p, {0, 0, 1});
    std::vector<double> lux(s.receivers.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < s.receivers.size(); ++i) lux[i] = e.oreth(s.room, s.receivers[i], {0, 0, 1});
        benchmark::DoNotOptimize(lux.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * c.calls));
    state.counters["samples_per_pass"] = static_cast<double>(c.calls);
}
BENCHMARK(BM_OtherShapes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
