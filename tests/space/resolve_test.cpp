/*
 * Checks how a light's photometry, given as a generic profile, a file text or a table, is turned
 * into one common result with optional lumens, opening area and tilt. The builders take a field
 * path that they extend when they report an error, and the tests pin those paths. Two helpers
 * produce IES and EULUMDAT texts with chosen openings. The last tests run the builders through a
 * memo and compare table pointers to see what is shared and what is built anew.
 */
#include "space/resolve.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace oreth::space::resolve {
namespace {

using photometry::FileFormat;
using photometry::GenericProfile;
constexpr double kPi = 3.141592653589793;

/// An LM-63-2002 text with a rotational 0-90 degree table and the given opening (feet) and TILT block.
std::string ies(double width_ft, double length_ft, const std::string& tilt = "TILT=NONE\n") {
    // The counts 3 and 1 in the header have to match the three vertical angles and the one
    // horizontal angle written further down. A custom tilt block must end with a line break, or
    // its last number runs into the header.
    std::ostringstream s;
    s << "IESNA:LM-63-2002\n[TEST] resolve\n" << tilt << "1 1000 1 3 1 1 1 " << width_ft << " " << length_ft
      << " 0\n1 1 10\n0 45 90\n0\n100 80 0\n";
    return s.str();
}

std::string read_file(const std::string& path) {
    // A file that can't be opened gives an empty string and no error here.
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/// The rotational EULUMDAT fixture with its luminaire length and width lines replaced.
std::string ldt(const std::string& length_mm, const std::string& width_mm) {
    std::istringstream in(read_file(std::string(ORETH_TEST_DATA) + "/ldt/isym1_rotational.ldt"));
    std::ostringstream out;
    std::string line;
    // Lines are counted from 1, as the format numbers them, and 13 and 14 are replaced whole. The
    // rest passes through unchanged.
    for (int n = 1; std::getline(in, line); ++n) {
        if (n == 13) line = length_mm;
        if (n == 14) line = width_mm;
        out << line << "\n";
    }
    return out.str();
}

TEST(Resolve, GenericGivesTheProfileTable) {
    auto r = build_generic(GenericProfile::CosinePower, 60.0, "lights[0].photometry");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->kind, "generic");
    EXPECT_FALSE(r->file_lumens);
    EXPECT_FALSE(r->luminous_area);
    EXPECT_FALSE(r->tilt);
    ASSERT_TRUE(r->table);
    // The expected table comes from the generator itself, so this checks that the builder passes
    // profile and beam on, not the numbers in the table.
    EXPECT_EQ(*r->table, photometry::generic::generate(GenericProfile::CosinePower, 60.0)->table);
}

TEST(Resolve, BadBeamFailsAtTheBeamField) {
    auto r = build_generic(GenericProfile::CosinePower, -5.0, "lights[2].photometry");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().field, "lights[2].photometry.beamDeg");
    EXPECT_EQ(r.error().kind.tag(), InputErrorKind::Tag::Photometry);
}

TEST(Resolve, FileGivesLumensTiltAndRoundOpening) {
    const std::string tilt = "TILT=INCLUDE\n1\n2\n0 90\n1 0.8\n";
    auto r = build_file(FileFormat::Ies, ies(-0.5, -0.5, tilt), "lights[0].photometry");
    ASSERT_TRUE(r.ok()) << r.error().field << ": " << r.error().message;
    EXPECT_EQ(r->kind, "file");
    ASSERT_TRUE(r->file_lumens);
    EXPECT_EQ(*r->file_lumens, r->table->flux());
    ASSERT_TRUE(r->tilt);
    EXPECT_EQ(r->tilt->geometry, 1);
    EXPECT_EQ(r->tilt->factors, (std::vector<double>{1.0, 0.8}));
    ASSERT_TRUE(r->luminous_area);
    // Two equal negative sizes mean a round opening. Half a foot is 152.4 mm, and pi times the
    // diameter squared over 4, divided by a million, gives about 0.0182 square metres.
    EXPECT_DOUBLE_EQ(*r->luminous_area, kPi * 152.4 * 152.4 / 4000000.0);
}

TEST(Resolve, OpeningAreas) {
    struct Case { FileFormat f; double w, l; std::optional<double> area; };
    const double nan = std::nan("");
    // IES marks a circle by two equal negative sizes, EULUMDAT by a zero width with the diameter
    // as length: 300 mm gives pi * 0.09 / 4. A zero IES width, mixed signs, NaN, and 1e200
    // squared, which overflows to infinity, must give no area.
    for (const Case& c : {Case{FileFormat::Ies, 600, 600, 0.36}, Case{FileFormat::Ies, 0, 600, std::nullopt},
                          Case{FileFormat::Ies, -152.4, -152.4, kPi * 152.4 * 152.4 / 4000000.0},
                          Case{FileFormat::Ies, -100, 200, std::nullopt}, Case{FileFormat::Ies, nan, 1, std::nullopt},
                          Case{FileFormat::Ldt, 0, 300, kPi * 0.09 / 4}, Case{FileFormat::Ldt, 300, 600, 0.18},
                          Case{FileFormat::Ldt, 0, 0, std::nullopt}, Case{FileFormat::Ldt, 1e200, 1e200, std::nullopt}}) {
        SCOPED_TRACE(c.w * 1000 + c.l);
        const auto a = opening_area(c.f, c.w, c.l);
        // This stops the test when one side has an area and the other has none, so the dereference
        // below is valid on both.
        ASSERT_EQ(a.has_value(), c.area.has_value());
        if (a) {
            EXPECT_NEAR(*a, *c.area, 1e-15);
        }
    }
    auto ies0 = build_file(FileFormat::Ies, ies(0.0, 1.0), "p");
    ASSERT_TRUE(ies0.ok());
    EXPECT_FALSE(ies0->luminous_area);
    EXPECT_FALSE(ies0->tilt);
    auto round = build_file(FileFormat::Ldt, ldt("300", "0"), "p");
    ASSERT_TRUE(round.ok()) << round.error().message;
    ASSERT_TRUE(round->luminous_area);
    EXPECT_DOUBLE_EQ(*round->luminous_area, kPi * 300 * 300 / 4000000.0);
    EXPECT_FALSE(round->tilt);
}

TEST(Resolve, BadFileFailsBelowText) {
    auto r = build_file(FileFormat::Ies, "IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 x\n", "lights[1].photometry");
    ASSERT_FALSE(r.ok());
    // Searching backwards from position 0 can match at the start alone, so this tests for a prefix
    // and leaves the rest of the path open.
    EXPECT_EQ(r.error().field.rfind("lights[1].photometry.text.", 0), 0u) << r.error().field;
    EXPECT_TRUE(r.error().line().has_value());
}

TEST(Resolve, TableAndItsErrors) {
    photometry::TableDto dto;
    dto.symmetry = photometry::Symmetry::Rotational;
    dto.c_deg = {0};
    dto.gamma_deg = {0, 90, 180};
    dto.cd_per_klm = {{100, 50, 0}};
    auto r = build_table(dto, "lights[0].photometry");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->kind, "table");
    EXPECT_FALSE(r->file_lumens);
    // The row now has two values for three gamma angles, which the builder must refuse under the
    // table path.
    dto.cd_per_klm = {{100, 50}};
    auto bad = build_table(dto, "lights[3].photometry");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().field.rfind("lights[3].photometry.table.", 0), 0u) << bad.error().field;
}

TEST(Memo, SameTextParsedOnceAndShared) {
    PhotometryMemo memo;
    const std::string text = ies(1, 1);
    int builds = 0;
    // The counter shows how often the memo had to call the builder, and the pointer comparison
    // below shows that a hit returns the same table and not an equal copy.
    auto make = [&] {
        ++builds;
        return build_file(FileFormat::Ies, text, "p");
    };
    auto a = through(memo, FileKey{FileFormat::Ies, text}, make);
    auto b = through(memo, FileKey{FileFormat::Ies, text}, make);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(a->table.get(), b->table.get());
    EXPECT_EQ(memo.size(), 1u);
    // The same text declared as EULUMDAT is another entry (and fails to parse: nothing stored).
    auto c = through(memo, FileKey{FileFormat::Ldt, text}, [&] { return build_file(FileFormat::Ldt, text, "q"); });
    EXPECT_FALSE(c.ok());
    EXPECT_EQ(memo.size(), 1u);
}

TEST(Memo, BeamKeysByBitPattern) {
    PhotometryMemo memo;
    int builds = 0;
    auto gen = [&](double beam) {
        return through(memo, generic_key(GenericProfile::CosinePower, beam), [&] {
            ++builds;
            return build_generic(GenericProfile::CosinePower, beam, "p");
        });
    };
    // The declarators run from left to right. 30 is built once and found once, while 0.0 and -0.0
    // compare equal as numbers but differ in their sign bit, which makes three builds.
    auto a = gen(30.0), b = gen(30.0), c = gen(0.0), d = gen(-0.0);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a->table.get(), b->table.get());
    // 0 and -0 are resolved each on its own, with the same outcome.
    EXPECT_EQ(builds, 3);
    // The test leaves open whether a beam of zero is valid and asks just that both zeros agree. If
    // they fail, the memo holds the 30 degree entry alone.
    ASSERT_EQ(c.ok(), d.ok());
    if (c.ok()) {
        EXPECT_NE(c->table.get(), d->table.get());
        EXPECT_EQ(*c->table, *d->table);
    } else {
        EXPECT_EQ(c.error().field, d.error().field);
        EXPECT_EQ(c.error().code(), d.error().code());
        EXPECT_EQ(memo.size(), 1u);
    }
    // Both kinds of key share one ordering, which lets them live in the same memo.
    EXPECT_LT(generic_key(GenericProfile::Step, 1.0), Key(FileKey{FileFormat::Ies, ""}));
}

}  // namespace
}  // namespace oreth::space::resolve
