/*
 * Pins how a rejected input is described: the path of its field, a short code, a status, a message
 * and sometimes a line number. Range checks put the offending value first in the message and the
 * allowed bounds after it. Errors from photometry keep their own code and line when wrapped.
 */
#include "space/error.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace oreth::space {
namespace {

using photometry::PhotometryError;
using photometry::PhotometryErrorKind;

TEST(Within, AcceptsClosedRangeAndReportsValueAndBounds) {
    auto bad = error::within("settings.gridMm", 1.5, 0.0, 1.0);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().field, "settings.gridMm");
    EXPECT_EQ(bad.error().message, "1.5 (must be 0\u20131)");
    EXPECT_EQ(bad.error().code(), "range");
    EXPECT_TRUE(error::within("f", 1.0, 0.0, 1.0).ok());
    EXPECT_TRUE(error::within("f", 0.0, 0.0, 1.0).ok());
    // NaN compares false with both bounds, so it needs to be refused explicitly.
    EXPECT_EQ(error::within("f", std::nan(""), 0.0, 1.0).error().message, "NaN (must be 0\u20131)");
    const double inf = std::numeric_limits<double>::infinity();
    // Infinity is refused even where it equals the upper bound. Finding the text at position 0
    // tests for a prefix, leaving the rest of the message open.
    EXPECT_EQ(error::within("f", inf, 0.0, inf).error().message.rfind("inf", 0), 0u);
}

// Negative zero equals zero in comparisons but keeps its sign in the message.
TEST(Positive, RejectsZeroNegativeZeroNegativeAndNonFinite) {
    struct Case { double v; const char* message; };
    for (const Case& c : {Case{0.0, "0 (must be > 0)"}, Case{-0.0, "-0 (must be > 0)"}, Case{-2.5, "-2.5 (must be > 0)"},
                          Case{std::numeric_limits<double>::infinity(), "inf (must be > 0)"},
                          Case{std::nan(""), "NaN (must be > 0)"}}) {
        SCOPED_TRACE(c.message);
        auto r = error::positive("lumens", c.v);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message, c.message);
    }
    // The smallest positive double passes, so the check has no tolerance near zero.
    EXPECT_TRUE(error::positive("x", std::numeric_limits<double>::denorm_min()).ok());
}

TEST(InputErrorPhotometry, JoinsPathAndKeepsCodeAndLine) {
    auto e = InputError::photometry("lights[0].photometry.table",
                                    PhotometryError(PhotometryErrorKind::NonMonotonic, "cDeg", 7, "bad"));
    // The outer path and the inner field are joined with a dot, and the wrapped error carries the
    // same joined path.
    EXPECT_EQ(e.field, "lights[0].photometry.table.cDeg");
    ASSERT_NE(e.kind.photometry_error(), nullptr);
    EXPECT_EQ(e.kind.photometry_error()->field, "lights[0].photometry.table.cDeg");
    EXPECT_EQ(e.code(), "non_monotonic");
    EXPECT_EQ(e.line(), 7u);
    EXPECT_EQ(e.status(), 422);
    EXPECT_EQ(e.message, "bad");
}

TEST(InputErrorKinds, MapToCodesStatusesAndNoLine) {
    // Numeric faults report 500, unlike the 422 of a photometry fault.
    EXPECT_EQ(InputError::numeric("grid", "x").status(), 500);
    EXPECT_EQ(InputError::numeric("grid", "x").code(), "numeric");
    EXPECT_EQ(InputError::geometry("outline", "x").code(), "geometry");
    EXPECT_EQ(InputError::not_found("x").field, "floorId");
    EXPECT_EQ(InputError::not_found("x").code(), "not_found");
    EXPECT_EQ(InputError::unsupported("f", "x").code(), "unsupported");
    EXPECT_FALSE(InputError::range("f", "x").line().has_value());
    // Built from the kind alone, the error has a photometry code but no line.
    InputError coded(InputErrorKind::photometry_coded(PhotometryErrorKind::ZeroFlux), "f", "m");
    EXPECT_EQ(coded.code(), "zero_flux");
    EXPECT_FALSE(coded.line().has_value());
    EXPECT_EQ(photometry::code(PhotometryErrorKind::Range), "range");
    // Ties the code to the number 12 as well as to the enumerator's name.
    EXPECT_EQ(photometry::code(static_cast<PhotometryErrorKind>(12)), "zero_flux");
}

}  // namespace
}  // namespace oreth::space
