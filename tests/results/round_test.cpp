/*
 * Checks the rounding of single numbers and of whole results to a fixed number of decimals. The
 * first tests pin down the number functions: ties, repeated rounding, the written text, and NaN,
 * infinite or huge input. The later ones round a pair of statistics and then a complete
 * SpaceResult from sample(), whose values are chosen so that the digits left over show which
 * precision a field received. Comparisons are exact, because a rounded value must be the very
 * double that its decimal literal gives.
 */
#include "results/round.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "json/number.h"

namespace oreth::results {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Round, HalvesGoAwayFromZero) {
    struct Case {
        double v;
        int decimals;
        double want;
    };
    // Ties appear with both signs and for two, three and four decimals. 99.995 carries through all
    // its digits to 100.0, while 12.344999 stays just under the tie and goes down.
    for (const Case& c : {Case{0.125, 2, 0.13}, Case{-0.125, 2, -0.13}, Case{1.005, 2, 1.0}, Case{2.5, 2, 2.5},
                          Case{0.0005, 3, 0.001}, Case{-0.0005, 3, -0.001}, Case{0.00005, 4, 0.0001},
                          Case{0.4444449, 6, 0.444445}, Case{12.344999, 2, 12.34}, Case{99.995, 2, 100.0}}) {
        SCOPED_TRACE(testing::Message() << c.v << " to " << c.decimals);
        // Cases may use 2, 3, 4 or 6 decimals only; any other number would end up in to6.
        const double got = c.decimals == 2   ? round::to2(c.v)
                           : c.decimals == 3 ? round::to3(c.v)
                           : c.decimals == 4 ? round::to4(c.v)
                                             : round::to6(c.v);
        EXPECT_EQ(got, c.want);
    }
}

TEST(Round, RoundsTheComputedProductNotTheDecimalText) {
    // 1.005 is stored just below 1.005, and 1.005 × 100 lands below 100.5.
    EXPECT_LT(1.005 * 100.0, 100.5);
    // The product is just under 100.5, so it goes to 100 and the result is 1.0, not 1.01.
    EXPECT_EQ(round::to2(1.005), 1.0);
    // 0.125 is exact and its product lands on 12.5.
    EXPECT_EQ(0.125 * 100.0, 12.5);
    // Here the tie is real: 12.5 goes away from zero to 13, which gives 0.13.
    EXPECT_EQ(round::to2(0.125), 0.13);
}

TEST(Round, AlreadyRoundedValuesStayBitIdentical) {
    for (const double v : {0.13, 96.4, 500.0, -3.0, 1234.56, 0.01, 0.07, 1e-2, 80.2, 1e9 + 0.25}) {
        SCOPED_TRACE(v);
        // Comparing bits is stricter than comparing doubles, which takes 0.0 and -0.0 as equal.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(round::to2(v)), std::bit_cast<std::uint64_t>(v));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(round::to2(round::to2(v))), std::bit_cast<std::uint64_t>(v));
    }
}

TEST(Round, WrittenRoundedValuesCarryAtMostTheirDecimals) {
    // The shortest round-trip text of a rounded value never shows more digits than asked for.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The shift keeps the upper 53 bits, as many as a double holds exactly. Dividing by 2^53
        // gives [0, 1), and the rest maps that to -100000 up to, but not including, 100000.
        const double v = (static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5) * 2.0e5;
        for (const auto& [decimals, fn] : {std::pair{2, &round::to2}, std::pair{3, &round::to3},
                                           std::pair{4, &round::to4}, std::pair{6, &round::to6}}) {
            std::string text;
            json::write_double(text, fn(v));
            const auto dot = text.find('.');
            // The writer has to put a point even into whole values; without one the digit count
            // below would have no start.
            ASSERT_NE(dot, std::string::npos) << text;
            // For "12.34" the size is 5 and the point is at 2, which leaves 5 - 2 - 1 = 2
            // decimals.
            ASSERT_LE(text.size() - dot - 1, static_cast<std::size_t>(decimals)) << v << " gives " << text;
        }
    }
}

TEST(Round, NonFiniteValuesStay) {
    // NaN is unequal even to itself, so it needs isnan instead of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(round::to2(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(round::to2(kInf), kInf);
    EXPECT_EQ(round::to4(-kInf), -kInf);
}

TEST(Round, HugeFiniteValueDoesNotOverflowToInfinity) {
    // Multiplying the largest double by a power of ten gives infinity, so the functions have to
    // return such a value as it is.
    const double big = std::numeric_limits<double>::max();
    EXPECT_EQ(round::to6(big), big);
    EXPECT_EQ(round::to2(-big), -big);
}

TEST(Round, SeriesStatsRoundsLevelsToTwoAndUniformitiesToFour) {
    // The uniformity 0.99995 is a tie at four decimals and becomes 1.0, while 0.00004 drops to
    // 0.0. The point count stays, and an absent uniformity stays absent instead of turning into
    // zero.
    Series<Stats> s{{7, 1.23456, 0.125, 9.999, 0.123456, 0.99995}, {7, 2.5, -0.125, 3.0, std::nullopt, 0.00004}};
    round::series_stats(s);
    EXPECT_EQ(s.initial, (Stats{7, 1.23, 0.13, 10.0, 0.1235, 1.0}));
    EXPECT_EQ(s.maintained, (Stats{7, 2.5, -0.13, 3.0, std::nullopt, 0.0}));
}

// Builds an unrounded result. Thirds never end in decimal, so the number of digits kept reveals
// the precision: 0.33, 0.333 or 0.3333. The value 0.125 shows that ties go away from zero, and
// empty optionals must survive.
SpaceResult sample() {
    SpaceResult r;
    r.work_plane.height_mm = 800.004;
    r.work_plane.border_mm = 0.125;
    r.work_plane.origin_mm = {0.125, -0.125};
    r.work_plane.spacing_mm = {1000.0 / 3.0, 2000.0 / 3.0};
    r.work_plane.nx = 2;
    r.work_plane.ny = 1;
    r.work_plane.initial = {100.0 / 3.0, std::nullopt};
    r.work_plane.maintained = {80.0 / 3.0, std::nullopt};
    r.work_plane.stats = {{1, 100.0 / 3.0, 1.0 / 3.0, 2.0 / 3.0, 0.123456, 0.654321}, {}};
    // Floor and display are copies, so the work plane has to be filled completely before this
    // line.
    r.floor = r.work_plane;
    r.display = r.work_plane;

    BandResult band;
    band.bottom_mm = 1000.0 / 3.0;
    band.top_mm = 2000.0 / 3.0;
    // The first position lies in a solid and holds NaN instead of a level; rounding must leave it
    // as NaN.
    band.walls.push_back(BandWall{0, 2, 1, {std::nan(""), 1.0 / 3.0}, {std::nan(""), 2.0 / 3.0}, {true, false}});
    r.wall_band = band;

    r.surfaces.floor = {1.0 / 3.0, 2.0 / 3.0};
    r.surfaces.per_wall = {{0.125, -0.125}};
    r.power = {10.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 0};
    r.energy = {1.0 / 3.0, 2.0 / 3.0, 0.125, 1.0 / 3.0};
    r.interreflection = InterreflectionResult{5, 1000.0 / 3.0, 3, 1.0 / 3.0, true, 1.0 / 7.0};
    r.maintenance = {1.0 / 3.0, 1.0 / 3.0, std::nullopt, std::nullopt, std::nullopt};

    ExactMaintained m;
    m.lamp_factor = 2.0 / 3.0;
    m.rsmf = 1.0 / 3.0;
    m.work_plane = {{1.0 / 3.0, std::nullopt}, {1, 1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 1.0 / 7.0, std::nullopt}};
    m.floor = m.work_plane;
    m.surfaces = {1.0 / 3.0, 0.125, 2.0 / 3.0};
    r.maintained_exact = m;

    GlareResult g;
    g.ugr = 19.125;
    g.observers.push_back(GlareObserver{1, {0.125, 1.0 / 3.0}, 1.0 / 3.0, 19.125, std::nullopt, 1.0 / 3.0, 4});
    r.glare = g;

    r.points = PointsResult{{1.0 / 3.0}, {2.0 / 3.0}, {false}};
    space::LightReport l;
    l.lumens = 1000.0 / 3.0;
    l.file_lumens = 0.125;
    l.tilt = space::TiltReport{2, 1.0 / 3.0, 1.0 / 3.0};
    l.luminous = 1.0 / 3.0;
    r.lights = {l};
    return r;
}

TEST(Round, EachFieldTakesItsOwnPrecision) {
    const SpaceResult r = sample().rounded();
    EXPECT_EQ(r.work_plane.height_mm, 800.0);
    EXPECT_EQ(r.work_plane.border_mm, 0.13);
    EXPECT_EQ(r.work_plane.origin_mm.x, 0.13);
    EXPECT_EQ(r.work_plane.origin_mm.y, -0.13);
    EXPECT_EQ(r.work_plane.spacing_mm.x, 333.33);
    EXPECT_EQ(r.work_plane.spacing_mm.y, 666.67);
    EXPECT_EQ(r.work_plane.initial[0], 33.33);
    EXPECT_FALSE(r.work_plane.initial[1]);
    EXPECT_EQ(r.work_plane.maintained[0], 26.67);
    EXPECT_EQ(r.work_plane.stats.initial, (Stats{1, 33.33, 0.33, 0.67, 0.1235, 0.6543}));
    EXPECT_EQ(r.floor.stats.initial.u0, 0.1235);
    EXPECT_EQ(r.display->initial[0], 33.33);

    const BandResult& b = *r.wall_band;
    EXPECT_EQ(b.bottom_mm, 1000.0 / 3.0);  // band heights as given
    EXPECT_EQ(b.top_mm, 2000.0 / 3.0);
    EXPECT_TRUE(std::isnan(b.walls[0].initial[0]));
    EXPECT_EQ(b.walls[0].initial[1], 0.33);
    EXPECT_EQ(b.walls[0].maintained[1], 0.67);

    EXPECT_EQ(r.surfaces.floor, (Series<double>{0.33, 0.67}));
    EXPECT_EQ(r.surfaces.per_wall[0], (Series<double>{0.13, -0.13}));

    // Power mixes three precisions: the same input 1/3 becomes 0.3333 as floor area but 0.333 as
    // power density, and the installed power has two decimals.
    EXPECT_EQ(r.power.installed_w, 3.33);
    EXPECT_EQ(r.power.floor_area_m2, 0.3333);
    EXPECT_EQ(r.power.lpd_w_per_m2, 0.333);

    EXPECT_EQ(r.energy.emitted_lm, 0.33);
    EXPECT_EQ(r.energy.direct_on_surfaces_lm, 0.67);
    EXPECT_EQ(r.energy.absorbed_lm, 0.13);
    // The escaped flux keeps its full value, unlike the other three energy figures.
    EXPECT_EQ(r.energy.escaped_lm, 1.0 / 3.0);

    // Only the patch size is a rounded length; the two solver error measures stay exact.
    EXPECT_EQ(r.interreflection->patch_size_mm, 333.33);
    EXPECT_EQ(r.interreflection->residual, 1.0 / 3.0);
    EXPECT_EQ(r.interreflection->form_factor_row_error, 1.0 / 7.0);

    // The maintenance factors are not rounded at all.
    EXPECT_EQ(r.maintenance.factor, 1.0 / 3.0);
    EXPECT_EQ(r.maintenance.llmf, 1.0 / 3.0);

    const ExactMaintained& m = *r.maintained_exact;
    // The lamp factor takes six decimals, whereas the factor next to it keeps all its digits.
    EXPECT_EQ(m.lamp_factor, 0.666667);
    EXPECT_EQ(m.rsmf, 1.0 / 3.0);
    EXPECT_EQ(m.work_plane.values[0], 0.33);
    EXPECT_EQ(m.work_plane.stats, (Stats{1, 0.33, 0.33, 0.33, 0.1429, std::nullopt}));
    EXPECT_EQ(m.floor.values[0], 0.33);
    EXPECT_EQ(m.surfaces.floor, 0.33);
    EXPECT_EQ(m.surfaces.walls, 0.13);
    EXPECT_EQ(m.surfaces.ceiling, 0.67);

    const GlareResult& g = *r.glare;
    EXPECT_EQ(g.ugr, 19.13);
    EXPECT_EQ(g.observers[0].ugr, 19.13);
    EXPECT_EQ(g.observers[0].eye_mm.x, 0.13);
    EXPECT_EQ(g.observers[0].eye_mm.y, 0.33);
    EXPECT_EQ(g.observers[0].view_deg, 0.33);
    EXPECT_EQ(g.observers[0].background, 0.333);
    // sample() does not set the eye height, so this value does not come from its data.
    EXPECT_EQ(g.eye_height_mm, 1200.0);

    // Levels at explicit points stay exact, in contrast to the grid levels above.
    EXPECT_EQ(r.points->initial[0], 1.0 / 3.0);
    EXPECT_EQ(r.points->maintained[0], 2.0 / 3.0);

    EXPECT_EQ(r.lights[0].lumens, 333.33);
    EXPECT_EQ(r.lights[0].file_lumens, 0.13);
    EXPECT_EQ(r.lights[0].tilt->lamp_tilt_deg, 0.33);
    EXPECT_EQ(r.lights[0].tilt->factor, 0.3333);
    EXPECT_EQ(r.lights[0].luminous, 1.0 / 3.0);
}

TEST(Round, RoundingTwiceChangesNothing) {
    const SpaceResult once = sample().rounded();
    // Rounding works on a copy, so the first result remains as the reference. The fields compared
    // below cover two, four and six decimals. The band is left out: its NaN would never compare
    // equal.
    const SpaceResult twice = SpaceResult(once).rounded();
    EXPECT_EQ(twice.work_plane.stats, once.work_plane.stats);
    EXPECT_EQ(twice.work_plane.initial, once.work_plane.initial);
    EXPECT_EQ(twice.power.floor_area_m2, once.power.floor_area_m2);
    EXPECT_EQ(twice.maintained_exact->lamp_factor, once.maintained_exact->lamp_factor);
}

}  // namespace
}  // namespace oreth::results
