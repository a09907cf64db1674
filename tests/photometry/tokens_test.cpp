/*
 * Pins down how photometry text becomes checked numbers. A Tokens stream cuts a block into pieces
 * that carry their line number, and the functions in tokens convert those pieces or judge whole
 * lists. Results hold either a value or a PhotometryError made of kind, field, line and message,
 * and most tests compare that error as a whole. Reading moves a stream forward, so later calls in
 * a test depend on how much the earlier ones took.
 */
#include "photometry/tokens.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace oreth::photometry {
namespace {

using Kind = PhotometryErrorKind;

// Drains the stream, so a test that calls this finds remaining() at 0 afterwards.
std::vector<Token> all(Tokens& t) {
    std::vector<Token> out;
    while (auto tok = t.next()) out.push_back(*tok);
    return out;
}

TEST(ParseNum, ReadsTheDecimalGrammar) {
    struct Case { const char* text; double value; };
    // A single comma is read as the decimal point, so "0,85" gives 0.85. A value too small for a
    // double, such as 1e-400, becomes 0 and is no error. The no-break space literal is split
    // before the 4 because a hex escape would swallow the digit.
    for (const Case& c : {Case{"0", 0.0}, Case{"12", 12.0}, Case{"-3.5", -3.5}, Case{"+2", 2.0}, Case{".5", 0.5},
                          Case{"5.", 5.0}, Case{"1e3", 1000.0}, Case{"1E-2", 0.01}, Case{"2.5e+1", 25.0},
                          Case{"  7.25\t", 7.25}, Case{"0,85", 0.85}, Case{"-0", -0.0}, Case{"1e-400", 0.0},
                          Case{"\xC2\xA0" "4\xE3\x80\x80", 4.0}}) {
        SCOPED_TRACE(c.text);
        auto r = tokens::parse_num(c.text, "f", 3);
        ASSERT_TRUE(r.ok());
        // Compared without tolerance: the parser must round to the same double as the literal.
        EXPECT_EQ(*r, c.value);
    }
}

TEST(ParseNum, RejectsTextThatIsNotAFiniteDecimal) {
    struct Case { const char* text; const char* message; };
    // The message quotes the text after trimming, so " --1 " is reported as '--1'. Overflow
    // (1e999) is refused although underflow is not, and a second comma makes the text invalid.
    for (const Case& c : {Case{"abc", "'abc' is not a number"}, Case{"", "'' is not a number"},
                          Case{".", "'.' is not a number"}, Case{"1.2.3", "'1.2.3' is not a number"},
                          Case{"1,2,3", "'1,2,3' is not a number"}, Case{"1e", "'1e' is not a number"},
                          Case{"e5", "'e5' is not a number"}, Case{"nan", "'nan' is not a number"},
                          Case{"inf", "'inf' is not a number"}, Case{"1e999", "'1e999' is not a number"},
                          Case{"0x10", "'0x10' is not a number"}, Case{" --1 ", "'--1' is not a number"},
                          Case{"1 2", "'1 2' is not a number"}, Case{"١", "'١' is not a number"}}) {
        SCOPED_TRACE(c.text);
        auto r = tokens::parse_num(c.text, "width", 7);
        ASSERT_FALSE(r.ok());
        // Field and line are handed to parse_num only to come back in the error, as here with
        // "width" and 7.
        EXPECT_EQ(r.error(), PhotometryError(Kind::NotANumber, "width", 7, c.message));
    }
}

TEST(AsInt, AcceptsWholeNumbersUpToABillion) {
    EXPECT_EQ(*tokens::as_int("n", 1, 3.0), 3);
    EXPECT_EQ(*tokens::as_int("n", 1, -1e9), -1000000000);
    auto frac = tokens::as_int("n", 2, 2.5);
    ASSERT_FALSE(frac.ok());
    EXPECT_EQ(frac.error(), PhotometryError(Kind::NotAnInteger, "n", 2, "2.5 is not a whole number"));
    // This value is whole but one past the limit. It is refused with the same wording as a
    // fraction, and printed in plain digits without an exponent.
    auto big = tokens::as_int("n", 2, 1e9 + 1);
    ASSERT_FALSE(big.ok());
    EXPECT_EQ(big.error().message, "1000000001 is not a whole number");
}

TEST(LineCursor, SplitsAtLineFeedsAndDropsCarriageReturns) {
    // A carriage return is dropped only directly before a line feed, so "b\rc" stays one line. The
    // last line feed closes "d" and does not open a fifth, empty line.
    LineCursor lines("a\r\n\nb\rc\nd\n");
    std::vector<std::string> got;
    while (auto l = lines.next()) got.emplace_back(*l);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "", "b\rc", "d"}));
    EXPECT_EQ(lines.count(), 4u);
    // Empty text has no lines at all, not one empty line.
    LineCursor empty("");
    EXPECT_FALSE(empty.next().has_value());
    EXPECT_EQ(empty.count(), 0u);
}

TEST(Tokens, SplitsAtUnicodeWhiteSpaceAndCommasWithLineNumbers) {
    // U+00A0, U+2003 and U+3000 separate; the comma separates only in the IES form.
    const std::string block = "0,5,10\n\n 1\xC2\xA0" "2\xE2\x80\x83" "3\r\n4\xE3\x80\x80,5";
    Tokens ies(block, 7, Split::WhiteSpaceAndCommas);
    EXPECT_EQ(ies.remaining(), 8u);
    EXPECT_EQ(ies.last_line(), 10u);
    std::vector<std::string> text;
    std::vector<std::uint64_t> lines;
    for (const Token& t : all(ies)) {
        text.emplace_back(t.text);
        lines.push_back(t.line);
    }
    EXPECT_EQ(text, (std::vector<std::string>{"0", "5", "10", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(lines, (std::vector<std::uint64_t>{7, 7, 7, 9, 9, 9, 10, 10}));
    EXPECT_EQ(ies.remaining(), 0u);

    // Without comma splitting, commas stay inside the tokens, even a leading one, and are left for
    // the number parser to judge.
    Tokens ldt(block, 7, Split::WhiteSpace);
    std::vector<std::string> ldt_text;
    for (const Token& t : all(ldt)) ldt_text.emplace_back(t.text);
    EXPECT_EQ(ldt_text, (std::vector<std::string>{"0,5,10", "1", "2", "3", "4", ",5"}));
}

TEST(Tokens, LastLineIsZeroForAnEmptyBlock) {
    EXPECT_EQ(Tokens("", 5, Split::WhiteSpace).last_line(), 0u);
    // A lone line feed still makes one line, number 5, although it holds no token.
    EXPECT_EQ(Tokens("\n", 5, Split::WhiteSpace).last_line(), 5u);
    EXPECT_EQ(Tokens("1\n2\n", 5, Split::WhiteSpace).last_line(), 6u);
    Tokens t("", 5, Split::WhiteSpaceAndCommas);
    auto r = t.f64("numberOfLamps");
    ASSERT_FALSE(r.ok());
    // Running out of tokens is reported at last_line(), which is 0 here because the block has no
    // line.
    EXPECT_EQ(r.error(), PhotometryError(Kind::UnexpectedEnd, "numberOfLamps", 0, "the file ends before this value"));
}

TEST(Tokens, ReadsNumbersWholeNumbersAndLists) {
    Tokens t("3 1.5\n2 4 6\n", 1, Split::WhiteSpaceAndCommas);
    auto w = t.integer("count");
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(w->value, 3);
    EXPECT_EQ(w->line, 1u);
    // The refused 1.5 is still used up, which is why the list read next starts at 2.
    auto frac = t.integer("count");
    ASSERT_FALSE(frac.ok());
    EXPECT_EQ(frac.error(), PhotometryError(Kind::NotAnInteger, "count", 1, "1.5 is not a whole number"));
    auto list = t.many("angles", 3);
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[2].value, 6.0);
    EXPECT_EQ((*list)[2].line, 2u);
    auto end = t.many("angles", 1);
    ASSERT_FALSE(end.ok());
    EXPECT_EQ(end.error(), PhotometryError(Kind::UnexpectedEnd, "angles", 2, "the file ends before this value"));
}

TEST(Candela, ReadsValuesAndReportsShortNegativeAndBadOnes) {
    Tokens ok("1 2\n3", 4, Split::WhiteSpaceAndCommas);
    auto v = tokens::candela(ok, 3, "candela");
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(*v, (std::vector<double>{1, 2, 3}));

    Tokens shorter("1 2\n3\n\n", 4, Split::WhiteSpaceAndCommas);
    auto s = tokens::candela(shorter, 4, "candela");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), PhotometryError(Kind::PlaneCount, "candela", 6, "expected 4 intensity values, found 3"));

    // Minus zero passes as not negative. Indexes count from zero, so the offending -2 is value 2.
    Tokens negative("1\n-0 -2", 4, Split::WhiteSpaceAndCommas);
    auto n = tokens::candela(negative, 3, "intensities");
    ASSERT_FALSE(n.ok());
    EXPECT_EQ(n.error(), PhotometryError(Kind::NegativeCandela, "intensities", 5, "value 2 is -2"));

    Tokens bad("1 x", 4, Split::WhiteSpaceAndCommas);
    auto b = tokens::candela(bad, 2, "candela");
    ASSERT_FALSE(b.ok());
    EXPECT_EQ(b.error(), PhotometryError(Kind::NotANumber, "candela", 4, "'x' is not a number"));
}

TEST(Candela, DeclaringHugeCountsReservesOnlyWhatTheTextCanFill) {
    Tokens t("1 2 3", 1, Split::WhiteSpaceAndCommas);
    // Reserving 2^60 doubles would ask for 2^63 bytes and throw, so the declared count must not
    // drive the allocation.
    auto r = tokens::candela(t, std::size_t{1} << 60, "candela");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, "expected 1152921504606846976 intensity values, found 3");
    Tokens u("1 2 3", 1, Split::WhiteSpaceAndCommas);
    EXPECT_FALSE(u.many("angles", std::size_t{1} << 60).ok());
}

TEST(Finished, CountsTheValuesLeftAndQuotesTheFirst) {
    Tokens t("1\n 7,8 9", 2, Split::WhiteSpaceAndCommas);
    (void)t.next();
    auto r = tokens::finished(t, "candela");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), PhotometryError(Kind::TrailingData, "candela", 3,
                                         "3 value(s) after the last intensity, starting with '7'"));
    (void)t.next(), (void)t.next(), (void)t.next();
    // Three more reads use up 7, 8 and 9, and an exhausted stream passes.
    EXPECT_TRUE(tokens::finished(t, "candela").ok());
}

TEST(Increasing, NamesTheFirstPairOutOfOrder) {
    const std::vector<Num> good{{0, 1}, {45, 1}, {90, 2}};
    EXPECT_TRUE(tokens::increasing("verticalAngles", good).ok());
    // Two pairs are wrong, 45 after 45 and 10 after 45. The first is reported, with the line of
    // its later angle; equal angles already count as out of order.
    const std::vector<Num> bad{{0, 1}, {45, 1}, {45, 2}, {10, 3}};
    auto r = tokens::increasing("verticalAngles", bad);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), PhotometryError(Kind::NonMonotonic, "verticalAngles", 2,
                                         "angle 2 (45) is not greater than angle 1 (45)"));
}

TEST(Trim, RemovesUnicodeWhiteSpaceAtBothEnds) {
    // U+2028 and U+0085 take several bytes and must go whole, while the space between x and y
    // stays.
    EXPECT_EQ(tokens::trim(" \t\xE2\x80\xA8x y\xC2\x85\r"), "x y");
    EXPECT_EQ(tokens::trim("\xE2\x80\x8B"), "\xE2\x80\x8B");  // zero-width space is not white space
    EXPECT_EQ(tokens::trim(""), "");
}

}  // namespace
}  // namespace oreth::photometry
