// Reading project documents as floor requests, on one core: time against skipping the same
// bytes, growth from 4 MiB to 16 MiB, and peak heap per body byte.
//
// After the benchmark table the program prints the ratios:
//   read ÷ skip of a 16 MiB floor request            (target at most 3)
//   read of 16 MiB ÷ read of 4 MiB                    (target at most 4.5), also divided by
//   the same growth of skipping, which a busy machine's shared cache inflates alike
//   peak heap ÷ body for the 16 MiB request           (target at most 6)
//   heap beyond the body for a dropped distribution key (target at most 1 MiB)
//   peak heap ÷ body for minimal floors               (no target)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>

#include "document/floor_request.h"
#include "json/reader.h"
#include "json/writer.h"

// Every allocation of this program is counted, for the peak heap of a read.
#include "support/heap_counter.h"

namespace {

using namespace oreth;

constexpr std::size_t kMiB = std::size_t{1} << 20;

/// `prefix` followed by the decimal digits of `n`.
std::string tag(const char* prefix, long long n) {
    std::string s(prefix);
    s += std::to_string(n);
    return s;
}

/// A plan point, drawn to 0.1 mm as plans are.
void point(json::Writer& w, double x, double y) {
    w.begin_object().member("x", std::round(x * 10.0) / 10.0).member("y", std::round(y * 10.0) / 10.0).end_object();
}

/// A floor request of about `bytes`: fixtures, floors of spaces with 4–12-corner outlines,
/// lights, walls, openings, columns, fixed items and furniture, and a "walls" option map with
/// one key per 168 bytes (100 000 keys at 16 MiB).
std::string floor_request(std::size_t bytes) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> mm(0.0, 40000.0);
    std::uniform_int_distribution<int> corners(4, 12);
    json::Writer w(bytes + kMiB);
    const std::size_t wall_keys = bytes / 168;
    w.begin_object().key("doc").begin_object();
    w.member("schema", "tolvanes.project/1").member_unsigned("version", 3);
    w.key("settings").begin_object().member("workPlaneMm", 750.0).member("maintenanceFactor", 0.8).end_object();
    w.key("fixtures").begin_array();
    for (int f = 0; f < 200; ++f) {
        w.begin_object().member("id", tag("fx", f)).member("family", f % 3 == 0 ? "track" : "downlight");
        w.key("body").begin_object().member("shape", "round").member("diameterMm", 150.0 + f).end_object();
        w.key("photometry").begin_object().member("lumens", 1000.0 + f).member("watts", 12.5).member("perMetre", false);
        w.key("distribution").begin_object();
        if (f % 2 == 0) {
            w.member("kind", "file").member("format", "ies").member("fileId", tag("file", f % 7));
        } else {
            w.member("kind", "generic").member("profile", "batwing").member("beamDeg", 40.0 + f % 50);
        }
        w.end_object().end_object().end_object();
    }
    w.end_array().key("floors").begin_array();
    // Floors until the document reaches its share of the body; the options map takes the rest.
    const std::size_t doc_bytes = bytes - wall_keys * 17 - 64 * 1024;
    for (int floor = 0; w.str().size() < doc_bytes; ++floor) {
        w.begin_object().member("id", tag("floor", floor));
        w.key("plan").begin_object().key("walls").begin_array();
        for (int i = 0; i < 100; ++i) {
            w.begin_object().member("id", tag("w", i)).key("a");
            point(w, mm(rng), mm(rng));
            w.key("b");
            point(w, mm(rng), mm(rng));
            w.member("thicknessMm", 150.0);
            if (i % 10 == 0) w.key("arc").begin_object().member("sagittaMm", 300.0).end_object();
            w.end_object();
        }
        w.end_array().key("openings").begin_array();
        for (int i = 0; i < 40; ++i)
            w.begin_object()
                .member("id", tag("o", i))
                .member("wallId", tag("w", i))
                .member("kind", "door")
                .member("offsetMm", 500.0)
                .member("widthMm", 900.0)
                .member("sillMm", 0.0)
                .member("headMm", 2100.0)
                .end_object();
        w.end_array().key("columns").begin_array();
        for (int i = 0; i < 20; ++i) {
            w.begin_object().member("id", tag("c", i)).key("outline").begin_array();
            const double x = mm(rng), y = mm(rng);
            point(w, x, y);
            point(w, x + 300, y);
            point(w, x + 300, y + 300);
            point(w, x, y + 300);
            w.end_array().end_object();
        }
        w.end_array().key("fixedItems").begin_array();
        for (int i = 0; i < 20; ++i) {
            w.begin_object().member("id", tag("k", i)).member("kind", "counter").key("outline").begin_array();
            const double x = mm(rng), y = mm(rng);
            point(w, x, y);
            point(w, x + 600, y);
            point(w, x + 600, y + 900);
            w.end_array().member("heightMm", 900.0).end_object();
        }
        w.end_array().end_object().key("spaces").begin_array();
        for (int s = 0; s < 50; ++s) {
            w.begin_object().member("id", tag("s", s)).member("name", tag("Room ", s));
            w.key("outline").begin_array();
            const int n = corners(rng);
            for (int c = 0; c < n; ++c) point(w, mm(rng), mm(rng));
            w.end_array();
            w.key("ceiling").begin_object().member("heightMm", 3000.0).end_object();
            w.key("reflectance")
                .begin_object()
                .member("ceiling", 0.8)
                .member("walls", 0.5)
                .member("floor", 0.2)
                .end_object();
            w.end_object();
        }
        w.end_array().key("lights").begin_array();
        for (int l = 0; l < 100; ++l) {
            w.begin_object().member("id", tag("L", l)).member("fixtureId", tag("fx", l % 200));
            w.key("position");
            point(w, mm(rng), mm(rng));
            if (l % 5 == 0) {
                w.key("path").begin_array();
                point(w, mm(rng), mm(rng));
                point(w, mm(rng), mm(rng));
                w.end_array().member("closed", false);
            }
            w.member("mountingHeightMm", 2800.0).member("rotationDeg", 0.0).member("tiltDeg", 0.0).member("dimming", 1.0);
            if (l % 4 == 0) w.key("overrides").begin_object().member("lumens", 1200.0).end_object();
            w.end_object();
        }
        w.end_array().key("furniture").begin_array();
        for (int p = 0; p < 50; ++p) {
            w.begin_object().member("id", tag("d", p)).key("position");
            point(w, mm(rng), mm(rng));
            w.member("rotationDeg", 30.0);
            w.key("size").begin_object().member("w", 1600.0).member("d", 800.0).member("h", 740.0).end_object();
            w.end_object();
        }
        w.end_array().end_object();
    }
    w.end_array().end_object();
    w.member("floorId", "floor0");
    w.key("files").begin_object();
    for (int f = 0; f < 7; ++f) w.member(tag("file", f), "IESNA:LM-63-2002\nTILT=NONE\n");
    w.end_object();
    w.key("options").begin_object().key("walls").begin_object();
    char name[32];
    for (std::size_t k = 0; k < wall_keys; ++k) {
        std::snprintf(name, sizeof name, "wall%06zu", (k * 7919) % wall_keys);
        w.member(name, 0.5);
    }
    w.end_object().end_object().end_object();
    return w.take();
}

/// A 16 MiB floor request whose one distribution carries a dropped key of empty arrays.
std::string dropped_key_request() {
    const std::string head =
        R"({"doc":{"schema":"s","settings":[750,0.8],"fixtures":[{"id":"f","family":"x","body":["b",null,null,null],)"
        R"("photometry":[1000,null,false,{"kind":"file","zz":[)";
    const std::string tail = R"(],"format":"ies","fileId":"a"}]}],"floors":[["g",{},[],[]]]},"floorId":"g"})";
    std::string text = head;
    const std::size_t arrays = (16 * kMiB - head.size() - tail.size()) / 3;
    text.reserve(16 * kMiB);
    for (std::size_t i = 0; i < arrays; ++i) text += i == 0 ? "[]" : ",[]";
    text += tail;
    return text;
}

/// A 16 MiB document of minimal floors ["",[],[],[]].
std::string minimal_floors_request() {
    const std::string head = R"({"doc":{"schema":"s","settings":[750,0.8],"fixtures":[],"floors":[)";
    const std::string tail = R"(]},"floorId":"g"})";
    std::string text = head;
    text.reserve(16 * kMiB);
    bool first = true;
    while (text.size() + 14 + tail.size() <= 16 * kMiB) {
        if (!first) text += ',';
        first = false;
        text += R"(["",[],[],[]])";
    }
    text += tail;
    return text;
}

const std::string& request16() {
    static const std::string text = floor_request(16 * kMiB);
    return text;
}
const std::string& request4() {
    static const std::string text = floor_request(4 * kMiB);
    return text;
}

/// Reads a body into `out`; the caller frees the request outside the timed part.
bool read_into(const std::string& text, json::Result<document::FloorRequest>& out) {
    out = document::read_floor_request(text);
    if (!out.ok()) std::fprintf(stderr, "read failed: %s\n", out.error().to_string().c_str());
    return out.ok();
}

bool read(const std::string& text) {
    json::Result<document::FloorRequest> r = base::Err{json::Error{}};
    return read_into(text, r);
}

bool skip(const std::string& text) {
    json::Reader r(text);
    return r.skip().ok() && r.finish().ok();
}

void BM_SkipFloorRequest16MiB(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(skip(request16()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * request16().size()));
}
BENCHMARK(BM_SkipFloorRequest16MiB)->Unit(benchmark::kMillisecond);

void BM_ReadFloorRequest16MiB(benchmark::State& state) {
    for (auto _ : state) {
        json::Result<document::FloorRequest> r = base::Err{json::Error{}};
        benchmark::DoNotOptimize(read_into(request16(), r));
        state.PauseTiming();
        r = base::Err{json::Error{}};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * request16().size()));
}
BENCHMARK(BM_ReadFloorRequest16MiB)->Unit(benchmark::kMillisecond);

void BM_ReadFloorRequest4MiB(benchmark::State& state) {
    for (auto _ : state) {
        json::Result<document::FloorRequest> r = base::Err{json::Error{}};
        benchmark::DoNotOptimize(read_into(request4(), r));
        state.PauseTiming();
        r = base::Err{json::Error{}};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * request4().size()));
}
BENCHMARK(BM_ReadFloorRequest4MiB)->Unit(benchmark::kMillisecond);

/// CPU time of the calling thread, seconds (steadier than wall time on a shared machine).
double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// The fastest of `reps` runs, thread CPU seconds.
template <class F>
double fastest(int reps, F&& f) {
    double best = 1e300;
    for (int i = 0; i < reps; ++i) {
        const double t0 = thread_seconds();
        benchmark::DoNotOptimize(f());
        best = std::min(best, thread_seconds() - t0);
    }
    return best;
}

/// The fastest of `reps` reads of `text`, thread CPU seconds, each request freed untimed.
double fastest_read(int reps, const std::string& text) {
    double best = 1e300;
    for (int i = 0; i < reps; ++i) {
        json::Result<document::FloorRequest> r = base::Err{json::Error{}};
        const double t0 = thread_seconds();
        benchmark::DoNotOptimize(read_into(text, r));
        best = std::min(best, thread_seconds() - t0);
    }
    return best;
}

/// Heap in use at the peak of one read, beyond what was live before it, bytes.
std::size_t peak_beyond(const std::string& text) {
    const std::size_t before = test::heap_mark();
    benchmark::DoNotOptimize(read(text));
    return test::heap_peak() - before;
}

void report_ratios() {
    const std::string& big = request16();
    const std::string& small = request4();
    // Rounds interleave the four runs so that a busy machine slows them alike; each keeps its
    // fastest run.
    double t_skip = 1e300, t_read = 1e300, t_small = 1e300, t_skip_small = 1e300;
    for (int round = 0; round < 9; ++round) {
        t_skip = std::min(t_skip, fastest(1, [&] { return skip(big); }));
        t_read = std::min(t_read, fastest_read(1, big));
        t_small = std::min(t_small, fastest_read(4, small));
        t_skip_small = std::min(t_skip_small, fastest(4, [&] { return skip(small); }));
    }
    const std::string dropped = dropped_key_request();
    const std::string minimal = minimal_floors_request();
    // The body is part of the heap while it is read.
    const double body = static_cast<double>(big.size());
    const double heap_ratio = (body + static_cast<double>(peak_beyond(big))) / body;
    const std::size_t dropped_extra = peak_beyond(dropped);
    const double minimal_ratio =
        (static_cast<double>(minimal.size()) + static_cast<double>(peak_beyond(minimal))) / static_cast<double>(minimal.size());
    std::printf("\nfloor request %.2f MiB, %.2f MiB\n", body / kMiB, static_cast<double>(small.size()) / kMiB);
    std::printf("read / skip (16 MiB)                 %.2f   (at most 3)\n", t_read / t_skip);
    std::printf("read 16 MiB / read 4 MiB             %.2f   (at most 4.5; skip alone %.2f)\n", t_read / t_small,
                t_skip / t_skip_small);
    // On a busy machine the larger body loses the shared cache for skipping too.
    std::printf("  growth beyond skipping's own       %.2f\n", (t_read / t_small) / (t_skip / t_skip_small));
    std::printf("peak heap / body (16 MiB)            %.2f   (at most 6)\n", heap_ratio);
    std::printf("dropped-key body: heap beyond body   %.3f MiB   (at most 1 MiB)\n",
                static_cast<double>(dropped_extra) / kMiB);
    std::printf("minimal floors: peak heap / body     %.2f   (no target)\n", minimal_ratio);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    report_ratios();
    return 0;
}
