#include "montecarlo/job_tally.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace oreth::montecarlo {
namespace {

// The compact job tallies against the full per-cell ones, over many cells and growth of the
// table: the same sums bit for bit, and the same batch after folding, job after job.
TEST(JobTally, SumsAndFoldsExactlyAsFullTallies) {
    const std::size_t cells = 250'000;
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> flux(1e-6, 1e-2);
    Counts batch_full(cells), batch_compact(cells);
    JobTally job;
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        Counts full(cells);
        // Far more distinct cells than the table starts with, some reached many times.
        for (int k = 0; k < 20'000; ++k) {
            const std::size_t c = (k % 3 == 0) ? rng() % 64 : rng() % cells;
            const double w = flux(rng);
            if (k % 2 == 0) {
                full.add_direct(c, w);
                job.add_direct(c, w);
            } else {
                full.add_indirect(c, w);
                job.add_indirect(c, w);
            }
        }
        full.escaped = job.escaped = 0.25 * j;
        full.lost = job.lost = 0.125;
        EXPECT_EQ(job.reached(), full.touched().size());
        std::size_t seen = 0;
        job.for_each([&](std::size_t c, double d, double i) {
            EXPECT_EQ(c, full.touched()[seen]);  // first-reach order kept through growth
            EXPECT_EQ(std::bit_cast<std::uint64_t>(d), std::bit_cast<std::uint64_t>(full.direct(c)));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(i), std::bit_cast<std::uint64_t>(full.indirect(c)));
            ++seen;
        });
        batch_full += full;
        job.fold_into(batch_compact);
        job.clear();
        EXPECT_EQ(job.reached(), 0u);
    }
    EXPECT_EQ(batch_full.direct_values(), batch_compact.direct_values());
    EXPECT_EQ(batch_full.indirect_values(), batch_compact.indirect_values());
    EXPECT_EQ(batch_full.escaped, batch_compact.escaped);
    EXPECT_EQ(batch_full.lost, batch_compact.lost);
    // Cleared, it starts from zero again.
    job.add_direct(5, 1.5);
    Counts one(cells);
    job.fold_into(one);
    EXPECT_EQ(one.direct(5), 1.5);
    EXPECT_EQ(one.indirect(5), 0.0);
    EXPECT_EQ(one.lost, 0.0);
}

TEST(JobTally, CellsPastTheBatchAreLeftOut) {
    JobTally job;
    job.add_direct(3, 1.0);
    job.add_indirect(10, 2.0);
    Counts small(5);
    job.fold_into(small);
    EXPECT_EQ(small.direct(3), 1.0);
    EXPECT_EQ(small.touched().size(), 1u);
}

}  // namespace
}  // namespace oreth::montecarlo
