/*
 * Checks the per-cell sums of direct and indirect flux together with the escaped and lost totals.
 * Additions go into one Counts per job, jobs are merged into a batch with +=, and the sums can be
 * read per cell or as full lists. The random test keeps plain vectors beside the Counts and
 * expects identical bits.
 */
#include "montecarlo/tally.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace oreth::montecarlo {
namespace {

TEST(Counts, StartsAtZeroAndAddsPerCell) {
    Counts c(1000);
    EXPECT_EQ(c.cells(), 1000u);
    EXPECT_EQ(c.direct(999), 0.0);
    EXPECT_EQ(c.indirect(5), 0.0);
    // An index beyond the 1000 cells reads as zero.
    EXPECT_EQ(c.direct(5000), 0.0);
    // Quarters and halves are exact in binary, so the sums can be compared with ==.
    c.add_direct(7, 0.25);
    c.add_indirect(7, 0.5);
    c.add_indirect(999, 1.0);
    c.add_direct(7, 0.25);
    EXPECT_EQ(c.direct(7), 0.5);
    EXPECT_EQ(c.indirect(7), 0.5);
    EXPECT_EQ(c.indirect(999), 1.0);
    EXPECT_EQ(c.direct(999), 0.0);
    // Four additions hit two cells, 7 and 999. Repeated hits do not list a cell again.
    EXPECT_EQ(c.touched().size(), 2u);
    std::vector<double> d = c.direct_values();
    ASSERT_EQ(d.size(), 1000u);
    EXPECT_EQ(d[7], 0.5);
    EXPECT_EQ(d[8], 0.0);
}

// Jobs of random additions merged in job order give bit for bit the sums of full per-cell lists.
TEST(Counts, MergeMatchesFullListsBitForBit) {
    const std::size_t cells = 5000;
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<std::size_t> cell(0, cells - 1);
    std::uniform_real_distribution<double> flux(0.0, 1e-3);
    Counts batch(cells);
    std::vector<double> dense_d(cells, 0.0), dense_i(cells, 0.0);
    double esc = 0.0, lost = 0.0;
    for (int job = 0; job < 20; ++job) {
        Counts c(cells);
        std::vector<double> jd(cells, 0.0), ji(cells, 0.0);
        double je = 0.0, jl = 0.0;
        for (int k = 0; k < 700; ++k) {
            // Every third job hits only the first 50 cells, about 14 times each; the other jobs
            // scatter 700 hits over 5000 cells. That exercises both crowded and sparse counts.
            const std::size_t s = cell(rng) % (job % 3 == 0 ? 50 : cells);
            const double w = flux(rng);
            if (k % 3 == 0) {
                c.add_direct(s, w);
                jd[s] += w;
            } else {
                c.add_indirect(s, w);
                ji[s] += w;
            }
            if (k % 7 == 0) {
                c.escaped += w;
                je += w;
            }
            if (k % 11 == 0) {
                c.lost += w;
                jl += w;
            }
        }
        batch += c;
        // Floating-point addition is not associative, so the reference also sums each job first
        // and then adds the job totals. Adding every w straight into dense_d could differ in the
        // last bits.
        for (std::size_t s = 0; s < cells; ++s) {
            dense_d[s] += jd[s];
            dense_i[s] += ji[s];
        }
        esc += je;
        lost += jl;
    }
    EXPECT_EQ(batch.direct_values(), dense_d);
    EXPECT_EQ(batch.indirect_values(), dense_i);
    EXPECT_EQ(batch.escaped, esc);
    EXPECT_EQ(batch.lost, lost);

    const Counts copy = batch;
    EXPECT_EQ(copy.direct_values(), dense_d);
    EXPECT_EQ(copy.indirect_values(), dense_i);

    batch.clear();
    EXPECT_TRUE(batch.touched().empty());
    EXPECT_EQ(batch.direct_values(), std::vector<double>(cells, 0.0));
    EXPECT_EQ(batch.escaped, 0.0);
    // A cleared Counts is used again: cell 3 must start from zero and not from its earlier sums.
    batch.add_indirect(3, 2.0);
    EXPECT_EQ(batch.indirect(3), 2.0);
    EXPECT_EQ(batch.direct(3), 0.0);
}

}  // namespace
}  // namespace oreth::montecarlo
