/*
 * Finds the patch illuminances at which direct light and light reflected between patches balance,
 * by repeating one matrix step until it settles. `solve` binds the matrix, reflectances and direct
 * light into a step for `jacobi`, which feeds each result of `gather` back in and measures the
 * change with `max_change` and `max_abs`.
 */
#include "radiosity/solve.h"

#include <algorithm>
#include <cmath>

#include "base/parallel.h"

namespace oreth::radiosity::solve {

namespace {

// Rows handed to one task: two blocks of the eight that `matrix::dot_rows` sums side by side.
constexpr std::size_t kRowGrain = 16;

}  // namespace

double max_change(const std::vector<double>& a, const std::vector<double>& b) noexcept {
    const std::size_t n = std::min(a.size(), b.size());
    double change = 0.0;
    // The running maximum comes first because std::max keeps its first argument when the
    // comparison with a not-a-number fails.
    for (std::size_t k = 0; k < n; ++k) change = std::max(change, std::abs(a[k] - b[k]));
    return change;
}

double max_abs(const std::vector<double>& a) noexcept {
    double m = 0.0;
    for (double x : a) m = std::max(m, std::abs(x));
    return m;
}

std::vector<double> mat_vec(std::span<const double> m, std::span<const double> x) {
    const std::size_t n = x.size();
    if (n == 0) return {};
    // Rounds up so that a partial last row counts: 10 entries against an `x` of 4 give 3 rows, the
    // last with 2 entries.
    const std::size_t rows = m.size() / n + (m.size() % n != 0 ? 1 : 0);
    std::vector<double> out(rows, 0.0);
    base::parallel_slices(rows, kRowGrain, [&](std::size_t b, std::size_t e) {
        matrix::dot_rows(m.data(), m.size(), x.data(), n, b, e, out.data());
    });
    return out;
}

std::vector<double> gather(std::span<const double> f, std::span<const double> rho, std::span<const double> b,
                           std::span<const double> e) {
    const std::size_t n = std::min(rho.size(), b.size());
    std::vector<double> x(n);
    for (std::size_t k = 0; k < n; ++k) x[k] = rho[k] * b[k];
    std::vector<double> y = mat_vec(f, x);
    y.resize(std::min(y.size(), e.size()));
    for (std::size_t k = 0; k < y.size(); ++k) y[k] = y[k] + e[k];
    return y;
}

Solution solve(const matrix::FormFactors& f, std::span<const double> rho, std::span<const double> e,
               std::size_t max_iterations, double tolerance) {
    return jacobi(e, max_iterations, tolerance,
                  [&](const std::vector<double>& b) { return gather(f.values, rho, b, e); });
}

}  // namespace oreth::radiosity::solve
