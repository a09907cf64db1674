/*
 * Checks the order `total_less` gives doubles, signed zeros and NaN included, and that
 * `parallel_for` and `parallel_slices` visit each index exactly once. The tests share no state.
 */
#include "base/order.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "base/parallel.h"

namespace oreth::base {
namespace {

TEST(TotalOrder, SortsSignedZerosInfinitiesAndNaN) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> v{std::nan(""), 1.0, -0.0, 0.0, -inf, inf, -1.0, -std::nan("")};
    // Plain < would not do: it is false with NaN on either side, which breaks the strict weak
    // ordering std::sort requires.
    std::sort(v.begin(), v.end(), total_less);
    EXPECT_TRUE(std::isnan(v[0]) && std::signbit(v[0]));
    EXPECT_EQ(v[1], -inf);
    EXPECT_EQ(v[2], -1.0);
    EXPECT_TRUE(v[3] == 0.0 && std::signbit(v[3]));
    EXPECT_TRUE(v[4] == 0.0 && !std::signbit(v[4]));
    EXPECT_EQ(v[5], 1.0);
    EXPECT_EQ(v[6], inf);
    EXPECT_TRUE(std::isnan(v[7]) && !std::signbit(v[7]));
}

TEST(ParallelFor, WritesEveryIndexOnceAndSlicesCoverTheRange) {
    std::vector<int> hits(10007, 0);
    parallel_for(hits.size(), [&](std::size_t i) { hits[i] += 1; });
    EXPECT_TRUE(std::all_of(hits.begin(), hits.end(), [](int h) { return h == 1; }));
    std::vector<int> slice_hits(1000, 0);
    // 1000 = 15 · 64 + 40, so full slices alone cannot cover the range and at least one must be
    // shorter.
    parallel_slices(slice_hits.size(), 64, [&](std::size_t b, std::size_t e) {
        EXPECT_LE(e - b, 64u);
        for (std::size_t i = b; i < e; ++i) slice_hits[i] += 1;
    });
    EXPECT_TRUE(std::all_of(slice_hits.begin(), slice_hits.end(), [](int h) { return h == 1; }));
}

}  // namespace
}  // namespace oreth::base
