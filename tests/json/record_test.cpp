/*
 * Checks record specs and tagged unions, mostly through a Light record that holds a Shape union. A
 * union picks its alternative by the "kind" key, which may come anywhere in the object, so the
 * rest of the body is held as generic values until the kind is known and then read from that copy.
 * This is why faults in a held body carry the position of the union's end, while faults in the raw
 * text keep their own. The later tests cover array forms, enumerations, the nesting limit, number
 * forms and unions inside unions.
 */
#include "json/record.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/read.h"

namespace oreth::json {
namespace {

struct Pt {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Pt&, const Pt&) = default;
};

const RecordSpec<Pt>& pt_spec() {
    static const auto spec = RecordSpec<Pt>("PointMm", Unknown::skip).field("x", &Pt::x).field("y", &Pt::y);
    return spec;
}
Status read_json(In& in, Pt& out) { return pt_spec().read(in, out); }

struct PointShape {};
struct LineShape {
    std::vector<Pt> path;
    bool closed = false;
    std::optional<double> width_mm;
};
struct RectShape {
    double length_mm = 0.0;
    double width_mm = 0.0;
};
struct DiskShape {
    double diameter_mm = 0.0;
};
using Shape = std::variant<PointShape, LineShape, RectShape, DiskShape>;

// The order of the variants is the order of the names in the unknown-variant message. The second
// name given to each body appears in messages as ShapeDto::Disk and the like.
const UnionSpec<Shape>& shape_spec() {
    static const auto spec =
        UnionSpec<Shape>("ShapeDto")
            .unit_variant<PointShape>("point")
            .variant("line", RecordSpec<LineShape>::variant("ShapeDto", "Line")
                                 .field("path", &LineShape::path)
                                 .field("closed", &LineShape::closed, defaulted)
                                 .field("widthMm", &LineShape::width_mm, defaulted))
            .variant("rect", RecordSpec<RectShape>::variant("ShapeDto", "Rect")
                                 .field("lengthMm", &RectShape::length_mm)
                                 .field("widthMm", &RectShape::width_mm))
            .variant("disk", RecordSpec<DiskShape>::variant("ShapeDto", "Disk")
                                 .field("diameterMm", &DiskShape::diameter_mm));
    return spec;
}

enum class Format { ies, ldt };
// Matched to Format by position, so both lists must keep the same order: index 1 is "ldt" and
// Format::ldt.
constexpr std::array<std::string_view, 2> format_names{"ies", "ldt"};

// A fresh Light holds a PointShape, the variant's first alternative, until a shape is read. The
// fields follow the same order as in the spec.
struct Light {
    std::string id;
    Shape shape;
    std::optional<Pt> position;
    double mounting_height_mm = 0.0;
    double rotation_deg = 0.0;
    double tilt_deg = 0.0;
    double dimming = 0.0;
    std::optional<double> lumens;
    Format format = Format::ies;
    bool cove = false;
};

// Ten fields, whose order fixes the array form. Shape has no read_json overload, so its field
// names a reader explicitly, as does the enumeration.
const RecordSpec<Light>& light_spec() {
    static const auto spec =
        RecordSpec<Light>("LightDto")
            .field("id", &Light::id)
            .field("shape", &Light::shape, required, [](In& in, Shape& s) { return shape_spec().read(in, s); })
            .field("position", &Light::position, defaulted)
            .field("mountingHeightMm", &Light::mounting_height_mm)
            .field("rotationDeg", &Light::rotation_deg, defaulted)
            .field("tiltDeg", &Light::tilt_deg, defaulted)
            .field("dimming", &Light::dimming)
            .field("lumens", &Light::lumens, defaulted)
            .field("format", &Light::format, required, enum_reader<Format>(format_names))
            .field("cove", &Light::cove, defaulted);
    return spec;
}
Status read_json(In& in, Light& out) { return light_spec().read(in, out); }

// Gives "ok" or the message with its position, for comparison against the tables below.
std::string outcome(std::string_view text) {
    auto r = parse<Light>(text);
    return r.ok() ? "ok" : r.error().to_string();
}

// A light around a shape; the shape starts at column 18.
std::string with_shape(const std::string& shape) {
    // 18 characters come before the shape, so a fault n characters into it is at column 18 + n:
    // after "[]" that is 20.
    return R"({"id":"a","shape":)" + shape + R"(,"mountingHeightMm":1,"dimming":1,"format":"ies"})";
}

TEST(Union, ReadsEachVariantInAnyKeyOrder) {
    // "kind" comes last, so the path has to be held before its type is known. The points mix the
    // array and object forms, and the extra "z" is skipped in the held copy as well.
    auto line = parse<Light>(with_shape(R"({"path":[[0,0],{"x":1000,"y":0,"z":5}],"kind":"line"})"));
    ASSERT_TRUE(line.ok()) << line.error().to_string();
    const auto& l = std::get<LineShape>(line->shape);
    EXPECT_EQ(l.path, (std::vector<Pt>{{0, 0}, {1000, 0}}));
    EXPECT_FALSE(l.closed);
    EXPECT_FALSE(l.width_mm);

    // The unknown radiusMm is passed over, as variant bodies are built without a strict setting
    // here. The negative diameter is accepted: the spec checks types, not ranges.
    auto disk = parse<Light>(with_shape(R"({"kind":"disk","diameterMm":-5e2,"radiusMm":3})"));
    ASSERT_TRUE(disk.ok()) << disk.error().to_string();
    EXPECT_EQ(std::get<DiskShape>(disk->shape).diameter_mm, -500.0);

    // In array form the kind must come first, followed by the fields in spec order: length, then
    // width.
    auto rect = parse<Light>(with_shape(R"(["rect", 600, 300])"));
    ASSERT_TRUE(rect.ok()) << rect.error().to_string();
    EXPECT_EQ(std::get<RectShape>(rect->shape).width_mm, 300.0);

    // A unit variant has no fields, so other keys are ignored, however deeply nested.
    auto point = parse<Light>(with_shape(R"({"kind":"point","anything":[[[]]]})"));
    ASSERT_TRUE(point.ok()) << point.error().to_string();
    EXPECT_TRUE(std::holds_alternative<PointShape>(point->shape));
}

TEST(Union, ReportsFaultsOfHeldBodiesAfterTheUnion) {
    struct Case {
        std::string shape;
        std::string message;
    };
    // Faults in the tag or in the raw text are reported where they occur: the second "kind" at 39,
    // 1e999 at 51. A fault in the held body waits for the union's end: the repeated diameterMm is
    // reported at 63, after the closing brace. A held list has a known length, so [1, 2, 3] for a
    // point says "invalid length 3" and not "trailing characters". In the last case the unclosed
    // shape swallows the light's remaining keys and its brace, so it is the light that runs out of
    // text, at 96.
    const Case cases[] = {
        {R"({"kind":"line"})", "missing field `path` at line 1 column 33"},
        {R"({"kind":"rect"})", "missing field `lengthMm` at line 1 column 33"},
        {R"({"kind":"oval"})", "unknown variant `oval`, expected one of `point`, `line`, `rect`, `disk` at line 1 column 32"},
        {R"({"kind":5})", "invalid type: integer `5`, expected variant identifier at line 1 column 27"},
        {R"({"kind":"disk","kind":"disk"})", "duplicate field `kind` at line 1 column 39"},
        {R"({"diameterMm":1})", "missing field `kind` at line 1 column 34"},
        {R"([])", "missing field `kind` at line 1 column 20"},
        {R"(5)", "invalid type: integer `5`, expected internally tagged enum ShapeDto at line 1 column 19"},
        {R"({"kind":"disk","diameterMm":1,"diameterMm":2})", "duplicate field `diameterMm` at line 1 column 63"},
        {R"({"kind":"disk","diameterMm":"1"})", "invalid type: string \"1\", expected f64 at line 1 column 50"},
        {R"(["disk"])", "invalid length 0, expected struct variant ShapeDto::Disk with 1 element at line 1 column 26"},
        {R"(["disk", 1, 2])", "invalid length 2, expected 1 element in sequence at line 1 column 32"},
        {R"(["point", 1])", "invalid length 1, expected 0 elements in sequence at line 1 column 30"},
        {R"(["line", [[1, 2, 3]]])", "invalid length 3, expected 2 elements in sequence at line 1 column 39"},
        {R"(["line", [[1]]])", "invalid length 1, expected struct PointMm with 2 elements at line 1 column 33"},
        {R"({"kind":"line","path":5})", "invalid type: integer `5`, expected a sequence at line 1 column 42"},
        {R"({"kind":"line","path":[[1,2]],"closed":null})", "invalid type: null, expected a boolean at line 1 column 62"},
        {R"({"kind":"line","path":[[-1,2.5]],"widthMm":null})", "ok"},
        {R"({"kind":"disk","diameterMm":1e999})", "number out of range at line 1 column 51"},
        {R"({"kind":"disk","diameterMm":1)", "EOF while parsing an object at line 1 column 96"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        EXPECT_EQ(outcome(with_shape(c.shape)), c.message);
    }
}

// In array form a missing defaulted field is passed over, and the length reported is the index of
// the first required field without a value, not the number of values given.
TEST(Record, ArrayFormSkipsDefaultsAndNamesTheFirstMissingRequiredKey) {
    EXPECT_EQ(outcome(R"(["a", ["point"], null, 1, 0, 0, 1, null, "ldt"])"), "ok");
    // Five values are given. The sixth field, tiltDeg, has a default, so the one that fails is
    // dimming at index 6.
    EXPECT_EQ(outcome(R"(["a", ["point"], null, 1, 0])"),
              "invalid length 6, expected struct LightDto with 10 elements at line 1 column 28");
    // Two values are given. position at index 2 is defaulted, so mountingHeightMm at index 3 is
    // the first one missing.
    EXPECT_EQ(outcome(R"(["a", ["point"]])"),
              "invalid length 3, expected struct LightDto with 10 elements at line 1 column 16");
    EXPECT_EQ(outcome(R"(["a", ["point"], null, 1, 0, 0, 1, null, "ldt", false, 7])"),
              "trailing characters at line 1 column 56");
    EXPECT_EQ(outcome(R"({"id":"a","shape":["point"],"mountingHeightMm":1})"), "missing field `dimming` at line 1 column 49");
    // A default stands in for an absent key, not for null: rotationDeg is a plain number and
    // refuses it.
    EXPECT_EQ(outcome(R"({"id":"a","shape":["point"],"mountingHeightMm":1,"rotationDeg":null})"),
              "invalid type: null, expected f64 at line 1 column 67");
    // An enumeration value may also be written as an object with the name as its key and null as
    // its value.
    auto light = parse<Light>(R"(["a", ["point"], [1, 2], 1, 0, 0, 0.5, null, {"ldt": null}])");
    ASSERT_TRUE(light.ok()) << light.error().to_string();
    EXPECT_EQ(light->format, Format::ldt);
    EXPECT_EQ(light->position, (Pt{1, 2}));
}

TEST(Record, EnumerationsNameTheAcceptedValues) {
    const std::string head = R"({"id":"a","shape":["point"],"mountingHeightMm":1,"dimming":1,"format":)";
    // Names are matched with regard to case. The head is 70 characters long, and the column points
    // at the end of the refused value.
    EXPECT_EQ(outcome(head + R"("IES"})"), "unknown variant `IES`, expected `ies` or `ldt` at line 1 column 75");
    EXPECT_EQ(outcome(head + R"(true})"), "invalid type: boolean `true`, expected `ies` or `ldt` at line 1 column 74");
    EXPECT_EQ(outcome(head + R"({"ies": 1}})"), "invalid type: integer `1`, expected unit at line 1 column 79");
}

TEST(Record, NestingStopsAtTheBudgetAlsoInsideSkippedValues) {
    auto nested = [](int levels) { return std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']'); };
    // The outline corner's unknown key holds the arrays: the corner itself is level 2.
    auto corner = [&](int levels) { return "[{\"x\":1,\"y\":2,\"z\":" + nested(levels) + "}]"; };
    // The limit is 127 levels. The list and the corner take two, so 125 more fit and 126 do not.
    EXPECT_TRUE(parse<std::vector<Pt>>(corner(125)).ok());
    auto deep = parse<std::vector<Pt>>(corner(126));
    ASSERT_FALSE(deep.ok());
    // The limit is hit at the opening bracket of level 128: 18 characters come before the arrays,
    // and 18 + 126 = 144. Skipped values must count, or deep nesting could hide under an unknown
    // key.
    EXPECT_EQ(deep.error().to_string(), "recursion limit exceeded at line 1 column 144");
    EXPECT_TRUE(parse<Value>(nested(127)).ok());
    EXPECT_EQ(parse<Value>(nested(128)).error().to_string(), "recursion limit exceeded at line 1 column 128");
    // Buffered union bodies count their nesting too.
    const std::string in_shape = with_shape("{\"kind\":\"point\",\"x\":" + nested(126) + "}");
    // The light and its shape take two levels, so the last of the 126 arrays is level 128, at
    // column 18 + 20 + 126 = 164.
    EXPECT_EQ(outcome(in_shape), "recursion limit exceeded at line 1 column 164");
}

TEST(Record, BufferedBodiesKeepNumberForms) {
    // Integers are kept exactly up to the ends of the 64-bit ranges: the fifth item is the largest
    // unsigned value and the sixth the smallest signed one. One step further, the last item
    // becomes floating point.
    auto v = parse<Value>(R"([1, -1, -0, 1.5, 18446744073709551615, -9223372036854775808, -9223372036854775809])");
    ASSERT_TRUE(v.ok());
    const auto& items = v->items;
    EXPECT_EQ(items[0].number.kind, Number::Kind::unsigned_int);
    EXPECT_EQ(items[1].number.kind, Number::Kind::signed_int);
    // An integer zero has no sign, so -0 is kept as floating point to preserve it.
    EXPECT_EQ(items[2].number.kind, Number::Kind::floating);
    EXPECT_TRUE(std::signbit(items[2].number.f));
    EXPECT_EQ(items[3].number.kind, Number::Kind::floating);
    EXPECT_EQ(items[4].number.u, 18446744073709551615u);
    EXPECT_EQ(items[5].number.kind, Number::Kind::signed_int);
    EXPECT_EQ(items[6].number.kind, Number::Kind::floating);
    EXPECT_EQ(items[6].number.f, -9223372036854775809.0);
    auto dup = parse<Value>(R"({"a":1,"a":2})");
    ASSERT_TRUE(dup.ok());
    // A generic value keeps both members of a repeated key; it is a record that refuses the second
    // one.
    EXPECT_EQ(dup->members.size(), 2u);
}

struct Counted {
    std::uint64_t edge = 0;
};

TEST(Record, CountsNameTheirExpectation) {
    // The name passed to count_reader is the type shown in messages. Being static, the spec can be
    // used in the lambda below without a capture.
    static const auto spec = RecordSpec<Counted>("Counted").field("edge", &Counted::edge, required, count_reader("u64"));
    auto read = [](std::string_view text) {
        auto r = parse_with<Counted>(text, [](In& in, Counted& out) { return spec.read(in, out); });
        return r.ok() ? std::to_string(r->edge) : r.error().description;
    };
    EXPECT_EQ(read(R"({"edge": 3})"), "3");
    EXPECT_EQ(read(R"({"edge": -3})"), "invalid value: integer `-3`, expected u64");
    // 3.0 is refused although it is whole, because its written form makes it floating point.
    EXPECT_EQ(read(R"({"edge": 3.0})"), "invalid type: floating point `3.0`, expected u64");
}

// Its spec rejects unknown keys, which shows that a strict record stays strict when it is read
// from a held body.
struct Strict {
    double a = 0.0;
};
struct Holder {
    Strict strict;
    Shape inner;
};
using Outer = std::variant<Holder>;

TEST(Union, ReadsRecordsAndUnionsNestedInAHeldBody) {
    static const auto strict = RecordSpec<Strict>("Strict").field("a", &Strict::a);
    // A union with a single alternative, whose body holds both a record and another union. The
    // inner union is therefore read from values already held by the outer one, not from the text.
    static const auto outer =
        UnionSpec<Outer>("Outer").variant(
            "holder", RecordSpec<Holder>::variant("Outer", "Holder")
                          .field("strict", &Holder::strict, required,
                                 [](In& in, Strict& out) { return strict.read(in, out); })
                          .field("inner", &Holder::inner, required,
                                 [](In& in, Shape& out) { return shape_spec().read(in, out); }));
    // Every fault inside the held body points just after the outer closing brace.
    auto read = [](std::string_view text) -> std::string {
        auto r = parse_with<Outer>(text, [](In& in, Outer& out) { return outer.read(in, out); });
        return r.ok() ? "ok" : r.error().to_string();
    };
    // The inner kind follows its diameter, so key order is free at this depth too.
    EXPECT_EQ(read(R"({"kind":"holder","strict":{"a":1},"inner":{"diameterMm":2,"kind":"disk"}})"), "ok");
    EXPECT_EQ(read(R"(["holder",[1],["rect",1,2]])"), "ok");
    // The text is 58 characters up to the outer closing brace; the blank after it does not move
    // the column.
    EXPECT_EQ(read(R"({"kind":"holder","strict":{"a":1,"b":2},"inner":["point"]} )"),
              "unknown field `b`, expected `a` at line 1 column 58");
    // Read directly from text, a repeated "kind" is reported at the key itself. Here the inner
    // union is already held, so the fault moves to the outer end at 72.
    EXPECT_EQ(read(R"({"kind":"holder","strict":{"a":1},"inner":{"kind":"disk","kind":"rect"}})"),
              "duplicate field `kind` at line 1 column 72");
    EXPECT_EQ(read(R"({"kind":"holder","strict":{"a":1},"inner":{}})"), "missing field `kind` at line 1 column 45");
    EXPECT_EQ(read(R"({"kind":"holder","strict":{"a":1},"inner":7})"),
              "invalid type: integer `7`, expected internally tagged enum ShapeDto at line 1 column 44");
    // The diameter is a double, so an unsigned integer at the top of the 64-bit range is accepted
    // and converted.
    EXPECT_EQ(read(R"({"kind":"holder","strict":{"a":-1},"inner":["disk", 18446744073709551615]})"), "ok");
    EXPECT_EQ(read(R"({"kind":"holder","strict":{"a":true},"inner":["point"]})"),
              "invalid type: boolean `true`, expected f64 at line 1 column 55");
}

}  // namespace
}  // namespace oreth::json
