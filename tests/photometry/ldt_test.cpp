#include "photometry/ldt.h"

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
#include "photometry/ldt_planes.h"

namespace oreth::photometry {
namespace {

using Kind = PhotometryErrorKind;

// The prefix selects the LDT folder, so callers pass the bare file name.
std::string fixture(const std::string& name) { return test::fixture_text("ldt/" + name); }

// A bilateral (Isym 2) file with four C-planes and three gamma angles; its LORL matches.
const std::vector<std::string> base_lines{
    "Oreth Test Works",  // 1 company
    "1",                 // 2 ityp
    "2",                 // 3 isym
    "4",                 // 4 mc
    "90",                // 5 dc
    "3",                 // 6 ng
    "45",                // 7 dg
    "R-7",               // 8 report number
    "Test wall washer",  // 9 luminaire name
    "WW-1",              // 10 luminaire number
    "ww.ldt",            // 11 file name
    "2026-02-01 oreth",  // 12 date, user
    "600",               // 13 length
    "300",               // 14 width
    "50",                // 15 height
    "580", "280",        // 16, 17 luminous length and width
    "0", "0", "0", "0",  // 18-21 luminous heights
    "100",               // 22 dff
    "33.0",              // 23 lorl
    "1",                 // 24 conversion factor
    "0",                 // 25 tilt
    "1",                 // 26 lamp sets
    "1",                 // 27 number of lamps
    "LED",               // 28 lamp type
    "1000",              // 29 lamp flux
    "3000",              // 30 colour temperature
    "80",                // 31 colour rendering
    "20",                // 32 watts
    "0.4", "0.5", "0.6", "0.7", "0.75", "0.8", "0.85", "0.9", "0.92", "0.95",  // 33-42 direct ratios
    "0 90 180 270",      // 43 C angles
    "0 45 90",           // 44 gamma angles
    "100 80 20",         // 45 C0
    "100 70 15",         // 46 C90
    "100 60 10",         // 47 C180
};

// Builds the base text with the given 1-based lines swapped, cut after `keep` lines if that is
// set. `keep` must not exceed the 47 entries, since the vector is indexed without a check.
std::string variant(const std::map<int, std::string>& change, std::optional<int> keep = std::nullopt) {
    std::string out;
    const int n = keep.value_or(static_cast<int>(base_lines.size()));
    for (int i = 1; i <= n; ++i) {
        auto it = change.find(i);
        // Blanking a line keeps its number, which matters in a format read by position. An empty
        // entry at 46 or 47 just adds no values to the stream.
        out += it == change.end() ? base_lines[static_cast<std::size_t>(i - 1)] : it->second;
        out += '\n';
    }
    return out;
}

PResult<ParsedFile> parse(const std::string& text) { return file::parse_file(FileFormat::Ldt, text); }

/// A rotational file of a constant intensity over gamma 0 to 90 for a 1000 lm lamp, with the
/// given LORL and number of lamps.
std::string rotational(const std::string& lorl, const std::string& cd, const std::string& lamps = "1") {
    return variant({{3, "1"}, {4, "1"}, {6, "2"}, {23, lorl}, {27, lamps}, {43, "0"}, {44, "0 90"},
                    {45, cd + " " + cd}, {46, ""}, {47, ""}});
}

// The base text must parse without a warning, or the edited cases would not show what their edits
// do.
TEST(LdtReader, ReadsTheBaseFile) {
    auto r = parse(variant({}));
    ASSERT_TRUE(r.ok()) << r.error().message;
    const ParsedFile& f = *r;
    EXPECT_EQ(f.format, FileFormat::Ldt);
    EXPECT_EQ(f.table.symmetry(), Symmetry::BilateralC0);
    EXPECT_EQ(f.table.c_deg(), (std::vector<double>{0, 90, 180}));
    EXPECT_EQ(f.lamp_lumens, 1000.0);
    EXPECT_EQ(f.watts, 20.0);
    EXPECT_FALSE(f.tilt.has_value());
    EXPECT_TRUE(f.warnings.empty());
    EXPECT_EQ(f.opening_mm, (std::array<double, 3>{300.0, 600.0, 50.0}));  // width, length, height
    EXPECT_EQ(f.keywords, (std::vector<Keyword>{{"company", "Oreth Test Works"},
                                                {"reportNumber", "R-7"},
                                                {"luminaireName", "Test wall washer"},
                                                {"luminaireNumber", "WW-1"},
                                                {"fileName", "ww.ldt"},
                                                {"dateUser", "2026-02-01 oreth"}}));
    EXPECT_NEAR(f.luminaire_lumens, 329.73988695526805, 1e-9);
}

// Carries one malformed text with the parts of the error it must give. The text is an owning
// string because variant() builds it on the fly.
struct Bad {
    const char* what;
    std::string text;
    Kind kind;
    const char* field;
    // As in the IES table, 0 stands for a value stream that ended before its first value, and
    // nullopt for faults found after reading, when no line applies.
    std::optional<std::uint64_t> line;
    const char* message;
};

TEST(LdtReader, ReportsEachMalformedFileWithKindFieldLineAndMessage) {
    // Shared by the cases cut inside the line-by-line part; running out of angles gives a
    // different message because those are read as a stream.
    const char* ends = "the file ends here";
    const std::vector<Bad> cases{
        {"empty text", "", Kind::UnexpectedEnd, "company", 1, ends},
        {"only byte-order marks", "\xEF\xBB\xBF", Kind::UnexpectedEnd, "company", 1, ends},
        {"company only", variant({}, 1), Kind::UnexpectedEnd, "ityp", 2, ends},
        {"ends in the text lines", variant({}, 10), Kind::UnexpectedEnd, "fileName", 11, ends},
        {"ends in the lamp sets", variant({}, 27), Kind::UnexpectedEnd, "lampType", 28, ends},
        {"ends before the direct ratios", variant({}, 32), Kind::UnexpectedEnd, "directRatios", 33, ends},
        {"ends after the direct ratios", variant({}, 42), Kind::UnexpectedEnd, "cAngles", 0,
         "the file ends before this value"},
        {"ends inside the gamma angles", variant({{44, "0 45"}}, 44), Kind::UnexpectedEnd, "gammaAngles", 44,
         "the file ends before this value"},
        {"ityp 4", variant({{2, "4"}}), Kind::Range, "ityp", 2, "4 (must be 0\u20133)"},
        {"isym 5", variant({{3, "5"}}), Kind::Range, "isym", 3, "5 (must be 0\u20134)"},
        {"isym as a word", variant({{3, "two"}}), Kind::NotANumber, "isym", 3, "'two' is not a number"},
        {"Mc 0", variant({{4, "0"}}), Kind::Range, "mc", 4, "0 (must be 1\u20133600)"},
        {"Mc 4.5", variant({{4, "4.5"}}), Kind::NotAnInteger, "mc", 4, "4.5 is not a whole number"},
        {"Ng 1", variant({{6, "1"}}), Kind::Range, "ng", 6, "1 (must be 2\u20133600)"},
        {"dff not a number", variant({{22, "abc"}}), Kind::NotANumber, "dff", 22, "'abc' is not a number"},
        {"conversion factor 0", variant({{24, "0"}}), Kind::Range, "conversionFactor", 24, "0 (must be > 0)"},
        {"negative conversion factor", variant({{24, "-1"}}), Kind::Range, "conversionFactor", 24,
         "-1 (must be > 0)"},
        {"no lamp sets", variant({{26, "0"}}), Kind::Range, "lampSets", 26, "0 (must be 1\u201320)"},
        {"21 lamp sets", variant({{26, "21"}}), Kind::Range, "lampSets", 26, "21 (must be 1\u201320)"},
        {"fractional number of lamps", variant({{27, "1.5"}}), Kind::NotAnInteger, "numberOfLamps", 27,
         "1.5 is not a whole number"},
        {"lamp flux 0", variant({{29, "0"}}), Kind::Range, "lampFlux", 29, "0 (must be > 0)"},
        {"negative watts", variant({{32, "-5"}}), Kind::Range, "watts", 32, "-5 is negative"},
        {"Isym 2 with Mc 5", variant({{4, "5"}, {43, "0 72 144 216 288"}}), Kind::PlaneCount, "mc", 4,
         "Isym 2 needs an even Mc, Mc is 5"},
        {"Isym 4 with Mc 6", variant({{3, "4"}, {4, "6"}, {43, "0 60 120 180 240 300"}}), Kind::PlaneCount, "mc", 4,
         "Isym 4 needs Mc divisible by 4, Mc is 6"},
        {"Isym 3 with Mc 6", variant({{3, "3"}, {4, "6"}, {43, "0 60 120 180 240 300"}}), Kind::PlaneCount, "mc", 4,
         "Isym 3 needs Mc divisible by 4, Mc is 6"},
        {"C angles starting at 5", variant({{43, "5 90 180 270"}}), Kind::PlaneCount, "cAngles", 43,
         "C angles run 5\u2026270 (must start at 0 and stay below 360)"},
        {"C angles reaching 360", variant({{43, "0 90\n180 360"}}), Kind::PlaneCount, "cAngles", 43,
         "C angles run 0\u2026360 (must start at 0 and stay below 360)"},
        {"C angles out of order", variant({{43, "0 90 90 270"}}), Kind::NonMonotonic, "cAngles", 43,
         "angle 2 (90) is not greater than angle 1 (90)"},
        {"gamma angles out of order", variant({{44, "0 45 45"}}), Kind::NonMonotonic, "gammaAngles", 44,
         "angle 2 (45) is not greater than angle 1 (45)"},
        {"Isym 2 storing C0 to C170", variant({{43, "0 90 170 270"}}), Kind::PlaneCount, "cAngles", 43,
         "Isym 2 stores C0\u2026C180, but those planes are C0\u2026C170"},
        {"Isym 3 storing C260 to C90", variant({{3, "3"}, {43, "0 90 180\n260"}}), Kind::PlaneCount, "cAngles", 43,
         "Isym 3 stores C270\u2026C90, but those planes are C260\u2026C90"},
        {"gamma angles beyond 180", variant({{44, "0 45 190"}}), Kind::PlaneCount, "gammaAngles", 44,
         "\u03b3 angles run 0\u2026190 (must start at 0 and end by 180)"},
        {"gamma angles starting at 5", variant({{44, "5 45 90"}}), Kind::PlaneCount, "gammaAngles", 44,
         "\u03b3 angles run 5\u202690 (must start at 0 and end by 180)"},
        {"one intensity short", variant({{47, "100 60"}}), Kind::PlaneCount, "intensities", 47,
         "expected 9 intensity values, found 8"},
        {"one intensity extra", variant({{47, "100 60 10 4"}}), Kind::TrailingData, "intensities", 47,
         "1 value(s) after the last intensity, starting with '4'"},
        {"negative intensity", variant({{45, "100 -80 20"}}), Kind::NegativeCandela, "intensities", 45,
         "value 1 is -80"},
        {"commas do not separate", variant({{45, "100,80,20"}}), Kind::NotANumber, "intensities", 45,
         "'100,80,20' is not a number"},
        {"all-zero intensities", variant({{45, "0 0 0"}, {46, "0 0 0"}, {47, "0 0 0"}}), Kind::ZeroFlux,
         "ldt.candela", std::nullopt, "the distribution emits no light"},
        {"Isym 0 with Mc 1", variant({{3, "0"}, {4, "1"}, {43, "0"}, {46, ""}, {47, ""}}), Kind::PlaneCount,
         "ldt.cDeg", std::nullopt, "Full symmetry does not fit C-planes 0\u20260 (1 planes)"},
    };
    // Cases that raise Mc also supply that many C angles, so the fault lies in the count and not
    // in a short list. A comma does not part two values: 100,80,20 is taken as one word and
    // refused.
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = parse(c.text);
        // A text that unexpectedly parses ends the whole test here, because error() may not be
        // read from a good result.
        ASSERT_FALSE(r.ok());
        // Any difference in kind, field, line or message is meant to show up here, so a reworded
        // reader message needs the same change in the table.
        EXPECT_EQ(r.error(), PhotometryError(c.kind, c.field, c.line, c.message));
    }
}

// The limit is a difference of two percentage points between the stated LORL and the integrated
// share of the lamp flux. The inputs lie 3.0 and 1.5 points away from 80 %.
TEST(LdtReader, WarnsWhenLorlAndIntensitiesDisagreeByMoreThanTwoPoints) {
    // 132.0986 cd over the lower hemisphere of a 1000 lm lamp: 2 pi x 132.0986 = 830.0 lm, 83.0 %.
    auto warns = parse(rotational("80", "132.0986"));
    ASSERT_TRUE(warns.ok()) << warns.error().message;
    // Both percentages are rounded to one decimal in the text, and the disagreement stays a
    // warning, so the file is still usable.
    EXPECT_EQ(warns->warnings,
              (std::vector<std::string>{"LORL in the file is 80.0 %, the intensities integrate to 83.0 %"}));
    // 129.7113 cd integrate to 81.5 %: within two points.
    auto quiet = parse(rotational("80", "129.7113"));
    ASSERT_TRUE(quiet.ok());
    // 2 pi x 129.7113 is 815.0 lm of 1000, or 81.5 %, and 1.5 points bring no warning.
    EXPECT_TRUE(quiet->warnings.empty());
    // Absolute photometry (a negative number of lamps): no lamp lumens and no comparison.
    auto absolute = parse(rotational("80", "132.0986", "-1"));
    ASSERT_TRUE(absolute.ok());
    EXPECT_FALSE(absolute->lamp_lumens.has_value());
    // The same intensities warned above; without lamp lumens there is no percentage to set against
    // the LORL.
    EXPECT_TRUE(absolute->warnings.empty());
}

// A blank text line must still take its place in the list, because the fields are told apart by
// position and a skipped line would shift those after it.
TEST(LdtReader, KeepsEmptyTextLinesAsEmptyKeywords) {
    // The byte-order mark is put in front of a blank company line, so it must be removed before
    // trimming for the value to come out empty.
    auto r = parse("\xEF\xBB\xBF" + variant({{1, "  "}, {9, ""}, {12, " \t"}}));
    ASSERT_TRUE(r.ok()) << r.error().message;
    // Indexes 0, 2 and 5 are the company, luminaire name and date entries in the fixed order that
    // the base file test lists.
    EXPECT_EQ(r->keywords[0], (Keyword{"company", ""}));
    EXPECT_EQ(r->keywords[2], (Keyword{"luminaireName", ""}));
    EXPECT_EQ(r->keywords[5], (Keyword{"dateUser", ""}));
}

// With several sets the values are grouped by field, not by set: both lamp counts come first, then
// both types, both fluxes and so on.
TEST(LdtReader, SumsLampSetsInOrder) {
    // Two lamp sets in place of lines 26-32: 1000 + 500 lm and 20 + 8 W.
    std::string text;
    for (int i = 1; i <= 25; ++i) text += base_lines[static_cast<std::size_t>(i - 1)] + "\n";
    // The count 2 is followed by six fields of two lines each, 13 lines in place of the former 7.
    text += "2\n1\n2\nLED\nLED\n1000\n500\n3000\n4000\n80\n90\n20\n8\n";
    for (std::size_t i = 32; i < base_lines.size(); ++i) text += base_lines[i] + "\n";
    auto r = parse(text);
    ASSERT_TRUE(r.ok()) << r.error().message;
    // The second set has two lamps with a flux of 500 lm, and the sum is 1500, not 2000: the flux
    // belongs to the whole set and is not multiplied by the number of lamps.
    EXPECT_EQ(r->lamp_lumens, 1500.0);
    EXPECT_EQ(r->watts, 28.0);
    // The lines after the sets moved down by six, and so do the errors found there.
    auto bad = parse(text + "5\n");
    ASSERT_FALSE(bad.ok());
    // The count is 25 + 13 + 15 = 53 lines before the added one.
    EXPECT_EQ(bad.error().line, 54u);  // the trailing value after the 53 lines
}

TEST(LdtReader, ReadsIsym0AsAFullTable) {
    auto r = parse(fixture("isym0_full.ldt"));
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->table.symmetry(), Symmetry::Full);
    // Isym 0 keeps every listed plane and adds none at 360; the last band closes from C270 back to
    // C0.
    EXPECT_EQ(r->table.c_deg(), (std::vector<double>{0, 90, 180, 270}));
    EXPECT_EQ(r->table.gamma_deg(), (std::vector<double>{0, 30, 60, 90}));
    EXPECT_NEAR(r->luminaire_lumens, 663.5985856629835, 1e-9);
    EXPECT_TRUE(r->warnings.empty());
    // The C270 plane equals the C90 one; the wrap band joins C270 back to C0.
    EXPECT_NEAR(r->table.sample(315, 30), 0.5 * (r->table.sample(270, 30) + r->table.sample(0, 30)), 1e-12);
}

TEST(LdtReader, ReadsIsym1AsRotationalWithDecimalCommas) {
    auto r = parse(fixture("isym1_rotational.ldt"));
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->table.symmetry(), Symmetry::Rotational);
    EXPECT_EQ(r->table.c_deg(), (std::vector<double>{0}));
    // The file writes its fractions with a comma, and 22.5 and 67.5 show that it is read as a
    // decimal mark.
    EXPECT_EQ(r->table.gamma_deg(), (std::vector<double>{0, 22.5, 45, 67.5, 90}));
    // The flux below scales with this value, since the intensities are given per 1000 lm of it.
    EXPECT_EQ(r->lamp_lumens, 2000.0);
    EXPECT_EQ(r->watts, 18.5);
    // 2000 lm lamp: the cd/klm values double before integration.
    EXPECT_NEAR(r->luminaire_lumens, 1916.1255584610708, 1e-9);
    EXPECT_TRUE(r->warnings.empty());
}

TEST(LdtReader, ReadsIsym2AsBilateralC0WithConversionFactor) {
    auto r = parse(fixture("isym2_bilateral.ldt"));
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->table.symmetry(), Symmetry::BilateralC0);
    EXPECT_EQ(r->table.c_deg(), (std::vector<double>{0, 45, 90, 135, 180}));
    // The factor comes to 1.8, so a file value of 100 stands for 180 cd.
    EXPECT_NEAR(r->luminaire_lumens, 578.2427704974203, 1e-9);  // factor 1.2 x 1500 lm / 1000
    // The unstored half mirrors across the C0-C180 plane: C300 takes its value from 360 - 300 =
    // C60.
    EXPECT_NEAR(r->table.sample(300, 45), r->table.sample(60, 45), 1e-12);
    EXPECT_TRUE(r->warnings.empty());
}

// Isym 3 files run from C270 through C0 to C90, while the table runs upward from C90 to C270.
// Mirroring C to 180 - C turns one half into the other, so table plane i takes file row 12 - i.
TEST(LdtReader, ReadsIsym3AsBilateralC90InReverseOrder) {
    auto r = parse(fixture("isym3_c90.ldt"));
    ASSERT_TRUE(r.ok()) << r.error().message;
    const IntensityTable& t = r->table;
    EXPECT_EQ(t.symmetry(), Symmetry::BilateralC90);
    // Thirteen planes 15 degrees apart span the 180 degrees from C90 to C270. The loop and the
    // indexes further down depend on this count.
    ASSERT_EQ(t.c_deg().size(), 13u);
    for (std::size_t i = 0; i < 13; ++i) EXPECT_DOUBLE_EQ(t.c_deg()[i], 90.0 + 15.0 * static_cast<double>(i));
    // The end angles are compared exactly, unlike the planes in the loop, which are allowed the
    // rounding of DOUBLE_EQ.
    EXPECT_EQ(t.c_deg().front(), 90.0);
    EXPECT_EQ(t.c_deg().back(), 270.0);
    // File row k (C270 + 15k) holds 120, 60 + 2k, 10 + k. Table plane C90 is file row 12 (C90),
    // table plane C270 is file row 0 (C270), and table plane C105 mirrors file row 11 (C75).
    const double k = 1000.0 / r->luminaire_lumens;
    // With three gamma angles per plane, 0 * 3 + 1 is the middle value of C90. File row 12 gives
    // 60 + 2 x 12 = 84, which k scales to 1000 lm of luminaire flux.
    EXPECT_NEAR(t.values()[0 * 3 + 1], (60 + 2 * 12) * k, 1e-9);
    EXPECT_NEAR(t.values()[12 * 3 + 1], 60 * k, 1e-9);
    // Row 11 starts at 270 + 15 x 11 = 435, which is C75 after one turn, and 180 - 75 = 105. Its
    // third value is 10 + 11 = 21. Copying rows without reversing them would give 11 here.
    EXPECT_NEAR(t.values()[1 * 3 + 2], (10 + 11) * k, 1e-9);
    // C75 is not in the table and is answered from its mirror plane, 180 - 75 = C105.
    EXPECT_NEAR(t.sample(75, 45), t.sample(105, 45), 1e-12);
    EXPECT_NEAR(r->luminaire_lumens, 351.23707085748936, 1e-9);
    EXPECT_TRUE(r->warnings.empty());
}

TEST(LdtReader, ReadsIsym4AsQuadrant) {
    auto r = parse(fixture("pair_quadrant.ldt"));
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->table.symmetry(), Symmetry::Quadrant);
    // A quadrant file stores C0 to C90 alone; the other three quarters follow by mirroring.
    EXPECT_EQ(r->table.c_deg(), (std::vector<double>{0, 45, 90}));
    EXPECT_EQ(r->opening_mm, (std::array<double, 3>{300.0, 300.0, 60.0}));
    EXPECT_TRUE(r->warnings.empty());
}

// Calls the plane selection directly, so a wrong index shows up without going through a whole
// file.
TEST(LdtPlanes, StoresTheIndicatorsPlanesInFileOrder) {
    std::vector<Num> c;
    // Eight planes 45 degrees apart, C0 to C315, give a count divisible by 4, as Isym 3 and 4
    // require. The 43 is the line that holds the C angles in the base file.
    for (int i = 0; i < 8; ++i) c.push_back({45.0 * i, 43});
    struct Case { std::int64_t isym; std::vector<std::size_t> planes; };
    // With Mc = 8, Isym 2 keeps 8 / 2 + 1 = 5 planes and Isym 4 keeps 8 / 4 + 1 = 3. Isym 3 starts
    // at index 3 x 8 / 4 = 6, which is C270, and wraps past 7 to 0, ending at index 2, C90.
    for (const Case& k : {Case{0, {0, 1, 2, 3, 4, 5, 6, 7}}, Case{1, {0}}, Case{2, {0, 1, 2, 3, 4}},
                          Case{3, {6, 7, 0, 1, 2}}, Case{4, {0, 1, 2}}}) {
        SCOPED_TRACE(k.isym);
        // The result holds indexes into the list of C angles, in the order in which the file
        // stores the planes, not the angles themselves.
        auto p = ldt_planes::stored_planes(k.isym, c);
        ASSERT_TRUE(p.ok());
        EXPECT_EQ(*p, k.planes);
    }
}

}  // namespace
}  // namespace oreth::photometry
