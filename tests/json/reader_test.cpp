/*
 * Checks the JSON reader by parsing small texts into records and comparing values or exact error
 * messages with their line and column. Each record type has a spec, built once in a function-local
 * static, that ties keys to members, and a read_json overload through which parse reaches it, also
 * when the type is nested in a vector or an optional. The last test drives Reader directly and
 * shows the order its calls need.
 */
#include "json/reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/read.h"
#include "json/record.h"

namespace oreth::json {
namespace {

struct Corner {
    double x = 0.0;
    double y = 0.0;
};

struct Band {
    double bottom_mm = 0.0;
    double top_mm = 0.0;
};

// The initialisers matter: a defaulted key that is absent leaves its member as it is here, so
// max_iterations stays 500.
struct Settings {
    double work_plane_mm = 0.0;
    double maintenance_factor = 0.0;
    std::optional<double> grid_mm;
    double border_mm = 0.0;
    bool interreflections = true;
    std::optional<Band> wall_band;
    std::uint64_t max_iterations = 500;
    std::string name;
    std::vector<double> values;
};

struct Point3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

// The name given to the spec, not the C++ type's name, appears in messages. Unknown::skip lets a
// corner carry further keys such as "z".
const RecordSpec<Corner>& corner_spec() {
    static const auto spec =
        RecordSpec<Corner>("PointMm", Unknown::skip).field("x", &Corner::x).field("y", &Corner::y);
    return spec;
}
Status read_json(In& in, Corner& out) { return corner_spec().read(in, out); }

// Without Unknown::skip an unknown key is an error, and without defaulted both keys are required.
const RecordSpec<Band>& band_spec() {
    static const auto spec =
        RecordSpec<Band>("WallBandDto").field("bottomMm", &Band::bottom_mm).field("topMm", &Band::top_mm);
    return spec;
}
Status read_json(In& in, Band& out) { return band_spec().read(in, out); }

const RecordSpec<Point3>& point3_spec() {
    static const auto spec = RecordSpec<Point3>("PointDto")
                                 .field("x", &Point3::x)
                                 .field("y", &Point3::y)
                                 .field("z", &Point3::z);
    return spec;
}
Status read_json(In& in, Point3& out) { return point3_spec().read(in, out); }

// The order of the fields is part of the behaviour. It is the order of values in the array form,
// it orders the names in the unknown-field message, and it decides which missing key is reported
// first. Reordering these lines changes what the tests below expect.
const RecordSpec<Settings>& settings_spec() {
    static const auto spec = RecordSpec<Settings>("SettingsDto")
                                 .field("workPlaneMm", &Settings::work_plane_mm)
                                 .field("maintenanceFactor", &Settings::maintenance_factor)
                                 .field("gridMm", &Settings::grid_mm, defaulted)
                                 .field("borderMm", &Settings::border_mm, defaulted)
                                 .field("interreflections", &Settings::interreflections, defaulted)
                                 .field("wallBand", &Settings::wall_band, defaulted)
                                 .field("maxIterations", &Settings::max_iterations, defaulted)
                                 .field("name", &Settings::name, defaulted)
                                 .field("values", &Settings::values, defaulted);
    return spec;
}
Status read_json(In& in, Settings& out) { return settings_spec().read(in, out); }

struct Outline {
    std::vector<Corner> outline;
};
const RecordSpec<Outline>& outline_spec() {
    static const auto spec = RecordSpec<Outline>("Outline").field("outline", &Outline::outline);
    return spec;
}
Status read_json(In& in, Outline& out) { return outline_spec().read(in, out); }

template <class T>
std::string failure(std::string_view text) {
    auto r = parse<T>(text);
    if (r.ok()) return "ok";
    return r.error().to_string();
}

// The first fault in reading order wins. A missing key is noticed at the closing brace, so
// {"maxIterations": 3e2} reports the wrong type although both required keys are absent too.
TEST(Reader, ReportsEachFaultWithItsPosition) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Columns count bytes from 1 and restart on each line; é takes two. A refused scalar is
    // reported at its last byte: the 3e2 of maxIterations fills columns 19 to 21. A refused list
    // or object is reported just before its opening bracket, which has not been consumed:
    // {"values": {}} gives 11. Unknown and duplicate keys are reported at the end of the key,
    // before their value is read. When the text ends early, the column is the length of its last
    // line, hence 0 for empty text.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{}", "missing field `workPlaneMm` at line 1 column 2"},
        {"[]", "invalid length 0, expected struct SettingsDto with 9 elements at line 1 column 2"},
        {"ok", "expected value at line 1 column 1"},
        {"[1, 2]", "ok"},
        {"[1, 2] {}", "trailing characters at line 1 column 8"},
        {"[1, 2]  \n\n ", "ok"},
        {"{\"workPlaneMm\": 1, \"maintenanceFactor\": 2, \"maxIterations\": 2.5}",
         "invalid type: floating point `2.5`, expected usize at line 1 column 63"},
        {"{\"maxIterations\": 3e2}", "invalid type: floating point `300.0`, expected usize at line 1 column 21"},
        {"{\"maxIterations\": -1}", "invalid value: integer `-1`, expected usize at line 1 column 20"},
        {"{\"maxIterations\": 18446744073709551616}",
         "invalid type: floating point `18446744073709552000.0`, expected usize at line 1 column 38"},
        {"{\"borderMm\": null}", "invalid type: null, expected f64 at line 1 column 17"},
        {"{\"interreflections\": 1}", "invalid type: integer `1`, expected a boolean at line 1 column 22"},
        {"{\"gridMm\": nul}", "expected ident at line 1 column 15"},
        {"{\"workPlaneMm\": 1e400}", "number out of range at line 1 column 21"},
        {"{\"values\": null}", "invalid type: null, expected a sequence at line 1 column 15"},
        {"{\"values\": {}}", "invalid type: map, expected a sequence at line 1 column 11"},
        {"{\"name\": [1]}", "invalid type: sequence, expected a string at line 1 column 9"},
        {"{\"workPlaneMm\": \"a\\\"b\"}", "invalid type: string \"a\\\"b\", expected f64 at line 1 column 22"},
        {"{\"values\": [1 2]}", "expected `,` or `]` at line 1 column 15"},
        {"{\"values\": [1,]}", "trailing comma at line 1 column 15"},
        {"{\"values\": [1,", "EOF while parsing a value at line 1 column 14"},
        {"{\"values\": [1", "EOF while parsing a list at line 1 column 13"},
        {"{\"workPlaneMm\" 1}", "expected `:` at line 1 column 16"},
        {"{\"workPlaneMm\": 1 \"x\"}", "expected `,` or `}` at line 1 column 19"},
        {"{\"workPlaneMm\": 1,}", "trailing comma at line 1 column 19"},
        {"{1: 2}", "key must be a string at line 1 column 2"},
        {"{\"workPlaneMm\": 1", "EOF while parsing an object at line 1 column 17"},
        {"{\"workPlaneMm\": 1,", "EOF while parsing a value at line 1 column 18"},
        {"{\"name\": \"abc", "EOF while parsing a string at line 1 column 13"},
        {"{\"name\": \"a\\x\"}", "invalid escape at line 1 column 13"},
        {"{\"name\": \"a\\u00g0\"}", "invalid escape at line 1 column 16"},
        {"{\"name\": \"a\\u00", "EOF while parsing a string at line 1 column 15"},
        {"{\"name\": \"\\ud800x\"}", "unexpected end of hex escape at line 1 column 17"},
        {"{\"name\": \"\\ud800\\u0041\"}", "lone leading surrogate in hex escape at line 1 column 22"},
        {"{\"name\": \"\\udc00\"}", "lone leading surrogate in hex escape at line 1 column 16"},
        {"{\"name\": \"\xff\"}", "invalid unicode code point at line 1 column 12"},
        {"{\"name\": \"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 12"},
        {"{\"workPlaneMm\": 01}", "invalid number at line 1 column 18"},
        {"{\"workPlaneMm\": -x}", "invalid number at line 1 column 18"},
        {"{\"workPlaneMm\": 1.x}", "invalid number at line 1 column 19"},
        {"{\"workPlaneMm\": 1e}", "invalid number at line 1 column 19"},
        {"{\"workPlaneMm\": 1, \"workPlaneMm\": 1}", "duplicate field `workPlaneMm` at line 1 column 32"},
        {"{\"Outline\" : 1}", "unknown field `Outline`, expected one of `workPlaneMm`, `maintenanceFactor`, "
                              "`gridMm`, `borderMm`, `interreflections`, `wallBand`, `maxIterations`, `name`, "
                              "`values` at line 1 column 11"},
        {"{\"wallBand\": {\"heightMm\": 1}}",
         "unknown field `heightMm`, expected `bottomMm` or `topMm` at line 1 column 24"},
        {"{\"wallBand\": {\"bottomMm\": 1}}", "missing field `topMm` at line 1 column 28"},
        {"{\"wallBand\": 5}", "invalid type: integer `5`, expected struct WallBandDto at line 1 column 14"},
        {"{\"wallBand\": [1, 2, 3]}", "trailing characters at line 1 column 21"},
        {"{\"wallBand\": [1]}", "invalid length 1, expected struct WallBandDto with 2 elements at line 1 column 16"},
        {"{\n  \"workPlaneMm\": 1,\n  \"gridMm\": true\n}",
         "invalid type: boolean `true`, expected f64 at line 3 column 16"},
        {"{\"name\": \"\xc3\xa9\xc3\xa9\", \"gridMm\": \"\xc3\xa9\"}",
         "invalid type: string \"\xc3\xa9\", expected f64 at line 1 column 31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Counts must be written as integers: 3e2 is refused although it equals 300, and
        // 18446744073709551616, one above the largest 64-bit unsigned value, has already become
        // floating point and is refused as such.
        EXPECT_EQ(failure<Settings>(c.text), c.message);
    }
}

TEST(Reader, PointsAndOutlines) {
    struct Case {
        const char* text;
        const char* message;
    };
    // A list too short for its record is reported at its closing bracket with the number of values
    // found, one too long at the first extra value. A trailing comma is told apart from both.
    const Case cases[] = {
        {"{\"outline\": [{\"x\": 1, \"y\": 2, \"z\": {\"a\": [1, 2]}}]}", "ok"},
        {"{\"outline\": [[1000, 2000], [1000]]}",
         "invalid length 1, expected struct PointMm with 2 elements at line 1 column 33"},
        {"{\"outline\": [[1, 2, 3]]}", "trailing characters at line 1 column 21"},
        {"{\"outline\": [[1, 2,]]}", "trailing comma at line 1 column 20"},
        {"{\"outline\": [{\"x\": 1}]}", "missing field `y` at line 1 column 21"},
        {"{\"outline\": null}", "invalid type: null, expected a sequence at line 1 column 16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(failure<Outline>(c.text), c.message);
    }
    // With three known keys the message says "one of"; the band's two are joined with "or"
    // instead.
    EXPECT_EQ(failure<std::vector<Point3>>("[{\"x\": 1, \"y\": 2, \"z\": 3, \"w\": 4}]"),
              "unknown field `w`, expected one of `x`, `y`, `z` at line 1 column 29");
}

TEST(Reader, AbsentKeysKeepTheirDefaultsAndNullMeansNone) {
    // The keys are out of spec order on purpose. null is accepted for gridMm because its member is
    // optional; for a plain double such as borderMm it is an error, even though that key may be
    // left out.
    auto s = parse<Settings>(R"({"maintenanceFactor": 0.8, "workPlaneMm": 750, "gridMm": null})");
    ASSERT_TRUE(s.ok()) << s.error().to_string();
    EXPECT_EQ(s->work_plane_mm, 750.0);
    EXPECT_EQ(s->maintenance_factor, 0.8);
    EXPECT_FALSE(s->grid_mm);
    EXPECT_EQ(s->border_mm, 0.0);
    EXPECT_TRUE(s->interreflections);
    EXPECT_FALSE(s->wall_band);
    EXPECT_EQ(s->max_iterations, 500u);
    // Array form: values are matched to fields by position, here the first seven of nine. The two
    // left over, name and values, are defaulted and may be missing. The nested [1, 2] is a wall
    // band in the same form, so its second number is topMm.
    auto arr = parse<Settings>(R"([750, 0.8, 1e3, -0.5, false, [1, 2], 1000])");
    ASSERT_TRUE(arr.ok()) << arr.error().to_string();
    EXPECT_EQ(arr->grid_mm, 1000.0);
    EXPECT_FALSE(arr->interreflections);
    EXPECT_EQ(arr->wall_band->top_mm, 2.0);
    EXPECT_EQ(arr->max_iterations, 1000u);

    using PerWall = std::optional<std::vector<std::optional<double>>>;
    // The two levels of optional mean different things: null for the whole text is no list, while
    // null inside the list is one missing entry that keeps its place.
    auto per_wall = parse<PerWall>("[0.5, null, 0.7]");
    ASSERT_TRUE(per_wall.ok());
    EXPECT_EQ(*per_wall, (PerWall{{0.5, std::nullopt, 0.7}}));
    EXPECT_FALSE(*parse<PerWall>(" null "));
}

TEST(Reader, DescribesEveryKindOfValueFound) {
    struct Case {
        const char* text;
        const char* found;
    };
    // Everything but strings is refused by the text reader, strings by the flag reader.
    for (const Case& c : {Case{"null", "null"}, Case{"true", "boolean `true`"}, Case{"false", "boolean `false`"},
                          Case{"-7", "integer `-7`"}, Case{"1.5e1", "floating point `15.0`"},
                          Case{"[]", "sequence"}, Case{"{}", "map"}}) {
        SCOPED_TRACE(c.text);
        // Numbers are described from their parsed value, not from their spelling, so 1.5e1 is
        // reported as 15.0.
        auto r = parse<std::string>(c.text);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().description, std::string("invalid type: ") + c.found + ", expected a string");
    }
    auto s = parse<bool>(R"("a\"b\\c\nd\u0001")");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().description, R"(invalid type: string "a\"b\\c\nd\u{1}", expected a boolean)");
}

// Reader hands out a document piece by piece, and the caller must follow its structure:
// begin_object, then next_key, colon and one value for each member, until next_key gives no key,
// then end_object. Arrays work alike, with next_element before each value. The closing bracket is
// consumed by the end call, not by the step that finds no more entries.
TEST(Reader, PullsValuesOneByOne) {
    Reader r(R"( {"a": [1, -2, 2.5], "b": {"c": "x\u00e9\ud83d\ude00"}, "d": null} )");
    ASSERT_TRUE(r.begin_object().ok());
    auto a = r.next_key();
    ASSERT_TRUE(a.ok() && *a && **a == "a");
    ASSERT_TRUE(r.colon().ok());
    ASSERT_TRUE(r.begin_array().ok());
    std::vector<Number::Kind> kinds;
    while (*r.next_element()) kinds.push_back(r.number()->kind);
    // A number's kind follows from how it is written: no sign and no fraction is unsigned, a minus
    // sign makes it signed and a decimal point makes it floating.
    EXPECT_EQ(kinds, (std::vector<Number::Kind>{Number::Kind::unsigned_int, Number::Kind::signed_int,
                                                 Number::Kind::floating}));
    ASSERT_TRUE(r.end_array().ok());
    ASSERT_TRUE(r.next_key()->has_value());
    ASSERT_TRUE(r.colon().ok());
    // capture reads a complete value into a tree, whatever its type, so the object's own keys need
    // no calls here.
    auto b = r.capture();
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(b->members[0].value.string, "x\xc3\xa9\xf0\x9f\x98\x80");
    ASSERT_TRUE(r.next_key()->has_value());
    ASSERT_TRUE(r.colon().ok());
    EXPECT_TRUE(*r.take_null());
    EXPECT_FALSE(r.next_key()->has_value());
    ASSERT_TRUE(r.end_object().ok());
    // finish accepts the blank that follows the closing brace; anything but whitespace there would
    // be trailing characters.
    EXPECT_TRUE(r.finish().ok());
}

}  // namespace
}  // namespace oreth::json
