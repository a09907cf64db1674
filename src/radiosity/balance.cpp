#include "radiosity/balance.h"

#include <cmath>
#include <vector>

#include "base/parallel.h"
#include "radiosity/matrix.h"

namespace oreth::radiosity::balance {

namespace {

constexpr std::size_t max_sweeps = 200;
constexpr std::size_t row_grain = 8;

}  // namespace

Sweeps balance(std::span<double> g, std::size_t n, std::span<const double> areas) {
    Sweeps out;
    // The scales a sweep reads and the ones it writes: each row's new scale depends on its own
    // sum and old scale alone, so the update runs in the same pass as the sums.
    std::vector<double> s(n, 1.0), next(n, 1.0);
    std::vector<double> q(n, 0.0);
    std::vector<double> errs((n + row_grain - 1) / row_grain, 0.0);
    const double* gv = g.data();
    tbb::affinity_partitioner rows;
    while (out.count < max_sweeps) {
        base::parallel_slices(n, row_grain, rows, [&](std::size_t b, std::size_t e) {
            matrix::dot_rows(gv, n * n, s.data(), n, b, e, q.data());
            double err = 0.0;
            for (std::size_t i = b; i < e; ++i) {
                next[i] = s[i];
                if (!(q[i] > 0.0)) continue;
                const double r = areas[i] / (q[i] * s[i]);
                next[i] = s[i] * std::pow(r, 0.75);
                err = std::fmax(err, std::fabs(r - 1.0));
            }
            errs[b / row_grain] = err;
        });
        s.swap(next);
        // The largest error is the same whatever the order in which the slices' maxima meet
        // (fmax is exact and passes over not-a-number).
        double err = 0.0;
        for (const double x : errs) err = std::fmax(err, x);
        ++out.count;
        out.error = err;
        if (err < 1e-9) {
            out.converged = true;
            break;
        }
    }
    double* gw = g.data();
    base::parallel_slices(n, row_grain, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            double* row = gw + i * n;
            const double si = s[i];
            const double ai = areas[i];
            for (std::size_t j = 0; j < n; ++j) row[j] = row[j] * ((si * s[j]) / ai);
        }
    });
    return out;
}

}  // namespace oreth::radiosity::balance
