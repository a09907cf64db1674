/*
 * Checks that unions, records and maps read from JSON text give the same values and messages as
 * when they are read from a buffered Value. Union texts go through from_text and from_whole, which
 * share the spec built in body_spec, so a difference between them points at how members are held
 * while the tag is still unknown, not at the field rules. Other tests pin what may be thrown away
 * early: skipped members still have syntax and depth checked, and an outline keeps just enough for
 * error messages. The record and map tests fix the rules for short arrays, defaults, nulls and
 * repeated keys.
 */
#include "json/record.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/read.h"
#include "json/reader.h"
#include "json/value.h"

namespace oreth::json {
namespace {

enum class Format { ies, ldt };
// The names stand in enumerator order, ies at index 0 and ldt at index 1, so the two lists must
// grow together.
constexpr std::array<std::string_view, 2> format_names{"ies", "ldt"};
Status read_json(In& in, Format& out) { return read_enum(in, out, format_names, "enum Format"); }

// Comparing two Body values checks that the same alternative is active and then calls its own ==,
// so each body needs an equality operator.
struct FileBody {
    Format format = Format::ies;
    std::string file_id;
    friend bool operator==(const FileBody&, const FileBody&) = default;
};
struct PathBody {
    std::vector<double> path;
    // Being optional gives an explicit null somewhere to land; the defaulted mark in body_spec
    // concerns an absent key instead.
    std::optional<bool> closed;
    friend bool operator==(const PathBody&, const PathBody&) = default;
};
// This is the body whose spec passes Unknown::reject, so stray members cannot be forgotten before
// the tag is seen. In {"a":1,"b":[[2]],"c":3,"kind":"strict"} the tag comes last, yet b must still
// be known by then.
struct StrictBody {
    double a = 0.0;
    friend bool operator==(const StrictBody&, const StrictBody&) = default;
};
using Body = std::variant<FileBody, PathBody, StrictBody>;

// The function-local static is built on the first call and then shared, so the returned reference
// stays valid for later tests.
const UnionSpec<Body>& body_spec() {
    static const auto spec =
        UnionSpec<Body>("Dist")
            .variant("file", RecordSpec<FileBody>::variant("Dist", "File")
                                 .field("format", &FileBody::format)
                                 .field("fileId", &FileBody::file_id))
            .variant("path", RecordSpec<PathBody>::variant("Dist", "Path")
                                 .field("path", &PathBody::path)
                                 .field("closed", &PathBody::closed, defaulted))
            .variant("strict", RecordSpec<StrictBody>::variant("Dist", "Strict", Unknown::reject)
                                   .field("a", &StrictBody::a));
    return spec;
}

/// The union read from the text, which holds only what the variants read.
Result<Body> from_text(std::string_view text) {
    return parse_with<Body>(text, [](In& in, Body& out) { return body_spec().read(in, out); });
}

/// The same union read from a whole buffered copy of the text: every member held in full.
Result<Body> from_whole(std::string_view text) {
    auto v = parse<Value>(text);
    if (!v.ok()) return base::Err{std::move(v).error()};
    In in(*v, 1, 0);
    Body out;
    ORETH_JSON_TRY(body_spec().read(in, out));
    return out;
}

// The cases put the tag first, last and in between, and use both the object form and the array
// form with the tag as first element. Values of the wrong shape appear under keys that are held
// until the tag arrives. The two strict cases with both "zz" and a bad "a" swap the order of the
// faults, so which fault wins is compared as well.
TEST(UnionHold, ReadsAndFailsExactlyAsAWholeBufferedBody) {
    // Refused values of held keys must keep the message they had when held whole.
    const std::string_view cases[] = {
        R"({"kind":"file","format":"ies","fileId":"a"})",
        R"({"fileId":"a","format":{"ldt":null},"note":[[1],{"x":2}],"kind":"file"})",
        R"({"kind":"file","format":{"ies":null,"ldt":null},"fileId":"a"})",
        R"({"format":{"ies":[1,[2]]},"fileId":"a","kind":"file"})",
        R"({"format":{"ies":{"deep":[1]}},"fileId":"a","kind":"file"})",
        R"({"format":{"ies":"x"},"fileId":"a","kind":"file"})",
        R"({"format":{"zz":null},"fileId":"a","kind":"file"})",
        R"({"format":{},"fileId":"a","kind":"file"})",
        R"({"format":[["ies"]],"fileId":"a","kind":"file"})",
        R"({"format":"ies","fileId":["a",["b"]],"kind":"file"})",
        R"({"format":"ies","fileId":{"a":1},"kind":"file"})",
        R"({"format":"ies","fileId":"a","fileId":"b","kind":"file"})",
        R"({"format":"ies","kind":"file"})",
        R"({"kind":"path","path":[1,2,3],"closed":null,"format":7})",
        R"({"path":[1,"x"],"kind":"path"})",
        R"({"closed":[true],"path":[],"kind":"path"})",
        R"({"a":1,"kind":"strict"})",
        R"({"a":1,"b":[[2]],"c":3,"kind":"strict"})",
        R"({"kind":"strict","zz":1,"a":"x"})",
        R"({"kind":"strict","a":"x","zz":1})",
        R"({"format":"ies","kind":"strict","a":1})",
        R"(["file","ldt","b"])",
        R"(["file","ldt"])",
        R"(["file",{"ies":null,"x":1},"b"])",
        R"(["file","ldt",["b"]])",
        R"(["file","ldt","b",[[]],{},3])",
        R"(["file",5,"b",[[]],{},3])",
        R"(["path",[1,2],null,[[]],{}])",
        R"(["strict"])",
        R"(["strict",1,2])",
    };
    for (std::string_view text : cases) {
        SCOPED_TRACE(text);
        auto held = from_text(text);
        auto whole = from_whole(text);
        // The message picks the error from whichever side failed. GoogleTest evaluates it only
        // when the assertion fails, so error() is not called when both reads succeed.
        ASSERT_EQ(held.ok(), whole.ok()) << (held.ok() ? whole.error().to_string() : held.error().to_string());
        if (held.ok()) {
            EXPECT_EQ(*held, *whole);
        } else {
            EXPECT_EQ(held.error().description, whole.error().description);
            // Body faults are reported just after the union's closing bracket or brace.
            EXPECT_EQ(held.error().column, text.size());
        }
    }
}

// Throwing a member away must not mean skipping its checks. The first three texts break the syntax
// inside an unknown member, an array surplus and a held enum object, and each column is that of
// the offending character.
TEST(UnionHold, SkippedMembersStillHaveTheirSyntaxAndNestingChecked) {
    EXPECT_EQ(from_text(R"({"kind":"file","note":[1,,2],"format":"ies","fileId":"a"})").error().to_string(),
              "expected value at line 1 column 26");
    EXPECT_EQ(from_text(R"(["file","ies","a",[1 2]])").error().to_string(), "expected `,` or `]` at line 1 column 22");
    EXPECT_EQ(from_text(R"({"format":{"ies":null,"x":[}],"fileId":"a","kind":"file"})").error().to_string(),
              "expected value at line 1 column 28");
    // The union itself is level 1; level 128 is refused in a dropped member, a held outline
    // and an array surplus alike.
    auto nested = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
    for (const std::string& text :
         {R"({"kind":"file","format":"ies","fileId":"a","x":)" + nested(127) + "}",
          R"({"kind":"file","format":)" + nested(127) + R"(,"fileId":"a"})",
          R"(["file","ies","a",)" + nested(127) + "]"}) {
        SCOPED_TRACE(text.substr(0, 40));
        // Searching for the whole run of 127 brackets steps over the union's own opening bracket
        // in the array text, which is followed by a quote.
        const std::size_t bracket = text.find(std::string(127, '['));
        auto r = from_text(text);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().description, "recursion limit exceeded");
        // The index is zero-based and columns count from one, so bracket + 127 is the 127th
        // bracket of the run, which opens level 128.
        EXPECT_EQ(r.error().column, bracket + 127);
    }
    // With 126 brackets inside the union the deepest level is 127, the last one accepted, which
    // pins the limit from the other side.
    EXPECT_TRUE(from_text(R"({"kind":"file","format":"ies","fileId":"a","x":)" + nested(126) + "}").ok());
}

// A held value may be dropped except for what a later message can mention: its kind, its first key
// with the kind of that value, and whether a second key exists.
TEST(UnionHold, OutlineKeepsOnlyWhatMessagesNeed) {
    Reader r(R"({"a":[1,[2]],"b":{"c":1},"d":[3]})");
    auto v = r.capture_outline();
    ASSERT_TRUE(v.ok());
    // The text has three members but the outline stops storing after two, enough to tell a
    // single-key object from a longer one.
    ASSERT_EQ(v->members.size(), 2u);
    EXPECT_EQ(v->members[0].key, "a");
    EXPECT_EQ(v->members[0].value.kind, Value::Kind::array);
    EXPECT_TRUE(v->members[0].value.items.empty());
    EXPECT_EQ(v->members[1].key, "b");
    // The second member keeps its key alone; its object value {"c":1} is left as null.
    EXPECT_TRUE(v->members[1].value.is_null());
    Reader s(R"([{"x":1},2])");
    auto a = s.capture_outline();
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(a->kind, Value::Kind::array);
    EXPECT_TRUE(a->items.empty());
    // Although no items are stored, the whole array has been consumed, so nothing is left over for
    // finish to complain about.
    EXPECT_TRUE(s.finish().ok());
}

struct Parts {
    std::string id;
    std::optional<double> size_a;
    double defaulted_b = 7.0;
    std::optional<double> size_c;
    friend bool operator==(const Parts&, const Parts&) = default;
};

// The spec order gives the array positions: id 0, sizeA 1, b 2, sizeC 3. Moving a field changes
// which array texts are valid and the lengths in the messages.
const RecordSpec<Parts>& parts_spec() {
    static const auto spec = RecordSpec<Parts>("Parts", Unknown::skip)
                                 .field("id", &Parts::id)
                                 .field("sizeA", &Parts::size_a, needed_in_array)
                                 .field("b", &Parts::defaulted_b, defaulted)
                                 .field("sizeC", &Parts::size_c, needed_in_array);
    return spec;
}

TEST(Record, KeysNeededInArraysAreOptionalInObjects) {
    // Flattens a result to id/sizeA/b/sizeC, with "-" for an empty optional, or to the error text;
    // to_string prints six decimals, hence 7.000000.
    auto read = [](std::string_view text) -> std::string {
        auto r = parse_with<Parts>(text, [](In& in, Parts& out) { return parts_spec().read(in, out); });
        if (!r.ok()) return r.error().to_string();
        return r->id + "/" + (r->size_a ? std::to_string(*r->size_a) : "-") + "/" + std::to_string(r->defaulted_b) +
               "/" + (r->size_c ? std::to_string(*r->size_c) : "-");
    };
    EXPECT_EQ(read(R"({"id":"p"})"), "p/-/7.000000/-");
    EXPECT_EQ(read(R"({"id":"p","sizeA":null,"sizeC":2})"), "p/-/7.000000/2.000000");
    EXPECT_EQ(read(R"(["p",null,1,null])"), "p/-/1.000000/-");
    // The length reported is the index of the first needed element that is absent, here sizeA at
    // 1.
    EXPECT_EQ(read(R"(["p"])"), "invalid length 1, expected struct Parts with 4 elements at line 1 column 5");
    // A defaulted key does not let the array end when a needed one follows.
    EXPECT_EQ(read(R"(["p",3])"), "invalid length 3, expected struct Parts with 4 elements at line 1 column 7");
    EXPECT_EQ(read(R"(["p",3,1,2,9])"), "trailing characters at line 1 column 12");
    // The default stands in for an absent key, not for null, because b is a plain double.
    EXPECT_EQ(read(R"({"id":"p","b":null})"), "invalid type: null, expected f64 at line 1 column 18");
    // The same in a buffered value.
    auto v = parse<Value>(R"(["p",3])");
    ASSERT_TRUE(v.ok());
    In in(*v, 4, 9);
    Parts out;
    auto r = parts_spec().read(in, out);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), "invalid length 3, expected struct Parts with 4 elements at line 4 column 9");
}

using TextMap = std::map<std::string, double>;

// Covers the map reader on text and on a buffered Value, which must both let a later duplicate
// overwrite an earlier one.
TEST(Map, KeepsTheLastValueOfARepeatedKeyInKeyOrder) {
    auto m = parse<std::map<std::string, double>>(R"({"w2":1,"w1":0.5,"w1":0.6,"":3,"W1":4})");
    ASSERT_TRUE(m.ok()) << m.error().to_string();
    // std::map sorts by byte value, so the empty key comes first and "W1" precedes "w1"; w1 holds
    // 0.6, not 0.5.
    EXPECT_EQ(*m, (TextMap{{"", 3.0}, {"W1", 4.0}, {"w1", 0.6}, {"w2", 1.0}}));
    // A refused null is reported after its four characters are consumed, while a refused sequence
    // is reported before its bracket, at column 0.
    EXPECT_EQ(parse<TextMap>("null").error().to_string(),
              "invalid type: null, expected a map at line 1 column 4");
    EXPECT_EQ(parse<TextMap>("[]").error().to_string(),
              "invalid type: sequence, expected a map at line 1 column 0");
    EXPECT_EQ(parse<TextMap>(R"({"a":"x"})").error().to_string(),
              "invalid type: string \"x\", expected f64 at line 1 column 8");
    auto escaped = parse<std::map<std::string, std::string>>(R"({"a\"b":"t\nx","c":"d"})");
    ASSERT_TRUE(escaped.ok());
    EXPECT_EQ(escaped->at("a\"b"), "t\nx");
    auto v = parse<Value>(R"({"b":1,"a":2,"b":3})");
    ASSERT_TRUE(v.ok());
    In in(*v, 1, 0);
    std::map<std::string, double> out;
    ASSERT_TRUE(read_json(in, out).ok());
    EXPECT_EQ(out, (TextMap{{"a", 2.0}, {"b", 3.0}}));
}

}  // namespace
}  // namespace oreth::json
