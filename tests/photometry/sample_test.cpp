/*
 * Checks that light intensities read from a table at arbitrary C and gamma angles follow its
 * stored nodes, its symmetry and its edge rules. Most cases generate axes, evaluate a shape
 * function on them and let the table factory validate and rescale the result. Expected values
 * therefore come from the table's own nodes, from a second table or from ratios, not from the raw
 * shape. The later cases test the parts beneath sampling directly: cell lookup, angle folding and
 * the per-plane sampler, which has to equal plain sampling exactly. Random angles come from fixed
 * seeds, so a failure repeats.
 */
#include "photometry/sample.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "photometry/table.h"

namespace oreth::photometry {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double inf = std::numeric_limits<double>::infinity();

// Both ends are included: range(0, 15, 345) gives 24 angles. Each angle is computed from its
// index, so rounding does not accumulate, and the 1e-12 slack keeps the last angle if the product
// lands just above it. The step must be positive, or the loop condition stays true.
std::vector<double> range(double first, double step, double last) {
    std::vector<double> a;
    for (int i = 0; first + step * i <= last + 1e-12; ++i) a.push_back(first + step * i);
    return a;
}

using Shape = std::function<double(double c_deg, double gamma_deg)>;

// Values are laid out plane by plane with gamma running fastest, the order `node` relies on. The
// factory scales them to a flux of 1000 lm and averages the poles, so the stored numbers differ
// from what f returned. f must not go negative, since the factory refuses negative candela.
IntensityTable build(Symmetry s, const std::vector<double>& c, const std::vector<double>& gamma, const Shape& f) {
    std::vector<double> v;
    for (double cc : c)
        for (double g : gamma) v.push_back(f(cc, g));
    auto r = IntensityTable::make(s, c, gamma, v);
    // EXPECT is used because the ASSERT macros return without a value, which does not compile in a
    // function returning a table.
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
    return std::move(r).value();
}

double node(const IntensityTable& t, std::size_t plane, std::size_t j) {
    return t.values()[plane * t.gamma_deg().size() + j];
}

// Compares exactly, so c must be one of the stored angles bit for bit. An angle that is not stored
// gives the plane count, which is no valid plane for `node`.
std::size_t plane_of(const IntensityTable& t, double c) {
    const auto& cs = t.c_deg();
    return static_cast<std::size_t>(std::find(cs.begin(), cs.end(), c) - cs.begin());
}

// Distinct values per plane, zero nowhere, so a wrong plane shows.
double lumpy(double c, double g) { return 10.0 + c / 7.0 + 50.0 * std::cos(g * pi / 360.0) + 0.01 * c * g / 180.0; }

/// Bilinear interpolation of a table's own nodes, found by a linear scan: an oracle for `sample`
/// once C has been folded.
double oracle(const IntensityTable& t, double c, double g) {
    const auto& cs = t.c_deg();
    const auto& gs = t.gamma_deg();
    // Returns the lower node of the cell and the fraction across it. The scan stops at the
    // second-last angle so that i + 1 stays valid: on {0, 10, 20}, x = 10 gives cell 1 with
    // fraction 0, and x = 20 gives cell 1 with fraction 1. The axis needs two angles, which is why
    // a single C-plane is handled before C is looked up.
    auto cell = [](const std::vector<double>& a, double x) {
        std::size_t i = 0;
        while (i + 2 < a.size() && a[i + 1] <= x) ++i;
        return std::pair{i, std::clamp((x - a[i]) / (a[i + 1] - a[i]), 0.0, 1.0)};
    };
    const auto [j, u] = cell(gs, g);
    // Interpolates along gamma inside plane p; the returns below then blend two such results along
    // C.
    auto at = [&](std::size_t p) { return node(t, p, j) + u * (node(t, p, j + 1) - node(t, p, j)); };
    if (cs.size() == 1) return at(0);
    if (t.symmetry() == Symmetry::Full && c > cs.back()) {
        // Past the last plane the neighbour is plane 0, seen at 360. With a last plane at 345, c =
        // 352.5 gives 7.5 / 15 = 0.5.
        const double f = (c - cs.back()) / (360.0 - cs.back());
        return at(cs.size() - 1) + f * (at(0) - at(cs.size() - 1));
    }
    const auto [i, f] = cell(cs, c);
    return at(i) + f * (at(i + 1) - at(i));
}

TEST(Sample, ReturnsNodeValuesAtTheNodes) {
    const auto t = build(Symmetry::Full, range(0, 15, 345), range(0, 5, 180), lumpy);
    for (std::size_t i = 0; i < t.c_deg().size(); ++i)
        for (std::size_t j = 0; j < t.gamma_deg().size(); ++j)
            ASSERT_DOUBLE_EQ(t.sample(t.c_deg()[i], t.gamma_deg()[j]), node(t, i, j)) << i << " " << j;
}

// With 30 as the stored angle, the mirrors are 180 - 30, 180 + 30 and 360 - 30, and -30 and 390
// are the same angles a turn away. These folds are exact in doubles, so the samples are compared
// for equality.
TEST(Sample, QuadrantMirrorsIntoEveryQuarter) {
    const auto t = build(Symmetry::Quadrant, {0, 45, 90}, range(0, 10, 90), lumpy);
    for (double g : {0.0, 25.0, 60.0, 90.0}) {
        SCOPED_TRACE(g);
        const double v = t.sample(30, g);
        for (double c : {150.0, 210.0, 330.0, -30.0, 390.0}) EXPECT_EQ(t.sample(c, g), v) << c;
    }
}

// The mirror axis runs through C90 and C270: 45 becomes 180 - 45 = 135, and 300 becomes 540 - 300
// = 240. Both are stored planes, so no interpolation along C enters the comparison.
TEST(Sample, BilateralC90FoldsOntoItsStoredHalf) {
    const auto t = build(Symmetry::BilateralC90, range(90, 15, 270), range(0, 10, 180), lumpy);
    for (std::size_t j = 0; j < t.gamma_deg().size(); ++j) {
        const double g = t.gamma_deg()[j];
        EXPECT_DOUBLE_EQ(t.sample(45, g), node(t, plane_of(t, 135), j));
        EXPECT_DOUBLE_EQ(t.sample(300, g), node(t, plane_of(t, 240), j));
    }
}

TEST(Sample, FullTableBridgesItsLastPlaneToPlaneZero) {
    const auto t = build(Symmetry::Full, range(0, 15, 345), range(0, 10, 180), lumpy);
    for (std::size_t j = 0; j < t.gamma_deg().size(); ++j) {
        const double mean = 0.5 * (node(t, plane_of(t, 345), j) + node(t, 0, j));
        EXPECT_NEAR(t.sample(352.5, t.gamma_deg()[j]), mean, 1e-12);
    }
}

// The two end planes hold different values, 1 and 361 before scaling, so 359 and -1 agree only if
// both are read just below plane 360. The ratio cancels the flux scaling, and it is taken at gamma
// 90 because the values at gamma 0 have been averaged over the planes.
TEST(Sample, FullTableWithPlanesZeroAnd360HasNoWrapGap) {
    const auto t = build(Symmetry::Full, {0, 360}, {0, 90}, [](double c, double) { return 1 + c; });
    EXPECT_NEAR(t.sample(359.0, 45), t.sample(-1.0, 45), 1e-12);
    EXPECT_NEAR(t.sample(180.0, 90) / t.sample(0, 90), (1 + 180.0) / 1.0, 1e-9);
}

// Finite gamma beyond 0 to 180 is clamped to the nearer end, while NaN and both infinities read as
// 0, so +inf gives the value at 0 and not the one at 180. The only plane sits at C30 yet answers
// for C0, since a rotational table ignores C.
TEST(Sample, ClampsGammaAndIsZeroOutsideTheStoredRange) {
    const auto t = build(Symmetry::Rotational, {30}, range(0, 10, 180), lumpy);
    EXPECT_EQ(t.sample(0, -5), t.sample(0, 0));
    EXPECT_EQ(t.sample(0, 200), t.sample(0, 180));
    EXPECT_EQ(t.sample(0, std::nan("")), t.sample(0, 0));
    EXPECT_EQ(t.sample(0, inf), t.sample(0, 0));
    EXPECT_EQ(t.sample(0, -inf), t.sample(0, 0));
    EXPECT_EQ(t.sample(std::nan(""), 40), t.sample(0, 40));

    // This axis ends at 90, and directions above it are dark instead of repeating the last value.
    // A rounding tolerance applies at that end: 5e-10 over still returns the last node, 1e-8 over
    // returns zero.
    const auto lower = build(Symmetry::Rotational, {0}, range(0, 10, 90), lumpy);
    EXPECT_EQ(lower.sample(0, 120), 0.0);
    EXPECT_EQ(lower.sample(0, 90 + 5e-10), node(lower, 0, lower.gamma_deg().size() - 1));
    EXPECT_EQ(lower.sample(0, 90 + 1e-8), 0.0);
}

TEST(Sample, EmptyTableSamplesAsZero) {
    const IntensityTable empty;
    EXPECT_EQ(empty.sample(10, 10), 0.0);
}

// Each shape has exactly the symmetry it is paired with, and mirrored 15-degree planes land on
// planes of the full table. Both tables therefore interpolate between equal nodes, and they agree
// after scaling only if their fluxes agree as well.
TEST(Sample, EachSymmetryAgreesWithTheFullTableOfTheSameShape) {
    struct Case { Symmetry s; std::vector<double> c; Shape f; };
    const std::vector<double> gamma = range(0, 7.5, 180);
    auto g_part = [](double g) { return 3.0 + std::sin(g * pi / 180.0) + 0.5 * std::cos(g * pi / 90.0); };
    const std::vector<Case> cases{
        {Symmetry::Rotational, {0}, [&](double, double g) { return g_part(g); }},
        {Symmetry::Quadrant, range(0, 15, 90),
         [&](double c, double g) { return g_part(g) * (2.0 + std::cos(2 * c * pi / 180.0)); }},
        {Symmetry::BilateralC0, range(0, 15, 180),
         [&](double c, double g) { return g_part(g) * (2.0 + std::cos(c * pi / 180.0)); }},
        {Symmetry::BilateralC90, range(90, 15, 270),
         [&](double c, double g) { return g_part(g) * (2.0 + std::sin(c * pi / 180.0)); }},
    };
    std::mt19937_64 rng(7);
    // Covers two turns in each direction, and gamma runs past both ends, so folding and clamping
    // are compared too.
    std::uniform_real_distribution<double> cd(-720.0, 720.0);
    std::uniform_real_distribution<double> gd(-10.0, 190.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.s));
        const auto folded = build(c.s, c.c, gamma, c.f);
        const auto full = build(Symmetry::Full, range(0, 15, 345), gamma, c.f);
        for (int n = 0; n < 2000; ++n) {
            const double cc = cd(rng);
            const double g = gd(rng);
            ASSERT_NEAR(folded.sample(cc, g), full.sample(cc, g), 1e-9) << cc << " " << g;
        }
    }
}

TEST(Sample, EvenAndUnevenAxesMatchTheBilinearOracle) {
    auto shape = [](double c, double g) { return 5.0 + std::cos(c * pi / 180.0) + std::sin(g * pi / 180.0); };
    const auto even = build(Symmetry::Full, range(0, 10, 350), range(0, 2.5, 180), shape);
    ASSERT_TRUE(even.c_step() && even.gamma_step());
    // Moving one angle of each axis by 1e-7 takes the search path.
    std::vector<double> c = range(0, 10, 350);
    std::vector<double> gamma = range(0, 2.5, 180);
    // The shift must exceed the tolerance of the even-spacing check, which accepts 5e-10 and
    // refuses 5e-9, or the table would still report a step. It is made before `build`, so the
    // shape is evaluated at the moved angle.
    c[7] += 1e-7;
    gamma[11] -= 1e-7;
    const auto uneven = build(Symmetry::Full, c, gamma, shape);
    ASSERT_FALSE(uneven.c_step() || uneven.gamma_step());
    std::mt19937_64 rng(11);
    // Stays within one turn because the oracle does not fold C.
    std::uniform_real_distribution<double> cd(0.0, 360.0);
    std::uniform_real_distribution<double> gd(0.0, 180.0);
    for (int n = 0; n < 5000; ++n) {
        const double cc = cd(rng);
        const double g = gd(rng);
        ASSERT_NEAR(even.sample(cc, g), oracle(even, cc, g), 1e-9) << cc << " " << g;
        ASSERT_NEAR(uneven.sample(cc, g), oracle(uneven, cc, g), 1e-9) << cc << " " << g;
        // The shape hardly moves over 1e-7 degrees, so both tables agree too.
        ASSERT_NEAR(even.sample(cc, g), uneven.sample(cc, g), 1e-9) << cc << " " << g;
    }
}

TEST(Locate, StepAndSearchFindTheSameCell) {
    const std::vector<double> axis = range(0, 0.25, 180);
    const double step = 0.25;
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> d(-1.0, 181.0);
    for (int n = 0; n < 5000; ++n) {
        const double x = d(rng);
        const sample::Cell a = sample::locate(axis, step, x);
        const sample::Cell b = sample::locate(axis, std::nullopt, x);
        // Index and fraction are compared as one position. At a node, rounding may put one result
        // at the end of a cell and the other at the start of the next: cell 3 with t = 1 and cell
        // 4 with t = 0 are the same place.
        ASSERT_NEAR(static_cast<double>(a.index) + a.t, static_cast<double>(b.index) + b.t, 1e-9) << x;
        ASSERT_LE(a.index, axis.size() - 2);
    }
    // 1e300 / 0.25 is far beyond any integer index, so the position has to be bounded before it is
    // converted. The expected result is the far end of the last cell.
    const sample::Cell huge = sample::locate(axis, step, 1e300);
    EXPECT_EQ(huge.index, axis.size() - 2);
    EXPECT_EQ(huge.t, 1.0);
}

TEST(FoldC, MapsEveryAngleIntoTheStoredRange) {
    struct Case { Symmetry s; double c, folded; };
    for (const Case& c : {Case{Symmetry::Quadrant, 150, 30}, Case{Symmetry::Quadrant, 210, 30},
                          Case{Symmetry::Quadrant, 330, 30}, Case{Symmetry::BilateralC0, 300, 60},
                          Case{Symmetry::BilateralC0, -60, 60}, Case{Symmetry::BilateralC90, 45, 135},
                          Case{Symmetry::BilateralC90, 300, 240}, Case{Symmetry::Full, 725, 5},
                          Case{Symmetry::Full, -0.5, 359.5}, Case{Symmetry::Full, inf, 0}}) {
        SCOPED_TRACE(c.c);
        EXPECT_DOUBLE_EQ(sample::fold_c(c.s, c.c), c.folded);
    }
}

}  // namespace
}  // namespace oreth::photometry

namespace oreth::photometry {
namespace {

// The sampler is built once for a C angle and then queried for many gammas. Equality without
// tolerance means both routes must do the same arithmetic in the same order. It also rules out a
// NaN result for NaN angles, as NaN never equals itself.
TEST(PlaneSampler, GivesTheTableSampleBitForBit) {
    auto lumpy2 = [](double c, double g) { return 2.0 + std::sin(c * 0.01) + std::cos(g * 0.02); };
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> cd(-400.0, 800.0);
    std::uniform_real_distribution<double> gd(-5.0, 185.0);
    std::vector<double> uneven_gamma = range(0, 5, 180);
    // Moves 15 to 15.3, which leaves this axis without a uniform step.
    uneven_gamma[3] += 0.3;
    // Between them the tables have gamma stopping at 90, uneven gamma, uneven C-planes and a gap
    // from 330 back to 0, so the comparison reaches the different lookup paths.
    const std::vector<IntensityTable> tables{
        build(Symmetry::Rotational, {0}, range(0, 5, 90), lumpy2),
        build(Symmetry::Quadrant, range(0, 15, 90), uneven_gamma, lumpy2),
        build(Symmetry::BilateralC0, range(0, 2.5, 180), range(0, 0.5, 180), lumpy2),
        build(Symmetry::BilateralC90, {90, 100, 270}, range(0, 10, 180), lumpy2),
        build(Symmetry::Full, range(0, 30, 330), range(0, 10, 180), lumpy2),
    };
    for (const IntensityTable& t : tables) {
        SCOPED_TRACE(static_cast<int>(t.symmetry()));
        for (int n = 0; n < 200; ++n) {
            const double c = n == 0 ? std::nan("") : cd(rng);
            const sample::PlaneSampler plane(t, c);
            for (int m = 0; m < 20; ++m) {
                const double g = m == 0 ? std::nan("") : gd(rng);
                ASSERT_EQ(plane.at(g), t.sample(c, g)) << c << " " << g;
            }
        }
    }
}

}  // namespace
}  // namespace oreth::photometry
