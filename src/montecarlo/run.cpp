#include "montecarlo/run.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>

#include "base/parallel.h"
#include "montecarlo/trace.h"

namespace oreth::montecarlo::run {

std::uint64_t Plan::job_photons(std::uint64_t job) const noexcept {
    const std::uint64_t first = job * trace::kJobPhotons;
    if (job >= jobs || first >= per_batch) return 0;
    return std::min(per_batch - first, trace::kJobPhotons);
}

Plan plan(std::uint64_t photons, std::uint64_t batches, double total_lm) noexcept {
    Plan p;
    p.batches = std::max<std::uint64_t>(batches, 2);
    p.per_batch = std::max<std::uint64_t>(photons / p.batches, 1);
    p.jobs = (p.per_batch + trace::kJobPhotons - 1) / trace::kJobPhotons;
    p.w0 = total_lm > 0.0 ? total_lm / (static_cast<double>(p.per_batch) * static_cast<double>(p.batches)) : 0.0;
    return p;
}

namespace {

// A batch's tallies as the run keeps them: one entry per cell, zero where no photon came; read
// through the same accessors as `Counts`.
struct BatchTotals {
    std::vector<double> direct;
    std::vector<double> indirect;
    double escaped = 0.0;
    double lost = 0.0;
};
double direct_of(const Counts& b, std::size_t s) noexcept { return b.direct(s); }
double indirect_of(const Counts& b, std::size_t s) noexcept { return b.indirect(s); }
double direct_of(const BatchTotals& b, std::size_t s) noexcept { return b.direct[s]; }
double indirect_of(const BatchTotals& b, std::size_t s) noexcept { return b.indirect[s]; }

// The estimates of both quantities in one pass over the batches: `indirect` and `total` may be
// null to leave one out.
template <class Batch>
void estimate(std::span<const Batch> batches, const GridSet& cells, std::size_t n, Estimate* indirect,
              Estimate* total) {
    const double nd = static_cast<double>(n);
    base::parallel_slices(cells.count(), 4096, [&](std::size_t lo, std::size_t hi) {
        std::vector<double> ri(batches.size()), rt(batches.size());
        for (std::size_t s = lo; s < hi; ++s) {
            const GridSpec& g = cells.grids()[cells.grid_of(s)];
            const double area = g.dx * g.dy;
            double sum_i = 0.0, sum_t = 0.0;
            for (std::size_t i = 0; i < batches.size(); ++i) {
                const double q = indirect_of(batches[i], s);
                ri[i] = nd * q / area;
                rt[i] = nd * (direct_of(batches[i], s) + q) / area;
                sum_i += ri[i];
                sum_t += rt[i];
            }
            const double mean_i = sum_i / nd, mean_t = sum_t / nd;
            double sq_i = 0.0, sq_t = 0.0;
            for (std::size_t i = 0; i < batches.size(); ++i) {
                sq_i += (ri[i] - mean_i) * (ri[i] - mean_i);
                sq_t += (rt[i] - mean_t) * (rt[i] - mean_t);
            }
            if (indirect) indirect[s] = {mean_i, std::sqrt(sq_i / (nd - 1.0) / nd)};
            if (total) total[s] = {mean_t, std::sqrt(sq_t / (nd - 1.0) / nd)};
        }
    });
}

}  // namespace

std::vector<Estimate> summarise(std::span<const Counts> batches, const GridSet& cells, std::size_t n,
                                Quantity quantity) {
    std::vector<Estimate> out(cells.count());
    estimate<Counts>(batches, cells, n, quantity == Quantity::Indirect ? out.data() : nullptr,
             quantity == Quantity::Total ? out.data() : nullptr);
    return out;
}

namespace {

// Job tallies ready for reuse: a finished job's tallies go back once folded into its batch, so
// a run makes no more of them than jobs are in flight at once.
class TallyPool {
public:
    JobTally* take() {
        {
            const std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                JobTally* c = free_.back();
                free_.pop_back();
                return c;
            }
        }
        auto made = std::make_unique<JobTally>();
        JobTally* c = made.get();
        const std::lock_guard lock(mutex_);
        all_.push_back(std::move(made));
        return c;
    }

    void give_back(JobTally* c) {
        c->clear();
        const std::lock_guard lock(mutex_);
        free_.push_back(c);
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<JobTally>> all_;
    std::vector<JobTally*> free_;
};

}  // namespace

McResult run(const Scene& scene, const Sources& sources, const GridSet& cells, const McOptions& options,
             const base::Cancel& cancel) {
    const double total = sources.empty() ? 0.0 : sources.total();
    const Plan p = plan(options.photons, options.batches, total);
    const double zp = cells.grids().empty() ? 0.0 : cells.grids().front().z;
    const trace::RunData data{scene, sources, cells, zp, options.seed, p.per_batch, p.w0};

    // Four jobs in flight per worker keep every worker busy while the fold waits for a job that
    // runs late (its thread preempted, say); a job's tallies are compact, so this costs little.
    const auto workers = static_cast<std::size_t>(std::max(1, tbb::this_task_arena::max_concurrency()));
    const std::size_t in_flight = 4 * workers;
    TallyPool pool;
    const std::size_t n_cells = cells.count();
    std::vector<BatchTotals> batches;
    batches.reserve(p.batches);
    for (std::uint64_t b = 0; b < p.batches; ++b) {
        BatchTotals batch;
        batch.direct.assign(n_cells, 0.0);
        batch.indirect.assign(n_cells, 0.0);
        std::uint64_t next = 0;
        bool stopped = false;
        // Jobs are handed out in order (the flag read before each), traced in parallel, and
        // folded into the batch in job order as they finish.
        const auto next_job = [&](tbb::flow_control& fc) -> std::uint64_t {
            if (next >= p.jobs || cancel.requested()) {
                stopped = next < p.jobs;
                fc.stop();
                return 0;
            }
            return next++;
        };
        const auto trace_one = [&](std::uint64_t j) {
            JobTally* t = pool.take();
            trace::trace_job(j, b, data, *t);
            return t;
        };
        const auto fold = [&](JobTally* t) {
            t->for_each([&](std::size_t c, double d, double i) {
                if (c >= n_cells) return;
                batch.direct[c] += d;
                batch.indirect[c] += i;
            });
            batch.escaped += t->escaped;
            batch.lost += t->lost;
            pool.give_back(t);
        };
        tbb::parallel_pipeline(in_flight,
                               tbb::make_filter<void, std::uint64_t>(tbb::filter_mode::serial_in_order, next_job) &
                                   tbb::make_filter<std::uint64_t, JobTally*>(tbb::filter_mode::parallel, trace_one) &
                                   tbb::make_filter<JobTally*, void>(tbb::filter_mode::serial_in_order, fold));
        if (stopped) throw base::Cancelled{};
        batches.push_back(std::move(batch));
    }

    McResult out;
    out.indirect.resize(cells.count());
    out.total.resize(cells.count());
    estimate<BatchTotals>(batches, cells, p.batches, out.indirect.data(), out.total.data());
    out.source_lm = total;
    for (const BatchTotals& c : batches) out.escaped_lm += c.escaped;
    for (const BatchTotals& c : batches) out.lost_lm += c.lost;
    out.photons = p.traced();
    return out;
}

}  // namespace oreth::montecarlo::run
