// Reading a 16 MiB number-heavy array of records and writing it back, on one core.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "json/read.h"
#include "json/record.h"
#include "json/writer.h"

namespace {

using namespace oreth;

struct Sample {
    double x_mm = 0.0;
    double y_mm = 0.0;
    double z_mm = 0.0;
    std::uint64_t count = 0;
    std::vector<double> lux;
};

// Used for the item rate in BM_WriteRecords. It has to change together with the fields of Sample
// and the count of lux values pushed in document().
constexpr std::size_t numbers_per_sample = 12;  // x, y, z, count and eight lux values

// Built on the first call and shared after that. The keys must match those in write_sample,
// because document() is written by one and parsed through the other.
const json::RecordSpec<Sample>& sample_spec() {
    static const auto spec = json::RecordSpec<Sample>("Sample")
                                 .field("xMm", &Sample::x_mm)
                                 .field("yMm", &Sample::y_mm)
                                 .field("zMm", &Sample::z_mm)
                                 .field("count", &Sample::count)
                                 .field("lux", &Sample::lux);
    return spec;
}

// Stays in the namespace of Sample, where argument-dependent lookup on the second argument can
// find it.
json::Status read_json(json::In& in, Sample& out) { return sample_spec().read(in, out); }

// count has its own unsigned call: it is a 64-bit integer, and a double holds integers exactly
// only up to 2^53.
void write_sample(json::Writer& w, const Sample& s) {
    w.begin_object().member("xMm", s.x_mm).member("yMm", s.y_mm).member("zMm", s.z_mm);
    w.member_unsigned("count", s.count).key("lux").begin_array();
    for (double v : s.lux) w.number(v);
    w.end_array().end_object();
}

// The text is made once and reused. Both benchmarks ask for it before their loops, so generating
// it is not timed.
const std::string& document() {
    static const std::string text = [] {
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> mm(-20000.0, 20000.0);
        std::uniform_real_distribution<double> lux(0.0, 1500.0);
        json::Writer w(17u << 20);
        w.begin_array();
        // The size is tested before each record, so the text ends just past 16 MiB, by no more
        // than about one record and the closing bracket.
        while (w.str().size() < (16u << 20)) {
            Sample s{mm(rng), mm(rng), mm(rng), rng() % 100000, {}};
            for (int k = 0; k < 8; ++k) s.lux.push_back(lux(rng));
            write_sample(w, s);
        }
        w.end_array();
        return w.take();
    }();
    return text;
}

void BM_ReadRecords(benchmark::State& state) {
    const std::string& text = document();
    std::size_t n = 0;
    for (auto _ : state) {
        auto r = json::parse<std::vector<Sample>>(text);
        // The body runs on after SkipWithError, so the next line must not touch a failed result
        // and sets n to 0 instead.
        if (!r.ok()) state.SkipWithError(r.error().to_string().c_str());
        n = r.ok() ? r->size() : 0;
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["records"] = static_cast<double>(n);
}
BENCHMARK(BM_ReadRecords)->Unit(benchmark::kMillisecond);

void BM_WriteRecords(benchmark::State& state) {
    // Parsed once outside the loop, which leaves only the writing to be timed.
    const auto samples = json::parse<std::vector<Sample>>(document()).value();
    for (auto _ : state) {
        // A new writer for each iteration, so its setup is part of the measured time.
        json::Writer w(document().size() + 1024);
        w.begin_array();
        for (const Sample& s : samples) write_sample(w, s);
        w.end_array();
        benchmark::DoNotOptimize(w.str().data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * samples.size() * numbers_per_sample));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}
BENCHMARK(BM_WriteRecords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
