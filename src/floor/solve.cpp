#include "floor/solve.h"

#include <algorithm>
#include <cmath>

namespace oreth::floor::solve {

namespace {

// The smallest positive normal double: a zero scale divides the change by it instead of by 0.
constexpr double kTiny = 2.2250738585072014e-308;

// Largest |a[k] − b[k]| over the common length, from 0, not-a-number differences passed over.
double max_change(const std::vector<double>& a, const std::vector<double>& b) noexcept {
    const std::size_t n = std::min(a.size(), b.size());
    double m = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double d = std::abs(a[k] - b[k]);
        if (d > m) m = d;
    }
    return m;
}

// Largest |a[k]|, from 0, not-a-number elements passed over.
double max_abs(const std::vector<double>& a) noexcept {
    double m = 0.0;
    for (double v : a) {
        const double d = std::abs(v);
        if (d > m) m = d;
    }
    return m;
}

}  // namespace

std::vector<double> gather(const sparse::Sparse& matrix, std::span<const double> rho, std::span<const double> x,
                           std::span<const double> e) {
    const std::size_t n = std::min(rho.size(), x.size());
    std::vector<double> t(n);
    for (std::size_t k = 0; k < n; ++k) t[k] = rho[k] * x[k];
    std::vector<double> y = matrix.mat_vec(t);
    const std::size_t m = std::min(y.size(), e.size());
    std::vector<double> out(m);
    for (std::size_t k = 0; k < m; ++k) out[k] = y[k] + e[k];
    return out;
}

radiosity::solve::Solution solve(const sparse::Sparse& matrix, std::span<const double> rho,
                                 std::span<const double> e, std::size_t max_iterations, double tolerance) {
    std::vector<double> x(e.begin(), e.end());
    std::size_t n = 0;
    while (n != max_iterations) {
        std::vector<double> next = gather(matrix, rho, x, e);
        const double change = max_change(next, x);
        const double scale = max_abs(next);
        ++n;
        x = std::move(next);
        // A not-a-number ratio fails the test and the loop goes on.
        if (change / std::max(scale, kTiny) <= tolerance) break;
    }
    const std::vector<double> y = gather(matrix, rho, x, e);
    radiosity::solve::Solution s;
    s.residual = max_change(y, x) / std::max(max_abs(x), kTiny);
    s.converged = s.residual <= tolerance;
    s.iterations = n;
    s.values = std::move(x);
    return s;
}

}  // namespace oreth::floor::solve
