/*
 * Reads and writes the small room records, such as points, boxes, obstacles, apertures and drops,
 * and pins what the readers accept and how they report faults. Records can be given as an object
 * with named keys or as an array in field order. A point in millimetres drops unknown keys, while
 * the other records tested with one refuse it. Good texts are compared as values, and bad ones go
 * through tables of message, line and column. Some tests drive the reader by hand to cover
 * buffered values, null and lists.
 */
#include "space/room_dto.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "json/reader.h"
#include "json/writer.h"
#include "support/read_cases.h"

namespace oreth::space {
namespace {

using testing::expect_read_failures;
using testing::read_ok;

TEST(PointMm, ReadsObjectAndArrayFormsAlike) {
    const PointMm want{1000.0, 2000.0};
    EXPECT_EQ(read_ok<PointMm>(R"({"x":1000,"y":2000})"), want);
    // Keys may come in either order, but the array form is fixed as x, then y.
    EXPECT_EQ(read_ok<PointMm>(R"({"y":2000,"x":1000})"), want);
    EXPECT_EQ(read_ok<PointMm>("[1000, 2000]"), want);
    EXPECT_EQ(read_ok<PointMm>("[1e3, 2000.0]"), want);
}

TEST(PointMm, DropsUnknownKeysWhateverTheirValue) {
    const PointMm want{1.5, -2.0};
    EXPECT_EQ(read_ok<PointMm>(R"({"x":1.5,"z":3,"y":-2})"), want);
    // A dropped value may itself be nested, so the reader has to skip a whole balanced structure
    // and then go on with the next key. The key x2 also shows that names are matched in full and
    // not by prefix.
    EXPECT_EQ(read_ok<PointMm>(R"({"label":{"a":[1,{"b":null}]},"x":1.5,"y":-2,"x2":"q"})"), want);
}

TEST(PointMm, ReportsShapeFaultsWithTheirPosition) {
    // Scalars of the wrong type are placed at their last character, so null ends at 9, but a
    // sequence is reported before it is entered, at 5. A duplicate key is placed just before its
    // colon, so one space moves the fault from 16 to 17. An array that is too long fails as
    // trailing characters, because the text reader stops after two elements and expects the
    // bracket.
    expect_read_failures<PointMm>({
        {"[1000]", "invalid length 1, expected struct PointMm with 2 elements", 1, 6},
        {"[1,2,3]", "trailing characters", 1, 6},
        {"[1,2,]", "trailing comma", 1, 6},
        {R"j({"x":1})j", "missing field `y`", 1, 7},
        {R"j({"y":1})j", "missing field `x`", 1, 7},
        {R"j({"x":1,"y":2,"x":3})j", "duplicate field `x`", 1, 16},
        {R"j({"x":1,"y":2,"x" :1})j", "duplicate field `x`", 1, 17},
        {R"j({"x":null,"y":2})j", "invalid type: null, expected f64", 1, 9},
        {R"j({"x":true,"y":2})j", "invalid type: boolean `true`, expected f64", 1, 9},
        {R"j({"x":[1],"y":2})j", "invalid type: sequence, expected f64", 1, 5},
        {R"j("p")j", R"j(invalid type: string "p", expected struct PointMm)j", 1, 3},
        {"null", "invalid type: null, expected struct PointMm", 1, 4},
        {R"j({"x":1,"y":2)j", "EOF while parsing an object", 1, 12},
        {R"j({"x":1 "y":2})j", "expected `,` or `}`", 1, 8},
        {R"j({"x" 1})j", "expected `:`", 1, 6},
        {"{x:1}", "key must be a string", 1, 2},
        {R"j({"x":1,"y":2,})j", "trailing comma", 1, 14},
        {R"j({"x":1,)j", "EOF while parsing a value", 1, 7},
        {"[1", "EOF while parsing a list", 1, 2},
        {R"j({"x":1e400,"y":2})j", "number out of range", 1, 10},
        {R"j({"x":1,"y":2,"z":[1,2}]})j", "expected `,` or `]`", 1, 22},
        {R"j({"x":1,"y":2,"z":nul})j", "expected ident", 1, 21},
        {R"j({
  "x": 1,
  "y": 2,
  "y" : 3
})j", "duplicate field `y`", 4, 6},
    });
}

TEST(PointMm, CountsNestingInsideDroppedValues) {
    // The point takes level 1, so the 127th bracket enters level 128.
    const std::string deep = R"({"x":1,"y":2,"q":)" + std::string(127, '[') + std::string(127, ']') + "}";
    // The text before the brackets is 17 characters long, so the fault at the 127th bracket falls
    // on column 17 + 127 = 144.
    auto r = json::parse<PointMm>(deep);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().description, "recursion limit exceeded");
    EXPECT_EQ(r.error().column, 17u + 127u);
    // With 126 brackets the deepest level is 127, which is accepted. The point is complete, so the
    // read succeeds and the dropped key leaves no trace in the value.
    const std::string fits = R"({"x":1,"y":2,"q":)" + std::string(126, '[') + std::string(126, ']') + "}";
    EXPECT_EQ(read_ok<PointMm>(fits), (PointMm{1.0, 2.0}));
}

TEST(PointMm, ReadsBufferedPathWithCountedLengthFault) {
    // The value is captured first and then read from memory. The 4 and 9 given to the input stand
    // in for a text position, since a buffered value is no longer tied to the reader's place.
    json::Reader reader(R"([[0,0],{"x":-1,"y":2.5,"z":9},[18446744073709551615,-3]])");
    auto value = reader.capture();
    ASSERT_TRUE(value.ok());
    json::In in(*value, 4, 9);
    auto path = PointMm::deserialize_content(in);
    ASSERT_TRUE(path.ok()) << path.error().to_string();
    ASSERT_EQ(path->size(), 3u);
    EXPECT_EQ((*path)[1], (PointMm{-1.0, 2.5}));
    // The integer is 2 to the power 64 minus 1, which a double can't hold exactly. The literal in
    // the check rounds in the same way, so the comparison is exact.
    EXPECT_EQ((*path)[2], (PointMm{18446744073709551615.0, -3.0}));

    json::Reader long_reader("[[0,0],[1,2,3]]");
    auto long_value = long_reader.capture();
    ASSERT_TRUE(long_value.ok());
    json::In long_in(*long_value, 4, 9);
    auto bad = PointMm::deserialize_content(long_in);
    ASSERT_FALSE(bad.ok());
    // A buffered array has a known length, so the fault can name 3 elements. Its position is the 4
    // and 9 passed in, not a place inside the array.
    EXPECT_EQ(bad.error().description, "invalid length 3, expected 2 elements in sequence");
    EXPECT_EQ(bad.error().line, 4u);
    EXPECT_EQ(bad.error().column, 9u);

    // The same point read from text is a trailing-characters fault.
    auto text = json::parse<std::vector<PointMm>>("[[0,0],[1,2,3]]");
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().description, "trailing characters");
}

TEST(PointMm, WritesCompactObjectWithShortestNumbers) {
    struct Case { PointMm p; const char* json; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Whole numbers keep a decimal part, so 1000 is written as 1000.0, and negative zero keeps its
    // sign. JSON has no form for NaN or infinity, so both become null, and such a point can't be
    // read back, because the reader refuses null for a coordinate.
    for (const Case& c : {Case{{1000.0, 2000.5}, R"({"x":1000.0,"y":2000.5})"},
                          Case{{0.1, -0.0}, R"({"x":0.1,"y":-0.0})"},
                          Case{{nan, inf}, R"({"x":null,"y":null})"}}) {
        SCOPED_TRACE(c.json);
        json::Writer w;
        PointMm::serialize(c.p, w);
        EXPECT_EQ(w.str(), c.json);
    }
    json::Writer w;
    // The points are written one after the other with no separator from the caller, so the writer
    // itself has to put the comma between array elements.
    w.begin_array();
    PointMm::serialize({1.0, 2.0}, w);
    PointMm::serialize({3.0, 4.0}, w);
    w.end_array();
    EXPECT_EQ(w.str(), R"([{"x":1.0,"y":2.0},{"x":3.0,"y":4.0}])");
}

TEST(PointDto, RejectsUnknownKeysAndShortArrays) {
    EXPECT_EQ(read_ok<std::vector<PointDto>>(R"([{"x":1,"y":2,"z":3},[4,5,6]])"),
              (std::vector<PointDto>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_TRUE(read_ok<std::vector<PointDto>>("[]").empty());
    // Unlike a point in millimetres, this record refuses an unknown key, at the end of the key's
    // name. The rows also cover the list around it: null is no list, and a missing bracket, a
    // trailing comma and a missing comma have different messages.
    expect_read_failures<std::vector<PointDto>>({
        {R"j([{"x":1,"y":2,"z":3,"w":4}])j", "unknown field `w`, expected one of `x`, `y`, `z`", 1, 23},
        {"[[1,2]]", "invalid length 2, expected struct PointDto with 3 elements", 1, 6},
        {"[[1,2,3,4]]", "trailing characters", 1, 9},
        {"null", "invalid type: null, expected a sequence", 1, 4},
        {R"j([{"x":1,"y":2,"z":3})j", "EOF while parsing a list", 1, 20},
        {R"j([{"x":1,"y":2,"z":3},])j", "trailing comma", 1, 22},
        {R"j([{"x":1,"y":2,"z":3} {}])j", "expected `,` or `]`", 1, 22},
    });
}

TEST(BoxDto, TakesDefaultsForOptionalKeys) {
    // The z inside the position is dropped, because the position is a point in millimetres and
    // follows that type's lenient rule even within a strict record.
    const BoxDto box = read_ok<BoxDto>(R"({"position":{"x":1000,"y":500,"z":7},"size":{"w":1200,"d":600,"h":750}})");
    EXPECT_EQ(box.id, std::nullopt);
    EXPECT_EQ(box.position, (PointMm{1000, 500}));
    EXPECT_EQ(box.rotation_deg, 0.0);
    EXPECT_EQ(box.size, (SizeDto{1200, 600, 750}));
    EXPECT_EQ(box.mount_mm, std::nullopt);
    EXPECT_EQ(box.reflectance, std::nullopt);
    EXPECT_EQ(read_ok<BoxDto>(R"({"position":[1000,500],"size":[1200,600,750],"mountMm":null,"reflectance":null})"), box);
    // The array starts with null for the absent id and may stop after the size. Rotation has to be
    // written as 0 here, since a later element can't be given without the earlier ones.
    EXPECT_EQ(read_ok<BoxDto>("[null,[1000,500],0,[1200,600,750]]"), box);
    const BoxDto full = read_ok<BoxDto>(R"(["desk",[1000,500],30,[1200,600,750],100,0.4])");
    EXPECT_EQ(full, (BoxDto{"desk", {1000, 500}, 30, {1200, 600, 750}, 100.0, 0.4}));
}

TEST(BoxDto, ReportsFaultsWithTheirPosition) {
    // The length in the message is the index of the first required element that is missing, not
    // the count given. An empty array reports 1, because the id at index 0 is optional and the
    // position at 1 is not; with id and position present it reports 3, because rotation has a
    // default and size is next. A rotation may be left out but not be null.
    expect_read_failures<BoxDto>({
        {"[", "EOF while parsing a list", 1, 1},
        {R"j({"position":[1,2]})j", "missing field `size`", 1, 18},
        {R"j({"id":"b"})j", "missing field `position`", 1, 10},
        {"[]", "invalid length 1, expected struct BoxDto with 6 elements", 1, 2},
        {"[null]", "invalid length 1, expected struct BoxDto with 6 elements", 1, 6},
        {"[null,[1,2]]", "invalid length 3, expected struct BoxDto with 6 elements", 1, 12},
        {"[null,[1,2],0]", "invalid length 3, expected struct BoxDto with 6 elements", 1, 14},
        {"[null,[1,2],0,[3,4,5],null,0.5,7]", "trailing characters", 1, 32},
        {R"j({"position":[1,2],"size":[3,4,5],"rotationDeg":null})j", "invalid type: null, expected f64", 1, 51},
        {R"j({"id":5,"position":[1,2],"size":[3,4,5]})j", "invalid type: integer `5`, expected a string", 1, 7},
        {R"j({"position":[1,2],"size":[3,4,5],"colour" :1})j", "unknown field `colour`, expected one of `id`, `position`, `rotationDeg`, `size`, `mountMm`, `reflectance`", 1, 42},
        {R"j({"position":[1,2],"size":{"w":1,"d":2,"h":3,"x":1}})j", "unknown field `x`, expected one of `w`, `d`, `h`", 1, 47},
        {R"j({"position":[1,2],"size":[3,4]})j", "invalid length 2, expected struct SizeDto with 3 elements", 1, 30},
        {R"j({"position":[1,2],"size":{"w":1,"d":2}})j", "missing field `h`", 1, 38},
        {R"j({"position":[1,2],"size":[3,4,5],"size":[3,4,5]})j", "duplicate field `size`", 1, 39},
        {R"j({"position":[1],"size":[3,4,5]})j", "invalid length 1, expected struct PointMm with 2 elements", 1, 15},
        {R"j({"position":[1,2],"size":"big"})j", R"j(invalid type: string "big", expected struct SizeDto)j", 1, 30},
        {"7", "invalid type: integer `7`, expected struct BoxDto", 1, 1},
    });
}

TEST(FixedDto, ArrayFormNeedsReflectanceAfterOptionalMount) {
    // The fifth element is null because the optional mount comes before the required reflectance.
    // In array form it needs a placeholder, while the object form below can leave it out.
    const FixedDto item = read_ok<FixedDto>("[null,null,[[0,0],[1000,0],[1000,1000]],2000,null,0.5]");
    EXPECT_EQ(item.mount_mm, std::nullopt);
    EXPECT_EQ(item.height_mm, 2000.0);
    EXPECT_EQ(item.reflectance, 0.5);
    EXPECT_EQ(item.outline.size(), 3u);
    EXPECT_EQ(read_ok<FixedDto>(R"({"reflectance":0.5,"heightMm":2000,"outline":[{"x":0,"y":0,"q":1},[1000,0],[1000,1000]]})"),
              item);
    // Id and name are optional, so arrays of zero, one and two elements all report length 2, the
    // index of the outline. After the height, both four and five elements report 5, because the
    // mount is optional and the reflectance at index 5 is what is missing.
    expect_read_failures<FixedDto>({
        {"[]", "invalid length 2, expected struct FixedDto with 6 elements", 1, 2},
        {"[null]", "invalid length 2, expected struct FixedDto with 6 elements", 1, 6},
        {"[null,null]", "invalid length 2, expected struct FixedDto with 6 elements", 1, 11},
        {"[null,null,[[0,0],[1000,0],[1000,1000]]]", "invalid length 3, expected struct FixedDto with 6 elements", 1, 40},
        {"[null,null,[[0,0],[1000,0],[1000,1000]],2000]", "invalid length 5, expected struct FixedDto with 6 elements", 1, 45},
        {"[null,null,[[0,0],[1000,0],[1000,1000]],2000,null]", "invalid length 5, expected struct FixedDto with 6 elements", 1, 50},
        {R"j({"outline":[[0,0],[1000,0],[1000,1000]],"heightMm":2000})j", "missing field `reflectance`", 1, 56},
        {R"j({"outline":[[0,0],[1000,0],[1000,1000]],"heightMm":2000,"reflectance":0.5,"colour":1})j", "unknown field `colour`, expected one of `id`, `name`, `outline`, `heightMm`, `mountMm`, `reflectance`", 1, 82},
        {R"j({"outline":null,"heightMm":2000,"reflectance":0.5})j", "invalid type: null, expected a sequence", 1, 15},
    });
}

TEST(ObstacleDto, ArrayFormNeedsIdAndNameElements) {
    const ObstacleDto o = read_ok<ObstacleDto>("[null,null,[[0,0],[1000,0],[1000,1000]]]");
    EXPECT_EQ(o.id, std::nullopt);
    EXPECT_EQ(o.name, std::nullopt);
    EXPECT_EQ(o.outline, (std::vector<PointMm>{{0, 0}, {1000, 0}, {1000, 1000}}));
    // One corner is enough for the reader, which does not ask whether an outline encloses an area.
    // The tag on the corner is dropped.
    EXPECT_EQ(read_ok<ObstacleDto>(R"({"id":"c1","name":"column","outline":[{"x":0,"y":0,"tag":"a"}]})"),
              (ObstacleDto{"c1", "column", {{0, 0}}}));
    // An array that starts directly with the outline fails at column 1, since the first element is
    // taken as the id and has to be a string or null. There is no guessing by type: leading
    // optional fields need their nulls.
    expect_read_failures<ObstacleDto>({
        {"[[[0,0],[1000,0],[1000,1000]]]", "invalid type: sequence, expected a string", 1, 1},
        {"[null,null]", "invalid length 2, expected struct ObstacleDto with 3 elements", 1, 11},
        {R"j({"name":"pillar"})j", "missing field `outline`", 1, 17},
        {R"j({"outline":[[0,0],[1000,0],[1000,1000]],"height":1})j", "unknown field `height`, expected one of `id`, `name`, `outline`", 1, 48},
        {R"j({"outline":[[0,0],[1,2,3]]})j", "trailing characters", 1, 24},
    });
}

TEST(ApertureDto, EdgeIsACount) {
    EXPECT_EQ(read_ok<ApertureDto>(R"({"edge":1000,"fromMm":100,"toMm":900.5,"sillMm":0,"headMm":2.1e3})"),
              (ApertureDto{1000, 100, 900.5, 0, 2100}));
    // This is the largest 64-bit count and has to arrive exactly, so it can't have passed through
    // a double on the way.
    EXPECT_EQ(read_ok<ApertureDto>("[18446744073709551615,0,1,2,3]").edge, 18446744073709551615u);
    // One more than that maximum no longer fits an integer, is read as floating point and is
    // refused in its rounded form. 1e0 is refused too, although its value is 1, because the
    // exponent makes it a floating-point number.
    expect_read_failures<ApertureDto>({
        {R"j({"edge":1.5,"fromMm":0,"toMm":900,"sillMm":0,"headMm":2100})j", "invalid type: floating point `1.5`, expected usize", 1, 11},
        {R"j({"edge":-1,"fromMm":0,"toMm":900,"sillMm":0,"headMm":2100})j", "invalid value: integer `-1`, expected usize", 1, 10},
        {R"j({"edge":"1","fromMm":0,"toMm":900,"sillMm":0,"headMm":2100})j", R"j(invalid type: string "1", expected usize)j", 1, 11},
        {R"j({"edge":1e0,"fromMm":0,"toMm":900,"sillMm":0,"headMm":2100})j", "invalid type: floating point `1.0`, expected usize", 1, 11},
        {R"j({"edge":18446744073709551616})j", "invalid type: floating point `18446744073709552000.0`, expected usize", 1, 28},
        {"[0,0,900,0]", "invalid length 4, expected struct ApertureDto with 5 elements", 1, 11},
        {R"j({"edge":0,"fromMm":0,"toMm":900,"sillMm":0})j", "missing field `headMm`", 1, 43},
        {R"j({"edge":0,"widthMm":900})j", "unknown field `widthMm`, expected one of `edge`, `fromMm`, `toMm`, `sillMm`, `headMm`", 1, 19},
    });
}

TEST(DropDto, OpeningsAreListsOfPoints) {
    EXPECT_TRUE(read_ok<DropDto>(R"({"mm":200,"openings":[]})").openings.empty());
    // The openings come before the height in this text, and the first corner has an extra key, yet
    // the result must equal the plain array form below.
    const DropDto d = read_ok<DropDto>(R"({"openings":[[{"x":0,"y":0,"z":1},[100,0],[100,100]]],"mm":200})");
    EXPECT_EQ(d, (DropDto{200, {{{0, 0}, {100, 0}, {100, 100}}}}));
    EXPECT_EQ(read_ok<DropDto>("[200,[[[0,0],[100,0],[100,100]]]]"), d);
    // Openings are a list of lists. A single point where an outline belongs is refused as a map,
    // at column 22, which is the bracket just before it. An empty list is valid, but leaving the
    // key out or giving null is not.
    expect_read_failures<DropDto>({
        {R"j({"mm":200,"openings":[{"x":0,"y":0}]})j", "invalid type: map, expected a sequence", 1, 22},
        {R"j({"mm":200})j", "missing field `openings`", 1, 10},
        {R"j({"mm":200,"openings":[],"depth":1})j", "unknown field `depth`, expected `mm` or `openings`", 1, 31},
        {R"j({"mm":200,"openings":null})j", "invalid type: null, expected a sequence", 1, 25},
    });
}

TEST(CovePocketDto, RejectsKeysOutsideItsTwo) {
    EXPECT_EQ(read_ok<CovePocketDto>(R"({"dropMm":100,"depthMm":200})"), (CovePocketDto{100, 200}));
    EXPECT_EQ(read_ok<CovePocketDto>("[100,200]"), (CovePocketDto{100, 200}));
    // A key that is unknown here fails even when both required values have already been read, so a
    // misspelt or misplaced setting does not pass unnoticed.
    expect_read_failures<CovePocketDto>({
        {R"j({"dropMm":100,"depthMm":200,"heightMm":1})j", "unknown field `heightMm`, expected `dropMm` or `depthMm`", 1, 38},
        {"[100]", "invalid length 1, expected struct CovePocketDto with 2 elements", 1, 5},
    });
}

TEST(FurnitureDto, NeedsItemsEvenWhenEmpty) {
    // An empty list is a valid set of furniture, but the key itself has to be there. A fault
    // inside an item is reported at that item's closing brace, as with the missing size at column
    // 46.
    EXPECT_TRUE(read_ok<FurnitureDto>(R"({"reflectance":0.5,"items":[]})").items.empty());
    expect_read_failures<FurnitureDto>({
        {R"j({"reflectance":0.5})j", "missing field `items`", 1, 19},
        {R"j({"reflectance":0.5,"items":[],"boxes":[]})j", "unknown field `boxes`, expected `reflectance` or `items`", 1, 37},
        {R"j({"reflectance":0.5,"items":[{"position":[1,2]}]})j", "missing field `size`", 1, 46},
        {"[0.5]", "invalid length 1, expected struct FurnitureDto with 2 elements", 1, 5},
    });
}

TEST(RoomRecords, OptionalReadersTakeNullAsNone) {
    json::Reader r("null");
    json::In in(r);
    auto drop = DropDto::deserialize_option(in);
    ASSERT_TRUE(drop.ok());
    EXPECT_EQ(*drop, std::nullopt);
    // The optional reader takes the array form as well, so null is the one input here that gives
    // an empty result.
    json::Reader r2(R"([5, 6])");
    json::In in2(r2);
    auto cove = CovePocketDto::deserialize_option(in2);
    ASSERT_TRUE(cove.ok());
    EXPECT_EQ(*cove, (CovePocketDto{5, 6}));
    json::Reader r3("null");
    json::In in3(r3);
    // The list reader has no empty state besides an empty array, so null is a fault here and not
    // zero apertures.
    auto list = ApertureDto::deserialize_vec(in3);
    ASSERT_FALSE(list.ok());
    EXPECT_EQ(list.error().description, "invalid type: null, expected a sequence");
}

}  // namespace
}  // namespace oreth::space
