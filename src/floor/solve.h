#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "floor/sparse.h"
#include "radiosity/solve.h"

namespace oreth::floor::solve {

/// One Jacobi step of the floor's radiosity: e + M (rho ∘ x), the product over the shorter of
/// rho and x and the sum over the shorter of M's rows and e. Illuminances in lx.
[[nodiscard]] std::vector<double> gather(const sparse::Sparse& matrix, std::span<const double> rho,
                                         std::span<const double> x, std::span<const double> e);

/// Solves x = e + M (rho ∘ x) by Jacobi steps from x = e, stopping after `max_iterations` steps
/// or once a step's largest change is within `tolerance` of its largest new value (maxima skip
/// not-a-number, a zero scale counts as the smallest normal double). The residual is the
/// relative change one further step would make; `values` stay the last iterate. Never fails.
[[nodiscard]] radiosity::solve::Solution solve(const sparse::Sparse& matrix, std::span<const double> rho,
                                               std::span<const double> e, std::size_t max_iterations,
                                               double tolerance);

}  // namespace oreth::floor::solve
