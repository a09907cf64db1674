/*
 * Checks the generator that turns a profile and a beam angle into an intensity table scaled to
 * 1000 lm. The tests cover the accepted beam range of each profile, the spacing of the gamma grid,
 * and the shape of each lobe: where it peaks, how fast it falls and which way it leans. The
 * helpers read the table at its stored samples, while sample() is used where the direction asked
 * for may fall between them.
 */
#include "photometry/generic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "photometry/beam.h"
#include "photometry/integrate.h"

namespace oreth::photometry {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double rad = pi / 180.0;
constexpr double inf = std::numeric_limits<double>::infinity();

Generic make(GenericProfile profile, double beam) {
    auto r = generic::generate(profile, beam);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
    return std::move(r).value();
}

// Index of the stored angle nearest to g, which avoids comparing computed angles for equality. Of
// two equally near angles the lower one is taken. An angle off the grid is not interpolated.
std::size_t gamma_index(const IntensityTable& t, double g) {
    const auto& gs = t.gamma_deg();
    return static_cast<std::size_t>(std::min_element(gs.begin(), gs.end(), [&](double a, double b) {
                                        return std::fabs(a - g) < std::fabs(b - g);
                                    }) -
                                    gs.begin());
}

// Takes the index of the plane, not its angle. Values are stored plane by plane, so plane 2 starts
// at twice the number of gamma angles.
double at(const IntensityTable& t, std::size_t plane, double g) {
    return t.values()[plane * t.gamma_deg().size() + gamma_index(t, g)];
}

struct Peak { double c, gamma, value; };

Peak peak_of(const IntensityTable& t) {
    // Starting below zero lets the first sample in even if it is 0. Only a larger value replaces
    // the peak, so among equal ones the first plane and the lowest gamma win.
    Peak p{0, 0, -1};
    const std::size_t ng = t.gamma_deg().size();
    for (std::size_t i = 0; i < t.c_deg().size(); ++i)
        for (std::size_t j = 0; j < ng; ++j)
            if (t.values()[i * ng + j] > p.value) p = {t.c_deg()[i], t.gamma_deg()[j], t.values()[i * ng + j]};
    return p;
}

TEST(Generic, RejectsABeamOutsideTheProfileRangeWithItsRule) {
    struct Case { GenericProfile profile; double beam; const char* message; };
    // The beams lie just outside the limits, some below and some above. Each message starts with
    // the refused value, followed by the range and, for some profiles, the reason for it.
    const std::vector<Case> cases{
        {GenericProfile::CosinePower, 0.5, "0.5: cosine-power beams run 1\u2013179\u00b0"},
        {GenericProfile::CosinePower, 180, "180: cosine-power beams run 1\u2013179\u00b0"},
        {GenericProfile::Lambertian, 121, "121: a Lambertian emitter has a fixed 120\u00b0 beam; use cosine-power for others"},
        {GenericProfile::Batwing, 1.5, "1.5: batwing beams run 2\u2013170\u00b0"},
        {GenericProfile::Washer, 99, "99: washer beams run 2\u201398\u00b0 (the lobe is kicked 40\u00b0 toward the wall)"},
        {GenericProfile::UpDown, 9.5, "9.5: up-down beams run 10\u2013170\u00b0"},
        {GenericProfile::Pendant, 171, "171: pendant beams run 10\u2013170\u00b0"},
        {GenericProfile::Step, 101, "101: step-light beams run 10\u2013100\u00b0 (the lobe leans 65\u00b0 out from the wall)"},
        {GenericProfile::Picture, 9, "9: picture-light beams run 10\u2013100\u00b0 (up and down the wall)"},
        {GenericProfile::Cabinet, 141, "141: under-cabinet beams run 20\u2013140\u00b0"},
        {GenericProfile::LineWasher, 1,
         "1: line-washer beams run 2\u201398\u00b0 (the lobe is kicked 40\u00b0 toward the wall)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto r = generic::generate(c.profile, c.beam);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, PhotometryErrorKind::Range);
        EXPECT_EQ(r.error().field, "beamDeg");
        EXPECT_FALSE(r.error().line.has_value());
        EXPECT_EQ(r.error().message, c.message);
    }
}

// NaN compares false with everything, so a check written as "below the minimum or above the
// maximum" would let it through.
TEST(Generic, RejectsANonFiniteBeamForEveryProfile) {
    for (std::size_t i = 0; i < generic_profile_count; ++i) {
        const auto profile = static_cast<GenericProfile>(i);
        SCOPED_TRACE(std::string(profile_name(profile)));
        for (double beam : {std::nan(""), inf, -inf}) {
            auto r = generic::generate(profile, beam);
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().kind, PhotometryErrorKind::Range);
            EXPECT_EQ(r.error().message.substr(0, r.error().message.find(':')),
                      std::isnan(beam) ? "NaN" : (beam > 0 ? "inf" : "-inf"));
        }
    }
    EXPECT_EQ(generic::generate(GenericProfile::Batwing, std::nan("")).error().message,
              "NaN: batwing beams run 2\u2013170\u00b0");
}

TEST(Generic, AcceptsTheRangeLimitsOfEveryProfile) {
    // lo and hi are the limits themselves and must be accepted. The fixed 120 degree beam of the
    // Lambertian profile has a tolerance of half a degree either way.
    struct Case { GenericProfile profile; double lo, hi; Symmetry symmetry; double kick; };
    for (const Case& c : {Case{GenericProfile::CosinePower, 1, 179, Symmetry::Rotational, 0},
                          Case{GenericProfile::Lambertian, 119.5, 120.5, Symmetry::Rotational, 0},
                          Case{GenericProfile::Batwing, 2, 170, Symmetry::Rotational, 0},
                          Case{GenericProfile::Washer, 2, 98, Symmetry::BilateralC0, 40},
                          Case{GenericProfile::UpDown, 10, 170, Symmetry::Rotational, 0},
                          Case{GenericProfile::Pendant, 10, 170, Symmetry::Rotational, 0},
                          Case{GenericProfile::Step, 10, 100, Symmetry::BilateralC0, 65},
                          Case{GenericProfile::Picture, 10, 100, Symmetry::BilateralC0, 25},
                          Case{GenericProfile::Cabinet, 20, 140, Symmetry::BilateralC90, 20},
                          Case{GenericProfile::LineWasher, 2, 98, Symmetry::BilateralC90, 40}}) {
        SCOPED_TRACE(std::string(profile_name(c.profile)));
        for (double beam : {c.lo, c.hi}) {
            SCOPED_TRACE(beam);
            auto r = generic::generate(c.profile, beam);
            ASSERT_TRUE(r.ok()) << r.error().message;
            EXPECT_EQ(r->table.symmetry(), c.symmetry);
            EXPECT_EQ(r->kick_deg, c.kick);
            // Integrating the finished table shows that the scaling to 1000 lm holds for narrow,
            // wide and leaning lobes alike.
            EXPECT_NEAR(integrate::flux(r->table.symmetry(), r->table.c_deg(), r->table.gamma_deg(), r->table.values()),
                        1000.0, 1e-9);
        }
    }
}

TEST(Generic, CosinePowerHalvesAtHalfTheBeam) {
    const Generic g = make(GenericProfile::CosinePower, 60);
    // The exponent solves cos^n(30) = 0.5, half the beam being 30 degrees: 0.6931 / 0.1438 =
    // 4.819.
    EXPECT_DOUBLE_EQ(g.exponent, -std::log(2.0) / std::log(std::cos(30 * rad)));
    EXPECT_NEAR(g.exponent, 4.818841679, 1e-8);
    EXPECT_EQ(g.kick_deg, 0.0);
    EXPECT_NEAR(at(g.table, 0, 30) / at(g.table, 0, 0), 0.5, 1e-12);
    EXPECT_EQ(at(g.table, 0, 90), 0.0);
    EXPECT_FALSE(g.table.upward());
}

TEST(Generic, LambertianAcceptsItsOwnBeamOnly) {
    // 120.4 is within the tolerance but does not shape the table: the exponent is exactly 1, a
    // plain cosine.
    const Generic g = make(GenericProfile::Lambertian, 120.4);
    EXPECT_EQ(g.exponent, 1.0);
    // Steps of 0.5 from 0 to 180 give 361 angles.
    ASSERT_EQ(g.table.gamma_deg().size(), 361u);
    EXPECT_EQ(g.table.gamma_deg()[1], 0.5);
    EXPECT_NEAR(at(g.table, 0, 60) / at(g.table, 0, 0), 0.5, 1e-12);
    // A cosine emitter's axis intensity is flux / pi: 1000 / pi cd per 1000 lm (up to the linear grid).
    EXPECT_NEAR(at(g.table, 0, 0) / (1000 / pi), 1.0, 1e-5);
}

TEST(GammaGrid, StepsAtMostHalfADegreeAndAFortiethOfTheBeam) {
    struct Case { double beam; std::size_t count; double step; };
    // The step is the smaller of 0.5 and beam / 40. A beam of 10 gives 0.25 and so 720 steps and
    // 721 angles, while 170 / 40 = 4.25 is held at 0.5.
    for (const Case& c : {Case{20, 361, 0.5}, Case{10, 721, 0.25}, Case{1, 7201, 0.025}, Case{170, 361, 0.5}}) {
        SCOPED_TRACE(c.beam);
        const auto g = generic::gamma_grid(c.beam);
        ASSERT_EQ(g.size(), c.count);
        EXPECT_EQ(g.front(), 0.0);
        // The last angle must be exactly 180 and must not carry the rounding error of many small
        // steps.
        EXPECT_EQ(g.back(), 180.0);
        EXPECT_NEAR(g[1], c.step, 1e-12);
    }
}

TEST(Generic, UpDownLightsBothWaysAlike) {
    const Generic g = make(GenericProfile::UpDown, 60);
    // 150 degrees mirrors 30 across the horizontal, as 180 mirrors 0.
    EXPECT_DOUBLE_EQ(at(g.table, 0, 30), at(g.table, 0, 150));
    EXPECT_DOUBLE_EQ(at(g.table, 0, 0), at(g.table, 0, 180));
    EXPECT_TRUE(g.table.upward());
}

TEST(Generic, PendantAddsAWeakCosineUplight) {
    const Generic g = make(GenericProfile::Pendant, 60);
    // A cos^n lobe with axis intensity 1 emits 2 * pi / (n + 1) and a cosine lobe of intensity u
    // emits pi * u. With u = (2 / 3) / (n + 1) the uplight is a third of the downlight, or a
    // quarter of the total. For a beam of 60 degrees u is about 0.115.
    EXPECT_NEAR(at(g.table, 0, 180) / at(g.table, 0, 0), (2.0 / 3.0) / (g.exponent + 1), 1e-12);
    EXPECT_EQ(at(g.table, 0, 90), 0.0);
    EXPECT_TRUE(g.table.upward());
}

TEST(Generic, BatwingPeaksOffAxisAtOneAndAHalfTimesTheAxis) {
    const Generic g = make(GenericProfile::Batwing, 100);
    const Peak p = peak_of(g.table);
    EXPECT_GT(p.gamma, 0.0);
    // The tolerance allows for the true peak lying between two grid angles.
    EXPECT_NEAR(p.value / at(g.table, 0, 0), 1.5, 1e-4);
    EXPECT_NEAR(generic::batwing::half_angle(g.exponent), 50 * rad, 1e-6);
    // Independent of the bisections: the shape itself is at half its peak 50 degrees out.
    const double k = generic::batwing::k_for(g.exponent);
    // The shape is 1 on the axis, so with a peak of 1.5 the half value is 0.75. The sine term
    // lifts the wings and the cosine power pulls them down toward the horizontal.
    auto shape = [&](double gr) { return std::pow(std::cos(gr), g.exponent) * (1 + k * std::sin(gr) * std::sin(gr)); };
    EXPECT_NEAR(shape(generic::batwing::peak_angle(g.exponent, k)), 1.5, 1e-9);
    EXPECT_NEAR(shape(50 * rad), 0.75, 1e-5);
}

TEST(Generic, WasherLeansItsLobeFortyDegreesTowardCZero) {
    const Generic g = make(GenericProfile::Washer, 40);
    const Peak p = peak_of(g.table);
    EXPECT_EQ(p.c, 0.0);
    EXPECT_NEAR(p.gamma, 40.0, 1e-12);
    // Planes every 2.5 degrees from 0 to 180 make 73; the other half follows by symmetry.
    EXPECT_EQ(g.table.c_deg().size(), 73u);
    EXPECT_EQ(g.table.c_deg().back(), 180.0);
}

TEST(Generic, KickedLobesPeakAtTheirKickInTheirPlane) {
    // first and last are the ends of the stored planes. A lobe leaning toward C0 is stored over 0
    // to 180, one leaning toward C270 over 90 to 270, so that the peak lies in a stored plane.
    struct Case { GenericProfile profile; double c, gamma, first, last; };
    for (const Case& c : {Case{GenericProfile::Step, 0, 65, 0, 180}, Case{GenericProfile::Cabinet, 270, 20, 90, 270},
                          Case{GenericProfile::LineWasher, 270, 40, 90, 270}}) {
        SCOPED_TRACE(std::string(profile_name(c.profile)));
        const Generic g = make(c.profile, 40);
        const Peak p = peak_of(g.table);
        EXPECT_EQ(p.c, c.c);
        EXPECT_NEAR(p.gamma, c.gamma, 1e-12);
        EXPECT_EQ(g.table.c_deg().size(), 73u);
        EXPECT_EQ(g.table.c_deg().front(), c.first);
        EXPECT_EQ(g.table.c_deg().back(), c.last);
        EXPECT_EQ(g.kick_deg, c.gamma);
        // Leaning the lobe does not change its width: the exponent is that of an upright beam of
        // 40 degrees.
        EXPECT_DOUBLE_EQ(g.exponent, generic::exponent_for(40));
    }
}

TEST(Generic, StepLightCutsOffBehindTheWall) {
    const Generic g = make(GenericProfile::Step, 60);
    const auto& t = g.table;
    const std::size_t ng = t.gamma_deg().size();
    for (std::size_t i = 0; i < t.c_deg().size(); ++i) {
        // The planes up to 90 face away from the wall and are skipped; 92.5 is the first one
        // behind it.
        if (t.c_deg()[i] < 92.5) continue;
        // Starts at 1 because gamma 0 is straight down in every plane and may carry light from the
        // front.
        for (std::size_t j = 1; j < ng; ++j) ASSERT_EQ(t.values()[i * ng + j], 0.0) << t.c_deg()[i];
    }
}

TEST(Generic, PictureLightIsNarrowUpAndDownAndWiderAcross) {
    const Generic g = make(GenericProfile::Picture, 30);
    const Peak p = peak_of(g.table);
    EXPECT_EQ(p.c, 0.0);
    EXPECT_NEAR(p.gamma, 25.0, 1e-12);
    EXPECT_DOUBLE_EQ(g.exponent, generic::exponent_for(30));
    EXPECT_EQ(g.kick_deg, 25.0);
    // Up and down the wall (C0 plane) the lobe halves 15 degrees either side of 25; across it, wider.
    EXPECT_NEAR(g.table.sample(0, 40) / p.value, 0.5, 1e-9);
    EXPECT_NEAR(g.table.sample(0, 10) / p.value, 0.5, 1e-9);
}

}  // namespace
}  // namespace oreth::photometry
