#include "floor/solve.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include "radiosity/matrix.h"
#include "radiosity/mesh.h"
#include "radiosity/solve.h"
#include "support/radiosity_rooms.h"
#include "support/room_builders.h"

namespace oreth::floor::solve {
namespace {

using radiosity::solve::Solution;
using sparse::Sparse;

void expect_same(const Solution& a, const Solution& b) {
    EXPECT_EQ(a.values, b.values);
    EXPECT_EQ(a.iterations, b.iterations);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a.residual), std::bit_cast<std::uint64_t>(b.residual));
    EXPECT_EQ(a.converged, b.converged);
}

TEST(FloorSolve, TwoFacingPatchesReachTheGeometricSeries) {
    // B = 10 + 0.8 B: 50 on both.
    const Sparse f = Sparse::from_rows({{{1, 1.0}}, {{0, 1.0}}});
    const std::vector<double> rho{0.8, 0.8};
    const std::vector<double> e{10.0, 10.0};
    const Solution s = solve(f, rho, e, 1000, 1e-12);
    ASSERT_EQ(s.values.size(), 2u);
    EXPECT_NEAR(s.values[0], 50.0, 1e-9);
    EXPECT_NEAR(s.values[1], 50.0, 1e-9);
    EXPECT_TRUE(s.converged);
    EXPECT_LE(s.residual, 1e-12);
    EXPECT_GT(s.iterations, 100u);
    EXPECT_LT(s.iterations, 1000u);
}

TEST(FloorSolve, WithoutStepsTheValuesAreTheDirectLight) {
    const Sparse f = Sparse::from_rows({{{1, 1.0}}, {{0, 1.0}}});
    const std::vector<double> rho{0.5, 0.5};
    const std::vector<double> e{10.0, 30.0};
    const Solution s = solve(f, rho, e, 0, 1e-6);
    EXPECT_EQ(s.values, e);
    EXPECT_EQ(s.iterations, 0u);
    // One gather from e: (25, 35) against (10, 30), relative to 30.
    EXPECT_EQ(s.residual, 15.0 / 30.0);
    EXPECT_FALSE(s.converged);
}

TEST(FloorSolve, DarkFloorStopsAfterOneStep) {
    const Sparse f = Sparse::from_rows({{{1, 0.5}, {2, 0.5}}, {}, {{0, 1.0}}});
    const std::vector<double> rho{0.9, 0.9, 0.9};
    const std::vector<double> e{0.0, 0.0, 0.0};
    for (double tol : {0.0, 1e-9, 1.0}) {
        SCOPED_TRACE(tol);
        const Solution s = solve(f, rho, e, 100, tol);
        EXPECT_EQ(s.iterations, 1u);
        EXPECT_EQ(s.residual, 0.0);
        EXPECT_TRUE(s.converged);
        EXPECT_EQ(s.values, e);
    }
}

TEST(FloorSolve, ConvergedIsDecidedByTheResidualAlone) {
    // One step leaves nothing to change, yet only one step is allowed: the residual is 0.
    const Sparse f = Sparse::from_rows({{{1, 1.0}}, {}});
    const std::vector<double> rho{0.5, 0.5};
    const std::vector<double> e{1.0, 2.0};
    const Solution s = solve(f, rho, e, 1, 0.0);
    EXPECT_EQ(s.iterations, 1u);
    EXPECT_EQ(s.values, (std::vector<double>{2.0, 2.0}));
    EXPECT_EQ(s.residual, 0.0);
    EXPECT_TRUE(s.converged);
}

TEST(FloorSolve, MaximaPassOverNotANumber) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A patch of not-a-number light leaves the others' stop rule alone.
    const Sparse f = Sparse::from_rows({{}, {{1, 0.5}}});
    const std::vector<double> rho{1.0, 1.0};
    const Solution s = solve(f, rho, std::vector<double>{nan, 8.0}, 1000, 1e-12);
    EXPECT_TRUE(std::isnan(s.values[0]));
    EXPECT_NEAR(s.values[1], 16.0, 1e-9);
    EXPECT_TRUE(s.converged);

    // Light that overflows: the first step changes by inf against a scale of inf, a
    // not-a-number ratio, and the loop goes on; the second changes by inf - inf only.
    const Sparse self = Sparse::from_rows({{{0, 1.0}}});
    const Solution o = solve(self, std::vector<double>{1.0}, std::vector<double>{1e308}, 10, 1e-6);
    EXPECT_EQ(o.iterations, 2u);
    EXPECT_TRUE(std::isinf(o.values[0]));
}

TEST(FloorSolve, ShortListsGatherOverTheShorterInput) {
    const Sparse f = Sparse::from_rows({{{0, 1.0}, {1, 1.0}, {2, 1.0}}, {{2, 1.0}}, {}});
    const std::vector<double> rho{1.0, 1.0};
    const std::vector<double> x{2.0, 3.0, 100.0};
    const std::vector<double> e{1.0, 1.0};
    EXPECT_EQ(gather(f, rho, x, e), (std::vector<double>{6.0, 1.0}));
}

// The 10 x 8 x 3 m room at 0.38 m (about 2000 patches): the floor solve on the nonzero form
// factors gives the single-space solve's every bit, on any number of threads.
TEST(FloorSolve, EqualsTheDenseSolveBitForBit) {
    const room::Room r = test::build_room(test::room_of(test::rect(0, 0, 10, 8), 3.0));
    const radiosity::mesh::Mesh mesh = radiosity::mesh::mesh_faces(r.faces, 0.38);
    const radiosity::matrix::FormFactors ff = radiosity::matrix::form_factors(mesh, r);
    const std::size_t n = ff.n;
    ASSERT_GT(n, 1500u);
    sparse::Rows rows(n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            if (ff.values[i * n + j] != 0.0) rows[i].push_back({static_cast<std::uint32_t>(j), ff.values[i * n + j]});
    const Sparse m = Sparse::from_rows(std::move(rows));
    std::vector<double> rho(n), e(n);
    for (std::size_t k = 0; k < n; ++k) {
        rho[k] = mesh.patches[k].kind == room::FaceKind::Floor ? 0.2 : 0.8;
        e[k] = mesh.patches[k].kind == room::FaceKind::Floor ? 400.0 + static_cast<double>(k % 17) : 30.0;
    }
    Solution first;
    for (int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, static_cast<std::size_t>(threads));
        const Solution dense = radiosity::solve::solve(ff, rho, e, 500, 1e-6);
        const Solution floor = solve(m, rho, e, 500, 1e-6);
        ASSERT_GT(dense.iterations, 3u);
        expect_same(floor, dense);
        if (threads == 1) first = floor;
        expect_same(floor, first);
    }
    // Two threads as well, on the floor solve alone.
    const tbb::global_control two(tbb::global_control::max_allowed_parallelism, 2);
    expect_same(solve(m, rho, e, 500, 1e-6), first);
}

}  // namespace
}  // namespace oreth::floor::solve
