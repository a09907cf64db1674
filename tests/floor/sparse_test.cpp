/*
 * Checks how a sparse matrix is built from lists of column and value pairs, and how it multiplies
 * a vector. Rows may arrive unsorted and with repeated columns; from_rows and from_upper turn them
 * into starts, columns and values, which row and mat_vec then read. Built arrays and products are
 * compared for exact equality, so a change in the order of additions can fail a test even where
 * the result stays close. The random inputs come from fixed seeds.
 */
#include "floor/sparse.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include "radiosity/matrix.h"

namespace oreth::floor::sparse {
namespace {

std::vector<std::uint32_t> cols(const RowView& r) { return {r.columns.begin(), r.columns.end()}; }
std::vector<double> vals(const RowView& r) { return {r.values.begin(), r.values.end()}; }

// A random sparse matrix of `n` rows whose entries (about `fill` of every row, some repeated)
// keep their columns below `width`.
Rows random_rows(std::size_t n, std::size_t width, double fill, std::uint64_t seed) {
    // All draws come from one sequence, so an extra or missing draw changes the rest of the
    // matrix. Values lie between -0.3 and 0.7, so sums mix signs.
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Rows rows(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < width; ++j)
            if (unit(rng) < fill) rows[i].push_back({static_cast<std::uint32_t>(j), unit(rng) - 0.3});
        // About one filled row in five gets its first column a second time; the shuffle then parts
        // the two entries and unsorts the row.
        if (!rows[i].empty() && unit(rng) < 0.2) rows[i].push_back({rows[i][0].first, unit(rng)});
        std::shuffle(rows[i].begin(), rows[i].end(), rng);
    }
    return rows;
}

TEST(Sparse, SortsEachRowAndSumsRepeatedColumnsInInputOrder) {
    const Sparse m = Sparse::from_rows({{{3, 0.1}, {1, 0.2}, {3, 0.05}}});
    ASSERT_EQ(m.rows(), 1u);
    EXPECT_EQ(cols(m.row(0)), (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(vals(m.row(0)), (std::vector<double>{0.2, 0.15000000000000002}));
    // The bound is one past the largest column: 3 + 1 = 4.
    EXPECT_EQ(m.bound, 4u);
    const std::vector<double> y = m.mat_vec(std::vector<double>{0, 10, 0, 100});
    EXPECT_EQ(y, (std::vector<double>{0.2 * 10 + 0.15000000000000002 * 100}));
}

TEST(Sparse, KeepsEmptyRowsAndTheMatrixWithoutRows) {
    const Sparse none = Sparse::from_rows({});
    // The starts hold one item more than there are rows, so a single 0 remains even here.
    EXPECT_EQ(none.starts.size(), 1u);
    EXPECT_EQ(none.starts[0], 0u);
    EXPECT_EQ(none.rows(), 0u);
    EXPECT_TRUE(none.mat_vec(std::vector<double>{1, 2, 3}).empty());

    const Sparse bare{};
    EXPECT_EQ(bare.rows(), 0u);
    EXPECT_TRUE(bare.mat_vec(std::vector<double>{1}).empty());

    const Sparse m = Sparse::from_rows({{{0, 2.0}}, {}, {{1, 3.0}}});
    ASSERT_EQ(m.rows(), 3u);
    EXPECT_TRUE(m.row(1).columns.empty());
    EXPECT_TRUE(m.row(1).values.empty());
    EXPECT_EQ(m.mat_vec(std::vector<double>{5, 7}), (std::vector<double>{10, 0, 21}));
}

TEST(Sparse, ColumnsPastTheVectorAddNothing) {
    const Sparse m = Sparse::from_rows({{{0, 1.0}, {5, 1e300}}, {{9, 2.0}}, {{1, 4.0}, {2, 8.0}}});
    // With two elements in x, columns 5, 9 and 2 are skipped: row 1 is left with 0 and row 2 with
    // 4 · 1. The result keeps one value per row.
    EXPECT_EQ(m.mat_vec(std::vector<double>{1, 1}), (std::vector<double>{1, 0, 4}));
    EXPECT_EQ(m.mat_vec(std::vector<double>{}), (std::vector<double>{0, 0, 0}));
}

TEST(Sparse, UpperTriangleBuildsTheFullSymmetricMatrix) {
    const std::size_t n = 40;
    Rows upper = random_rows(n, n, 0.3, 7);
    // Keep only the upper triangle, with a column past the rows now and then.
    for (std::size_t i = 0; i < n; ++i) {
        std::erase_if(upper[i], [i](const Entry& e) { return e.first < i; });
        // Column 43 has no row to be mirrored into, so it must stay in its own row and still raise
        // the bound.
        if (i % 7 == 0) upper[i].push_back({static_cast<std::uint32_t>(n + 3), 0.5});
    }
    Rows full(n);
    // Mirrored entries go in by ascending k and before the row's own, which fixes the order in
    // which repeated columns are summed. The strict e.first > k keeps the diagonal from being
    // added twice.
    for (std::size_t k = 0; k < n; ++k)
        for (const Entry& e : upper[k])
            if (e.first > k && e.first < n) full[e.first].push_back({static_cast<std::uint32_t>(k), e.second});
    for (std::size_t i = 0; i < n; ++i) full[i].insert(full[i].end(), upper[i].begin(), upper[i].end());

    const Sparse a = Sparse::from_upper(upper);
    const Sparse b = Sparse::from_rows(full);
    EXPECT_EQ(a.starts, b.starts);
    EXPECT_EQ(a.columns, b.columns);
    EXPECT_EQ(a.values, b.values);
    EXPECT_EQ(a.bound, b.bound);
    EXPECT_EQ(Sparse::from_upper({}).starts, Sparse::from_rows({}).starts);
}

TEST(Sparse, ProductEqualsTheDenseRowSums) {
    const std::size_t n = 333;
    const Rows rows = random_rows(n, n, 0.6, 11);
    std::vector<double> dense(n * n, 0.0);
    Rows nonzero(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (const Entry& e : rows[i]) dense[i * n + e.first] += e.second;
    }
    // Refilling from the dense sums leaves each column once and drops zeros, so the exact
    // comparison below tests the product and not the merging of repeats.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            if (dense[i * n + j] != 0.0) nonzero[i].push_back({static_cast<std::uint32_t>(j), dense[i * n + j]});
    std::vector<double> x(n);
    for (std::size_t j = 0; j < n; ++j) x[j] = std::sin(static_cast<double>(j)) * 100.0;
    std::vector<double> want(n);
    radiosity::matrix::dot_rows(dense.data(), dense.size(), x.data(), n, 0, n, want.data());
    EXPECT_EQ(Sparse::from_rows(nonzero).mat_vec(x), want);
}

TEST(Sparse, ProductDoesNotDependOnTheThreadCount) {
    const std::size_t n = 2000;
    const Sparse m = Sparse::from_rows(random_rows(n, n, 0.05, 3));
    std::vector<double> x(n);
    for (std::size_t j = 0; j < n; ++j) x[j] = 1.0 / (1.0 + static_cast<double>(j));
    std::vector<double> first;
    for (int threads : {1, 2, 8}) {
        SCOPED_TRACE(threads);
        // The limit lasts as long as this object, so it ends with the loop pass before the next
        // count is set.
        const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));
        const std::vector<double> y = m.mat_vec(x);
        const std::vector<double> short_y = m.mat_vec(std::span<const double>(x).first(n / 3));
        if (first.empty()) first = y;
        EXPECT_EQ(y, first);
        EXPECT_EQ(short_y.size(), n);
    }
}

}  // namespace
}  // namespace oreth::floor::sparse
