#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "radiosity/matrix.h"

namespace oreth::radiosity::solve {

/// The outcome of an interreflection solve.
struct Solution {
    std::vector<double> values;  ///< B, the incident illuminance per patch (lx), the last iterate
    std::size_t iterations = 0;  ///< Jacobi steps made
    double residual = 0.0;       ///< relative change of one further step from `values`
    bool converged = false;      ///< `residual` ≤ tolerance
};

/// One dot product per row of the flat row-major matrix `m` whose rows are as long as `x`
/// (ceil(|m| / |x|) rows; a shorter last row multiplies only its own entries). Each row sums in
/// column order, so the result does not depend on the number of threads. Rows run in parallel.
/// An empty `x` gives an empty result.
[[nodiscard]] std::vector<double> mat_vec(std::span<const double> m, std::span<const double> x);

/// One radiosity step: E + F (ρ ∘ B), over the shorter of ρ and B and then the shorter of the
/// product and E. `f` is the flat row-major form-factor matrix.
[[nodiscard]] std::vector<double> gather(std::span<const double> f, std::span<const double> rho,
                                         std::span<const double> b, std::span<const double> e);

/// The largest |a_k − b_k| over the common length, from 0, not-a-number differences passed over.
[[nodiscard]] double max_change(const std::vector<double>& a, const std::vector<double>& b) noexcept;

/// The largest |a_k|, from 0, not-a-number entries passed over.
[[nodiscard]] double max_abs(const std::vector<double>& a) noexcept;

/// Jacobi steps B ← `step`(B) from B = E, stopping after `max_iterations` steps or as soon as a
/// step's largest change is within `tolerance` of its largest new value (a zero largest value
/// counts as the smallest normal double; a not-a-number ratio goes on). The residual is the
/// relative change one further step would make; `values` are the last iterate.
template <class Step>
[[nodiscard]] Solution jacobi(std::span<const double> e, std::size_t max_iterations, double tolerance, Step step) {
    constexpr double kTiny = 2.2250738585072014e-308;
    std::vector<double> b(e.begin(), e.end());
    std::size_t i = 0;
    while (i != max_iterations) {
        std::vector<double> next = step(b);
        const double change = max_change(next, b);
        const double scale = max_abs(next);
        ++i;
        b = std::move(next);
        if (tolerance >= change / std::max(scale, kTiny)) break;
    }
    const std::vector<double> further = step(b);
    Solution s;
    s.residual = max_change(further, b) / std::max(max_abs(b), kTiny);
    s.converged = tolerance >= s.residual;
    s.iterations = i;
    s.values = std::move(b);
    return s;
}

/// Solves B = E + F (ρ B) by Jacobi steps from B = E, stopping after `max_iterations` steps or
/// as soon as a step's largest change is within `tolerance` of its largest new value. The
/// residual is the relative change one further step would make. With `max_iterations` 0 the
/// values are E itself. Never fails; illuminances in lx, ρ in 0 … 1.
[[nodiscard]] Solution solve(const matrix::FormFactors& f, std::span<const double> rho, std::span<const double> e,
                             std::size_t max_iterations, double tolerance);

}  // namespace oreth::radiosity::solve
