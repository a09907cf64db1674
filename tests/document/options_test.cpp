/*
 * Checks which JSON texts are read as document options, what values they give, and which texts are
 * refused with which message and position. read_ok hands back the parsed value for comparison,
 * while expect_read_failures takes rows of text, message, line and column. The first test settles
 * what a default-built DocOptions holds, and the rest builds on that: a member left out keeps its
 * default, null is a value of its own that only some members accept, and number ranges are not
 * judged at this stage.
 */
#include "document/doc.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "support/read_cases.h"

namespace oreth::document {
namespace {

using testing::expect_read_failures;
using testing::read_ok;

TEST(DocOptionsReader, AbsentEmptyAndWrittenOutDefaultsAreEqual) {
    // The defaults are spelled out member by member first, because the comparisons with absent
    // further down only show that reading gives the same value, whatever that value is.
    const DocOptions absent;
    EXPECT_TRUE(absent.interreflections);
    EXPECT_EQ(absent.border_mm, 0.0);
    EXPECT_EQ(absent.tolerance, 1e-6);
    EXPECT_EQ(absent.max_iterations, 500u);
    EXPECT_EQ(absent.display_mm, 100.0);
    EXPECT_FALSE(absent.glare);
    EXPECT_TRUE(absent.fixed_items.include);
    EXPECT_FALSE(absent.fixed_items.reflectance);
    EXPECT_FALSE(absent.patch_mm || absent.wall_band || absent.furniture || absent.maps || absent.maintenance ||
                 absent.montecarlo);
    EXPECT_TRUE(absent.walls.empty() && absent.points.empty());

    EXPECT_EQ(read_ok<DocOptions>("{}"), absent);
    EXPECT_EQ(read_ok<DocOptions>("[]"), absent);
    EXPECT_EQ(read_ok<DocOptions>(
                  R"({"interreflections":true,"borderMm":0,"patchMm":null,"wallBand":null,"tolerance":1e-6,
                      "maxIterations":500,"displayMm":100,"furniture":null,"fixedItems":{"include":true,"reflectance":null},
                      "walls":{},"points":[],"maps":null,"maintenance":null,"glare":false,"montecarlo":null})"),
              absent);
    // The array form goes by position: fifteen values, in the order in which the unknown-field
    // message further down lists the keys. The ninth value, {}, is fixedItems and leaves both of
    // its members at their defaults.
    EXPECT_EQ(read_ok<DocOptions>(R"([true,0,null,null,1e-6,500,100,null,{},{},[],null,null,false,null])"), absent);
}

TEST(DocOptionsReader, ValuesNullsAndRepeatedWallKeys) {
    // Null and absence differ for displayMm: left out it is 100, written as null it is no value at
    // all. Treating null as "use the default" would lose that difference.
    EXPECT_EQ(read_ok<DocOptions>(R"({"displayMm":null})").display_mm, std::nullopt);
    EXPECT_EQ(read_ok<DocOptions>(R"({"displayMm":250})").display_mm, 250.0);
    EXPECT_TRUE(read_ok<DocOptions>(R"({"fixedItems":{}})").fixed_items.include);
    EXPECT_TRUE(read_ok<DocOptions>(R"({"fixedItems":{"reflectance":null}})").fixed_items.include);
    EXPECT_FALSE(read_ok<DocOptions>(R"({"fixedItems":{"include":false}})").fixed_items.include);
    EXPECT_EQ(read_ok<DocOptions>(R"({"furniture":null})").furniture, std::nullopt);
    EXPECT_EQ(read_ok<DocOptions>(R"({"furniture":{"reflectance":0.5}})").furniture, (FurnitureOption{0.5, {}}));
    // A repeated key inside walls is no error and the later value wins, so w1 ends at 0.6. A
    // repeated option name is refused instead, as the glare row of the failure table shows.
    EXPECT_EQ(read_ok<DocOptions>(R"({"walls":{"w1":0.5,"w1":0.6}})").walls, (std::map<std::string, double>{{"w1", 0.6}}));
    // Ranges are judged later, with the adapted space request.
    EXPECT_EQ(read_ok<DocOptions>(R"({"borderMm":-5})").border_mm, -5.0);
    // 18446744073709551615 is 2^64 - 1, the largest 64-bit unsigned value. Reading it by way of a
    // double would round it up to 2^64, so this holds the reader to exact integers.
    const auto full = read_ok<DocOptions>(
        R"({"patchMm":300,"wallBand":[100,2000],"maxIterations":18446744073709551615,"points":[[1,2,3]],
            "maps":{"texelMm":20},"maintenance":[0.9,0.95,0.9,0.95],"glare":true,"montecarlo":{"photons":20000}})");
    EXPECT_EQ(full.patch_mm, 300.0);
    EXPECT_EQ(full.wall_band, (space::WallBandDto{100, 2000}));
    EXPECT_EQ(full.max_iterations, 18446744073709551615u);
    EXPECT_EQ(full.points.size(), 1u);
    EXPECT_EQ(full.maps->texel_mm, 20.0);
    EXPECT_EQ(full.maintenance->lmf, 0.9);
    EXPECT_TRUE(full.glare);
    EXPECT_EQ(full.montecarlo->photons, 20000u);
}

TEST(DocOptionsReader, RefusesUnknownKeysNullsAndWrongNumbers) {
    // Positions are part of the contract. For lumens, column 9 is the closing quote of the unknown
    // key; for maxIterations -1, column 19 is the last digit of the number; in the array of
    // sixteen values, column 67 is the surplus value itself. The unknown-field text lists the keys
    // in order, so adding, renaming or moving an option changes it.
    expect_read_failures<DocOptions>({
        {R"({"lumens":1000})",
         "unknown field `lumens`, expected one of `interreflections`, `borderMm`, `patchMm`, `wallBand`, `tolerance`, "
         "`maxIterations`, `displayMm`, `furniture`, `fixedItems`, `walls`, `points`, `maps`, `maintenance`, `glare`, "
         "`montecarlo`",
         1, 9},
        {R"({"maxIterations":-1})", "invalid value: integer `-1`, expected usize", 1, 19},
        {R"({"maxIterations":2.5})", "invalid type: floating point `2.5`, expected usize", 1, 20},
        {R"({"interreflections":null})", "invalid type: null, expected a boolean", 1, 24},
        {R"({"fixedItems":null})", "invalid type: null, expected struct FixedOption", 1, 18},
        {R"({"furniture":{}})", "missing field `reflectance`", 1, 15},
        {R"({"maps":[]})", "invalid length 0, expected struct MapOptionsDto with 1 element", 1, 9},
        {R"({"glare":true,"glare":false})", "duplicate field `glare`", 1, 21},
        {R"({"walls":{"w1":"x"}})", "invalid type: string \"x\", expected f64", 1, 18},
        {R"({"walls":null})", "invalid type: null, expected a map", 1, 13},
        {R"([true,0,null,null,1e-6,500,100,null,{},{},[],null,null,false,null,1])", "trailing characters", 1, 67},
        {R"({"points":[[1,2]]})", "invalid length 2, expected struct PointDto with 3 elements", 1, 16},
        {R"({"montecarlo":{"photon":1}})",
         "unknown field `photon`, expected one of `photons`, `seed`, `batches`, `direct`, `gloss`", 1, 23},
        {R"({"wallBand":{"bottomMm":1}})", "missing field `topMm`", 1, 26},
        {R"("options")", "invalid type: string \"options\", expected struct DocOptions", 1, 9},
    });
    // With just two fields the message reads "expected `include` or `reflectance`" instead of "one
    // of". Null is refused for include but accepted for reflectance, so the third row fails only
    // at its extra value in column 12.
    expect_read_failures<FixedOption>({
        {R"({"x":1})", "unknown field `x`, expected `include` or `reflectance`", 1, 4},
        {R"({"include":null})", "invalid type: null, expected a boolean", 1, 15},
        {R"([true,null,3])", "trailing characters", 1, 12},
    });
}

}  // namespace
}  // namespace oreth::document
