#include "floor/sparse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace oreth::floor::sparse {
namespace {

double row_sum(const Sparse& m, std::size_t i) {
    double s = 0.0;
    for (const double v : m.row(i).values) s += v;
    return s;
}

TEST(FloorBalance, RowsSumToOneKeepingReciprocityAndLoneRowsStayEmpty) {
    // Three patches that exchange G_ij = 0.6·A_i·A_j/ΣA (each also with itself, as a concave
    // patch would), so that every row holds 0.6 of its area; a fourth sees nothing.
    const std::vector<double> area{1.0, 2.0, 0.5, 1.5};
    const auto g = [&](std::size_t i, std::size_t j) { return 0.6 * area[i] * area[j] / 3.5; };
    Rows upper(4);
    upper[0] = {{0, g(0, 0)}, {1, g(0, 1)}, {2, g(0, 2)}};
    upper[1] = {{1, g(1, 1)}, {2, g(1, 2)}};
    upper[2] = {{2, g(2, 2)}};
    Sparse m = Sparse::from_upper(upper);
    const Balanced b = balance(m, area);
    EXPECT_TRUE(b.converged);
    EXPECT_LE(b.steps, 300u);
    EXPECT_LT(b.error, 1e-9);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(row_sum(m, i), 1.0, 1e-8) << i;
    EXPECT_TRUE(m.row(3).values.empty());
    for (std::size_t i = 0; i < 3; ++i) {
        const RowView r = m.row(i);
        for (std::size_t k = 0; k < r.columns.size(); ++k) {
            const std::size_t j = r.columns[k];
            const RowView back = m.row(j);
            for (std::size_t e = 0; e < back.columns.size(); ++e)
                if (back.columns[e] == i) {
                    EXPECT_NEAR(area[i] * r.values[k], area[j] * back.values[e], 1e-15);
                }
        }
    }
}

TEST(FloorBalance, GivesUpAfterThreeHundredSteps) {
    // No positive symmetric scale makes these rows sum to their areas: the steps run out.
    const std::vector<double> area{1.0, 2.0, 0.5};
    Rows upper(3);
    upper[0] = {{1, 0.7}, {2, 0.2}};
    upper[1] = {{2, 0.25}};
    Sparse m = Sparse::from_upper(upper);
    const Balanced b = balance(m, area);
    EXPECT_EQ(b.steps, 300u);
    EXPECT_FALSE(b.converged);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(row_sum(m, i)));
}

TEST(FloorBalance, MatrixWithoutRowsTakesOneStep) {
    Sparse none;
    const Balanced empty = balance(none, {});
    EXPECT_EQ(empty.steps, 1u);
    EXPECT_TRUE(empty.converged);
    EXPECT_TRUE(none.values.empty());
}

}  // namespace
}  // namespace oreth::floor::sparse
