/*
 * Checks how reader, input and photometry errors become the status, code, field, line and message
 * of an ApiError, and how that is written as JSON. The tests build an error through json, from,
 * photometry or internal, then look at its members or at the text of body(). The last test goes
 * one step further and turns the error into a Response. Bodies are compared as text, so key order
 * and the spelling of null count as part of the contract.
 */
#include "service/error.h"

#include <gtest/gtest.h>

#include "json/read.h"

namespace oreth::service {
namespace {

using photometry::PhotometryError;
using photometry::PhotometryErrorKind;
using space::InputError;

TEST(ErrorBody, WritesKeysInOrderWithNullsForAbsentFieldAndLine) {
    const ApiError e = ApiError::json(json::Error{"expected value", 1, 1});
    EXPECT_EQ(e.status, 400);
    EXPECT_EQ(e.body(),
              R"({"error":{"code":"invalid_json","field":null,"line":1,"message":"expected value at line 1 column 1"}})");
    const ApiError r = ApiError::from(InputError::range("apertures[2].sillMm", "-1 (must be >= 0)"));
    // The raw string needs the delimiter j because the message ends in a bracket followed by a
    // quote, which would close a plain raw string too early.
    EXPECT_EQ(r.body(),
              R"j({"error":{"code":"range","field":"apertures[2].sillMm","line":null,"message":"-1 (must be >= 0)"}})j");
}

TEST(ApiErrorJson, CarriesTheReadersMessageWithPositionAndTheLine) {
    struct Case {
        std::string body;
        std::uint64_t line;
        const char* message;
    };
    const Case cases[] = {
        {"ok", 1, "expected value at line 1 column 1"},
        {"", 1, "EOF while parsing a value at line 1 column 0"},
        {"{}\n  {}", 2, "trailing characters at line 2 column 3"},
        {"{\"a\":\n\"x\ny\"}", 3, "control character (\\u0000-\\u001F) found while parsing a string at line 3 column 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto read = json::parse<json::Value>(c.body);
        // Stops the test here if the text was accepted, since read.error() below needs a failed
        // read.
        ASSERT_FALSE(read.ok());
        const ApiError e = ApiError::json(read.error());
        EXPECT_EQ(e.status, 400);
        EXPECT_EQ(e.code, "invalid_json");
        EXPECT_EQ(e.field, std::nullopt);
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(e.message, c.message);
    }
    // Whitespace after the value, newlines included, is not a trailing character.
    EXPECT_TRUE(json::parse<json::Value>("{\"a\":1} \n\r\t\n").ok());
}

TEST(ErrorBody, EscapesLikeTheJsonWriter) {
    struct Case {
        std::string message;
        std::string written;
    };
    const Case cases[] = {
        {"say \"hi\"", R"("say \"hi\"")"},
        {"a\\b", R"("a\\b")"},
        {"line\nnext\r\t", R"("line\nnext\r\t")"},
        {"\b\f", R"("\b\f")"},
        {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"a/b \x7f", "\"a/b \x7f\""},
        {"(must be 5\u2013500 mm) 90\u00b0", "\"(must be 5\u2013500 mm) 90\u00b0\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const std::string body = ApiError::internal(c.message).body();
        EXPECT_EQ(body, R"({"error":{"code":"internal","field":null,"line":null,"message":)" + c.written + "}}");
    }
}

TEST(ErrorBody, WritesLargeLinesInDecimal) {
    // This is 2^64 - 1, which a double cannot hold exactly, so a writer that went through double
    // would print other digits. The comma in the searched text proves that the number ends there.
    ApiError e = ApiError::json(json::Error{"x", 18446744073709551615ull, 3});
    EXPECT_NE(e.body().find(R"("line":18446744073709551615,)"), std::string::npos);
}

TEST(ApiErrorFrom, MapsEveryInputErrorKindToItsCodeAndStatus) {
    struct Case {
        InputError in;
        std::uint16_t status;
        const char* code;
    };
    // Numeric is the one kind here that answers 500; the others are 422. The photometry_coded case
    // has a photometry code but no PhotometryError behind it, so its line stays empty as well.
    const Case cases[] = {
        {InputError::range("f", "m"), 422, "range"},
        {InputError::geometry("f", "m"), 422, "geometry"},
        {InputError::not_found("f", "m"), 422, "not_found"},
        {InputError::unsupported("f", "m"), 422, "unsupported"},
        {InputError(space::InputErrorKind::photometry_coded(PhotometryErrorKind::ZeroFlux), "f", "m"), 422,
         "zero_flux"},
        {InputError::numeric("f", "m"), 500, "numeric"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const ApiError e = ApiError::from(c.in);
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.field, "f");
        EXPECT_EQ(e.line, std::nullopt);
        EXPECT_EQ(e.message, "m");
    }
}

TEST(ApiErrorFrom, TakesLineFromCarriedPhotometryErrorButOwnFieldAndMessage) {
    const ApiError with = ApiError::from(InputError::photometry(
        "lights[0].photometry", PhotometryError(PhotometryErrorKind::NotANumber, "verticalAngles", 12, "bad number")));
    EXPECT_EQ(with.status, 422);
    EXPECT_EQ(with.code, "not_a_number");
    // The path given to InputError comes first and the field of the carried error follows after a
    // dot.
    EXPECT_EQ(with.field, "lights[0].photometry.verticalAngles");
    EXPECT_EQ(with.line, 12u);
    EXPECT_EQ(with.message, "bad number");
    const ApiError without = ApiError::from(InputError::photometry(
        "lights[1].photometry", PhotometryError(PhotometryErrorKind::ZeroFlux, "cdPerKlm", std::nullopt, "no light")));
    EXPECT_EQ(without.line, std::nullopt);
    EXPECT_NE(without.body().find(R"("line":null)"), std::string::npos);
}

TEST(ApiErrorPhotometry, UsesTheFileErrorsOwnFieldLineAndMessage) {
    // With no input path around it, the field stays the bare "beamDeg".
    const ApiError e = ApiError::photometry(PhotometryError(PhotometryErrorKind::Range, "beamDeg", std::nullopt, "too wide"));
    EXPECT_EQ(e.status, 422);
    EXPECT_EQ(e.body(), R"({"error":{"code":"range","field":"beamDeg","line":null,"message":"too wide"}})");
}

TEST(IntoResponse, SetsStatusJsonContentTypeAndNoOtherHeader) {
    const Response r = ApiError::from(InputError::numeric("result.x", "value NaN is not finite")).into_response();
    EXPECT_EQ(r.status, 500u);
    ASSERT_EQ(r.headers.size(), 1u);
    EXPECT_EQ(r.headers[0], (std::pair<std::string, std::string>{"content-type", "application/json"}));
    EXPECT_EQ(r.body, R"({"error":{"code":"numeric","field":"result.x","line":null,"message":"value NaN is not finite"}})");
}

}  // namespace
}  // namespace oreth::service
