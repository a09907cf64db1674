// The floor's sparse sweep and solve: k blocks of 2000 patches, each row seeing about 90 % of
// its own block and 64 patches of the others, against a plain parallel read of the same bytes;
// and the sparse against the dense sweep on the 10 x 8 x 3 m room at 0.38 m.
//
// Args: blocks k, threads.

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include "base/parallel.h"
#include "floor/solve.h"
#include "floor/sparse.h"
#include "radiosity/matrix.h"
#include "radiosity/mesh.h"
#include "radiosity/solve.h"
#include "support/radiosity_rooms.h"
#include "support/room_builders.h"

namespace {

using namespace oreth;
using floor::sparse::Sparse;

constexpr std::size_t kBlock = 2000;
// Draws per row, not distinct patches: repeated draws are merged in blocks(), so a row may hold
// slightly fewer.
constexpr std::size_t kCross = 64;

// Scrambles its argument and keeps no state, so a given k yields the same matrix in every run.
// Unsigned overflow simply wraps.
std::uint64_t mix(std::uint64_t z) {
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Rows of k blocks, written straight into the compressed lists: each row sums to 0.95.
Sparse blocks(std::size_t k) {
    const std::size_t n = k * kBlock;
    Sparse m;
    m.starts.reserve(n + 1);
    // The leading zero makes row r the range starts[r] to starts[r + 1], with n + 1 starts in all.
    m.starts.push_back(0);
    std::vector<std::uint32_t> row;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t b = i / kBlock;
        row.clear();
        std::vector<std::uint32_t> cross;
        // With one block there is nowhere else to look, and t % (k - 1) would divide by zero; the
        // k > 1 test prevents both.
        for (std::size_t t = 0; t < kCross && k > 1; ++t) {
            // The offset runs from 1 to k - 1, so the row's own block is never picked. With k = 8,
            // b = 6 and t = 3 it is (6 + 1 + 3) % 8 = block 2.
            const std::size_t ob = (b + 1 + t % (k - 1)) % k;
            cross.push_back(static_cast<std::uint32_t>(ob * kBlock + mix(i * 131 + t) % kBlock));
        }
        for (std::size_t j = 0; j < kBlock; ++j) {
            const std::size_t c = b * kBlock + j;
            // Leaves out the diagonal and about one column in ten, so roughly 1800 of the 2000
            // remain. As j stays below 7919, no two pairs of i and j feed mix the same number.
            if (c != i && mix(i * 7919 + j) % 10 != 0) row.push_back(static_cast<std::uint32_t>(c));
        }
        row.insert(row.end(), cross.begin(), cross.end());
        // unique removes only adjacent repeats, so the sort has to come first; it also leaves each
        // row's columns ascending.
        std::sort(row.begin(), row.end());
        row.erase(std::unique(row.begin(), row.end()), row.end());
        // Taken after the repeats are gone, or the row would sum to less than 0.95. A row of 1860
        // entries gets about 0.00051 in each.
        const double v = 0.95 / static_cast<double>(row.size());
        for (std::uint32_t c : row) {
            m.columns.push_back(c);
            m.values.push_back(v);
        }
        m.starts.push_back(m.columns.size());
    }
    // One past the largest column a row can hold.
    m.bound = n;
    return m;
}

// Builds the matrix for k on first use and keeps it until the process ends, since it is large:
// about 30 million entries, or some 360 MB, at k = 8. References stay valid because a std::map
// does not move its elements on insertion. There is no lock, so call it from the benchmark thread
// only.
const Sparse& matrix(std::size_t k) {
    static std::map<std::size_t, Sparse> made;
    auto it = made.find(k);
    if (it == made.end()) it = made.emplace(k, blocks(k)).first;
    return it->second;
}

// Values cycle from 80 to 92.8 with period 17, so the input is neither constant nor random.
std::vector<double> vector_of(std::size_t n) {
    std::vector<double> x(n);
    for (std::size_t j = 0; j < n; ++j) x[j] = 0.8 * (100.0 + static_cast<double>(j % 17));
    return x;
}

// Counts 12 bytes per entry and one start per row, leaving out the vectors. The read and the
// product both report this figure, which makes their rates comparable.
std::int64_t bytes_of(const Sparse& m) {
    return static_cast<std::int64_t>(m.starts.size() * sizeof(std::size_t) + m.columns.size() * sizeof(std::uint32_t) +
                                     m.values.size() * sizeof(double));
}

// A plain read of the matrix's three lists in the product's row slices, folding their bits.
void BM_StreamRead(benchmark::State& state) {
    const std::size_t k = static_cast<std::size_t>(state.range(0));
    const Sparse& m = matrix(k);
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(1)));
    const std::size_t rows = m.rows();
    // One result per row keeps the reads from being optimised away, and since each slice writes
    // only its own rows, no locking is needed.
    std::vector<std::uint64_t> out(rows);
    for (auto _ : state) {
        base::parallel_slices(rows, 32, [&](std::size_t b, std::size_t e) {
            for (std::size_t r = b; r < e; ++r) {
                std::uint64_t acc = m.starts[r];
                const std::size_t s0 = m.starts[r], s1 = m.starts[r + 1];
                const std::uint32_t* c = m.columns.data();
                // Viewed as integers, the values can be folded with integer operations alone, so
                // the loop does no floating-point work.
                const std::uint64_t* v = reinterpret_cast<const std::uint64_t*>(m.values.data());
                for (std::size_t q = s0; q < s1; ++q) acc ^= v[q] + c[q];
                out[r] = acc;
            }
        });
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes_of(m));
}

void BM_MatVec(benchmark::State& state) {
    const std::size_t k = static_cast<std::size_t>(state.range(0));
    const Sparse& m = matrix(k);
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(1)));
    const std::vector<double> x = vector_of(m.rows());
    for (auto _ : state) {
        // A new result vector is made in each pass, so its allocation is part of the measured
        // time.
        std::vector<double> y = m.mat_vec(x);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes_of(m));
}

void BM_Gather(benchmark::State& state) {
    const std::size_t k = static_cast<std::size_t>(state.range(0));
    const Sparse& m = matrix(k);
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(1)));
    const std::vector<double> x = vector_of(m.rows());
    const std::vector<double> rho(m.rows(), 0.8);
    for (auto _ : state) {
        // x serves as both vector arguments, since only the cost of a gather matters here, not its
        // result.
        std::vector<double> y = floor::solve::gather(m, rho, x, x);
        benchmark::DoNotOptimize(y.data());
    }
}

// The whole solve to 1e-6; compare with (iterations + 1) gathers.
void BM_Solve(benchmark::State& state) {
    const std::size_t k = static_cast<std::size_t>(state.range(0));
    const Sparse& m = matrix(k);
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(1)));
    const std::vector<double> e = vector_of(m.rows());
    const std::vector<double> rho(m.rows(), 0.8);
    // Lives outside the loop so that the counter can report the last pass's count.
    std::size_t iterations = 0;
    for (auto _ : state) {
        const radiosity::solve::Solution s = floor::solve::solve(m, rho, e, 500, 1e-6);
        iterations = s.iterations;
        benchmark::DoNotOptimize(s.values.data());
    }
    state.counters["iterations"] = static_cast<double>(iterations);
}

// The streaming read and the product back to back in every round, so that both see the same
// load on a shared machine: the counters give the smallest time of each and their ratio.
void stream_read(const Sparse& m, std::vector<std::uint64_t>& out) {
    // The same fold as in BM_StreamRead; keep the two alike, or the ratio and the read rate stop
    // describing the same work.
    base::parallel_slices(m.rows(), 32, [&](std::size_t b, std::size_t e) {
        const std::uint32_t* c = m.columns.data();
        const std::uint64_t* v = reinterpret_cast<const std::uint64_t*>(m.values.data());
        for (std::size_t r = b; r < e; ++r) {
            // Starting from starts[r] brings the third list into the fold too.
            std::uint64_t acc = m.starts[r];
            for (std::size_t q = m.starts[r]; q < m.starts[r + 1]; ++q) acc ^= v[q] + c[q];
            out[r] = acc;
        }
    });
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void BM_SweepRatio(benchmark::State& state) {
    const std::size_t k = static_cast<std::size_t>(state.range(0));
    const Sparse& m = matrix(k);
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(1)));
    const std::vector<double> x = vector_of(m.rows());
    std::vector<std::uint64_t> out(m.rows());
    // Far above any real time, so the first round replaces both.
    double best_read = 1e300, best_product = 1e300;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        stream_read(m, out);
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the results as written before t1 is taken, so the read cannot
        // slip past its own timing.
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        std::vector<double> y = m.mat_vec(x);
        benchmark::DoNotOptimize(y.data());
        const auto t2 = std::chrono::steady_clock::now();
        // The two minima are kept apart and may come from different rounds. A ratio near 1 means
        // the product costs little more than reading its matrix.
        best_read = std::min(best_read, seconds(t0, t1));
        best_product = std::min(best_product, seconds(t1, t2));
    }
    state.counters["read_ms"] = best_read * 1e3;
    state.counters["product_ms"] = best_product * 1e3;
    state.counters["ratio"] = best_product / best_read;
}

// A whole solve between gathers: its time against (iterations + 1) times the gathers' mean.
void BM_SolveRatio(benchmark::State& state) {
    const std::size_t k = static_cast<std::size_t>(state.range(0));
    const Sparse& m = matrix(k);
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(1)));
    const std::vector<double> e = vector_of(m.rows());
    const std::vector<double> rho(m.rows(), 0.8);
    double best = 1e300;
    std::size_t iterations = 0;
    for (auto _ : state) {
        // Must be even: half the gathers run on each side of the solve, and the mean divides by
        // the full number. With 11, ten would run but be divided by 11.
        constexpr int kGathers = 10;
        const auto t0 = std::chrono::steady_clock::now();
        for (int g = 0; g < kGathers / 2; ++g) benchmark::DoNotOptimize(floor::solve::gather(m, rho, e, e).data());
        const auto t1 = std::chrono::steady_clock::now();
        const radiosity::solve::Solution s = floor::solve::solve(m, rho, e, 500, 1e-6);
        benchmark::DoNotOptimize(s.values.data());
        const auto t2 = std::chrono::steady_clock::now();
        for (int g = 0; g < kGathers / 2; ++g) benchmark::DoNotOptimize(floor::solve::gather(m, rho, e, e).data());
        const auto t3 = std::chrono::steady_clock::now();
        iterations = s.iterations;
        const double gather = (seconds(t0, t1) + seconds(t2, t3)) / kGathers;
        // For example, 9 iterations with gathers of 2 ms predict 20 ms, so a solve of 21 ms gives
        // 1.05. The best round is kept.
        best = std::min(best, seconds(t1, t2) / (static_cast<double>(iterations + 1) * gather));
    }
    state.counters["iterations"] = static_cast<double>(iterations);
    state.counters["ratio"] = best;
}

// Two and eight blocks, each on one and on eight workers. It starts with an arrow so that it can
// follow BENCHMARK(...) and take further calls after it.
#define FLOOR_ARGS ->Args({2, 1})->Args({2, 8})->Args({8, 1})->Args({8, 8})->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_StreamRead) FLOOR_ARGS;
BENCHMARK(BM_MatVec) FLOOR_ARGS;
BENCHMARK(BM_Gather) FLOOR_ARGS;
BENCHMARK(BM_Solve) FLOOR_ARGS->Iterations(2);
// A fixed number of rounds, as the result is a minimum over them and not the library's mean time.
BENCHMARK(BM_SweepRatio) FLOOR_ARGS->Iterations(20);
BENCHMARK(BM_SolveRatio) FLOOR_ARGS->Iterations(3);

// The room of the single-space solve benchmark: its dense form factors and their nonzeros.
struct Room {
    radiosity::matrix::FormFactors dense;
    Sparse sparse;
};

// Built once, on the first call, under a limit of 8 workers that ends with the initialiser.
const Room& room() {
    static const Room r = [] {
        const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 8);
        const room::Room built = test::build_room(test::room_of(test::rect(0, 0, 10, 8), 3.0));
        const radiosity::mesh::Mesh mesh = radiosity::mesh::mesh_faces(built.faces, 0.38);
        Room out;
        out.dense = radiosity::matrix::form_factors(mesh, built);
        const std::size_t n = out.dense.n;
        floor::sparse::Rows rows(n);
        // Walks the dense matrix row by row, so the columns come out ascending. Only exact zeros
        // are dropped, so both forms hold the same nonzero factors.
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
                if (out.dense.values[i * n + j] != 0.0)
                    rows[i].push_back({static_cast<std::uint32_t>(j), out.dense.values[i * n + j]});
        out.sparse = Sparse::from_rows(std::move(rows));
        return out;
    }();
    return r;
}

void BM_RoomDenseSweep(benchmark::State& state) {
    const Room& r = room();
    // Set after room() returns: TBB applies the smallest active limit, so a limit of 1 placed
    // earlier would also slow the first build.
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
    const std::vector<double> x = vector_of(r.dense.n);
    for (auto _ : state) {
        std::vector<double> y = radiosity::solve::mat_vec(r.dense.values, x);
        benchmark::DoNotOptimize(y.data());
    }
    // The share of nonzero factors. It tells how much arithmetic the sparse sweep saves, against
    // the column index it must read with each value.
    state.counters["fill"] = static_cast<double>(r.sparse.entries()) / static_cast<double>(r.dense.values.size());
}

void BM_RoomSparseSweep(benchmark::State& state) {
    const Room& r = room();
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(state.range(0)));
    // The same input as in the dense sweep, so the two times differ only by the storage form.
    const std::vector<double> x = vector_of(r.dense.n);
    for (auto _ : state) {
        std::vector<double> y = r.sparse.mat_vec(x);
        benchmark::DoNotOptimize(y.data());
    }
}

BENCHMARK(BM_RoomDenseSweep)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RoomSparseSweep)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
