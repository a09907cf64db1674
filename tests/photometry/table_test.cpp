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

struct Bad {
    Symmetry symmetry;
    std::vector<double> c, gamma, values;
    Kind kind;
    const char* field;
    const char* message;
};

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
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().field, c.field);
        EXPECT_EQ(r.error().message, c.message);
        EXPECT_FALSE(r.error().line.has_value());
    }
}

TEST(IntensityTableMake, RefusesFiniteValuesWhoseFluxOverflows) {
    // 1e308 cd everywhere is finite, but 4 pi x 1e308 lm is not; 1000 / inf would zero the table.
    auto r = IntensityTable::make(Symmetry::Rotational, {0}, {0, 90, 180}, {1e308, 1e308, 1e308});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, Kind::Range);
    EXPECT_EQ(r.error().field, "candela");
    EXPECT_EQ(r.error().message, "the candela values are too large: their flux is not finite");
}

TEST(IntensityTableMake, RefusesValuesTooSmallToRescale) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    auto r = IntensityTable::make(Symmetry::Rotational, {0}, {0, 90, 180}, {tiny, tiny, tiny});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, Kind::Range);
    EXPECT_EQ(r.error().field, "candela");
}

TEST(IntensityTableMake, RescalesToThousandLumensAndKeepsTheGivenFlux) {
    auto r = IntensityTable::make(Symmetry::Rotational, {0}, {0, 90, 180}, {100, 100, 100});
    ASSERT_TRUE(r.ok());
    EXPECT_NEAR(r->flux(), 4 * std::numbers::pi * 100, 1e-9);
    const double k = 1000 / (4 * std::numbers::pi);
    for (double v : r->values()) EXPECT_NEAR(v, k, 1e-9);
    EXPECT_NEAR(integrate::flux(r->symmetry(), r->c_deg(), r->gamma_deg(), r->values()), 1000.0, 1e-9);
}

}  // namespace
}  // namespace oreth::photometry
