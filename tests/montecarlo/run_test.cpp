/*
 * Checks how a photon run is divided, added up and turned into a value per cell. `plan` sets the
 * batches, the jobs and the flux of one photon; `trace_job` fills the tallies of one job; the jobs
 * of a batch are added together, and `summarise` turns the batches into a mean and a standard
 * error. The last test walks that path by hand and asks `run` for the same bits, so the order of
 * the additions is part of what is pinned.
 */
#include "montecarlo/run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "montecarlo/mc_rooms.h"
#include "montecarlo/trace.h"
#include <tbb/global_control.h>

namespace oreth::montecarlo::run {
namespace {

TEST(Plan, SplitsPhotonsIntoBatchesAndJobsOfAtMost4096) {
    struct Case {
        std::uint64_t photons, batches;
        std::uint64_t n, per_batch, jobs, last_job, traced;
    };
    for (const Case& c : {
             Case{10'000, 16, 16, 625, 1, 625, 10'000},
             Case{100'001, 16, 16, 6250, 2, 2154, 100'000},
             Case{4'000'000, 16, 16, 250'000, 62, 144, 4'000'000},
             Case{200'000'000, 2, 2, 100'000'000, 24'415, 100'000'000 - 24'414ull * 4096, 200'000'000},
             Case{8192, 2, 2, 4096, 1, 4096, 8192},
             Case{5, 1, 2, 2, 1, 2, 4},   // at least two batches
             Case{1, 64, 64, 1, 1, 1, 64},  // at least one photon a batch
         }) {
        SCOPED_TRACE(c.photons);
        const Plan p = plan(c.photons, c.batches, 1000.0);
        EXPECT_EQ(p.batches, c.n);
        EXPECT_EQ(p.per_batch, c.per_batch);
        EXPECT_EQ(p.jobs, c.jobs);
        EXPECT_EQ(p.traced(), c.traced);
        EXPECT_EQ(p.job_photons(c.jobs - 1), c.last_job);
        if (c.jobs > 1) {
            EXPECT_EQ(p.job_photons(0), trace::kJobPhotons);
        }
        // The index just past the last job must give 0, not an unsigned difference that wraps
        // round.
        EXPECT_EQ(p.job_photons(c.jobs), 0u);
        EXPECT_EQ(p.w0, 1000.0 / static_cast<double>(c.traced));
    }
    EXPECT_EQ(plan(10'000, 16, 0.0).w0, 0.0);
}

TEST(Summarise, GivesTheMeanAndStandardErrorOfTheBatchEstimates) {
    // Two grids: 2 cells of 0.5 × 0.5 m, then 1 cell of 1 × 2 m.
    const GridSet cells({GridSpec{0, 0, 0.5, 0.5, 2, 1, 0.8}, GridSpec{5, 5, 1.0, 2.0, 1, 1, 0.8}},
                        {{true, true}, {true}});
    // Each batch carries 1/n of the flux, so its tally is scaled by n = 4 before it is divided by
    // the cell's area.
    const std::size_t n = 4;
    std::vector<Counts> batches;
    const double direct[4] = {1.0, 2.0, 3.0, 6.0};
    for (std::size_t i = 0; i < n; ++i) {
        Counts c(cells.count());
        c.add_direct(0, direct[i]);
        c.add_indirect(0, 0.5);
        // Cell numbers run on through the grids: 0 and 1 lie in the first, 2 is the second grid's
        // single cell.
        c.add_indirect(2, direct[i]);
        batches.push_back(std::move(c));
    }
    const auto total = summarise(batches, cells, n, Quantity::Total);
    const auto indirect = summarise(batches, cells, n, Quantity::Indirect);
    ASSERT_EQ(total.size(), 3u);
    // Cell 0: r_i = 4 (d_i + 0.5) / 0.25 = 24, 40, 56, 104; mean 56; deviations −32, −16, 0, 48.
    EXPECT_DOUBLE_EQ(total[0].mean, 56.0);
    EXPECT_DOUBLE_EQ(total[0].standard_error, std::sqrt((1024.0 + 256.0 + 0.0 + 2304.0) / 3.0 / 4.0));
    EXPECT_DOUBLE_EQ(indirect[0].mean, 8.0);
    EXPECT_EQ(indirect[0].standard_error, 0.0);
    // A cell nothing reached, and a cell of the second grid with its own area.
    EXPECT_EQ(total[1], (Estimate{0.0, 0.0}));
    EXPECT_DOUBLE_EQ(indirect[2].mean, 4.0 * 3.0 / 2.0);
    // The batches give 4 d_i / 2 = 2, 4, 6, 12 with mean 6. Dividing by 3 (n − 1) gives the sample
    // variance, by 4 (n) the variance of the mean.
    EXPECT_DOUBLE_EQ(indirect[2].standard_error, std::sqrt((16.0 + 4.0 + 0.0 + 36.0) / 3.0 / 4.0));
}


// The run against the plain algorithm: every job's full tallies made on their own, added into a
// zeroed batch in job order, then `summarise`. Bit for bit, over a small grid and a large one,
// on 1 and 8 threads.
TEST(Run, EqualsJobsAddedInOrderBitForBit) {
    std::vector<room::Face> faces = test::box_room(4, 3, 2.5, test::Window{1, 3, 1, 2});
    // One albedo per face: floor, ceiling, four walls and the window's aperture make seven.
    const Scene scene(std::move(faces), std::vector<double>(7, 0.6), Coats{});
    const Sources sources({test::isotropic({1, 1, 2}, 2000), test::isotropic({3, 2, 2.2}, 1000)});
    McOptions o;
    o.photons = 60'000;
    o.batches = 3;
    for (const std::size_t cells_across : {8u, 400u}) {
        SCOPED_TRACE(cells_across);
        const double d = 4.0 / static_cast<double>(cells_across);
        const std::size_t ny = cells_across * 3 / 4;
        const GridSet cells({GridSpec{0, 0, d, d, cells_across, ny, 0.8}}, {std::vector<bool>(cells_across * ny, true)});
        // 20 000 photons a batch make five jobs, four of 4096 and one of 3616, so the order of
        // adding them matters.
        const Plan p = plan(o.photons, o.batches, sources.total());
        const trace::RunData data{scene, sources, cells, 0.8, o.seed, p.per_batch, p.w0};
        std::vector<Counts> batches;
        double escaped = 0.0, lost = 0.0;
        for (std::uint64_t b = 0; b < p.batches; ++b) {
            Counts batch(cells.count());
            // Floating-point sums depend on their order, so jobs go in by rising index. `j` and
            // `b` have the same type: swapping them would still compile.
            for (std::uint64_t j = 0; j < p.jobs; ++j) batch += trace::trace_job(j, b, data);
            batches.push_back(std::move(batch));
        }
        for (const Counts& c : batches) escaped += c.escaped;
        for (const Counts& c : batches) lost += c.lost;
        const auto indirect = summarise(batches, cells, p.batches, Quantity::Indirect);
        const auto total = summarise(batches, cells, p.batches, Quantity::Total);
        for (const int threads : {1, 8}) {
            SCOPED_TRACE(threads);
            // The limit holds until this object is destroyed at the end of the loop body.
            const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
            const McResult r = run(scene, sources, cells, o);
            EXPECT_EQ(r.photons, 60'000u);
            EXPECT_EQ(r.source_lm, 3000.0);
            EXPECT_EQ(r.escaped_lm, escaped);
            EXPECT_EQ(r.lost_lm, lost);
            ASSERT_EQ(r.indirect.size(), indirect.size());
            // One count instead of an expectation per cell: the large grid has 400 × 300 = 120 000
            // cells.
            std::size_t differ = 0;
            for (std::size_t c = 0; c < indirect.size(); ++c) {
                differ += !(r.indirect[c] == indirect[c]) || !(r.total[c] == total[c]);
            }
            EXPECT_EQ(differ, 0u);
        }
        // Keeps the comparison of escaped flux from passing as 0 == 0.
        EXPECT_GT(escaped, 0.0);
    }
}

}  // namespace
}  // namespace oreth::montecarlo::run
