#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/cancel.h"
#include "montecarlo/answer.h"
#include "montecarlo/cells.h"
#include "montecarlo/emit.h"
#include "montecarlo/scene.h"
#include "montecarlo/tally.h"

namespace oreth::montecarlo::run {

/// How a run's photons are laid out: n batches of P photons in J jobs each, every photon
/// starting with flux w0.
struct Plan {
    std::uint64_t batches = 2;    ///< n = max(batches asked, 2)
    std::uint64_t per_batch = 1;  ///< P = max(⌊photons / n⌋, 1)
    std::uint64_t jobs = 1;       ///< J = ⌈P / 4096⌉
    double w0 = 0.0;              ///< total flux / (P × n), 0 without flux

    /// Photons traced, P × n.
    [[nodiscard]] std::uint64_t traced() const noexcept { return per_batch * batches; }
    /// Photons of job `job`: min(P − 4096·job, 4096), 0 past the last job.
    [[nodiscard]] std::uint64_t job_photons(std::uint64_t job) const noexcept;
};

/// The plan of `photons` photons in `batches` batches from sources of `total_lm` lumens.
[[nodiscard]] Plan plan(std::uint64_t photons, std::uint64_t batches, double total_lm) noexcept;

/// A (mean, standard error) pair of one cell, lx.
struct Estimate {
    double mean = 0.0;
    double standard_error = 0.0;
    friend bool operator==(const Estimate&, const Estimate&) = default;
};

/// The statistics of a run: per cell of the set the estimate of the indirect illuminance and of
/// the total (direct + indirect) one, the sources' flux, the escaped and lost flux summed over
/// the batches in order, and the photons traced.
struct McResult {
    std::vector<Estimate> indirect;
    std::vector<Estimate> total;
    double source_lm = 0.0;
    double escaped_lm = 0.0;
    double lost_lm = 0.0;
    std::uint64_t photons = 0;
    friend bool operator==(const McResult&, const McResult&) = default;
};

/// Which tally `summarise` reads.
enum class Quantity : std::uint8_t { Indirect, Total };

/// Per cell s of the set (grid g its last grid with offset ≤ s, A = dx·dy of g): each batch's
/// own estimate r_i = n·q_i/A (q_i its tally), the mean Σ r_i / n and the standard error
/// sqrt(Σ (r_i − mean)² / (n − 1) / n), the sums in batch order. `n` must be the number of
/// batches, at least 2.
[[nodiscard]] std::vector<Estimate> summarise(std::span<const Counts> batches, const GridSet& cells, std::size_t n,
                                              Quantity quantity);

/// Runs the options' photons (`plan`) through the scene: the batches one after another, the jobs
/// of a batch in parallel on the process-wide pool (`trace::trace_job`), each finished job's
/// tallies folded into the batch's in job order as it comes, so that only a few tallies per
/// worker are alive at once. Then `summarise` of both quantities. The result does not depend on
/// the number of threads. The flag is read before each job; once it is raised the run throws
/// `base::Cancelled`.
[[nodiscard]] McResult run(const Scene& scene, const Sources& sources, const GridSet& cells, const McOptions& options,
                           const base::Cancel& cancel = {});

}  // namespace oreth::montecarlo::run
