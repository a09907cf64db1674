/*
 * Checks how the parts of a floor plan are read from JSON, each in object form and in positional
 * array form. The tests separate members that may be left out, members that may be null and
 * members that must be there, and fix the message and position for each refusal. Reading looks at
 * shape only: an outline without corners or a wall id that names nothing is accepted here.
 */
#include "document/plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/read_cases.h"

namespace oreth::document {
namespace {

using space::PointMm;
using testing::expect_read_failures;
using testing::read_ok;

TEST(DocPlanReader, EveryListDefaultsToEmptyButRefusesNull) {
    EXPECT_EQ(read_ok<DocPlan>("{}"), DocPlan{});
    EXPECT_EQ(read_ok<DocPlan>("[]"), DocPlan{});
    EXPECT_EQ(read_ok<DocPlan>(R"({"walls":[]})"), DocPlan{});
    // Two lists are given out of four. The array form may stop early, and the lists it does not
    // reach stay empty.
    EXPECT_EQ(read_ok<DocPlan>(R"([[],[]])"), DocPlan{});
    // Column 14 in the third row is where the fifth list begins, so the reader has taken four
    // lists and refuses the next value.
    expect_read_failures<DocPlan>({
        {R"({"walls":null})", "invalid type: null, expected a sequence", 1, 13},
        {R"({"walls":{}})", "invalid type: map, expected a sequence", 1, 9},
        {R"([[],[],[],[],[]])", "trailing characters", 1, 14},
        {R"(null)", "invalid type: null, expected struct DocPlan", 1, 4},
    });
}

TEST(DocPlanReader, WallsAndArcs) {
    const DocWall wall{"w", {0, 0}, {1000, 0}, 200, std::nullopt};
    // One wall in three spellings: arc left out, arc null, and the object form, where a point may
    // be an object or a pair of numbers, even within the same wall.
    EXPECT_EQ(read_ok<DocWall>(R"(["w",[0,0],[1000,0],200])"), wall);
    EXPECT_EQ(read_ok<DocWall>(R"(["w",[0,0],[1000,0],200,null])"), wall);
    EXPECT_EQ(read_ok<DocWall>(R"({"id":"w","a":{"x":0,"y":0},"b":[1000,0],"thicknessMm":200,"arc":null})"), wall);
    EXPECT_EQ(read_ok<DocWall>(R"(["w",[0,0],[1000,0],200,[120]])").arc, (DocArc{120}));
    // The key bulge is unknown to DocArc and is passed over, whereas the options and the furniture
    // option refuse unknown keys. The negative sagitta is kept as read.
    EXPECT_EQ(read_ok<std::optional<DocArc>>(R"({"sagittaMm":-3,"bulge":"left"})"), (DocArc{-3}));
    // Null means a straight wall, but an empty object or array for arc is an error, since an arc
    // needs its sagitta. In the third row the length 3 counts id, a and b; the thickness is the
    // first value that is missing and has no default.
    expect_read_failures<DocWall>({
        {R"({"id":"w","a":[0,0],"b":[1,0]})", "missing field `thicknessMm`", 1, 30},
        {R"({"id":"w","a":[0,0],"b":[1,0],"thicknessMm":1,"arc":{}})", "missing field `sagittaMm`", 1, 54},
        {R"(["w",[0,0],[1,0]])", "invalid length 3, expected struct DocWall with 5 elements", 1, 17},
        {R"(["w",[0,0],[1,0],1,[]])", "invalid length 0, expected struct DocArc with 1 element", 1, 21},
    });
}

TEST(DocPlanReader, ColumnsOpeningsAndFixedItems) {
    const auto columns = read_ok<std::vector<DocColumn>>(R"([{"outline":[[0,0]]},{"outline":[]}])");
    ASSERT_EQ(columns.size(), 2u);
    // A column without an id gets an empty string, not a made-up name. Writing null for the id is
    // refused below.
    EXPECT_EQ(columns[0].id, "");
    EXPECT_EQ(columns[1].id, "");
    const auto opening =
        read_ok<DocOpening>(R"({"id":"o","wallId":"nowhere","offsetMm":0,"widthMm":900,"sillMm":0,"headMm":2100})");
    EXPECT_FALSE(opening.kind);
    EXPECT_EQ(read_ok<DocOpening>(R"(["o","nowhere",null,0,900,0,2100])"), opening);
    // The outline is the only member a fixed item must have. In the array form it comes third, so
    // id and kind have to be written before it, with null allowed for kind.
    const auto only_outline = read_ok<DocFixedItem>(R"({"outline":[[0,0],[1,0],[1,1]]})");
    EXPECT_EQ(only_outline, (DocFixedItem{"", std::nullopt, {{0, 0}, {1, 0}, {1, 1}}, std::nullopt, std::nullopt}));
    EXPECT_EQ(read_ok<DocFixedItem>(R"(["k","counter",[[0,0]]])"),
              (DocFixedItem{"k", "counter", {{0, 0}}, std::nullopt, std::nullopt}));
    EXPECT_EQ(read_ok<DocFixedItem>(R"(["k",null,[],900])").height_mm, 900.0);
    // The reported length is the index of the first missing value without a default, not the
    // number of values written. For an empty array the id falls back to an empty string, and the
    // outline at index 1 stops the reading, hence "invalid length 1".
    expect_read_failures<DocColumn>({
        {R"({"id":"c"})", "missing field `outline`", 1, 10},
        {R"([])", "invalid length 1, expected struct DocColumn with 2 elements", 1, 2},
        {R"({"id":null,"outline":[]})", "invalid type: null, expected a string", 1, 10},
    });
    // The same counting applies here: ["o","w"] gives length 3 because kind, the third value, may
    // be missing and offsetMm at index 3 may not. In the first row headMm is absent as well, but
    // sillMm comes first and is the one named.
    expect_read_failures<DocOpening>({
        {R"({"id":"o","wallId":"w","offsetMm":0,"widthMm":1})", "missing field `sillMm`", 1, 48},
        {R"(["o","w"])", "invalid length 3, expected struct DocOpening with 7 elements", 1, 9},
        {R"(["o","w","door",1,2,3])", "invalid length 6, expected struct DocOpening with 7 elements", 1, 22},
    });
    expect_read_failures<DocFixedItem>({
        {R"(["",null])", "invalid length 2, expected struct DocFixedItem with 5 elements", 1, 9},
        {R"({"kind":"k"})", "missing field `outline`", 1, 12},
    });
}

TEST(FurnitureOptionReader, NeedsAReflectanceAndRefusesUnknownKeys) {
    EXPECT_EQ(read_ok<std::optional<FurnitureOption>>("null"), std::nullopt);
    EXPECT_EQ(read_ok<std::optional<FurnitureOption>>(R"({"reflectance":0.5})"), (FurnitureOption{0.5, {}}));
    // The items are keyed by name, so the second b replaces 0.2 with 0.4 and two entries remain.
    EXPECT_EQ(read_ok<std::optional<FurnitureOption>>(R"([0.5,{"b":0.2,"a":0.3,"b":0.4}])"),
              (FurnitureOption{0.5, {{"a", 0.3}, {"b", 0.4}}}));
    expect_read_failures<std::optional<FurnitureOption>>({
        {R"({})", "missing field `reflectance`", 1, 2},
        {R"({"x":1})", "unknown field `x`, expected `reflectance` or `items`", 1, 4},
        {R"([])", "invalid length 0, expected struct FurnitureOption with 2 elements", 1, 2},
        {R"({"reflectance":0.5,"items":{"a":null}})", "invalid type: null, expected f64", 1, 36},
        {R"({"reflectance":0.5,"items":null})", "invalid type: null, expected a map", 1, 31},
        {R"([0.5,{},1])", "trailing characters", 1, 9},
    });
}

}  // namespace
}  // namespace oreth::document
