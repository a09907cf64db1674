#pragma once

#include <cstddef>
#include <cstdint>

#include "montecarlo/cells.h"
#include "montecarlo/emit.h"
#include "montecarlo/job_tally.h"
#include "montecarlo/scene.h"
#include "montecarlo/tally.h"

namespace oreth::montecarlo::trace {

/// Photons per job; job j of a batch of P photons traces min(P − 4096·j, 4096).
inline constexpr std::uint64_t kJobPhotons = 4096;
/// Farthest a photon flies in one step, metres.
inline constexpr double kReach = 10'000.0;
/// Scatterings after which a photon stops uncounted.
inline constexpr std::uint32_t kMaxScatterings = 10'000;
/// How far a scattered photon starts off the surface, along its normal, metres.
inline constexpr double kOffset = 1e-7;

/// What every job of a run shares, read-only.
struct RunData {
    const Scene& scene;
    const Sources& sources;
    const Cells& cells;
    double plane_z = 0.0;         ///< height of the first grid's plane (0 without a grid), metres
    std::uint64_t seed = 1;       ///< the run's seed
    std::uint64_t per_batch = 0;  ///< photons per batch, P
    double w0 = 0.0;              ///< flux every photon starts with, lm
};

/// The photons of job `job` of batch `batch` traced into `out`, which must be zero (new or
/// cleared) over the cells' count: each photon is emitted from the sources with the job's own
/// stream (seeded from the seed, the job and the batch alone), and flies from face to face
/// (`World::hit_facing`, at most 10 000 m a step). Each downward crossing of the first grid's
/// plane before the next face counts its flux on the cell below, as direct on the first flight
/// and indirect after; a photon that meets nothing or a face's back is lost, one that reaches an
/// opening escaped; otherwise the face scatters it (`bsdf::scatter`), Russian roulette with
/// p = min(weight, 1) keeps it with flux × weight / p, and it goes on 1e-7 m off the surface,
/// for at most 10 000 scatterings. Nothing is traced without a source. Allocates nothing per
/// photon.
void trace_job(std::uint64_t job, std::uint64_t batch, const RunData& data, Counts& out);

/// `trace_job` into a job's compact tallies, which must be zero (new or cleared); the same
/// sums per cell as into `Counts`.
void trace_job(std::uint64_t job, std::uint64_t batch, const RunData& data, JobTally& out);

/// `trace_job` into new tallies over the cells' count.
[[nodiscard]] Counts trace_job(std::uint64_t job, std::uint64_t batch, const RunData& data);

}  // namespace oreth::montecarlo::trace
