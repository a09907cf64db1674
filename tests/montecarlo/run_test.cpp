#include "montecarlo/run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "montecarlo/trace.h"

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
        EXPECT_EQ(p.job_photons(c.jobs), 0u);
        EXPECT_EQ(p.w0, 1000.0 / static_cast<double>(c.traced));
    }
    EXPECT_EQ(plan(10'000, 16, 0.0).w0, 0.0);
}

TEST(Summarise, GivesTheMeanAndStandardErrorOfTheBatchEstimates) {
    // Two grids: 2 cells of 0.5 × 0.5 m, then 1 cell of 1 × 2 m.
    const GridSet cells({GridSpec{0, 0, 0.5, 0.5, 2, 1, 0.8}, GridSpec{5, 5, 1.0, 2.0, 1, 1, 0.8}},
                        {{true, true}, {true}});
    const std::size_t n = 4;
    std::vector<Counts> batches;
    const double direct[4] = {1.0, 2.0, 3.0, 6.0};
    for (std::size_t i = 0; i < n; ++i) {
        Counts c(cells.count());
        c.add_direct(0, direct[i]);
        c.add_indirect(0, 0.5);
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
    EXPECT_DOUBLE_EQ(indirect[2].standard_error, std::sqrt((16.0 + 4.0 + 0.0 + 36.0) / 3.0 / 4.0));
}

}  // namespace
}  // namespace oreth::montecarlo::run
