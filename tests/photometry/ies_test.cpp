/*
 * Checks how IES photometry text turns into a parsed file, from whole texts down to the header
 * reader and the helper that maps angle ranges to symmetries. Small inputs come from one ten-line
 * base text in which a case swaps lines by number, so the line in an expected error can be counted
 * by hand; larger ones are stored fixtures. Both enter through the parse call shared with other
 * formats and yield either a file or an error, so a test has to check ok() before it reads either.
 * Table values are scaled to 1000 lm of luminaire flux, which is why expected candela are divided
 * by the flux.
 */
#include "photometry/ies.h"

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "photometry/file.h"
#include "support/fixtures.h"
#include "photometry/ies_header.h"

namespace oreth::photometry {
namespace {

using Kind = PhotometryErrorKind;

// The prefix selects the IES folder, so callers pass the bare file name.
std::string fixture(const std::string& name) { return test::fixture_text("ies/" + name); }

// A 2002 quadrant file, one value line per C-plane.
const std::vector<std::string> base_lines{
    "IESNA:LM-63-2002",                   // 1
    "[TEST] T-1",                         // 2
    "[MANUFAC] Oreth Test Works",         // 3
    "TILT=NONE",                          // 4
    "1 1000 1 3 2 1 2 0.5 0.4 0.1",       // 5
    "1 1 20",                             // 6
    "0 45 90",                            // 7
    "0 90",                               // 8
    "100 80 20",                          // 9
    "100 60 10",                          // 10
};

/// The base file with some lines replaced (a replacement may hold several lines) and, when
/// `keep` is given, only its first `keep` lines.
std::string variant(const std::map<int, std::string>& change, std::optional<int> keep = std::nullopt) {
    // Keys and `keep` count from 1, like the numbers beside base_lines, and a key beyond the last
    // kept line has no effect. The vector is indexed without a bounds check, so `keep` must not
    // exceed its ten entries.
    std::string out;
    const int n = keep.value_or(static_cast<int>(base_lines.size()));
    for (int i = 1; i <= n; ++i) {
        auto it = change.find(i);
        out += it == change.end() ? base_lines[static_cast<std::size_t>(i - 1)] : it->second;
        out += '\n';
    }
    return out;
}

// Goes through the entry point that takes a format instead of calling the IES reader directly, so
// that route is exercised too.
PResult<ParsedFile> parse(const std::string& text) { return file::parse_file(FileFormat::Ies, text); }

// The unchanged text has to parse without a warning, because the malformed cases rely on their
// edits being the cause of the failure.
TEST(IesReader, ReadsTheBaseFile) {
    auto r = parse(variant({}));
    // The streamed message is evaluated when the assertion fails, so error() is not called on a
    // good result. ASSERT also ends the test before r-> is used on a failed one.
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->table.symmetry(), Symmetry::Quadrant);
    // Units type 2 is metres, so 0.5, 0.4 and 0.1 become 500, 400 and 100 mm.
    EXPECT_EQ(r->opening_mm, (std::array<double, 3>{500.0, 400.0, 100.0}));
    EXPECT_TRUE(r->warnings.empty());
}

// The text is an owning string because variant() returns a temporary; the pointers refer to string
// literals, which outlive the table.
struct Bad {
    const char* what;
    std::string text;
    Kind kind;
    const char* field;
    // A positive number is the line of the offending text, 0 means the data ended before a first
    // value was read, and nullopt marks a fault found in computed values, which belong to no
    // single line.
    std::optional<std::uint64_t> line;
    const char* message;
};

TEST(IesReader, ReportsEachMalformedFileWithKindFieldLineAndMessage) {
    const std::string to1995 = "IESNA:LM-63-1995";
    const std::vector<Bad> cases{
        {"end right after the TILT line", variant({}, 4), Kind::UnexpectedEnd, "numberOfLamps", 0,
         "the file ends before this value"},
        {"end right after TILT=INCLUDE", variant({{4, "TILT=INCLUDE"}}, 4), Kind::UnexpectedEnd, "tiltGeometry", 0,
         "the file ends before this value"},
        {"end inside the counts", variant({}, 5), Kind::UnexpectedEnd, "ballastFactor", 5,
         "the file ends before this value"},
        {"no intensities at all", variant({}, 8), Kind::PlaneCount, "candela", 8,
         "expected 6 intensity values, found 0"},
        {"one candela value short", variant({{10, "100 60"}}), Kind::PlaneCount, "candela", 10,
         "expected 6 intensity values, found 5"},
        {"one candela value extra", variant({{10, "100 60 10 5"}}), Kind::TrailingData, "candela", 10,
         "1 value(s) after the last intensity, starting with '5'"},
        {"extra values on a later line", variant({{10, "100 60 10\n\nend of file 7"}}), Kind::TrailingData, "candela",
         12, "4 value(s) after the last intensity, starting with 'end'"},
        {"horizontal 0 to 350", variant({{8, "0 350"}}), Kind::PlaneCount, "horizontalAngles", 8,
         "0\u2026350 (must be 0, 0\u201390, 0\u2013180, 0\u2013360 or 90\u2013270)"},
        {"horizontal 45 alone", variant({{5, "1 1000 1 3 1 1 2 0.5 0.4 0.1"}, {8, "45"}, {9, "100 80 20"}, {10, ""}}),
         Kind::PlaneCount, "horizontalAngles", 8, "45\u202645 (must be 0, 0\u201390, 0\u2013180, 0\u2013360 or 90\u2013270)"},
        {"ballast-lamp factor 0 in a 1995 file", variant({{1, to1995}, {6, "1 0 20"}}), Kind::Range,
         "ballastLampFactor", 6, "0 (must be > 0)"},
        {"all-zero values", variant({{9, "0 0 0"}, {10, "0 0 0"}}), Kind::ZeroFlux, "candela", std::nullopt,
         "the distribution emits no light"},
        {"empty text", "", Kind::Version, "version", 1,
         "'' is not IES:LM-63-2019, IESNA:LM-63-2002 or IESNA:LM-63-1995"},
        {"1991 edition", variant({{1, "IESNA91"}}), Kind::Version, "version", 1,
         "'IESNA91' is not IES:LM-63-2019, IESNA:LM-63-2002 or IESNA:LM-63-1995"},
        {"mixed-case version quoted upper-cased", variant({{1, " IESna:LM-63-2003 "}}), Kind::Version, "version", 1,
         "'IESNA:LM-63-2003' is not IES:LM-63-2019, IESNA:LM-63-2002 or IESNA:LM-63-1995"},
        {"TILT in mixed case is no TILT line", variant({{4, "Tilt=NONE"}}), Kind::MissingTilt, "TILT", 10,
         "no TILT= line before the photometric data"},
        {"header only", "IESNA:LM-63-2002\n[TEST] x\n", Kind::MissingTilt, "TILT", 2,
         "no TILT= line before the photometric data"},
        {"external tilt file", variant({{4, "TILT= Lamp.TLT "}}), Kind::Unsupported, "TILT", 4,
         "external tilt file 'Lamp.TLT' is not supported"},
        {"empty TILT value", variant({{4, "TILT="}}), Kind::Unsupported, "TILT", 4,
         "external tilt file '' is not supported"},
        {"tilt geometry 4", variant({{4, "TILT=INCLUDE\n4 2\n0 90\n1 1"}}), Kind::Range, "tiltGeometry", 5,
         "4 (must be 1, 2 or 3)"},
        {"tilt pair count 0", variant({{4, "TILT=INCLUDE\n1 0"}}), Kind::Size, "tiltPairCount", 5,
         "0 (must be 1\u201310000)"},
        {"tilt angles out of order", variant({{4, "TILT=INCLUDE\n1 2\n90\n0\n1 1"}}), Kind::NonMonotonic, "tiltAngles",
         7, "angle 1 (0) is not greater than angle 0 (90)"},
        {"negative tilt factor", variant({{4, "TILT=INCLUDE\n1 2\n0 90\n1 -0.5"}}), Kind::Range, "tiltFactors", 7,
         "-0.5 is negative"},
        {"no lamps", variant({{5, "0 1000 1 3 2 1 2 0.5 0.4 0.1"}}), Kind::Range, "numberOfLamps", 5,
         "0 (must be at least 1)"},
        {"fractional lamp count", variant({{5, "1.5 1000 1 3 2 1 2 0.5 0.4 0.1"}}), Kind::NotAnInteger,
         "numberOfLamps", 5, "1.5 is not a whole number"},
        {"zero lumens per lamp", variant({{5, "1 0 1 3 2 1 2 0.5 0.4 0.1"}}), Kind::Range, "lumensPerLamp", 5,
         "0 (must be > 0, or -1 for absolute)"},
        {"negative multiplier", variant({{5, "1 1000 -2 3 2 1 2 0.5 0.4 0.1"}}), Kind::Range, "candelaMultiplier", 5,
         "-2 (must be > 0)"},
        {"one vertical angle", variant({{5, "1 1000 1 1 2 1 2 0.5 0.4 0.1"}}), Kind::Size, "verticalAngleCount", 5,
         "1 (must be 2\u201310000)"},
        {"too many horizontal angles", variant({{5, "1 1000 1 3 10001 1 2 0.5 0.4 0.1"}}), Kind::Size,
         "horizontalAngleCount", 5, "10001 (must be 1\u201310000)"},
        {"fractional count", variant({{5, "1 1000 1 2.5 2 1 2 0.5 0.4 0.1"}}), Kind::NotAnInteger,
         "verticalAngleCount", 5, "2.5 is not a whole number"},
        {"type B", variant({{5, "1 1000 1 3 2 2 2 0.5 0.4 0.1"}}), Kind::Unsupported, "photometricType", 5,
         "only Type C (1) is supported"},
        {"type 0", variant({{5, "1 1000 1 3 2 0 2 0.5 0.4 0.1"}}), Kind::Range, "photometricType", 5,
         "0 (must be 1, 2 or 3)"},
        {"units 3", variant({{5, "1 1000 1 3 2 1 3 0.5 0.4 0.1"}}), Kind::Range, "unitsType", 5,
         "3 (must be 1 = feet or 2 = metres)"},
        {"width with a unit", variant({{5, "1 1000 1 3 2 1 2 0.5m 0.4 0.1"}}), Kind::NotANumber, "width", 5,
         "'0.5m' is not a number"},
        {"ballast factor 0", variant({{6, "0 1 20"}}), Kind::Range, "ballastFactor", 6, "0 (must be > 0)"},
        {"negative watts", variant({{6, "1 1 -20"}}), Kind::Range, "inputWatts", 6, "-20 is negative"},
        {"vertical out of order, before the horizontal check", variant({{7, "0 90 45"}, {8, "0 350"}}),
         Kind::NonMonotonic, "verticalAngles", 7, "angle 2 (45) is not greater than angle 1 (90)"},
        {"horizontal out of order", variant({{8, "90 0"}}), Kind::NonMonotonic, "horizontalAngles", 8,
         "angle 1 (0) is not greater than angle 0 (90)"},
        {"vertical starting at 10", variant({{7, "10 45 90"}}), Kind::PlaneCount, "verticalAngles", 7,
         "first angle 10 (must be 0 or 90)"},
        {"vertical ending at 100", variant({{7, "0 45\n100"}}), Kind::PlaneCount, "verticalAngles", 8,
         "last angle 100 (must be 90 or 180)"},
        {"negative candela", variant({{9, "100 -80 20"}}), Kind::NegativeCandela, "candela", 9, "value 1 is -80"},
        {"overflowing candela", variant({{10, "100 60 1e999"}}), Kind::NotANumber, "candela", 10,
         "'1e999' is not a number"},
        {"candela multiplied past the largest double", variant({{5, "1 1000 1e300 3 2 1 2 0.5 0.4 0.1"},
                                                                {9, "1e10 80 20"}}),
         Kind::NotANumber, "candela", std::nullopt, "value 0 is inf"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = parse(c.text);
        // ASSERT leaves the whole test, not just this case, so the remaining cases do not run once
        // a text unexpectedly parses. Without it error() would be called on a good result.
        ASSERT_FALSE(r.ok());
        // The expected error is built from kind, field, line and message together, so rewording a
        // message in the reader means updating this table.
        EXPECT_EQ(r.error(), PhotometryError(c.kind, c.field, c.line, c.message));
    }
}

// These inputs lie just inside the limits that the malformed cases cross.
TEST(IesReader, AcceptsVariantsTheRulesAllow) {
    struct Good { const char* what; std::string text; };
    // Several entries test more than their label says. The CRLF text also ends without a final
    // line break, and two byte-order marks in a row are skipped, not just one. Lumens of -1 mean
    // absolute photometry, while 0 is refused. Negative zero passes because -0 is not less than 0.
    const std::vector<Good> cases{
        {"ballast-lamp factor 0 in a 2002 file is ignored", variant({{6, "1 0 20"}})},
        {"lower-case TILT value", variant({{4, "TILT=none"}})},
        {"lower-case version with a trailing blank", variant({{1, "iesna:lm-63-2002 \t"}})},
        {"byte-order marks before the version", variant({{1, "\xEF\xBB\xBF\xEF\xBB\xBFIESNA:LM-63-2002"}})},
        {"numbers separated by commas only", variant({{7, "0,45,90"}})},
        {"CRLF line endings", "IESNA:LM-63-2002\r\n[TEST] a\r\n[MANUFAC] b\r\nTILT=NONE\r\n1 1000 1 3 2 1 2 0.5 "
                              "0.4 0.1\r\n1 1 20\r\n0 45 90\r\n0 90\r\n100 80 20\r\n100 60 10"},
        {"values spread over many lines", variant({{5, "1\n1000\n1\n3\n2\n1\n2\n0.5\n0.4\n0.1"}})},
        {"absolute photometry", variant({{5, "1 -1 1 3 2 1 2 0.5 0.4 0.1"}})},
        {"negative zero watts", variant({{6, "1 1 -0"}})},
    };
    for (const Good& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = parse(c.text);
        // EXPECT is enough here, since nothing is read from the result afterwards and the
        // remaining cases can still run.
        EXPECT_TRUE(r.ok()) << r.error().message;
    }
}

TEST(IesReader, Reads2002RotationalFile) {
    auto r = parse(fixture("rotational_2002.ies"));
    ASSERT_TRUE(r.ok()) << r.error().message;
    const ParsedFile& f = *r;
    EXPECT_EQ(f.format, FileFormat::Ies);
    EXPECT_EQ(f.table.symmetry(), Symmetry::Rotational);
    // A rotational file keeps a single plane at C0.
    EXPECT_EQ(f.table.c_deg(), (std::vector<double>{0}));
    EXPECT_EQ(f.table.gamma_deg(), (std::vector<double>{0, 22.5, 45, 67.5, 90}));
    EXPECT_EQ(f.lamp_lumens, 1000.0);
    EXPECT_EQ(f.watts, 12.5);
    EXPECT_FALSE(f.tilt.has_value());
    EXPECT_EQ(f.opening_mm, (std::array<double, 3>{200.0, 200.0, 50.0}));
    EXPECT_EQ(f.keywords, (std::vector<Keyword>{{"TEST", "ORL-2002-01"},
                                                {"MANUFAC", "Oreth Test Works"},
                                                {"LUMCAT", "DL-100"},
                                                {"LUMINAIRE", "Recessed downlight, clear reflector"}}));
    EXPECT_TRUE(f.warnings.empty());
    // Flux of the linear-in-gamma profile 400 350 200 60 0, integrated exactly against sin(gamma).
    const double flux = 869.8647280516835;
    // The tolerance allows for rounding in the reader's sum; the expected figure is for candela as
    // stored in the file, before scaling to 1000 lm.
    EXPECT_NEAR(f.luminaire_lumens, flux, 1e-9);
    EXPECT_DOUBLE_EQ(f.table.flux(), f.luminaire_lumens);
    // The table holds candela per 1000 lm of luminaire flux, so the first value is 400 x 1000 /
    // 869.86, about 459.84, not 400. Index 2 is the third gamma angle, 45 degrees, of the only
    // plane.
    EXPECT_NEAR(f.table.values()[0], 400 * 1000 / flux, 1e-9);
    EXPECT_NEAR(f.table.values()[2], 200 * 1000 / flux, 1e-9);
    // The gamma angles end at 90, so there is no upper hemisphere.
    EXPECT_FALSE(f.table.upward());
}

// Covers the parts that the 2002 rotational file lacks: tilt data inside the file, dimensions in
// feet and a ballast-lamp factor that counts.
TEST(IesReader, Reads1995FileWithIncludedTiltAndBallastLampFactor) {
    auto r = parse(fixture("bilateral_1995_tilt.ies"));
    ASSERT_TRUE(r.ok()) << r.error().message;
    const ParsedFile& f = *r;
    // Horizontal angles from 0 to 180 mean that the other half mirrors across the C0-C180 plane.
    EXPECT_EQ(f.table.symmetry(), Symmetry::BilateralC0);
    EXPECT_EQ(f.table.c_deg(), (std::vector<double>{0, 90, 180}));
    // The dereference below needs a value, so a missing tilt must end the test here.
    ASSERT_TRUE(f.tilt.has_value());
    EXPECT_EQ(*f.tilt, (Tilt{{0, 45, 90}, {1, 0.95, 0.8}, 1}));
    // The product 2 x 500 is stored, not the lumens of one lamp.
    EXPECT_EQ(f.lamp_lumens, 1000.0);  // two lamps of 500 lm
    EXPECT_EQ(f.watts, 36.0);
    // Feet: 2 x 4 x 0.25 ft.
    EXPECT_NEAR(f.opening_mm[0], 609.6, 1e-9);
    // One foot is 304.8 mm, so 2, 4 and 0.25 ft give 609.6, 1219.2 and 76.2 mm.
    EXPECT_NEAR(f.opening_mm[1], 1219.2, 1e-9);
    EXPECT_NEAR(f.opening_mm[2], 76.2, 1e-9);
    // Candela multiplier 2 x ballast 0.9 x ballast-lamp factor 0.95 = 1.71.
    EXPECT_NEAR(f.luminaire_lumens, 548.8297845683783, 1e-9);
    EXPECT_TRUE(f.warnings.empty());
}

TEST(IesReader, Reads2019FullFileWithUplightCommasAndFreeText) {
    auto r = parse(fixture("full_2019.ies"));
    ASSERT_TRUE(r.ok()) << r.error().message;
    const ParsedFile& f = *r;
    EXPECT_EQ(f.table.symmetry(), Symmetry::Full);
    EXPECT_EQ(f.table.c_deg(), (std::vector<double>{0, 90, 180, 270, 360}));
    // Absolute photometry has no lamp flux to refer to, so the field stays empty instead of
    // holding -1.
    EXPECT_FALSE(f.lamp_lumens.has_value());  // absolute photometry
    EXPECT_EQ(f.watts, 40.0);
    EXPECT_TRUE(f.table.upward());
    // Stray header text is reported as a warning with its line and does not stop the parse.
    EXPECT_EQ(f.warnings, (std::vector<std::string>{"line 7: header text outside a [KEYWORD]"}));
    // ASSERT guards the access to index 5 that follows.
    ASSERT_EQ(f.keywords.size(), 6u);
    EXPECT_EQ(f.keywords[5], (Keyword{"MORE", ""}));
    // File generation type 1.10000 is read and ignored; the gamma-180 values 50 40 30 40 50
    // average to 40 over the plane widths.
    EXPECT_NEAR(f.luminaire_lumens, 1931.9113048851652 / 1.1, 1e-9);
    // Gamma 180 is one direction whatever the plane, so its values must agree. With planes 90
    // degrees apart the end planes count half: (50/2 + 40 + 30 + 40 + 50/2) / 4 = 40.
    const double at180 = 40 * 1000 / f.luminaire_lumens;
    // Values lie plane by plane with three gamma angles in each, so plane * 3 + 2 picks the last
    // gamma of a plane.
    for (std::size_t plane = 0; plane < 5; ++plane) EXPECT_NEAR(f.table.values()[plane * 3 + 2], at180, 1e-9);
    EXPECT_EQ(f.opening_mm, (std::array<double, 3>{600.0, 600.0, 100.0}));
}

TEST(IesReader, Reads2019QuadrantFileWithTiltMarksAndWarningsInOrder) {
    auto r = parse(fixture("quadrant_2019_tilt.ies"));
    ASSERT_TRUE(r.ok()) << r.error().message;
    const ParsedFile& f = *r;
    EXPECT_EQ(f.table.symmetry(), Symmetry::Quadrant);
    // The order matters in this comparison: warnings from reading the header lines come first,
    // then the missing required keywords.
    EXPECT_EQ(f.warnings, (std::vector<std::string>{"line 4: header text outside a [KEYWORD]",
                                                    "required keyword [TESTLAB] is missing",
                                                    "required keyword [ISSUEDATE] is missing"}));
    // Keyword names keep the case of the file, yet lower-case test and manufac still satisfy the
    // required names, as no warning mentions them.
    EXPECT_EQ(f.keywords, (std::vector<Keyword>{{"test", "ORL-2019-11"}, {"manufac", "Oreth Test Works"}}));
    ASSERT_TRUE(f.tilt.has_value());
    EXPECT_EQ(*f.tilt, (Tilt{{0, 90}, {1, 0.5}, 2}));
    EXPECT_EQ(f.lamp_lumens, 2000.0);
    EXPECT_NEAR(f.luminaire_lumens, 1295.1289144478185, 1e-9);
    // The gamma-0 values 500 450 400 average to 450 across the quadrant.
    EXPECT_NEAR(f.table.sample(0, 0), 450 * 1000 / f.luminaire_lumens, 1e-9);
    // A quadrant table mirrors its stored 0 to 90 range: C30 stands for 180 - 30 = 150 and 360 -
    // 30 = 330 as well.
    EXPECT_NEAR(f.table.sample(30, 45), f.table.sample(150, 45), 1e-12);
    EXPECT_NEAR(f.table.sample(30, 45), f.table.sample(330, 45), 1e-12);
}

TEST(IesReader, Reads1995UplightWithNoLightBelowNinetyDegrees) {
    auto r = parse(fixture("uplight_1995.ies"));
    ASSERT_TRUE(r.ok()) << r.error().message;
    const ParsedFile& f = *r;
    // Horizontal angles from 90 to 270 put the mirror on the C90-C270 plane.
    EXPECT_EQ(f.table.symmetry(), Symmetry::BilateralC90);
    EXPECT_EQ(f.table.gamma_deg(), (std::vector<double>{90, 135, 180}));
    // Gamma 45 lies below the first stored angle of 90, and sampling there gives exactly zero
    // instead of extending the value at 90.
    EXPECT_EQ(f.table.sample(0, 45), 0.0);
    EXPECT_GT(f.table.sample(180, 135), 0.0);
    EXPECT_TRUE(f.table.upward());
    EXPECT_EQ(f.lamp_lumens, 3000.0);
    EXPECT_NEAR(f.luminaire_lumens, 778.9052508069569, 1e-9);  // candela multiplier 0.5
    EXPECT_EQ(f.warnings, (std::vector<std::string>{}));       // 1995 requires no keyword
}

TEST(IesReader, Reads2002FileWithTiltOnOneLine) {
    auto r = parse(fixture("rotational_2002_tilt.ies"));
    ASSERT_TRUE(r.ok()) << r.error().message;
    ASSERT_TRUE(r->tilt.has_value());
    // Tilt angles may be negative, unlike the vertical angles of the distribution, which must
    // start at 0 or 90.
    EXPECT_EQ(*r->tilt, (Tilt{{-90, 90}, {0.7, 0.7}, 3}));
    // The expected 628.3 lm contains no factor of 0.7, so the tilt factors are kept as data and do
    // not scale the flux.
    EXPECT_NEAR(r->luminaire_lumens, 2 * std::numbers::pi * 100, 1e-9);  // a constant 100 cd over the lower hemisphere
    // A height of zero is accepted and stays zero.
    EXPECT_EQ(r->opening_mm, (std::array<double, 3>{100.0, 100.0, 0.0}));
}

TEST(IesHeader, ComparesRequiredKeywordsWithoutRegardToAsciiCase) {
    // The name must match in full: [manufacturer] does not count as MANUFAC, while [Test] and
    // [TestLab] do match despite their case. A value may follow its bracket without a blank, as in
    // [ISSUEDATE]y.
    auto h = ies::read_header("IES:LM-63-2019\n[Test]\n[TestLab] x\n[ISSUEDATE]y\n[manufacturer] z\nTILT=NONE\n");
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(h->edition, ies::Edition::E2019);
    // Lines count from 1, and the TILT line itself is the sixth.
    EXPECT_EQ(h->tilt_line, 6u);
    EXPECT_EQ(h->warnings, (std::vector<std::string>{"required keyword [MANUFAC] is missing"}));
    EXPECT_EQ(h->keywords[2], (Keyword{"ISSUEDATE", "y"}));
}

TEST(IesHeader, TreatsABracketWithoutCloseAsHeaderText) {
    auto h = ies::read_header("IESNA:LM-63-1995\n\n  [TEST x\n[ A ]  b ] c\nTILT=NONE");
    ASSERT_TRUE(h.ok());
    EXPECT_EQ(h->warnings, (std::vector<std::string>{"line 3: header text outside a [KEYWORD]"}));
    EXPECT_EQ(h->keywords, (std::vector<Keyword>{{"A", "b ] c"}}));
    // The text stops at the TILT line without a newline, so nothing is left for the data reader.
    EXPECT_EQ(h->rest, "");
}

TEST(IesHelpers, MapsHorizontalRangesToSymmetries) {
    struct Case { std::vector<double> angles; Symmetry symmetry; };
    // The first and last angles settle the symmetry: 0, 90, 360 is full although it passes through
    // 90, and a lone 0 is rotational.
    for (const Case& c : {Case{{0}, Symmetry::Rotational}, Case{{0, 45, 90}, Symmetry::Quadrant},
                          Case{{0, 180}, Symmetry::BilateralC0}, Case{{0, 90, 360}, Symmetry::Full},
                          Case{{90, 270}, Symmetry::BilateralC90}}) {
        std::vector<Num> list;
        for (double a : c.angles) list.push_back({a, 1});
        auto s = ies::horizontal_symmetry(list);
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(*s, c.symmetry);
    }
}

}  // namespace
}  // namespace oreth::photometry
