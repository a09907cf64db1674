/*
 * Wraps one update of the floor's light balance as a callback and hands it to the shared Jacobi
 * driver, which feeds iterates back through it.
 */
#include "floor/solve.h"

#include <algorithm>
#include <cmath>

namespace oreth::floor::solve {

std::vector<double> gather(const sparse::Sparse& matrix, std::span<const double> rho, std::span<const double> x,
                           std::span<const double> e) {
    const std::size_t n = std::min(rho.size(), x.size());
    std::vector<double> t(n);
    for (std::size_t k = 0; k < n; ++k) t[k] = rho[k] * x[k];
    // Columns at or past t's length are left out of the product, so missing entries of rho or x
    // act as zeros.
    std::vector<double> y = matrix.mat_vec(t);
    const std::size_t m = std::min(y.size(), e.size());
    std::vector<double> out(m);
    // Written to a fresh vector, so x stays unchanged while a step reads it.
    for (std::size_t k = 0; k < m; ++k) out[k] = y[k] + e[k];
    return out;
}

radiosity::solve::Solution solve(const sparse::Sparse& matrix, std::span<const double> rho,
                                 std::span<const double> e, std::size_t max_iterations, double tolerance) {
    return radiosity::solve::jacobi(e, max_iterations, tolerance,
                                    [&](const std::vector<double>& x) { return gather(matrix, rho, x, e); });
}

}  // namespace oreth::floor::solve
