/*
 * Checks the iteration that adds reflected light to direct light until it settles, using cases
 * whose answer is known in advance, and its two building blocks, mat_vec() and gather(), with
 * small numbers and a plain loop. Tests that need real form factors share one room, built on first
 * use and read-only afterwards. The solved values are light falling on a patch: gather() applies
 * the reflectance of the patch that sends the light, not of the one that receives it.
 */
#include "radiosity/solve.h"

#include <cmath>
#include <cstddef>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include "radiosity/matrix.h"
#include "radiosity/mesh.h"
#include "support/radiosity_rooms.h"
#include "support/room_builders.h"

namespace oreth::radiosity::solve {
namespace {

// A closed 4 x 3 x 2.8 m box room meshed at 1 m: balanced form factors whose rows sum to 1.
struct ClosedRoom {
    mesh::Mesh mesh;
    matrix::FormFactors factors;
    // Index k is the same patch here, in mesh.patches and in the rows of factors.
    std::vector<double> areas;
};

const ClosedRoom& closed_room() {
    // A function-local static runs this once, on the first call, so the mesh and the matrix are
    // not rebuilt for later tests.
    static const ClosedRoom room = [] {
        const room::Room r = test::build_room(test::room_of(test::rect(0, 0, 4, 3), 2.8));
        ClosedRoom c;
        c.mesh = mesh::mesh_faces(r.faces, 1.0);
        c.factors = matrix::form_factors(c.mesh, r);
        for (const mesh::Patch& p : c.mesh.patches) c.areas.push_back(p.area);
        return c;
    }();
    return room;
}

// Direct light that falls off across the room: some patches bright, some dark.
std::vector<double> uneven_light(std::size_t n) {
    std::vector<double> e(n);
    // Patches 0, 3, 6 get 500, 530, 560 and those between get 0. The pattern follows the index,
    // not the position in the room.
    for (std::size_t k = 0; k < n; ++k) e[k] = k % 3 == 0 ? 500.0 + 10.0 * static_cast<double>(k) : 0.0;
    return e;
}

TEST(Solve, BlackRoomStopsAfterOneStepWithNothingLeft) {
    const ClosedRoom& c = closed_room();
    const std::size_t n = c.factors.n;
    const std::vector<double> rho(n, 0.0);
    const std::vector<double> e = uneven_light(n);
    const Solution s = solve(c.factors, rho, e, 500, 1e-6);
    // With nothing reflected the first step returns e itself. The change is exactly 0, but one
    // step is needed to find that out.
    EXPECT_EQ(s.iterations, 1u);
    EXPECT_EQ(s.residual, 0.0);
    EXPECT_TRUE(s.converged);
    EXPECT_EQ(s.values, e);
}

TEST(Solve, UniformLightInAClosedRoomGrowsByTheGeometricSeries) {
    const ClosedRoom& c = closed_room();
    ASSERT_LT(c.factors.row_error, 0.1);
    const std::size_t n = c.factors.n;
    ASSERT_GT(n, 20u);
    for (double rho : {0.2, 0.5, 0.8}) {
        SCOPED_TRACE(rho);
        const std::vector<double> r(n, rho);
        const std::vector<double> e(n, 300.0);
        const Solution s = solve(c.factors, r, e, 1000, 1e-9);
        ASSERT_TRUE(s.converged);
        // With rows summing to 1 and equal light everywhere, b = 300 + rho * b. That gives 375,
        // 600 and 1500 for the three reflectances.
        const double expected = 300.0 / (1.0 - rho);
        // The bound is wider than the solver's tolerance because a small last step does not mean a
        // small remaining error: steps that shrink by a factor of 0.8 still add up to 4 times the
        // last one.
        for (double b : s.values) EXPECT_NEAR(b, expected, expected * 1e-7);
    }
}

TEST(Solve, ClosedRoomAbsorbsWhatFallsOnItDirectly) {
    const ClosedRoom& c = closed_room();
    const std::size_t n = c.factors.n;
    const double rho = 0.7;
    const std::vector<double> r(n, rho);
    const std::vector<double> e = uneven_light(n);
    const Solution s = solve(c.factors, r, e, 1000, 1e-10);
    ASSERT_TRUE(s.converged);
    double absorbed = 0.0, direct = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        // Light is conserved: what the patches absorb equals what arrives directly. This rests on
        // two properties of the factors, rows that sum to 1 and area times factor being equal in
        // both directions; losing either would break the balance.
        absorbed += c.areas[k] * s.values[k] * (1.0 - rho);
        direct += c.areas[k] * e[k];
    }
    EXPECT_NEAR(absorbed, direct, direct * 1e-8);
}

TEST(Solve, NoIterationsReturnsTheDirectLight) {
    const ClosedRoom& c = closed_room();
    const std::size_t n = c.factors.n;
    const std::vector<double> r(n, 0.5);
    const std::vector<double> e = uneven_light(n);
    const Solution s = solve(c.factors, r, e, 0, 1e-6);
    EXPECT_EQ(s.iterations, 0u);
    EXPECT_EQ(s.values, e);
    // The residual is that of one step from E: the reflected part relative to the brightest patch.
    const std::vector<double> step = gather(c.factors.values, r, e, e);
    double change = 0.0;
    for (std::size_t k = 0; k < n; ++k) change = std::max(change, std::abs(step[k] - e[k]));
    // Zero iterations still report a residual, the largest change divided by the largest direct
    // value. The divisor is positive because patch 0 is lit.
    EXPECT_EQ(s.residual, change / *std::max_element(e.begin(), e.end()));
    EXPECT_FALSE(s.converged);
}

TEST(Solve, ToleranceNeverMetStopsAtTheIterationLimit) {
    const ClosedRoom& c = closed_room();
    const std::size_t n = c.factors.n;
    // At a reflectance of 0.9, seven steps leave about 0.9^7 = 0.48 of the reflected light still
    // travelling, so 1e-12 is out of reach.
    const Solution s = solve(c.factors, std::vector<double>(n, 0.9), uneven_light(n), 7, 1e-12);
    EXPECT_EQ(s.iterations, 7u);
    EXPECT_FALSE(s.converged);
    EXPECT_GT(s.residual, 1e-12);
}

TEST(Solve, DarkRoomStopsAfterOneStep) {
    const ClosedRoom& c = closed_room();
    const std::size_t n = c.factors.n;
    const Solution s = solve(c.factors, std::vector<double>(n, 0.5), std::vector<double>(n, 0.0), 500, 1e-6);
    EXPECT_EQ(s.iterations, 1u);
    // The brightest value is 0 here, so a relative change would be 0 / 0; the result has to be 0,
    // not NaN.
    EXPECT_EQ(s.residual, 0.0);
    EXPECT_TRUE(s.converged);
    EXPECT_EQ(s.values, std::vector<double>(n, 0.0));
}

TEST(Solve, EmptyProblemConvergesAtOnce) {
    const Solution s = solve(matrix::FormFactors{}, {}, {}, 500, 1e-6);
    EXPECT_TRUE(s.values.empty());
    // Even an empty problem counts one step, like the dark room.
    EXPECT_EQ(s.iterations, 1u);
    EXPECT_TRUE(s.converged);
}

TEST(MatVec, MultipliesRowsAndAShortLastRow) {
    // 2 full rows of 3, then a last row of 2 entries.
    const std::vector<double> m{1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<double> x{1, 10, 100};
    // The length of x sets the row width, so 8 entries make 3 rows. The last sums what it has: 7 *
    // 1 + 8 * 10 = 87.
    EXPECT_EQ(mat_vec(m, x), (std::vector<double>{321, 654, 87}));
    // An empty x gives no row width, and the result is empty rather than a division by zero.
    EXPECT_TRUE(mat_vec(m, std::vector<double>{}).empty());
    EXPECT_TRUE(mat_vec(std::vector<double>{}, x).empty());
}

TEST(MatVec, SumsEachRowInColumnOrderWhateverTheThreadCount) {
    const std::size_t n = 203;  // not a multiple of the four rows summed side by side
    std::vector<double> m(n * n), x(n);
    // Large values of mixed sign make the rounding depend on the order of addition, so a reordered
    // sum would show.
    for (std::size_t k = 0; k < m.size(); ++k) m[k] = std::sin(static_cast<double>(k)) * 1e3;
    for (std::size_t k = 0; k < n; ++k) x[k] = std::cos(static_cast<double>(k)) * 1e-3 + 1.0;
    std::vector<double> plain(n);
    for (std::size_t r = 0; r < n; ++r) {
        double s = 0.0;
        for (std::size_t j = 0; j < n; ++j) s += m[r * n + j] * x[j];
        plain[r] = s;
    }
    std::vector<double> one;
    {
        // The limit holds until the end of this block; the later call runs with the default number
        // of threads.
        const tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
        one = mat_vec(m, x);
    }
    const std::vector<double> many = mat_vec(m, x);
    EXPECT_EQ(one, plain);
    EXPECT_EQ(many, plain);
}

TEST(Gather, AddsDirectLightToReflectedOverTheShorterLists) {
    const std::vector<double> f{0, 1, 1, 0};  // two patches that see only each other
    // Patch 0 receives 1 + 0.25 * 40 = 11 from patch 1, and patch 1 receives 2 + 0.5 * 100 = 52.
    // With one direct value, one result comes back.
    EXPECT_EQ(gather(f, std::vector<double>{0.5, 0.25}, std::vector<double>{100, 40}, std::vector<double>{1, 2}),
              (std::vector<double>{11, 52}));
    EXPECT_EQ(gather(f, std::vector<double>{0.5, 0.25}, std::vector<double>{100, 40}, std::vector<double>{1}),
              (std::vector<double>{11}));
}

}  // namespace
}  // namespace oreth::radiosity::solve
