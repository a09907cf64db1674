#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "photometry/beam.h"
#include "photometry/generic.h"
#include "photometry/table.h"

namespace {

using namespace oreth::photometry;

std::vector<double> axis(double first, double step, std::size_t count) {
    std::vector<double> a(count);
    for (std::size_t i = 0; i < count; ++i) a[i] = first + step * static_cast<double>(i);
    return a;
}

std::vector<double> shape(const std::vector<double>& c, const std::vector<double>& gamma) {
    std::vector<double> v;
    v.reserve(c.size() * gamma.size());
    for (double cc : c)
        for (double g : gamma) v.push_back(1.0 + 0.5 * std::cos(cc * 0.0174533) + std::cos(g * 0.0087266));
    return v;
}

/// Random directions from a small xorshift generator, cheap enough not to hide the sampling cost
/// and without a large direction array that would push the table out of the cache.
struct Directions {
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    double next(double span) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return static_cast<double>(x >> 11) * (span / 9007199254740992.0);
    }
};

void sample_loop(benchmark::State& state, const IntensityTable& table) {
    constexpr std::int64_t n = 10'000'000;
    for (auto _ : state) {
        Directions d;
        double sum = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            const double c = d.next(360.0);
            sum += table.sample(c, d.next(180.0));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// 10 M random directions on a 73 x 721 evenly spaced table.
void BM_SampleEvenAxes(benchmark::State& state) {
    const auto c = axis(0, 2.5, 73);
    const auto gamma = axis(0, 0.25, 721);
    sample_loop(state, std::move(IntensityTable::make(Symmetry::BilateralC0, c, gamma, shape(c, gamma))).value());
}
BENCHMARK(BM_SampleEvenAxes)->Unit(benchmark::kMillisecond);

// The same with one angle of each axis moved, so both cells are found by halving.
void BM_SampleUnevenAxes(benchmark::State& state) {
    auto c = axis(0, 2.5, 73);
    auto gamma = axis(0, 0.25, 721);
    c[5] += 1e-6;
    gamma[5] += 1e-6;
    sample_loop(state, std::move(IntensityTable::make(Symmetry::BilateralC0, c, gamma, shape(c, gamma))).value());
}
BENCHMARK(BM_SampleUnevenAxes)->Unit(benchmark::kMillisecond);

// Checks, pole averaging, flux and rescaling of a 3600 x 3600 full table.
void BM_Normalise3600(benchmark::State& state) {
    const auto c = axis(0, 0.1, 3600);
    const auto gamma = axis(0, 180.0 / 3599.0, 3600);
    const auto values = shape(c, gamma);
    for (auto _ : state) {
        state.PauseTiming();
        auto cc = c;
        auto gg = gamma;
        auto vv = values;
        state.ResumeTiming();
        auto t = IntensityTable::make(Symmetry::Full, std::move(cc), std::move(gg), std::move(vv));
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_Normalise3600)->Unit(benchmark::kMillisecond);

void BM_Generate(benchmark::State& state) {
    const auto profile = static_cast<GenericProfile>(state.range(0));
    const double beam = static_cast<double>(state.range(1));
    state.SetLabel(std::string(profile_name(profile)));
    for (auto _ : state) {
        auto g = generic::generate(profile, beam);
        benchmark::DoNotOptimize(g);
    }
}
BENCHMARK(BM_Generate)
    ->Args({static_cast<int>(GenericProfile::CosinePower), 1})
    ->Args({static_cast<int>(GenericProfile::Picture), 10})
    ->Args({static_cast<int>(GenericProfile::Batwing), 2})
    ->Args({static_cast<int>(GenericProfile::Washer), 2})
    ->Args({static_cast<int>(GenericProfile::LineWasher), 2})
    ->Unit(benchmark::kMillisecond);

// The four angles of one answer.
void BM_Spread(benchmark::State& state) {
    const auto g = std::move(generic::generate(GenericProfile::Picture, 10)).value();
    for (auto _ : state) {
        auto s = beam::spread(g.table);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_Spread)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
