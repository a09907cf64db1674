/*
 * Checks how intensity tables and the enumeration names travel between JSON, the plain TableDto
 * record and the validated IntensityTable. Reading JSON checks only shape and types; to_table then
 * checks the row layout and the physical values, and from_table turns a table back into a record
 * scaled to 1000 lm. Error texts are compared in full in many places, so their wording is part of
 * what callers may rely on.
 */
#include "photometry/dto.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/read.h"
#include "json/value.h"
#include "json/writer.h"

namespace oreth::photometry {
namespace {

using Kind = PhotometryErrorKind;

// Returns the description of the expected parse error. If the parse succeeds, the failure is
// recorded with the input text and the empty string makes the caller's comparison fail as well.
template <class T>
std::string read_error(std::string_view text) {
    auto r = json::parse<T>(text);
    EXPECT_FALSE(r.ok()) << text;
    return r.ok() ? std::string() : r.error().description;
}

TEST(TableDto, ReadsTheObjectFormIgnoringOtherKeys) {
    auto r = json::parse<TableDto>(
        R"({"name": "x", "symmetry": "quadrant", "cDeg": [0, 90], "gammaDeg": [0, 90],
            "cdPerKlm": [[100, 50], [100, 40]], "extra": {"a": [1]}})");
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(*r, (TableDto{Symmetry::Quadrant, {0, 90}, {0, 90}, {{100, 50}, {100, 40}}}));
}

TEST(TableDto, ReadsTheArrayForm) {
    // Without keys the position decides: symmetry, C angles, gamma angles, then one row of values
    // per C-plane.
    auto r = json::parse<TableDto>(R"(["full", [0, 180], [0, 45, 90], [[1, 2, 3], [4, 5, 6]]])");
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(r->symmetry, Symmetry::Full);
    EXPECT_EQ(r->cd_per_klm[1], (std::vector<double>{4, 5, 6}));
}

TEST(TableDto, ReportsShapeErrorsOfTheJsonReader) {
    EXPECT_EQ(read_error<TableDto>(R"({"symmetry": "full", "cDeg": [0], "gammaDeg": [0, 90]})"),
              "missing field `cdPerKlm`");
    // The repeated key is reported although three other fields are missing too, so duplicates are
    // found while reading and missing fields only at the end.
    EXPECT_EQ(read_error<TableDto>(R"({"symmetry": "full", "symmetry": "full"})"), "duplicate field `symmetry`");
    // An array has no optional tail: three elements are an error and not a table without values.
    EXPECT_EQ(read_error<TableDto>(R"(["full", [0], [0, 90]])"),
              "invalid length 3, expected struct TableDto with 4 elements");
    EXPECT_EQ(read_error<TableDto>("5"), "invalid type: integer `5`, expected struct TableDto");
    // Integers are accepted as angles, as the other cases show, but a string is not converted.
    EXPECT_EQ(read_error<TableDto>(R"({"symmetry": "full", "cDeg": [0, "a"]})"),
              "invalid type: string \"a\", expected f64");
}

TEST(EnumerationNames, ReadExactCaseStringsOrSingleKeyObjects) {
    auto sym = json::parse<Symmetry>(R"("bilateralC90")");
    ASSERT_TRUE(sym.ok());
    EXPECT_EQ(*sym, Symmetry::BilateralC90);
    // A name may also be written as an object with that name as its single key. The value must
    // then be null; the 1 further down is refused.
    auto unit = json::parse<Symmetry>(R"({"quadrant": null})");
    ASSERT_TRUE(unit.ok()) << unit.error().to_string();
    EXPECT_EQ(*unit, Symmetry::Quadrant);
    EXPECT_EQ(read_error<Symmetry>(R"("Quadrant")"),
              "unknown variant `Quadrant`, expected one of `rotational`, `quadrant`, `bilateralC0`, "
              "`bilateralC90`, `full`");
    EXPECT_EQ(read_error<FileFormat>(R"("IES")"), "unknown variant `IES`, expected `ies` or `ldt`");
    EXPECT_EQ(read_error<FileFormat>("3"), "invalid type: integer `3`, expected enum FileFormat");
    EXPECT_FALSE(json::parse<Symmetry>(R"({"quadrant": 1})").ok());

    // Going through every profile by index ties the JSON name, the parser and profile_name
    // together, so a new profile that lacks one of them fails here.
    for (std::size_t i = 0; i < generic_profile_count; ++i) {
        const auto p = static_cast<GenericProfile>(i);
        SCOPED_TRACE(json_name(p));
        std::string text(1, '"');
        text.append(json_name(p)).push_back('"');
        auto r = json::parse<GenericProfile>(text);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(*r, p);
        EXPECT_EQ(json_name(p), profile_name(p));
    }
    EXPECT_EQ(json_name(GenericProfile::LineWasher), "line-washer");
    EXPECT_EQ(json_name(FileFormat::Ldt), "ldt");
    auto fmt = json::parse<FileFormat>(R"({"ldt": null})");
    ASSERT_TRUE(fmt.ok());
    EXPECT_EQ(*fmt, FileFormat::Ldt);
}

TEST(EnumerationNames, ReadTheSameFormsFromABufferedValue) {
    // The text is first parsed into a general value and the types are read from its items
    // afterwards. This path must accept and refuse the same forms as reading from text.
    auto captured = json::parse<json::Value>(R"(["ies", {"washer": null}, "Washer", {"table": [1]}])");
    ASSERT_TRUE(captured.ok());
    const json::Value& v = *captured;
    FileFormat f{};
    json::In a(v.items[0], 4, 2);
    EXPECT_TRUE(read_json(a, f).ok());
    EXPECT_EQ(f, FileFormat::Ies);
    GenericProfile p{};
    json::In b(v.items[1], 4, 2);
    EXPECT_TRUE(read_json(b, p).ok());
    EXPECT_EQ(p, GenericProfile::Washer);
    json::In c(v.items[2], 4, 2);
    auto bad = read_json(c, p);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().line, 4u);
    // The first 27 characters end at the e of "expected", so the list of valid names is not
    // compared here.
    EXPECT_EQ(bad.error().description.substr(0, 27), "unknown variant `Washer`, e");
    TableDto t;
    // This object has none of the fields a table needs.
    json::In d(v.items[3], 4, 2);
    EXPECT_FALSE(read_json(d, t).ok());
}

TEST(TableDtoToTable, ChecksRowsBeforeTheTable) {
    struct Case { TableDto dto; Kind kind; const char* field; const char* message; };
    // The order of the checks shows in the cases. The row count comes first, then the length of
    // each row, where row 1 is reported before the equally wrong row 2. No planes with no rows
    // match each other, so that case gets through to the table's own check.
    const std::vector<Case> cases{
        {{Symmetry::Full, {0, 90, 180}, {0, 90}, {{1, 1}, {1, 1}}}, Kind::PlaneCount, "cdPerKlm",
         "2 rows for 3 C-planes"},
        {{Symmetry::Full, {0, 90, 180}, {0, 90}, {{1, 1}, {1}, {1, 1, 1}}}, Kind::PlaneCount, "cdPerKlm[1]",
         "1 values for 2 \u03b3 angles"},
        {{Symmetry::Full, {}, {0, 90}, {}}, Kind::Size, "cDeg", "no angles"},
        {{Symmetry::Rotational, {0}, {0, 90}, {{0, 0}}}, Kind::ZeroFlux, "candela", "the distribution emits no light"},
        {{Symmetry::Rotational, {0}, {0, 90}, {{1, -1}}}, Kind::NegativeCandela, "candela", "value 1 is -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto r = TableDto::to_table(c.dto);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), PhotometryError(c.kind, c.field, std::nullopt, c.message));
    }
}

TEST(TableDtoToTable, ATwoThousandLumenTableComesBackHalved) {
    // 2000 / (2 pi) cd over the lower hemisphere emit 2000 lm.
    const double cd = 2000.0 / (2.0 * std::numbers::pi);
    auto t = TableDto::to_table({Symmetry::BilateralC0, {0, 90, 180}, {0, 45, 90}, {{cd, cd, cd}, {cd, cd, cd}, {cd, cd, cd}}});
    ASSERT_TRUE(t.ok());
    // flux() keeps the lumens of the input, although the stored values are scaled to 1000 lm.
    EXPECT_NEAR(t->flux(), 2000.0, 1e-9);
    const TableDto back = TableDto::from_table(*t);
    EXPECT_EQ(back.symmetry, Symmetry::BilateralC0);
    EXPECT_EQ(back.c_deg, (std::vector<double>{0, 90, 180}));
    ASSERT_EQ(back.cd_per_klm.size(), 3u);
    for (const auto& row : back.cd_per_klm) {
        ASSERT_EQ(row.size(), 3u);
        // The record holds candela per 1000 lm, so 318.3 becomes about 159.2.
        for (double v : row) EXPECT_NEAR(v, cd / 2, 1e-9);
    }
    // Read back again, the values are already at 1000 lm and stay.
    auto again = TableDto::to_table(back);
    ASSERT_TRUE(again.ok());
    // Scaling must happen once only. A second round trip that halved the values again would show
    // here.
    for (std::size_t i = 0; i < again->values().size(); ++i) EXPECT_NEAR(again->values()[i], t->values()[i], 1e-9);
}

TEST(TableDtoFromTable, KeepsAFullTablesPlanesAsStored) {
    auto t = TableDto::to_table({Symmetry::Full, {0, 120, 240}, {0, 90}, {{3, 1}, {3, 2}, {3, 3}}});
    ASSERT_TRUE(t.ok());
    // The planes come back without a closing one at 360. The three rows share the value 3 at gamma
    // 0, which is a single direction whatever the plane.
    EXPECT_EQ(TableDto::from_table(*t).c_deg, (std::vector<double>{0, 120, 240}));
}

TEST(TableDtoJson, WritesTheTableMemberInKeyOrder) {
    // NaN has no JSON form and becomes null. Whole numbers keep a decimal point, as in 90.0.
    const TableDto dto{Symmetry::BilateralC90, {90, 270}, {0, 90}, {{1000, 0.5}, {std::nan(""), 2.25}}};
    json::Writer w;
    w.begin_object().member("format", "ies");
    TableDto::serialize_table_field(w, dto);
    w.end_object();
    EXPECT_EQ(w.str(), R"({"format":"ies","table":{"symmetry":"bilateralC90","cDeg":[90.0,270.0],)"
                       R"("gammaDeg":[0.0,90.0],"cdPerKlm":[[1000.0,0.5],[null,2.25]]}})");
    // With no member before it, the table must be written without a leading comma.
    json::Writer first;
    first.begin_object();
    TableDto::serialize_table_field(first, {Symmetry::Rotational, {0}, {0, 90}, {{1, 1}}});
    first.end_object();
    EXPECT_EQ(first.str(), R"({"table":{"symmetry":"rotational","cDeg":[0.0],"gammaDeg":[0.0,90.0],"cdPerKlm":[[1.0,1.0]]}})");
}

TEST(TableDtoJson, WrittenTableReadsBackToTheSameRecord) {
    // 0.1 and 1e-7 have no exact binary form, so equality below needs enough digits in the text to
    // restore the same doubles.
    const TableDto dto{Symmetry::Quadrant, {0, 45, 90}, {0, 30, 60, 90}, {{1, 2, 3, 0.1}, {1, 2.5, 3, 0}, {1, 3, 3, 1e-7}}};
    json::Writer w;
    write_json(w, dto);
    auto r = json::parse<TableDto>(w.str());
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(*r, dto);
}

}  // namespace
}  // namespace oreth::photometry
