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

std::vector<Estimate> summarise(std::span<const Counts> batches, const GridSet& cells, std::size_t n,
                                Quantity quantity) {
    std::vector<Estimate> out(cells.count());
    const double nd = static_cast<double>(n);
    base::parallel_slices(out.size(), 4096, [&](std::size_t lo, std::size_t hi) {
        std::vector<double> r(batches.size());
        for (std::size_t s = lo; s < hi; ++s) {
            const GridSpec& g = cells.grids()[cells.grid_of(s)];
            const double area = g.dx * g.dy;
            double sum = 0.0;
            for (std::size_t i = 0; i < batches.size(); ++i) {
                const double q = quantity == Quantity::Indirect ? batches[i].indirect(s)
                                                                : batches[i].direct(s) + batches[i].indirect(s);
                r[i] = nd * q / area;
                sum += r[i];
            }
            const double mean = sum / nd;
            double squares = 0.0;
            for (const double ri : r) squares += (ri - mean) * (ri - mean);
            out[s] = {mean, std::sqrt(squares / (nd - 1.0) / nd)};
        }
    });
    return out;
}

namespace {

// Job tallies ready for reuse: a finished job's tallies go back once folded into its batch, so
// a run makes no more of them than jobs are in flight at once.
class TallyPool {
public:
    explicit TallyPool(std::size_t cells) : cells_(cells) {}

    Counts* take() {
        {
            const std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                Counts* c = free_.back();
                free_.pop_back();
                return c;
            }
        }
        auto made = std::make_unique<Counts>(cells_);
        Counts* c = made.get();
        const std::lock_guard lock(mutex_);
        all_.push_back(std::move(made));
        return c;
    }

    void give_back(Counts* c) {
        c->clear();
        const std::lock_guard lock(mutex_);
        free_.push_back(c);
    }

private:
    std::size_t cells_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Counts>> all_;
    std::vector<Counts*> free_;
};

}  // namespace

McResult run(const Scene& scene, const Sources& sources, const GridSet& cells, const McOptions& options,
             const base::Cancel& cancel) {
    const double total = sources.empty() ? 0.0 : sources.total();
    const Plan p = plan(options.photons, options.batches, total);
    const double zp = cells.grids().empty() ? 0.0 : cells.grids().front().z;
    const trace::RunData data{scene, sources, cells, zp, options.seed, p.per_batch, p.w0};

    // Two jobs in flight per worker keep every worker busy while the fold waits for the next job
    // in order.
    const auto workers = static_cast<std::size_t>(std::max(1, tbb::this_task_arena::max_concurrency()));
    const std::size_t in_flight = 2 * workers;
    TallyPool pool(cells.count());
    std::vector<Counts> batches;
    batches.reserve(p.batches);
    for (std::uint64_t b = 0; b < p.batches; ++b) {
        Counts batch(cells.count());
        std::uint64_t next = 0;
        bool stopped = false;
        tbb::parallel_pipeline(
            in_flight,
            tbb::make_filter<void, std::uint64_t>(tbb::filter_mode::serial_in_order,
                                                  [&](tbb::flow_control& fc) -> std::uint64_t {
                                                      if (next >= p.jobs || cancel.requested()) {
                                                          stopped = next < p.jobs;
                                                          fc.stop();
                                                          return 0;
                                                      }
                                                      return next++;
                                                  }) &
                tbb::make_filter<std::uint64_t, Counts*>(tbb::filter_mode::parallel,
                                                         [&](std::uint64_t j) {
                                                             Counts* c = pool.take();
                                                             trace::trace_job(j, b, data, *c);
                                                             return c;
                                                         }) &
                tbb::make_filter<Counts*, void>(tbb::filter_mode::serial_in_order, [&](Counts* c) {
                    batch += *c;
                    pool.give_back(c);
                }));
        if (stopped) throw base::Cancelled{};
        batches.push_back(std::move(batch));
    }

    McResult out;
    out.indirect = summarise(batches, cells, p.batches, Quantity::Indirect);
    out.total = summarise(batches, cells, p.batches, Quantity::Total);
    out.source_lm = total;
    for (const Counts& c : batches) out.escaped_lm += c.escaped;
    for (const Counts& c : batches) out.lost_lm += c.lost;
    out.photons = p.traced();
    return out;
}

}  // namespace oreth::montecarlo::run
