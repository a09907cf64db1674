#pragma once

#include <cstddef>
#include <span>

namespace oreth::radiosity::balance {

/// The outcome of balancing.
struct Sweeps {
    std::size_t count = 0;  ///< sweeps made (at most 200)
    double error = 0.0;     ///< max |r_i − 1| of the last sweep
    bool converged = false; ///< the last sweep's error fell below 1e-9
};

/// Turns the symmetric exchange matrix G (n × n, row-major, m²) into balanced form factors in
/// place. Scale factors s_i (all 1 at first) are updated by s_i ← s_i·r_i^0.75 with
/// r_i = A_i/(q_i·s_i) and q_i = Σ_j G_ij s_j, for at most 200 sweeps or until max |r_i − 1| over
/// the rows with q_i > 0 is below 1e-9; then F_ij = G_ij·((s_i·s_j)/A_i). Row sums run in j order
/// on one worker, so the result does not depend on the number of threads. A row that exchanges
/// nothing stays zero. `areas` holds the n patch areas (all > 0).
Sweeps balance(std::span<double> g, std::size_t n, std::span<const double> areas);

}  // namespace oreth::radiosity::balance
