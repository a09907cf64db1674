/*
 * Follows the map texel size from JSON text to the size finally used. Parsing accepts or refuses
 * the shape of the input, from_dto checks the range and turns millimetres into metres, and
 * texel_for keeps a given size or derives one from the room and then applies a cap on the texel
 * count. Each stage is tested on its own, so the later tests build their input directly instead of
 * parsing it. Refusals are checked by field path and message, since callers see both.
 */
#include "maps/options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "json/read.h"
#include "room/build.h"
#include "space/model.h"
#include "support/radiosity_rooms.h"
#include "support/room_builders.h"

namespace oreth::maps {
namespace {

using geom::P2;

// Adapts read_json to the parser's callback form, so the tests run the same reader on a bare
// string.
json::Result<MapOptionsDto> parse(std::string_view text) {
    return json::parse_with<MapOptionsDto>(text, [](json::In& in, MapOptionsDto& out) { return read_json(in, out); });
}

// Fills in only the room and leaves the rest of the model at its defaults, which is enough for
// choosing a texel size from face areas.
space::SpaceModel model_over(std::vector<P2> outline, double ceiling) {
    space::SpaceModel m;
    m.room = test::build_room(test::room_of(std::move(outline), ceiling));
    return m;
}

TEST(MapOptionsDto, ReadsTexelFromObjectOrOneElementArray) {
    struct Case {
        std::string_view text;
        std::optional<double> texel_mm;
    };
    // A missing key, an explicit null and a null array element must all read as no value, which
    // later means an automatic size.
    for (const Case& c : {Case{"{}", std::nullopt}, Case{R"({"texelMm":null})", std::nullopt},
                          Case{R"({"texelMm":50})", 50.0}, Case{"[50]", 50.0}, Case{"[null]", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        auto r = parse(c.text);
        ASSERT_TRUE(r.ok()) << r.error().to_string();
        EXPECT_EQ(r->texel_mm, c.texel_mm);
    }
}

// Unlike null for the texel itself, null for the whole document is refused, and so is an empty
// array.
TEST(MapOptionsDto, RejectsForeignShapesWithTheReadersMessages) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    for (const Case& c : {Case{"[]", "invalid length 0, expected struct MapOptionsDto with 1 element"},
                          Case{"null", "invalid type: null, expected struct MapOptionsDto"},
                          Case{"5", "invalid type: integer `5`, expected struct MapOptionsDto"},
                          Case{R"({"texel":5})", "unknown field `texel`, expected `texelMm`"},
                          Case{R"({"texelMm":5,"texelMm":6})", "duplicate field `texelMm`"},
                          Case{R"({"texelMm":"5"})", "invalid type: string \"5\", expected f64"}}) {
        SCOPED_TRACE(c.text);
        auto r = parse(c.text);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().description, c.message);
    }
}

TEST(MapOptions, AcceptsTexelsFrom5To500Millimetres) {
    // Both ends of the range are included. The result is in metres, so 5 mm is expected as 0.005.
    for (const double mm : {5.0, 50.0, 500.0}) {
        SCOPED_TRACE(mm);
        auto o = MapOptions::from_dto(MapOptionsDto{mm}, "maps");
        ASSERT_TRUE(o.ok());
        EXPECT_EQ(o->texel, mm / 1000.0);
    }
    // Without a value nothing is filled in at this stage; the size stays empty until texel_for has
    // a room to measure.
    auto automatic = MapOptions::from_dto(MapOptionsDto{}, "maps");
    ASSERT_TRUE(automatic.ok());
    EXPECT_FALSE(automatic->texel);
}

TEST(MapOptions, RefusesTexelsOutsideTheRangeAtThePrefixedField) {
    struct Case {
        double mm;
        std::string_view message;
    };
    // Not-a-number needs its own case because a check for below 5 or above 500 is false for it and
    // would let it through. The number is echoed in short form, 600 and not 600.0.
    for (const Case& c : {Case{4.5, "4.5 (must be 5\u2013500 mm)"}, Case{600.0, "600 (must be 5\u2013500 mm)"},
                          Case{NAN, "NaN (must be 5\u2013500 mm)"}, Case{INFINITY, "inf (must be 5\u2013500 mm)"}}) {
        SCOPED_TRACE(c.mm);
        auto o = MapOptions::from_dto(MapOptionsDto{c.mm}, "options.maps");
        ASSERT_FALSE(o.ok());
        EXPECT_EQ(o.error().kind.tag(), space::InputErrorKind::Range);
        EXPECT_EQ(o.error().field, "options.maps.texelMm");
        EXPECT_EQ(o.error().message, c.message);
    }
}

// A 10 m x 10 m room 3 m high: floor and ceiling 100 m² each, walls 120 m² weighted four
// times, 680 m² in all.
TEST(TexelFor, AutomaticTexelAimsAt300000TexelsButNeverBelow5Centimetres) {
    // Walls weigh four times because their texels are half as large in both directions, so a
    // square metre of wall takes four times as many.
    const space::SpaceModel small = model_over(test::rect(0, 0, 10, 10), 3.0);
    auto t = MapOptions::texel_for(MapOptions{}, small, "maps");
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(*t, 0.05);  // √(680 / 300000) ≈ 0.0476

    // The walls are 200 m around and 6 m high, hence 1200 m². The result is about 0.179 m, well
    // above the 5 cm minimum, so here the root itself is returned.
    const space::SpaceModel hall = model_over(test::rect(0, 0, 60, 40), 6.0);  // 2400 + 4 × 1200 = 9600 m²
    auto big = MapOptions::texel_for(MapOptions{}, hall, "maps");
    ASSERT_TRUE(big.ok());
    EXPECT_DOUBLE_EQ(*big, std::sqrt(9600.0 / 300000.0));
}

TEST(TexelFor, GivenTexelIsKeptUnderTheCap) {
    const space::SpaceModel m = model_over(test::rect(0, 0, 10, 10), 3.0);
    // Options hold metres, so this is 50 mm. It gives 680 / 0.05² = 272000 texels, below the cap
    // of 1500000.
    auto t = MapOptions::texel_for(MapOptions{0.05}, m, "maps");
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(*t, 0.05);
}

TEST(TexelFor, FiveMillimetreTexelsOver680SquareMetresPassTheCap) {
    const space::SpaceModel m = model_over(test::rect(0, 0, 10, 10), 3.0);
    auto t = MapOptions::texel_for(MapOptions{0.005}, m, "maps");
    ASSERT_FALSE(t.ok());
    EXPECT_EQ(t.error().kind.tag(), space::InputErrorKind::Range);
    EXPECT_EQ(t.error().field, "maps.texelMm");
    // Floor and ceiling take 2000 × 2000 texels each, and each of the four walls 4000 × 1200 at
    // half the step: 8000000 + 19200000 = 27200000.
    EXPECT_EQ(t.error().message, "5 mm gives 27200000 texels (at most 1500000); use larger texels");
}

// A corridor 1 m wide and 1000 m long laid diagonally: its area asks for few texels, but the
// grids span the floor's and ceiling's boxes of about 707 m × 707 m.
space::SpaceModel diagonal_corridor() {
    // Half the square root of two, rounded in decimals to 0.707, is the x and y share of a 1 m
    // step along the diagonal. The same number, with its sign turned for x, gives the 1 m width
    // across it.
    const double r = std::sqrt(0.5);
    return model_over({P2{0, 0}, P2{1000 * r, 1000 * r}, P2{1000 * r - r, 1000 * r + r}, P2{-r, r}}, 3.0);
}

TEST(TexelFor, CountsTheGridsOverEachFacesBoxNotJustItsArea) {
    const space::SpaceModel m = diagonal_corridor();
    // Each box of about 501000 m² takes some 12.5 million texels of 0.2 m, and the walls add about
    // 0.6 million. The count is therefore far over the cap, although the area alone would pass.
    auto given = MapOptions::texel_for(MapOptions{0.2}, m, "maps");  // weighted area 26 024 m²: 650 600 by area
    ASSERT_FALSE(given.ok());
    EXPECT_EQ(given.error().field, "maps.texelMm");
    // Only the leading digits are compared, because the exact count depends on how the grids round
    // their cell numbers.
    EXPECT_TRUE(given.error().message.starts_with("200 mm gives 25")) << given.error().message;
    EXPECT_TRUE(given.error().message.ends_with(" texels (at most 1500000); use larger texels"));

    // The automatic size is about √(26024 / 300000) ≈ 0.29 m, which still gives over 11 million
    // texels. It is refused like a given size and not enlarged until it fits.
    auto automatic = MapOptions::texel_for(MapOptions{}, m, "doc.maps");
    ASSERT_FALSE(automatic.ok());
    EXPECT_EQ(automatic.error().field, "doc.maps.texelMm");
}

}  // namespace
}  // namespace oreth::maps
