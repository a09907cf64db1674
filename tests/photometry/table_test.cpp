/*
 * Checks the factory that turns angle axes and candela values into an intensity table: what it
 * refuses, and what it changes in input it accepts. Refused input comes back as an error with a
 * kind, the field at fault and a message. Accepted input has its poles averaged over the C-planes
 * and its values scaled to 1000 lm, while the given flux is kept beside them. Tests that compare
 * with the input therefore divide the stored values by 1000 / flux first. The even-spacing helper
 * and the symmetry names used in messages are tested at the end.
 */
#include "photometry/table.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "photometry/integrate.h"

namespace oreth::photometry {
namespace {

using Kind = PhotometryErrorKind;
constexpr double inf = std::numeric_limits<double>::infinity();

// One refused input with the error it must produce. The field text names the argument at fault,
// and a wrong plane count can be blamed on either "cDeg" or "candela".
struct Bad {
    Symmetry symmetry;
    std::vector<double> c, gamma, values;
    Kind kind;
    const char* field;
    const char* message;
};

// Some rows break several rules at once, so they also fix the order of the checks. The first row
// has neither angles nor values, yet the missing C angles are reported. Indices in the messages
// count from zero, so "angle 2 (90)" is the third angle.
TEST(IntensityTableMake, ReportsTheFirstFailedCheckWithItsKindFieldAndMessage) {
    const double nan = std::nan("");
    const std::vector<Bad> cases{
        {Symmetry::Full, {}, {0, 90}, {}, Kind::Size, "cDeg", "no angles"},
        {Symmetry::Full, {0, 90, 90}, {0, 90}, {1, 1, 1, 1, 1, 1}, Kind::NonMonotonic, "cDeg",
         "angle 2 (90) \u2264 angle 1 (90)"},
        {Symmetry::Full, {0, 360.5}, {0, 90}, {1, 1, 1, 1}, Kind::Range, "cDeg", "angle 1 is 360.5, outside 0\u2013360\u00b0"},
        {Symmetry::Full, {0, nan}, {0, 90}, {1, 1, 1, 1}, Kind::Range, "cDeg", "angle 1 is NaN, outside 0\u2013360\u00b0"},
        {Symmetry::Rotational, {0}, {}, {}, Kind::Size, "gammaDeg", "no angles"},
        {Symmetry::Rotational, {0}, {0, 180.1}, {1, 1}, Kind::Range, "gammaDeg", "angle 1 is 180.1, outside 0\u2013180\u00b0"},
        {Symmetry::Rotational, {0}, {-1, 90}, {1, 1}, Kind::Range, "gammaDeg", "angle 0 is -1, outside 0\u2013180\u00b0"},
        {Symmetry::Rotational, {0, 90}, {0, 90}, {1, 1, 1, 1}, Kind::PlaneCount, "cDeg",
         "Rotational symmetry does not fit C-planes 0\u202690 (2 planes)"},
        {Symmetry::Quadrant, {0, 45}, {0, 90}, {1, 1, 1, 1}, Kind::PlaneCount, "cDeg",
         "Quadrant symmetry does not fit C-planes 0\u202645 (2 planes)"},
        {Symmetry::BilateralC0, {0}, {0, 90}, {1, 1}, Kind::PlaneCount, "cDeg",
         "BilateralC0 symmetry does not fit C-planes 0\u20260 (1 planes)"},
        {Symmetry::BilateralC90, {0, 180}, {0, 90}, {1, 1, 1, 1}, Kind::PlaneCount, "cDeg",
         "BilateralC90 symmetry does not fit C-planes 0\u2026180 (2 planes)"},
        {Symmetry::Full, {10, 180}, {0, 90}, {1, 1, 1, 1}, Kind::PlaneCount, "cDeg",
         "Full symmetry does not fit C-planes 10\u2026180 (2 planes)"},
        {Symmetry::Rotational, {0}, {0}, {1}, Kind::Size, "gammaDeg", "at least two \u03b3 angles are needed"},
        {Symmetry::Quadrant, {0, 90}, {0, 45, 90}, {1, 1, 1, 1, 1}, Kind::PlaneCount, "candela",
         "expected 2 \u00d7 3 = 6 values, found 5"},
        // A non-finite value is found before a negative one at an earlier index.
        {Symmetry::Rotational, {0}, {0, 45, 90}, {-1, 1, nan}, Kind::NotANumber, "candela", "value 2 is NaN"},
        {Symmetry::Rotational, {0}, {0, 45, 90}, {1, -inf, 1}, Kind::NotANumber, "candela", "value 1 is -inf"},
        {Symmetry::Rotational, {0}, {0, 45, 90}, {1, 1, -2.5}, Kind::NegativeCandela, "candela", "value 2 is -2.5"},
        {Symmetry::Rotational, {0}, {0, 90}, {0, 0}, Kind::ZeroFlux, "candela", "the distribution emits no light"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.message);
        auto r = IntensityTable::make(c.symmetry, c.c, c.gamma, c.values);
        // Stops here if the input was accepted, because the lines below read the error.
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().field, c.field);
        EXPECT_EQ(r.error().message, c.message);
        // The factory receives vectors and not text, so there is no line number to report.
        EXPECT_FALSE(r.error().line.has_value());
    }
}

TEST(IntensityTableMake, RefusesFiniteValuesWhoseFluxOverflows) {
    // 1e308 cd everywhere is finite, but 4 pi x 1e308 lm is not; 1000 / inf would zero the table.
    auto r = IntensityTable::make(Symmetry::Rotational, {0}, {0, 90, 180}, {1e308, 1e308, 1e308});
    ASSERT_FALSE(r.ok());
    // The kind is Range and not NotANumber, because each value passes the finite check and only
    // their integral overflows.
    EXPECT_EQ(r.error().kind, Kind::Range);
    EXPECT_EQ(r.error().field, "candela");
    EXPECT_EQ(r.error().message, "the candela values are too large: their flux is not finite");
}

// The smallest positive double is about 4.9e-324. Spread over the sphere it gives roughly 6.2e-323
// lm, and scaling that to 1000 lm takes a factor near 1.6e325, beyond the largest double of about
// 1.8e308. The input is refused as out of range, not as emitting no light.
TEST(IntensityTableMake, RefusesValuesTooSmallToRescale) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    auto r = IntensityTable::make(Symmetry::Rotational, {0}, {0, 90, 180}, {tiny, tiny, tiny});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, Kind::Range);
    EXPECT_EQ(r.error().field, "candela");
}

// A constant 100 cd over the whole sphere gives 4 pi x 100 = 1256.6 lm, so the factor is about
// 0.796 and each stored value becomes 79.58. flux() reports the 1256.6 lm that came in, while
// integrating the stored values gives 1000.
TEST(IntensityTableMake, RescalesToThousandLumensAndKeepsTheGivenFlux) {
    auto r = IntensityTable::make(Symmetry::Rotational, {0}, {0, 90, 180}, {100, 100, 100});
    ASSERT_TRUE(r.ok());
    EXPECT_NEAR(r->flux(), 4 * std::numbers::pi * 100, 1e-9);
    const double k = 1000 / (4 * std::numbers::pi);
    for (double v : r->values()) EXPECT_NEAR(v, k, 1e-9);
    EXPECT_NEAR(integrate::flux(r->symmetry(), r->c_deg(), r->gamma_deg(), r->values()), 1000.0, 1e-9);
}

// Layouts at the limit of the checks. A rotational plane need not be C0, a full table may store
// both 0 and 360, negative zero does not count as negative, and angles may lie 5e-10 outside their
// range.
TEST(IntensityTableMake, AcceptsEdgeLayouts) {
    struct Good { const char* what; Symmetry symmetry; std::vector<double> c, gamma, values; };
    const std::vector<Good> cases{
        {"single rotational plane at C30", Symmetry::Rotational, {30}, {0, 90}, {1, 1}},
        {"full planes 0 and 360", Symmetry::Full, {0, 360}, {0, 90}, {1, 1, 1, 1}},
        {"negative zero value", Symmetry::Rotational, {0}, {0, 45, 90}, {1, -0.0, 1}},
        {"angles a rounding step outside", Symmetry::BilateralC90, {90 - 5e-10, 270 + 5e-10}, {-5e-10, 180 + 5e-10},
         {1, 1, 1, 1}},
    };
    for (const Good& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = IntensityTable::make(c.symmetry, c.c, c.gamma, c.values);
        ASSERT_TRUE(r.ok()) << r.error().message;
        // Angles within the tolerance are kept exactly as given, not snapped to 90, 270, 0 or 180.
        EXPECT_EQ(r->c_deg(), c.c);
        EXPECT_EQ(r->gamma_deg(), c.gamma);
    }
}

// At gamma 0 and 180 the planes all meet in one direction, so they must share one value there.
// Each plane counts by the C range it stands for, and the row at gamma 90 stays as given.
TEST(IntensityTableMake, AveragesEachPoleOverThePlanesByTheirCRange) {
    // Planes 0, 90, 180 of a bilateral table stand for 45, 90 and 45 degrees of C.
    auto r = IntensityTable::make(Symmetry::BilateralC0, {0, 90, 180}, {0, 90, 180},
                                  {10, 5, 2, 20, 5, 6, 40, 5, 10});
    ASSERT_TRUE(r.ok());
    const auto& v = r->values();
    // Dividing a stored value by this factor undoes the scaling to 1000 lm.
    const double k = 1000 / r->flux();
    // (450 + 1800 + 1800) / 180 = 22.5, where an unweighted mean of 10, 20 and 40 would give 23.3.
    const double nadir = (45 * 10.0 + 90 * 20.0 + 45 * 40.0) / 180;
    // (90 + 540 + 450) / 180 = 6, the same as the plain mean, so the value at gamma 0 is the one
    // that tests the weights.
    const double zenith = (45 * 2.0 + 90 * 6.0 + 45 * 10.0) / 180;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(v[i * 3] / k, nadir, 1e-12);
        EXPECT_NEAR(v[i * 3 + 1] / k, 5.0, 1e-12);
        EXPECT_NEAR(v[i * 3 + 2] / k, zenith, 1e-12);
    }
    // The table still integrates to 1000 lm after its poles have been averaged.
    EXPECT_NEAR(integrate::flux(r->symmetry(), r->c_deg(), r->gamma_deg(), r->values()), 1000.0, 1e-9);
}

// The gap from 90 round to 360 is 270 degrees, half of it for each plane. Both then weigh 180, and
// the shared value is (180 x 10 + 180 x 30) / 360 = 20. Gamma stops at 90, so only the values at
// gamma 0 are averaged.
TEST(IntensityTableMake, FullTableGivesTheWrapGapToItsEndPlanes) {
    // Planes 0 and 90 of a full table: plane 0 stands for 45 + 135, plane 90 for 45 + 135 degrees.
    auto r = IntensityTable::make(Symmetry::Full, {0, 90}, {0, 90}, {10, 1, 30, 1});
    ASSERT_TRUE(r.ok());
    const double k = 1000 / r->flux();
    EXPECT_NEAR(r->values()[0] / k, 20.0, 1e-12);
    EXPECT_NEAR(r->values()[2] / k, 20.0, 1e-12);
}

// At gamma 5 and 175 the planes point in different directions, so the 10 and 30 at the first angle
// must stay apart. Averaging by position in the axis instead of by angle would merge them into 20.
TEST(IntensityTableMake, LeavesPolesAloneWhenTheAxisStopsShortOfThem) {
    auto r = IntensityTable::make(Symmetry::Quadrant, {0, 90}, {5, 90, 175}, {10, 1, 2, 30, 1, 4});
    ASSERT_TRUE(r.ok());
    const double k = 1000 / r->flux();
    EXPECT_NEAR(r->values()[0] / k, 10.0, 1e-12);
    EXPECT_NEAR(r->values()[3] / k, 30.0, 1e-12);
    EXPECT_NEAR(r->values()[5] / k, 4.0, 1e-12);
}

TEST(IntensityTableMake, FlagsLightAboveTheHorizontal) {
    struct Case { std::vector<double> gamma, values; bool upward; };
    // The flag follows the interpolated light, not just the nodes: {0, 1, 0} is upward because
    // intensity falls from 1 at 90 to 0 at 180 and is positive in between. The last case has the
    // same slope squeezed into 5e-10 degrees above 90, which counts as rounding and not as upward
    // light.
    for (const Case& c : {Case{{0, 90, 180}, {0, 1, 0}, true}, Case{{0, 90}, {0, 1}, false},
                          Case{{0, 90, 180}, {1, 0, 0}, false}, Case{{0, 45, 90, 135}, {1, 1, 0, 1}, true},
                          Case{{0, 90, 90.0000000005}, {1, 1, 0}, false}}) {
        SCOPED_TRACE(c.gamma.back());
        auto r = IntensityTable::make(Symmetry::Rotational, {0}, c.gamma, c.values);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r->upward(), c.upward);
    }
}

// Each axis is judged by itself. In the second table the C-planes are 20 and 70 degrees apart and
// have no step, while gamma keeps its 45. The value counts are planes times gammas, 4 x 3 and 3 x
// 3.
TEST(IntensityTableMake, RecordsEvenSpacing) {
    auto even = IntensityTable::make(Symmetry::Quadrant, {0, 30, 60, 90}, {0, 45, 90}, std::vector<double>(12, 1.0));
    ASSERT_TRUE(even.ok());
    EXPECT_EQ(even->c_step(), 30.0);
    EXPECT_EQ(even->gamma_step(), 45.0);
    auto uneven = IntensityTable::make(Symmetry::Quadrant, {0, 20, 90}, {0, 45, 90}, std::vector<double>(9, 1.0));
    ASSERT_TRUE(uneven.ok());
    EXPECT_FALSE(uneven->c_step().has_value());
    EXPECT_EQ(uneven->gamma_step(), 45.0);
}

// A middle angle 5e-10 off its even position is accepted and one 5e-9 off is not. Fewer than two
// angles define no spacing, so the result is empty.
TEST(UniformStep, AcceptsAnglesWithinTheToleranceOfAnEvenAxis) {
    EXPECT_EQ(table::uniform_step(std::vector{0.0, 1.0, 2.0}), 1.0);
    EXPECT_TRUE(table::uniform_step(std::vector{0.0, 1.0 + 5e-10, 2.0}).has_value());
    EXPECT_FALSE(table::uniform_step(std::vector{0.0, 1.0 + 5e-9, 2.0}).has_value());
    EXPECT_FALSE(table::uniform_step(std::vector{5.0}).has_value());
    EXPECT_FALSE(table::uniform_step(std::vector<double>{}).has_value());
    // Repeated angles have no step to index by.
    EXPECT_FALSE(table::uniform_step(std::vector{5.0, 5.0, 5.0}).has_value());
}

// The factory's plane-count messages contain these names, as in "Quadrant symmetry does not fit",
// so changing one also changes the message texts expected above.
TEST(SymmetryNames, ReadAsMessagesWriteThem) {
    EXPECT_EQ(message_name(Symmetry::Rotational), "Rotational");
    EXPECT_EQ(message_name(Symmetry::Quadrant), "Quadrant");
    EXPECT_EQ(message_name(Symmetry::BilateralC0), "BilateralC0");
    EXPECT_EQ(message_name(Symmetry::BilateralC90), "BilateralC90");
    EXPECT_EQ(message_name(Symmetry::Full), "Full");
}

}  // namespace
}  // namespace oreth::photometry
