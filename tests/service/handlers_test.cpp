/*
 * Calls the photometry_parse and photometry_generic handlers directly with request bodies, without
 * a server. Small IES texts are wrapped into JSON by quoted and parse_body, and the Response is
 * read back through read, at and number. Good answers are checked for key order, values and
 * headers, and bad ones for status, code, field, line and often the exact message. Unlike
 * exceptions, the lookup helpers here record a failure and let the test go on.
 */
#include "service/handlers.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/read.h"

namespace oreth::service::handlers {
namespace {

/// A relative-photometry IES file: one 1000 lm lamp, rotational, 1000 / 700 / 0 cd at 0 / 45 / 90.
constexpr const char* relative_ies =
    "IESNA:LM-63-2002\n"
    "[TEST] 1\n"
    "[MANUFAC] Oreth\n"
    "TILT=NONE\n"
    "1 1000 1 3 1 1 2 0.5 0.6 0\n"
    "1 1 42\n"
    "0 45 90\n"
    "0\n"
    "1000 700 0\n";

// A lamp lumen figure of -1 marks absolute photometry in the IES format: there is no lamp rating
// to compare with, so no output ratio can be formed.
constexpr const char* absolute_ies =
    "IESNA:LM-63-2002\n"
    "[TEST] 2\n"
    "TILT=NONE\n"
    "1 -1 1 3 1 1 2 0 0 0\n"
    "1 1 10\n"
    "0 45 90\n"
    "0\n"
    "1000 700 0\n";

// After TILT=INCLUDE come the geometry number, the count of pairs, three angles and their three
// factors, and only then the usual lamp line.
constexpr const char* tilted_ies =
    "IESNA:LM-63-2002\n"
    "[TEST] 3\n"
    "TILT=INCLUDE\n"
    "1\n"
    "3\n"
    "0 45 90\n"
    "1 0.9 0.8\n"
    "1 1000 1 3 1 1 2 0 0 0\n"
    "1 1 10\n"
    "0 45 90\n"
    "0\n"
    "1000 700 0\n";

/// A JSON string literal of a text.
std::string quoted(std::string_view text) {
    // Escapes newlines and quotes only. A test text with a backslash, tab or other control
    // character would give a broken or different JSON string.
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '"') out += "\\\"";
        else out += c;
    }
    return out + "\"";
}

std::string parse_body(std::string_view format, std::string_view text) {
    return R"({"format":")" + std::string(format) + R"(","text":)" + quoted(text) + "}";
}

json::Value read(const Response& r) {
    auto v = json::parse<json::Value>(r.body);
    EXPECT_TRUE(v.ok()) << r.body;
    // On a bad body the failure is recorded and an empty value returned, so the caller carries on
    // without touching a result that is not there.
    return v.ok() ? std::move(v).value() : json::Value{};
}

std::vector<std::string> keys(const json::Value& v) {
    std::vector<std::string> out;
    for (const auto& m : v.members) out.push_back(m.key);
    return out;
}

const json::Value& at(const json::Value& v, std::string_view key) {
    for (const auto& m : v.members)
        if (m.key == key) return m.value;
    // Static, so that the returned reference stays valid after the call. The failure is already
    // recorded here, so a later check that happens to pass on this value cannot hide the absent
    // key.
    static const json::Value none;
    ADD_FAILURE() << "no key " << key;
    return none;
}

double number(const json::Value& v) { return v.number.to_double(); }

void expect_fixed_headers(const Response& r) {
    ASSERT_EQ(r.headers.size(), 3u);
    EXPECT_EQ(r.headers[0], (std::pair<std::string, std::string>{"content-type", "application/json"}));
    EXPECT_EQ(r.headers[1], (std::pair<std::string, std::string>{"x-oreth-cache", "miss"}));
    // Called directly, the handler gives a constant cache state and a duration of 0.00, which is
    // why the whole header can be compared.
    EXPECT_EQ(r.headers[2], (std::pair<std::string, std::string>{"server-timing", "oreth;dur=0.00"}));
}

void expect_error(const Response& r, unsigned status, std::string_view body) {
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.body, body);
    ASSERT_EQ(r.headers.size(), 1u);
    EXPECT_EQ(r.headers[0].second, "application/json");
}

TEST(PhotometryParse, AnswersTheFileFactsSpreadAndTableInKeyOrder) {
    const Response r = photometry_parse(parse_body("ies", relative_ies));
    ASSERT_EQ(r.status, 200u) << r.body;
    expect_fixed_headers(r);
    const json::Value v = read(r);
    EXPECT_EQ(keys(v), (std::vector<std::string>{"format", "luminaireLumens", "lampLumens", "lightOutputRatio",
                                                 "watts", "openingMm", "keywords", "warnings", "spread", "table"}));
    EXPECT_EQ(at(v, "format").string, "ies");
    const double luminaire = number(at(v, "luminaireLumens"));
    EXPECT_GT(luminaire, 0.0);
    EXPECT_EQ(number(at(v, "lampLumens")), 1000.0);
    // Compared exactly, so the ratio must be the very double that the division gives, not a
    // rounded one.
    EXPECT_EQ(number(at(v, "lightOutputRatio")), luminaire / 1000.0);
    EXPECT_EQ(number(at(v, "watts")), 42.0);
    const auto& opening = at(v, "openingMm").items;
    ASSERT_EQ(opening.size(), 3u);
    // The 2 before the sizes in the file means metres, so 0.5 and 0.6 become 500 and 600 mm.
    EXPECT_DOUBLE_EQ(number(opening[0]), 500.0);  // 0.5 m wide
    EXPECT_DOUBLE_EQ(number(opening[1]), 600.0);
    const auto& kw = at(v, "keywords").items;
    // Only the bracketed lines count as keywords, each given as a pair of name and text; the TILT
    // line is not one of them.
    ASSERT_EQ(kw.size(), 2u);
    EXPECT_EQ(kw[0].items[0].string, "TEST");
    EXPECT_EQ(kw[0].items[1].string, "1");
    EXPECT_EQ(kw[1].items[0].string, "MANUFAC");
    EXPECT_EQ(kw[1].items[1].string, "Oreth");
    // Half of 1000 cd falls on the straight 700 -> 0 cd segment at 45 + 45 x 200/700 degrees;
    // a tenth at 45 + 45 x 600/700 degrees. Full angles, rounded to hundredths.
    const json::Value& spread = at(v, "spread");
    EXPECT_EQ(keys(spread), (std::vector<std::string>{"beamC0Deg", "beamC90Deg", "fieldC0Deg", "fieldC90Deg"}));
    // Half: 45 + 12.857 = 57.857 degrees, doubled to 115.714. A tenth: 45 + 38.571 = 83.571,
    // doubled to 167.143. The file has a single plane, so C0 and C90 must agree.
    EXPECT_EQ(number(at(spread, "beamC0Deg")), 115.71);
    EXPECT_EQ(number(at(spread, "beamC90Deg")), 115.71);
    EXPECT_EQ(number(at(spread, "fieldC0Deg")), 167.14);
    EXPECT_EQ(number(at(spread, "fieldC90Deg")), 167.14);
    const json::Value& table = at(v, "table");
    EXPECT_EQ(keys(table), (std::vector<std::string>{"symmetry", "cDeg", "gammaDeg", "cdPerKlm"}));
    EXPECT_EQ(at(table, "symmetry").string, "rotational");
    EXPECT_EQ(at(table, "cdPerKlm").items.size(), 1u);
}

TEST(PhotometryParse, AbsolutePhotometryHasNullLampLumensAndRatio) {
    const Response r = photometry_parse(parse_body("ies", absolute_ies));
    ASSERT_EQ(r.status, 200u) << r.body;
    const json::Value v = read(r);
    EXPECT_TRUE(at(v, "lampLumens").is_null());
    EXPECT_TRUE(at(v, "lightOutputRatio").is_null());
    EXPECT_GT(number(at(v, "luminaireLumens")), 0.0);
}

TEST(PhotometryParse, WritesTiltBetweenWarningsAndSpreadOnlyWhenTheFileHasIt) {
    const Response r = photometry_parse(parse_body("ies", tilted_ies));
    ASSERT_EQ(r.status, 200u) << r.body;
    const json::Value v = read(r);
    EXPECT_EQ(keys(v), (std::vector<std::string>{"format", "luminaireLumens", "lampLumens", "lightOutputRatio",
                                                 "watts", "openingMm", "keywords", "warnings", "tilt", "spread",
                                                 "table"}));
    EXPECT_NE(r.body.find(R"("tilt":{"geometry":1,"anglesDeg":[0.0,45.0,90.0],"factors":[1.0,0.9,0.8]})"),
              std::string::npos)
        << r.body;
    // Without tilt data the key is left out altogether, not written as null.
    EXPECT_EQ(photometry_parse(parse_body("ies", relative_ies)).body.find("tilt"), std::string::npos);
}

TEST(PhotometryParse, AcceptsTheArrayForm) {
    // In the array form the position stands for the name: format first, then text.
    const Response r = photometry_parse(R"(["ies",)" + quoted(relative_ies) + "]");
    EXPECT_EQ(r.status, 200u) << r.body;
}

TEST(PhotometryParse, AnswersReadingFailuresAsInvalidJson) {
    struct Case {
        std::string body;
        const char* message;
    };
    // The column is that of the last character read. In the first case the closing quote of "xml"
    // is character 15. An unknown or repeated key is reported at its own closing quote, before its
    // value is read, and a missing field at the closing brace.
    const Case cases[] = {
        {R"({"format":"xml","text":""})", "unknown variant `xml`, expected `ies` or `ldt` at line 1 column 15"},
        {R"({"format":"ies","text":"","extra":1})", "unknown field `extra`, expected `format` or `text` at line 1 column 33"},
        {"{}", "missing field `format` at line 1 column 2"},
        {R"({"text":""})", "missing field `format` at line 1 column 11"},
        {R"({"format":"ies","format":"ies"})", "duplicate field `format` at line 1 column 24"},
        {R"(["ies"])", "invalid length 1, expected struct ParseRequest with 2 elements at line 1 column 7"},
        {R"({"format":"ies","text":""} x)", "trailing characters at line 1 column 28"},
        {"ok", "expected value at line 1 column 1"},
        {"", "EOF while parsing a value at line 1 column 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const Response r = photometry_parse(c.body);
        EXPECT_EQ(r.status, 400u);
        const json::Value v = read(r);
        const json::Value& e = at(v, "error");
        EXPECT_EQ(at(e, "code").string, "invalid_json");
        EXPECT_TRUE(at(e, "field").is_null());
        EXPECT_EQ(number(at(e, "line")), 1.0);
        EXPECT_EQ(at(e, "message").string, c.message);
    }
}

TEST(PhotometryParse, AnswersAFileFaultWith422AndItsCodeFieldAndLine) {
    // The x stands where the number of vertical angles belongs. Its line, 3, is counted within the
    // IES text; the JSON body around it is a single line, since its newlines are escaped.
    const Response r = photometry_parse(parse_body("ies", "IESNA:LM-63-2002\nTILT=NONE\n1 1000 1 x 1 1 2 0 0 0\n"));
    EXPECT_EQ(r.status, 422u) << r.body;
    ASSERT_EQ(r.headers.size(), 1u);
    const json::Value v = read(r);
    const json::Value& e = at(v, "error");
    EXPECT_FALSE(at(e, "field").is_null());
    EXPECT_EQ(number(at(e, "line")), 3.0) << r.body;
    EXPECT_FALSE(at(e, "code").string.empty());
}

TEST(PhotometryGeneric, AnswersProfileShapeValuesPeakSpreadAndTable) {
    const Response r = photometry_generic(R"({"profile":"cosine-power","beamDeg":60,"lumens":2000})");
    ASSERT_EQ(r.status, 200u) << r.body;
    expect_fixed_headers(r);
    const json::Value v = read(r);
    EXPECT_EQ(keys(v), (std::vector<std::string>{"profile", "beamDeg", "exponent", "kickDeg", "peakCdPerKlm", "peakCd",
                                                 "spread", "table"}));
    EXPECT_EQ(at(v, "profile").string, "cosine-power");
    EXPECT_EQ(number(at(v, "beamDeg")), 60.0);
    // cos^p with cos^p(30 deg) = 1/2
    EXPECT_NEAR(number(at(v, "exponent")), -std::log(2.0) / std::log(std::cos(std::numbers::pi / 6.0)), 1e-12);
    const double peak = number(at(v, "peakCdPerKlm"));
    EXPECT_GT(peak, 0.0);
    // Candela per kilolumen times the lumens over 1000, so 2000 lm doubles the peak.
    EXPECT_EQ(number(at(v, "peakCd")), peak * 2000.0 / 1000.0);
    // The spread is given in hundredths of a degree, so it is compared with a small margin and not
    // exactly.
    EXPECT_NEAR(number(at(at(v, "spread"), "beamC0Deg")), 60.0, 0.011);
}

TEST(PhotometryGeneric, TakesNullOrMissingLumensAsAbsent) {
    // Covers null by name, a two-element array and null in third place: the array may stop before
    // lumens, but not before beamDeg.
    for (const char* body : {R"({"profile":"lambertian","beamDeg":120,"lumens":null})", R"(["lambertian",120])",
                             R"(["lambertian",120,null])"}) {
        SCOPED_TRACE(body);
        const Response r = photometry_generic(body);
        ASSERT_EQ(r.status, 200u) << r.body;
        EXPECT_TRUE(at(read(r), "peakCd").is_null());
    }
}

TEST(PhotometryGeneric, RejectsLumensNotAboveZeroBeforeLookingAtTheBeam) {
    struct Case {
        const char* body;
        const char* message;
    };
    // The third case has a beam of 9999 as well, yet the answer names lumens, which proves the
    // order of the checks. Negative zero is not above zero and keeps its sign in the message.
    for (const Case& c : {Case{R"({"profile":"batwing","beamDeg":90,"lumens":0})", "0 (must be > 0)"},
                          Case{R"({"profile":"batwing","beamDeg":90,"lumens":-2.5})", "-2.5 (must be > 0)"},
                          Case{R"({"profile":"batwing","beamDeg":9999,"lumens":-0.0})", "-0 (must be > 0)"}}) {
        SCOPED_TRACE(c.body);
        expect_error(photometry_generic(c.body), 422,
                     std::string(R"({"error":{"code":"range","field":"lumens","line":null,"message":")") + c.message +
                         "\"}}");
    }
}

TEST(PhotometryGeneric, AnswersABeamOutsideTheProfileWithThePhotometryError) {
    const Response r = photometry_generic(R"({"profile":"up-down","beamDeg":5})");
    EXPECT_EQ(r.status, 422u);
    // Taken by value, since the value returned by read ends with this statement.
    const json::Value e = at(read(r), "error");
    EXPECT_EQ(at(e, "code").string, "range");
    EXPECT_EQ(at(e, "field").string, "beamDeg");
    EXPECT_TRUE(at(e, "line").is_null());
}

TEST(PhotometryGeneric, AnswersReadingFailuresAsInvalidJson) {
    struct Case {
        const char* body;
        const char* message;
    };
    for (const Case& c : {
             Case{"{}", "missing field `profile` at line 1 column 2"},
             Case{R"({"profile":"washer"})", "missing field `beamDeg` at line 1 column 20"},
             Case{R"(["washer"])", "invalid length 1, expected struct GenericRequest with 3 elements at line 1 column 10"},
             Case{R"({"profile":"spot","beamDeg":30})", nullptr},
             Case{R"({"profile":"washer","beamDeg":"30"})", "invalid type: string \"30\", expected f64 at line 1 column 34"},
         }) {
        SCOPED_TRACE(c.body);
        const Response r = photometry_generic(c.body);
        EXPECT_EQ(r.status, 400u);
        const json::Value e = at(read(r), "error");
        EXPECT_EQ(at(e, "code").string, "invalid_json");
        if (c.message) EXPECT_EQ(at(e, "message").string, c.message);
        else EXPECT_EQ(at(e, "message").string.rfind("unknown variant `spot`, expected one of `cosine-power`", 0), 0u);
    }
}

}  // namespace
}  // namespace oreth::service::handlers
