#include "radiosity/balance.h"

#include <cmath>
#include <vector>

#include "base/parallel.h"

namespace oreth::radiosity::balance {

namespace {

constexpr std::size_t max_sweeps = 200;
constexpr std::size_t row_grain = 8;
constexpr std::size_t update_grain = 256;

/// q_i = Σ_j G_ij s_j for the rows [b, e), each sum in j order. A single running sum waits on
/// every addition before the next; eight rows side by side keep eight independent sums in flight
/// (each still in j order, so every q_i has the bits of the plain loop).
void row_sums(const double* g, std::size_t n, const double* s, std::size_t b, std::size_t e, double* q) noexcept {
    std::size_t i = b;
    for (; i + 8 <= e; i += 8) {
        const double* r0 = g + i * n;
        const double* r1 = r0 + n;
        const double* r2 = r1 + n;
        const double* r3 = r2 + n;
        const double* r4 = r3 + n;
        const double* r5 = r4 + n;
        const double* r6 = r5 + n;
        const double* r7 = r6 + n;
        double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0, a4 = 0.0, a5 = 0.0, a6 = 0.0, a7 = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            const double sj = s[j];
            a0 += r0[j] * sj;
            a1 += r1[j] * sj;
            a2 += r2[j] * sj;
            a3 += r3[j] * sj;
            a4 += r4[j] * sj;
            a5 += r5[j] * sj;
            a6 += r6[j] * sj;
            a7 += r7[j] * sj;
        }
        q[i] = a0;
        q[i + 1] = a1;
        q[i + 2] = a2;
        q[i + 3] = a3;
        q[i + 4] = a4;
        q[i + 5] = a5;
        q[i + 6] = a6;
        q[i + 7] = a7;
    }
    for (; i < e; ++i) {
        const double* row = g + i * n;
        double sum = 0.0;
        for (std::size_t j = 0; j < n; ++j) sum += row[j] * s[j];
        q[i] = sum;
    }
}

}  // namespace

Sweeps balance(std::span<double> g, std::size_t n, std::span<const double> areas) {
    Sweeps out;
    std::vector<double> s(n, 1.0);
    std::vector<double> q(n, 0.0);
    std::vector<double> errs((n + update_grain - 1) / update_grain, 0.0);
    const double* gv = g.data();
    while (out.count < max_sweeps) {
        base::parallel_slices(n, row_grain, [&](std::size_t b, std::size_t e) { row_sums(gv, n, s.data(), b, e, q.data()); });
        // Each scale depends on its own row alone; the largest error is the same whatever the
        // order in which the slices' maxima meet (fmax is exact and passes over not-a-number).
        base::parallel_slices(n, update_grain, [&](std::size_t b, std::size_t e) {
            double err = 0.0;
            for (std::size_t i = b; i < e; ++i) {
                if (!(q[i] > 0.0)) continue;
                const double r = areas[i] / (q[i] * s[i]);
                s[i] = s[i] * std::pow(r, 0.75);
                err = std::fmax(err, std::fabs(r - 1.0));
            }
            errs[b / update_grain] = err;
        });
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
