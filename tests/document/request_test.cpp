/*
 * Checks read_doc_request, which turns a whole request text into a DocRequest or an error. Most
 * texts are put together by body(), which wraps a small project and two ids and lets each test
 * splice in further members. Successful reads are compared with one another, so the object form,
 * the array form and written-out defaults must all give equal requests.
 */
#include "document/request.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace oreth::document {
namespace {

// The project has no floors, yet requests naming floor F and space S are read without error: the
// ids are not looked up at this stage.
constexpr std::string_view doc = R"({"schema": "tolvanes.project/1", "version": 4,
  "settings": {"workPlaneMm": 800, "maintenanceFactor": 0.8}, "fixtures": [], "floors": []})";

// The text in rest lands straight after the spaceId value, so it must be empty or begin with a
// comma. An empty rest leaves just the three required members.
std::string body(std::string_view rest) {
    return R"({"doc": )" + std::string(doc) + R"(, "floorId": "F", "spaceId": "S")" + std::string(rest) + "}";
}

TEST(DocRequestReader, ReadsTheMembersWithDefaultsForFilesAndOptions) {
    auto r = read_doc_request(body(""));
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    EXPECT_EQ(r->doc.version, 4u);
    EXPECT_EQ(r->floor_id, "F");
    EXPECT_EQ(r->space_id, "S");
    EXPECT_TRUE(r->files.empty());
    EXPECT_EQ(r->options, DocOptions{});
    // Every option at its default, exactly as an empty object; the array form of three values.
    auto empty = read_doc_request(body(R"(, "options": {}, "files": {})"));
    ASSERT_TRUE(empty.ok()) << empty.error().to_string();
    EXPECT_EQ(*empty, *r);
    auto array = read_doc_request("[" + std::string(doc) + R"(, "F", "S"])");
    ASSERT_TRUE(array.ok()) << array.error().to_string();
    EXPECT_EQ(*array, *r);
    // The blank after the closing bracket is deliberate input: white space may follow the request
    // in the array form too.
    auto five = read_doc_request("[" + std::string(doc) + R"(, "F", "S", {"a": "x"}, {"glare": true}] )");
    ASSERT_TRUE(five.ok()) << five.error().to_string();
    EXPECT_EQ(five->files.at("a").view(), "x");
    EXPECT_TRUE(five->options.glare);
}

TEST(DocRequestReader, FilesAreStringsByIdAndARepeatedIdKeepsItsLastText) {
    auto r = read_doc_request(body(R"(, "files": {"b": "one", "a": "two", "b": "three"})"));
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    ASSERT_EQ(r->files.size(), 2u);
    // Entries are ordered by id, not by place in the text, so a comes first although b was written
    // before it.
    EXPECT_EQ(r->files.begin()->first, "a");
    EXPECT_EQ(r->files.at("b").view(), "three");
}

TEST(DocRequestReader, RefusesWrongShapesWithTheReadersMessages) {
    struct Case {
        std::string text;
        std::string_view message;
    };
    // A repeated member is reported as soon as it is met, while missing ones are noticed at the
    // end of the object. That is why the row with two floorId members names the duplicate although
    // doc and spaceId are absent too.
    const Case cases[] = {
        {"null", "invalid type: null, expected struct DocRequest at line 1 column 4"},
        {"[" + std::string(doc) + R"(, "F"])", "invalid length 2, expected struct DocRequest with 5 elements"},
        {R"({"spaceId": "S", "floorId": "F"})", "missing field `doc`"},
        {R"({"floorId": "F", "floorId": "G"})", "duplicate field `floorId`"},
        {body(R"(, "extra": 1)"),
         "unknown field `extra`, expected one of `doc`, `floorId`, `spaceId`, `files`, `options`"},
        {body(R"(, "files": {"a": 5})"), "invalid type: integer `5`, expected a string"},
        {body(R"(, "files": ["a"])"), "invalid type: sequence, expected a map"},
        {body(R"(, "files": null)"), "invalid type: null, expected a map"},
        {body(R"(, "options": null)"), "invalid type: null, expected struct DocOptions"},
        {body("") + " x", "trailing characters"},
        {"[" + std::string(doc) + R"(, "F", "S", {}, {}, 1])", "trailing characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = read_doc_request(c.text);
        ASSERT_FALSE(r.ok());
        // rfind with start 0 can match only at the very beginning, so this is a prefix test. The
        // error text goes on with line and column, which only the null row spells out.
        EXPECT_EQ(r.error().to_string().rfind(c.message, 0), 0u) << r.error().to_string();
    }
    // Only white space may follow.
    EXPECT_TRUE(read_doc_request(body("") + " \t\r\n").ok());
}

}  // namespace
}  // namespace oreth::document
