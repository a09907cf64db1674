#pragma once

#include <cstddef>
#include <span>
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

/// Solves B = E + F (ρ B) by Jacobi steps from B = E, stopping after `max_iterations` steps or
/// as soon as a step's largest change is within `tolerance` of its largest new value. The
/// residual is the relative change one further step would make. With `max_iterations` 0 the
/// values are E itself. Never fails; illuminances in lx, ρ in 0 … 1.
[[nodiscard]] Solution solve(const matrix::FormFactors& f, std::span<const double> rho, std::span<const double> e,
                             std::size_t max_iterations, double tolerance);

}  // namespace oreth::radiosity::solve
