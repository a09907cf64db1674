#include "radiosity/balance.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace oreth::radiosity::balance {
namespace {

/// The balancing rule one row at a time, each sum a single running total in j order.
Sweeps one_row_at_a_time(std::vector<double>& g, std::size_t n, const std::vector<double>& areas) {
    Sweeps out;
    std::vector<double> s(n, 1.0), q(n, 0.0);
    while (out.count < 200) {
        for (std::size_t i = 0; i < n; ++i) {
            double sum = 0.0;
            for (std::size_t j = 0; j < n; ++j) sum += g[i * n + j] * s[j];
            q[i] = sum;
        }
        double err = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            if (!(q[i] > 0.0)) continue;
            const double r = areas[i] / (q[i] * s[i]);
            s[i] = s[i] * std::pow(r, 0.75);
            err = std::fmax(err, std::fabs(r - 1.0));
        }
        ++out.count;
        out.error = err;
        if (err < 1e-9) {
            out.converged = true;
            break;
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) g[i * n + j] = g[i * n + j] * ((s[i] * s[j]) / areas[i]);
    return out;
}

// Sizes around the eight rows that are summed side by side, a block of rows that needs more
// sweeps than the rest, a row that exchanges nothing, and entries spread over many magnitudes
// (so that a different summation order would show).
TEST(Balance, GivesTheBitsOfTheRowByRowRule) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const std::size_t n : {1u, 7u, 8u, 9u, 29u, 64u, 300u}) {
        SCOPED_TRACE(n);
        std::vector<double> g(n * n, 0.0), areas(n);
        for (std::size_t i = 0; i < n; ++i) {
            areas[i] = 0.05 + unit(rng);
            for (std::size_t j = i + 1; j < n; ++j) {
                const double v = unit(rng) < 0.3 ? 0.0 : std::ldexp(unit(rng), -static_cast<int>(unit(rng) * 30));
                g[i * n + j] = v;
                g[j * n + i] = v;
            }
        }
        // Rows from 256 on form a room of their own with areas far from their rows' sums,
        // which takes more sweeps than the rest: the error must come from every slice.
        for (std::size_t i = 256; i < n; ++i) {
            areas[i] = 40.0 * areas[i];
            for (std::size_t j = 0; j < 256; ++j) g[i * n + j] = g[j * n + i] = 0.0;
        }
        if (n > 3)
            for (std::size_t j = 0; j < n; ++j) g[2 * n + j] = g[j * n + 2] = 0.0;
        std::vector<double> expected = g;
        const Sweeps want = one_row_at_a_time(expected, n, areas);
        const Sweeps got = balance(g, n, areas);
        EXPECT_EQ(got.count, want.count);
        EXPECT_EQ(got.converged, want.converged);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got.error), std::bit_cast<std::uint64_t>(want.error));
        for (std::size_t k = 0; k < n * n; ++k)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(g[k]), std::bit_cast<std::uint64_t>(expected[k])) << k;
    }
}

}  // namespace
}  // namespace oreth::radiosity::balance
