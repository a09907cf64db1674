/*
 * Checks the angle between the two directions where the intensity in a C-plane falls to a given
 * fraction of its peak. Tables come either from the local helpers, with shapes whose answer is
 * known in closed form, or from the profile generator. Dark planes, flat distributions and upward
 * peaks must give no angle, and such gaps must be written as null in JSON.
 */
#include "photometry/beam.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "photometry/generic.h"

namespace oreth::photometry {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double deg = 180.0 / pi;

// Values run plane by plane, with one value per gamma angle in each plane. The message is read
// only when making the table failed, since a good result holds no error.
IntensityTable table(Symmetry s, std::vector<double> c, std::vector<double> gamma, std::vector<double> v) {
    auto r = IntensityTable::make(s, std::move(c), std::move(gamma), std::move(v));
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
    return std::move(r).value();
}

/// A rotational cos^n table on a 0.1 degree grid.
IntensityTable cosine_power(double n) {
    std::vector<double> gamma;
    std::vector<double> v;
    for (int i = 0; i <= 1800; ++i) {
        const double g = i * 0.1;
        gamma.push_back(g);
        // Beyond 90 degrees the cosine is negative, and a fractional power such as 7.5 of it would
        // be NaN, so the upper half is set to zero.
        v.push_back(g < 90 ? std::pow(std::cos(g * pi / 180), n) : 0.0);
    }
    return table(Symmetry::Rotational, {0}, gamma, v);
}

TEST(SpreadAngle, MatchesTheCosinePowerClosedForm) {
    for (double n : {1.0, 2.0, 7.5, 40.0}) {
        SCOPED_TRACE(n);
        const auto t = cosine_power(n);
        // cos^n falls to half at acos(0.5^(1/n)), and the spread covers both sides of the axis.
        // For n = 1 that is 2 * 60 = 120 degrees.
        EXPECT_NEAR(*beam::spread_angle(t, 0, 0.5), 2 * std::acos(std::pow(0.5, 1 / n)) * deg, 0.01);
        EXPECT_NEAR(*beam::spread_angle(t, 0, 0.1), 2 * std::acos(std::pow(0.1, 1 / n)) * deg, 0.01);
    }
}

TEST(SpreadAngle, MeasuresTheGeneratedCosinePowerBeamInBothPlanes) {
    const Generic g = std::move(generic::generate(GenericProfile::CosinePower, 60)).value();
    const BeamSpread s = beam::spread(g.table);
    // The field angle is taken at a tenth of the peak, the beam angle at half of it.
    const double field = 2 * std::acos(std::pow(0.1, 1 / g.exponent)) * deg;
    ASSERT_TRUE(s.beam_c0_deg && s.beam_c90_deg && s.field_c0_deg && s.field_c90_deg);
    EXPECT_NEAR(*s.beam_c0_deg, 60, 0.01);
    EXPECT_NEAR(*s.beam_c90_deg, 60, 0.01);
    EXPECT_NEAR(*s.field_c0_deg, field, 0.01);
    EXPECT_NEAR(*s.field_c90_deg, field, 0.01);
    EXPECT_EQ(*s.beam_c0_deg, *s.beam_c90_deg);
}

TEST(SpreadAngle, SpansBothWingsOfABatwing) {
    const Generic g = std::move(generic::generate(GenericProfile::Batwing, 100)).value();
    // The intensity on the axis is two thirds of the wing peaks, still above half, so the dip does
    // not split the beam in two.
    EXPECT_NEAR(*beam::spread_angle(g.table, 0, 0.5), 100, 0.01);
}

TEST(SpreadAngle, DiffersBetweenThePlanesOfABilateralTable) {
    const Generic g = std::move(generic::generate(GenericProfile::Picture, 30)).value();
    const BeamSpread s = beam::spread(g.table);
    ASSERT_TRUE(s.beam_c0_deg && s.beam_c90_deg);
    EXPECT_NEAR(*s.beam_c0_deg, 30, 0.05);
    EXPECT_GT(*s.beam_c90_deg, *s.beam_c0_deg + 10);
}

TEST(SpreadAngle, FindsNoAngleInADarkPlane) {
    // Planes 0 and 180 dark, 90 and 270 lit.
    const auto t = table(Symmetry::Full, {0, 90, 180, 270}, {0, 45, 90}, {0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 5, 0});
    // Each group of three values is one plane, so plane 90 holds 0, 5, 0 and peaks at 45 degrees.
    EXPECT_FALSE(beam::spread_angle(t, 0, 0.5).has_value());
    EXPECT_TRUE(beam::spread_angle(t, 90, 0.5).has_value());
}

TEST(SpreadAngle, FindsNoAngleWhenTheIntensityNeverFallsBelowTheThreshold) {
    const auto isotropic = table(Symmetry::Rotational, {0}, {0, 180}, {1, 1});
    EXPECT_FALSE(beam::spread_angle(isotropic, 0, 0.5).has_value());
    // Two thirds of the peak at the horizontal and straight up: never below half, but below 80 %.
    const auto both = table(Symmetry::Rotational, {0}, {0, 90, 180}, {3, 2, 2});
    EXPECT_FALSE(beam::spread_angle(both, 0, 0.5).has_value());
    // The threshold is 0.8 * 3 = 2.4, which lies between the 3 at 0 degrees and the 2 at 90, so
    // there is a crossing on either side.
    EXPECT_TRUE(beam::spread_angle(both, 0, 0.8).has_value());
}

TEST(SpreadAngle, FindsNoAngleWhenThePeakIsStraightUp) {
    // The first sample (-180) already holds the peak.
    const auto up = table(Symmetry::Rotational, {0}, {0, 90, 180}, {0, 0, 1});
    EXPECT_FALSE(beam::spread_angle(up, 0, 0.5).has_value());
}

TEST(SpreadAngle, RefusesAFractionAboveThePeak) {
    const auto t = cosine_power(2);
    EXPECT_FALSE(beam::spread_angle(t, 0, 1.5).has_value());
    EXPECT_FALSE(beam::spread_angle(t, 0, std::nan("")).has_value());
    // Exactly 1 is still allowed, and the angle shrinks to the peak itself.
    EXPECT_NEAR(*beam::spread_angle(t, 0, 1.0), 0.0, 0.01);
}

TEST(BeamSpread, WritesTheSpreadMemberWithNullsForMissingAngles) {
    // The fields are beam C0, beam C90, field C0 and field C90. An absent angle and a NaN are both
    // written as null.
    const BeamSpread s{60.0, 59.25, std::nullopt, std::nan("")};
    json::Writer w;
    w.begin_object().member("a", 1.0);
    // The call adds a member to an object that is already open, including the comma after the
    // member before it.
    s.serialize_spread_field(w);
    w.end_object();
    EXPECT_EQ(w.str(), R"({"a":1.0,"spread":{"beamC0Deg":60.0,"beamC90Deg":59.25,"fieldC0Deg":null,"fieldC90Deg":null}})");
}

}  // namespace
}  // namespace oreth::photometry
