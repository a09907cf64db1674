/*
 * Pins the exact text produced for numbers, strings and nested containers, and checks that numbers
 * survive a trip through text and back. Expected strings fix the writer's format, while the
 * round-trip test feeds write_double output to parse and compares bits. The reader tests then
 * cover input the writer would not produce, such as huge exponents, long digit runs and integers
 * at the edge of their type.
 */
#include "json/writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "json/number.h"
#include "json/read.h"

namespace oreth::json {
namespace {

std::string written(double v) {
    std::string s;
    write_double(s, v);
    return s;
}

// The table brackets both switches of notation: 0.00001 is positional but 1e-6 is not, and 1e15 is
// positional but 1e16 is not. Infinities and NaN become null because JSON has no number for them.
// 5e-324 and 1.7976931348623157e308 are the smallest and largest positive finite doubles.
TEST(Writer, WritesNumbersPositionallyInTheMiddleRangeAndWithExponentsOutside) {
    struct Case {
        double v;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : {Case{3.0, "3.0"}, Case{0.5, "0.5"}, Case{-0.0, "-0.0"}, Case{0.0, "0.0"},
                          Case{0.00001, "0.00001"}, Case{1e15, "1000000000000000.0"}, Case{1e-6, "1e-6"},
                          Case{1.5e-7, "1.5e-7"}, Case{1e16, "1e16"}, Case{1.2345e20, "1.2345e20"},
                          Case{-2.5e-300, "-2.5e-300"}, Case{0.1 + 0.2, "0.30000000000000004"},
                          Case{123456.789, "123456.789"}, Case{5e-324, "5e-324"},
                          Case{1.7976931348623157e308, "1.7976931348623157e308"}, Case{inf, "null"},
                          Case{-inf, "null"}, Case{std::nan(""), "null"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(written(c.v), c.text);
    }
}

// Unlike write_double, float_text stays positional at any size tested: 1e-7 becomes 0.0000001. For
// 2^64 the shortest digits that identify the double are padded with zeros, giving
// 18446744073709552000.0 instead of the exact integer.
TEST(Writer, NamesFoundFloatsWithAPointAndWithoutExponent) {
    EXPECT_EQ(float_text(300.0), "300.0");
    EXPECT_EQ(float_text(2.5), "2.5");
    EXPECT_EQ(float_text(-0.0), "-0.0");
    EXPECT_EQ(float_text(1e-7), "0.0000001");
    EXPECT_EQ(float_text(18446744073709551616.0), "18446744073709552000.0");
    EXPECT_EQ(float_text(1e23), "100000000000000000000000.0");
}

TEST(Writer, EscapesOnlyQuotesBackslashesAndControlBytes) {
    std::string s;
    // The explicit length of 15 covers the bytes up to \x7f. That byte, the slash and the
    // multi-byte UTF-8 characters must pass through unescaped.
    write_string(s, std::string("a\"b\\c/d\b\f\n\r\t\x01\x1f\x7f", 15) + "\xe2\x80\x93\xc2\xb0");
    EXPECT_EQ(s, "\"a\\\"b\\\\c/d\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\xe2\x80\x93\xc2\xb0\"");
    std::string nul;
    // The length is given because a plain C string would end at the zero byte and come out empty.
    write_string(nul, std::string_view("\0", 1));
    EXPECT_EQ(nul, "\"\\u0000\"");
}

// The chain visits the places where a comma could go wrong: after a key, after an empty object or
// array, and after a nested array closes. An empty optional must still write its member, as null.
TEST(Writer, PlacesCommasBetweenMembersAndElements) {
    Writer w;
    w.begin_object()
        .member("x", 1.0)
        .member("name", "a\nb")
        .key("ids")
        .begin_array()
        .unsigned_int(3)
        .signed_int(-4)
        .begin_object()
        .end_object()
        .begin_array()
        .end_array()
        .null()
        .end_array()
        .member("ok", true)
        .member("grid", std::optional<double>{})
        .end_object();
    EXPECT_EQ(w.str(), R"({"x":1.0,"name":"a\nb","ids":[3,-4,{},[],null],"ok":true,"grid":null})");
}

TEST(Writer, NumbersReadBackBitIdentical) {
    // The fixed seed makes the generator repeat the same sequence on each run, so a failing value
    // can be found again.
    std::mt19937_64 rng(20240611);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exp10(-30, 30);
    for (int k = 0; k < 200000; ++k) {
        double v;
        if (k % 2 == 0) {
            // Any finite bit pattern, subnormals included.
            do {
                v = std::bit_cast<double>(rng());
            } while (!std::isfinite(v));
        } else {
            // Uniform bit patterns are mostly of extreme size, so the odd rounds draw magnitudes
            // up to 1e30.
            v = unit(rng) * std::pow(10.0, exp10(rng));
        }
        std::string s;
        write_double(s, v);
        auto back = parse<double>(s);
        ASSERT_TRUE(back.ok()) << s;
        // Comparing bits also catches a lost minus sign on zero, which == would accept.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(v)) << s;
    }
}

// Tiny values fall to zero with their sign kept, and a zero mantissa stays zero whatever its
// exponent, while 1e99999999999 is out of range. Bits are compared so that -0.0 and 0.0 differ.
TEST(Reader, ReadsNumbersToTheNearestDouble) {
    struct Case {
        const char* text;
        double v;
    };
    for (const Case& c : {Case{"3e3", 3000.0}, Case{"1e-400", 0.0}, Case{"-1e-400", -0.0}, Case{"-0", -0.0},
                          Case{"0.1", 0.1}, Case{"5e-324", 5e-324}, Case{"2.2250738585072011e-308", 2.2250738585072011e-308},
                          Case{"123456789012345678901234567890", 1.2345678901234568e29},
                          Case{"0.000000000000000000000000000000000000000000001e45", 1.0},
                          Case{"1e-99999999999", 0.0}, Case{"0e99999999999", 0.0},
                          Case{"18446744073709551615", 18446744073709551615.0}}) {
        SCOPED_TRACE(c.text);
        auto r = parse<double>(c.text);
        ASSERT_TRUE(r.ok()) << r.error().to_string();
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*r), std::bit_cast<std::uint64_t>(c.v));
    }
    EXPECT_EQ(parse<double>("1e400").error().to_string(), "number out of range at line 1 column 5");
    // The largest finite double is about 1.797e308, so 1.8e308 is just past it; the column is that
    // of the last character.
    EXPECT_EQ(parse<double>("-1.8e308").error().to_string(), "number out of range at line 1 column 8");
    EXPECT_EQ(parse<double>("1e99999999999").error().to_string(), "number out of range at line 1 column 12");
    EXPECT_EQ(parse<double>(std::string(400, '9')).error().description, "number out of range");
}

// Uses the extremes of both integer types: 2^64 - 1 and -2^63 fit, 2^63 is one too many for int64.
// "-0" is refused as a count because it is read as the floating point value -0.0, which keeps its
// sign.
TEST(Reader, ReadsCountsAsWholeNumbersFromZero) {
    EXPECT_EQ(*parse<std::uint64_t>("1000"), 1000u);
    EXPECT_EQ(*parse<std::uint64_t>("18446744073709551615"), 18446744073709551615u);
    EXPECT_EQ(parse<std::uint64_t>("-0").error().description, "invalid type: floating point `-0.0`, expected usize");
    EXPECT_EQ(parse<std::int64_t>("-9223372036854775808").value(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(parse<std::int64_t>("9223372036854775808").error().description,
              "invalid value: integer `9223372036854775808`, expected i64");
}

}  // namespace
}  // namespace oreth::json
