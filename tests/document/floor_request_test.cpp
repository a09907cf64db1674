/*
 * Tests the JSON reader for floor requests: which bodies it accepts, which defaults it fills in,
 * and the text and position of its errors. Most bodies wrap one small document, kDoc, so that a
 * test spells out just the part it varies. Request and options can both be written as an object
 * with named members or as an array in member order. Further tests cover the conversion of floor
 * options to document options and how deeply a body may nest.
 */
#include "document/floor_request.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/read_cases.h"

namespace oreth::document {
namespace {

using testing::expect_read_failures;

// The document is in array form, with members told apart by position; its one floor has the id "g"
// that request() asks for.
const std::string kDoc = R"(["s",0,[750,0.8],[],[["g",[],[],[]]]])";

// 58 characters come before rest, so its text starts at column 59. The error columns below depend
// on this, and any change to kDoc or to this wrapper shifts them.
std::string request(const std::string& rest) { return R"({"doc":)" + kDoc + R"(,"floorId":"g")" + rest + "}"; }

// Uses EXPECT because a googletest ASSERT returns without a value and does not compile in a
// function with a result. After a failed read the defaults come back, but the test is already
// marked as failed, even where the caller expects defaults.
FloorOptions options_of(const std::string& rest) {
    auto r = read_floor_request(request(rest));
    EXPECT_TRUE(r.ok()) << rest << ": " << (r.ok() ? std::string() : r.error().to_string());
    return r.ok() ? r->options : FloorOptions{};
}

TEST(FloorRequestReader, DocAndFloorIdAloneTakeEveryDefault) {
    auto r = read_floor_request(request(""));
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(r->floor_id, "g");
    EXPECT_TRUE(r->files.empty());
    EXPECT_EQ(r->options, FloorOptions{});
    const FloorOptions& o = r->options;
    EXPECT_TRUE(o.interreflections);
    EXPECT_EQ(o.display_mm, 100.0);
    EXPECT_EQ(o.tolerance, 1e-6);
    EXPECT_EQ(o.max_iterations, 500u);
    EXPECT_TRUE(o.fixed_items.include);
    EXPECT_FALSE(o.glare);
    EXPECT_FALSE(o.montecarlo);
    EXPECT_TRUE(o.closed.empty());
    EXPECT_EQ(options_of(R"(,"options":{})"), FloorOptions{});
    EXPECT_EQ(options_of(R"(,"options":[])"), FloorOptions{});
    EXPECT_EQ(options_of(R"(,"options":{"montecarlo":null})"), FloorOptions{});
    // Null and absence differ for this member: left out it is 100, null unsets it. For montecarlo
    // above, null is the same as leaving it out.
    EXPECT_EQ(options_of(R"(,"options":{"displayMm":null})").display_mm, std::nullopt);
    EXPECT_EQ(options_of(R"(,"options":{"displayMm":50})").display_mm, 50.0);
    // Two of the four elements are enough, and files and options take their defaults. The blank
    // after the closing bracket is accepted, unlike the "x" in the trailing case below.
    auto array = read_floor_request("[" + kDoc + R"(,"g"] )");
    ASSERT_TRUE(array.ok());
    EXPECT_EQ(*array, *r);
}

TEST(FloorRequestReader, FilesKeepTheLastTextOfARepeatedId) {
    auto r = read_floor_request(request(R"(,"files":{"b":"IESNA","a":"x","b":"LM-63"})"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->files, (std::map<std::string, std::string>{{"a", "x"}, {"b", "LM-63"}}));
}

TEST(FloorRequestReader, RefusesUnknownKeysAndWhatFollowsTheValue) {
    const std::string floor_keys =
        "one of `interreflections`, `borderMm`, `patchMm`, `wallBand`, `tolerance`, `maxIterations`, `displayMm`, "
        "`furniture`, `fixedItems`, `walls`, `maintenance`, `glare`, `montecarlo`, `closed`";
    // DocOptions has points and maps but FloorOptions does not, so here they are refused like any
    // other unknown key.
    const std::string points = "unknown field `points`, expected " + floor_keys;
    const std::string maps = "unknown field `maps`, expected " + floor_keys;
    const std::string with_null = request(R"(,"options":null)");
    const std::string with_points = request(R"(,"options":{"points":[]})");
    const std::string with_maps = request(R"(,"options":{"maps":{}})");
    const std::string fraction = request(R"(,"options":{"maxIterations":2.5})");
    const std::string negative = request(R"(,"options":{"maxIterations":-1})");
    const std::string file_number = request(R"(,"files":{"a":1})");
    const std::string trailing = request("") + " x";
    const std::string closed = request(R"(,"options":{"closed":[1]})");
    // The last two numbers are line and column, counted from 1, with the column on the last
    // character read of the offending key or value. For with_null, 58 characters come first, the
    // options key with its comma and colon takes 11 and null takes 4, which gives 73.
    expect_read_failures<FloorRequest>({
        {R"({"doc":null,"floorId":"g"})", "invalid type: null, expected struct ProjectDoc", 1, 11},
        {R"({"floorId":"g"})", "missing field `doc`", 1, 15},
        {R"({})", "missing field `doc`", 1, 2},
        {R"({"spaceId":"x"})", "unknown field `spaceId`, expected one of `doc`, `floorId`, `files`, `options`", 1, 10},
        {R"([])", "invalid length 0, expected struct FloorRequest with 4 elements", 1, 2},
        {R"(null)", "invalid type: null, expected struct FloorRequest", 1, 4},
        {with_null, "invalid type: null, expected struct FloorOptions", 1, 73},
        {with_points, points, 1, 78},
        {with_maps, maps, 1, 76},
        {fraction, "invalid type: floating point `2.5`, expected usize", 1, 89},
        {negative, "invalid value: integer `-1`, expected usize", 1, 88},
        {file_number, "invalid type: integer `1`, expected a string", 1, 73},
        {closed, "invalid type: integer `1`, expected a string", 1, 81},
    });
    auto t = read_floor_request(trailing);
    ASSERT_FALSE(t.ok());
    // The body ends at column 59 and the blank is column 60, so the x is at 61.
    EXPECT_EQ(t.error().to_string(), "trailing characters at line 1 column 61");
    auto one = read_floor_request("[" + kDoc + "]");
    ASSERT_FALSE(one.ok());
    EXPECT_EQ(one.error().description, "invalid length 1, expected struct FloorRequest with 4 elements");
}

TEST(FloorOptionsReader, ArrayFormTakesUpToFourteenValues) {
    const FloorOptions defaults;
    // The values follow the order in which the unknown-field message lists the names; 100, for
    // instance, is seventh, as is displayMm.
    EXPECT_EQ(testing::read_ok<FloorOptions>(R"([true,0,null,null,1e-6,500,100,null,{},{},null,false,null,[]])"), defaults);
    const auto some = testing::read_ok<FloorOptions>(R"([false,5])");
    EXPECT_FALSE(some.interreflections);
    EXPECT_EQ(some.border_mm, 5.0);
    EXPECT_EQ(some.display_mm, 100.0);
    expect_read_failures<FloorOptions>({
        {R"([true,0,null,null,1e-6,500,100,null,{},{},null,false,null,[],1])", "trailing characters", 1, 62},
        {R"({"closed":null})", "invalid type: null, expected a sequence", 1, 14},
    });
}

TEST(FloorOptionsDocOptions, CopiesSharedMembersAndNeverCarriesPointsMapsOrMonteCarlo) {
    // A border of -5 is read and copied unchanged, because the reader checks types and not this
    // range; floor_model is what refuses it. The repeated "w1" keeps its last value, 0.6.
    auto r = read_floor_request(request(
        R"(,"options":{"interreflections":false,"borderMm":-5,"patchMm":250,"wallBand":[100,1800],"tolerance":1e-4,
           "maxIterations":40,"displayMm":null,"furniture":{"reflectance":0.4,"items":{"d1":0.7}},
           "fixedItems":{"include":false,"reflectance":0.3},"walls":{"w1":0.5,"w1":0.6},
           "maintenance":[0.9,0.95,0.9,0.95],"glare":true,"montecarlo":{"photons":50000},"closed":["d1"]})"));
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    const FloorOptions& o = r->options;
    const DocOptions d = o.doc_options();
    EXPECT_EQ(d.interreflections, false);
    EXPECT_EQ(d.border_mm, -5.0);
    EXPECT_EQ(d.patch_mm, 250.0);
    EXPECT_EQ(d.wall_band, o.wall_band);
    EXPECT_EQ(d.tolerance, 1e-4);
    EXPECT_EQ(d.max_iterations, 40u);
    EXPECT_EQ(d.display_mm, std::nullopt);
    EXPECT_EQ(d.furniture, (FurnitureOption{0.4, {{"d1", 0.7}}}));
    EXPECT_EQ(d.fixed_items, (FixedOption{false, 0.3}));
    EXPECT_EQ(d.walls, (std::map<std::string, double>{{"w1", 0.6}}));
    EXPECT_EQ(d.maintenance, o.maintenance);
    EXPECT_TRUE(d.glare);
    EXPECT_TRUE(d.points.empty());
    EXPECT_FALSE(d.maps);
    EXPECT_FALSE(d.montecarlo);
    // The Monte Carlo settings stay behind in the floor options, so a caller must take them from
    // there.
    ASSERT_TRUE(o.montecarlo);
    EXPECT_EQ(o.montecarlo->photons, 50000u);
    // The copy owns its maps: changing it leaves the floor options as they were.
    DocOptions changed = o.doc_options();
    changed.walls["w2"] = 0.1;
    changed.furniture->items.clear();
    EXPECT_EQ(o.walls.size(), 1u);
    EXPECT_EQ(o.furniture->items.size(), 1u);
    EXPECT_EQ(FloorOptions{}.doc_options(), DocOptions{});
}

// Levels counted from the body: request 1, doc 2, floors 3, floor 4, spaces 5, space 6 (its
// unknown key's arrays start at 7); fixtures 3, fixture 4, photometry 5, distribution 6.
TEST(FloorRequestReader, HoldsTheNestingBudgetOf127LevelsFromTheBody) {
    auto nested = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
    auto in_space = [&](std::size_t n) {
        // An unknown key in a space is skipped, where one in the request or its options is an
        // error. The skipped value still counts towards the nesting limit.
        return R"({"doc":{"schema":"s","settings":[1,1],"fixtures":[],"floors":[{"id":"g","spaces":[{"x":)" + nested(n) +
               R"(,"id":"s","outline":[],"ceiling":[1],"reflectance":[1,1,1]}],"lights":[]}]},"floorId":"g"})";
    };
    auto in_distribution = [&](std::size_t n) {
        return R"({"doc":{"schema":"s","settings":[1,1],"fixtures":[{"id":"f","family":"x","body":["b",null,null,null],)"
               R"("photometry":[1,null,false,{"kind":"file","zz":)" +
               nested(n) + R"(,"format":"ies","fileId":"f"}]}],"floors":[]},"floorId":"g"})";
    };
    struct Case {
        const char* where;
        std::string fits;  // 127 levels
        std::string deep;  // 128 levels
    };
    // Six levels lie outside the run of brackets in both places, so 6 + 121 = 127 fits and 6 + 122
    // = 128 does not.
    for (const Case& c : {Case{"space key", in_space(121), in_space(122)},
                          Case{"dropped distribution key", in_distribution(121), in_distribution(122)}}) {
        SCOPED_TRACE(c.where);
        EXPECT_TRUE(read_floor_request(c.fits).ok());
        auto r = read_floor_request(c.deep);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().description, "recursion limit exceeded");
        // Just after the 128th opening bracket.
        EXPECT_EQ(r.error().column, c.deep.find(std::string(122, '[')) + 122);
    }
}

}  // namespace
}  // namespace oreth::document
