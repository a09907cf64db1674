/*
 * Pins the exact text of the number and message helpers: `num` prints the shortest digits that
 * identify a double, without an exponent, `fixed` a set number of decimals, and `fill` puts
 * strings into {} marks. Whole strings are compared, so one changed digit fails.
 */
#include "base/format.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace oreth::base {
namespace {

TEST(MessageNumber, PrintsShortestPositionalDigits) {
    struct Case { double v; const char* text; };
    const double inf = std::numeric_limits<double>::infinity();
    // Sums and products are rounded to double before printing, so 0.1 + 0.2 shows its error in the
    // last digit. 2^64 keeps only the 17 digits needed to identify it and is padded with zeros.
    for (const Case& c : {Case{3.0, "3"}, Case{0.5, "0.5"}, Case{1e-7, "0.0000001"}, Case{-0.0, "-0"},
                          Case{std::nan(""), "NaN"}, Case{inf, "inf"}, Case{-inf, "-inf"},
                          Case{1001 * 0.001 / 0.001, "1001.0000000000001"}, Case{1e21, "1000000000000000000000"}, Case{18446744073709551616.0, "18446744073709552000"},
                          Case{1e-300 * 3, "0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000003"},
                          Case{-2.5, "-2.5"}, Case{0.1 + 0.2, "0.30000000000000004"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(num(c.v), c.text);
    }
}

TEST(MessageNumber, FixedDecimalsRoundTheExactBinaryValue) {
    EXPECT_EQ(fixed(2.675, 2), "2.67");  // 2.675 is 2.67499999... in binary
    EXPECT_EQ(fixed(0.125, 2), "0.12");  // exact tie goes to even
    // Also an exact tie, but here the even digit lies above.
    EXPECT_EQ(fixed(0.375, 2), "0.38");
    EXPECT_EQ(fixed(2.5, 0), "2");
    EXPECT_EQ(fixed(3.5, 0), "4");
    EXPECT_EQ(fixed(1.25, 1), "1.2");
    EXPECT_EQ(fixed(12.0, 2), "12.00");
}

TEST(MessageNumber, FillsPlaceholdersInOrder) {
    EXPECT_EQ(fill("{} at line {} column {}", {"expected value", "1", "1"}), "expected value at line 1 column 1");
    EXPECT_EQ(fill("lights[{}].shape", {"2"}), "lights[2].shape");
}

}  // namespace
}  // namespace oreth::base
