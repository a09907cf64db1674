// The interreflection solve: one Jacobi sweep against the memory's copy bandwidth, and a whole
// solve of a 2000-patch room of reflectance 0.8 to a tolerance of 1e-6, on 8 worker threads.

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include "base/parallel.h"
#include "radiosity/matrix.h"
#include "radiosity/mesh.h"
#include "radiosity/solve.h"
#include "support/radiosity_rooms.h"
#include "support/room_builders.h"

namespace {

using namespace oreth;
using namespace oreth::radiosity;

constexpr int kThreads = 8;

// A 10 x 8 x 3 m room meshed to about 2000 patches, with its balanced form factors.
struct Scene {
    mesh::Mesh mesh;
    matrix::FormFactors factors;
};

const Scene& scene() {
    static const Scene s = [] {
        const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, kThreads);
        const room::Room r = test::build_room(test::room_of(test::rect(0, 0, 10, 8), 3.0));
        Scene out;
        out.mesh = mesh::mesh_faces(r.faces, 0.38);
        out.factors = matrix::form_factors(out.mesh, r);
        return out;
    }();
    return s;
}

// Copies a buffer as large as the form-factor matrix, in parallel slices: the bandwidth a sweep
// that reads the matrix once can hope for (bytes read + bytes written per second).
void BM_CopyBandwidth(benchmark::State& state) {
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, kThreads);
    const std::size_t n = scene().factors.values.size();
    std::vector<double> a(n, 1.0), b(n, 0.0);
    for (auto _ : state) {
        base::parallel_slices(n, 1 << 16, [&](std::size_t s, std::size_t e) {
            std::memcpy(b.data() + s, a.data() + s, (e - s) * sizeof(double));
        });
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(2 * n * sizeof(double)));
}
BENCHMARK(BM_CopyBandwidth)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One sweep: the matrix-vector product of the form factors with ρ ∘ B. Bytes are the matrix's.
void BM_JacobiSweep(benchmark::State& state) {
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, kThreads);
    const Scene& s = scene();
    std::vector<double> x(s.factors.n);
    for (std::size_t k = 0; k < x.size(); ++k) x[k] = 0.8 * (100.0 + static_cast<double>(k % 17));
    for (auto _ : state) {
        std::vector<double> y = solve::mat_vec(s.factors.values, x);
        benchmark::DoNotOptimize(y.data());
    }
    state.counters["patches"] = static_cast<double>(s.factors.n);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(s.factors.values.size() * sizeof(double)));
}
BENCHMARK(BM_JacobiSweep)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The whole solve: direct light from a ceiling grid of downlights (floor bright, walls dim).
void BM_Solve2000(benchmark::State& state) {
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, kThreads);
    const Scene& s = scene();
    const std::size_t n = s.factors.n;
    const std::vector<double> rho(n, 0.8);
    std::vector<double> e(n);
    for (std::size_t k = 0; k < n; ++k) {
        const mesh::Patch& p = s.mesh.patches[k];
        e[k] = p.kind == room::FaceKind::Floor ? 500.0 + 50.0 * std::sin(p.centroid.x) : 80.0 * p.centroid.z / 3.0;
    }
    std::size_t iterations = 0;
    bool converged = false;
    for (auto _ : state) {
        const solve::Solution sol = solve::solve(s.factors, rho, e, 500, 1e-6);
        iterations = sol.iterations;
        converged = sol.converged;
        benchmark::DoNotOptimize(sol.values.data());
    }
    state.counters["patches"] = static_cast<double>(n);
    state.counters["iterations"] = static_cast<double>(iterations);
    state.counters["converged"] = converged ? 1.0 : 0.0;
}
BENCHMARK(BM_Solve2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
