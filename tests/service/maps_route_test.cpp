/*
 * Checks the maps route at three levels: the reader that turns a JSON body into a request, the
 * router entry, and the handler that answers with a result plus maps. Handler cases go through a
 * fixture that calls oreth_maps directly, with no socket or router between. The fixture's state
 * outlives a single post, so a repeated body inside one test can be answered from the cache.
 * Failed requests are expected to carry neither the cache header nor the timing header.
 */
#include "service/maps.h"

#include <optional>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "support/lit_rooms.h"
#include "support/run_to_end.h"

#include "service/state.h"

namespace oreth::service::maps {
namespace {

namespace asio = boost::asio;

using test::bad_room;
using test::lit_room;
using test::run_to_end;

// The text is spliced in unquoted, so the caller supplies raw JSON. An empty string leaves the
// member out altogether, which the reader treats differently from null: with_maps("") has just
// "space", while with_maps("null") ends in ,"maps":null} and is rejected.
std::string with_maps(std::string_view maps) {
    return std::string(R"({"space":)") + lit_room + (maps.empty() ? "" : R"(,"maps":)" + std::string(maps)) + "}";
}

// GoogleTest builds a new fixture for each test, so the cache starts empty every time and the
// first post of a body is a miss.
class MapsRoute : public ::testing::Test {
protected:
    Response post(std::string body) { return run_to_end(oreth_maps(Context{state_, blocking_}, std::move(body))); }
    AppState state_ = AppState::make_default();
    Blocking blocking_{2};
};

// header() gives a null pointer for an absent name, so a false result means that both headers are
// missing.
bool has_cache_or_timing(const Response& r) {
    return r.header("x-oreth-cache") != nullptr || r.header("server-timing") != nullptr;
}

TEST(SpaceMapsRequest, ReadsBothMembersOrTheArrayForm) {
    auto full = read_maps_request(with_maps(R"({"texelMm":50})"));
    ASSERT_TRUE(full.ok()) << full.error().to_string();
    EXPECT_EQ(full->maps->texel_mm, 50.0);
    auto none = read_maps_request(with_maps(""));
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->maps);
    // In the array form the members go by position. One element fills the space, and the absent
    // second one leaves maps empty, just as an omitted member does.
    auto one = read_maps_request(std::string("[") + lit_room + "]");
    ASSERT_TRUE(one.ok());
    EXPECT_FALSE(one->maps);
}

TEST(SpaceMapsRequest, RejectsWrongShapesWithTheReadersMessages) {
    struct Case {
        std::string text;
        std::string_view message;
    };
    // The positions are part of the expected text. {"maps":{}} is 11 characters long and the
    // missing space is reported at column 11, the closing brace, because the absence is known only
    // once the object ends. An empty message means that just the failure is checked.
    const Case cases[] = {
        {"[]", "invalid length 0, expected struct SpaceMapsRequest with 2 elements at line 1 column 2"},
        {"7", "invalid type: integer `7`, expected struct SpaceMapsRequest at line 1 column 1"},
        {R"({"maps":{}})", "missing field `space` at line 1 column 11"},
        {R"({"space":{},"extra":1})", ""},
        {with_maps("null"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = read_maps_request(c.text);
        ASSERT_FALSE(r.ok());
        if (!c.message.empty()) {
            EXPECT_EQ(r.error().to_string(), c.message);
        }
    }
    // These cases compare the description, which leaves out the position that to_string() appends.
    // For the null case that position would depend on the length of the room text.
    auto unknown = read_maps_request(R"({"extra":1})");
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().description, "unknown field `extra`, expected `space` or `maps`");
    auto null_maps = read_maps_request(with_maps("null"));
    ASSERT_FALSE(null_maps.ok());
    EXPECT_EQ(null_maps.error().description, "invalid type: null, expected struct MapOptionsDto");
}

TEST(MapsRouteTable, ServesTheMapsPathForPostOnly) {
    namespace http = boost::beast::http;
    const Router r = router(AppState::make_default());
    EXPECT_EQ(r.match(http::verb::post, "/v1/oreth/maps").kind, Match::Kind::Found);
    const Match get = r.match(http::verb::get, "/v1/oreth/maps");
    EXPECT_EQ(get.kind, Match::Kind::MethodNotAllowed);
    // The allowed method comes back with the mismatch, so a 405 answer can name it.
    EXPECT_EQ(get.allow, "POST");
}

TEST(MapsTiming, ShowsThreeMetricsWithTwoDecimals) {
    // A duration that rounds to nothing still appears: 0.004 is written as 0.00 and the metric is
    // not dropped.
    EXPECT_EQ(maps_timing(12.345, 10.0, 0.004), "oreth;dur=12.35, solve;dur=10.00, maps;dur=0.00");
}

TEST_F(MapsRoute, AnswersResultAndMapsWithMissThenHitAndThreeTimings) {
    const Response first = post(with_maps(R"({"texelMm":100})"));
    ASSERT_EQ(first.status, 200u) << first.body;
    // The headers are read by index below, so their order is checked too: content type, cache
    // state, timing.
    ASSERT_EQ(first.headers.size(), 3u);
    EXPECT_EQ(first.headers[0].second, "application/json");
    EXPECT_EQ(first.headers[1].second, "miss");
    const std::string& timing = first.headers[2].second;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(timing, m,
                                 std::regex(R"(oreth;dur=(\d+\.\d\d), solve;dur=(\d+\.\d\d), maps;dur=(\d+\.\d\d))")))
        << timing;
    // The total covers both parts, but each figure is rounded by itself. With 2.012 in total and
    // parts of 1.006 each, the header shows 2.01 against 1.01 + 1.01, which is 0.01 too little.
    // Shown values are multiples of 0.01, so the gap cannot be larger, and the extra 0.001 absorbs
    // floating-point error.
    EXPECT_GE(std::stod(m[1]) + 0.011, std::stod(m[2]) + std::stod(m[3]));
    EXPECT_TRUE(first.body.starts_with(R"({"result":{)"));
    EXPECT_NE(first.body.find(R"(,"maps":{"texelMm":100.0,"maintenanceFactor":0.8,"texels":)"), std::string::npos);

    // The body must be the same as the first one, since this post expects to find what that one
    // stored.
    const Response second = post(with_maps(R"({"texelMm":100})"));
    EXPECT_EQ(second.status, 200u);
    EXPECT_EQ(*second.header("x-oreth-cache"), "hit");
}

TEST_F(MapsRoute, AutomaticTexelsWithoutMapsOrWithEmptyOrNullTexel) {
    // A missing member, an empty object and an explicit null texel all mean automatic, which gives
    // 50 mm for this room. Null is accepted for the texel although it is refused for maps itself.
    for (const std::string_view maps : {std::string_view(""), std::string_view("{}"), std::string_view(R"({"texelMm":null})")}) {
        SCOPED_TRACE(maps);
        const Response r = post(with_maps(maps));
        ASSERT_EQ(r.status, 200u) << r.body;
        EXPECT_NE(r.body.find(R"("maps":{"texelMm":50.0,)"), std::string::npos);
    }
}

TEST_F(MapsRoute, TexelSizesOutside5To500MillimetresAreRangeErrors) {
    // The upper bound is inclusive, so exactly 500 succeeds.
    const Response largest = post(with_maps(R"({"texelMm":500})"));
    EXPECT_EQ(largest.status, 200u) << largest.body;
    // 5 mm passes the range check and meets this room's texel cap instead.
    const Response smallest = post(with_maps(R"({"texelMm":5})"));
    // "must be" is wording of the range message, so its absence shows that another check produced
    // this answer.
    EXPECT_EQ(smallest.body.find("must be"), std::string::npos) << smallest.body;
    struct Case {
        const char* texel;
        const char* shown;
    };
    // The message shows the parsed number, not the text that was sent: 1e3 comes back as 1000.
    for (const Case& c : {Case{"4.5", "4.5"}, Case{"600", "600"}, Case{"1e3", "1000"}}) {
        SCOPED_TRACE(c.texel);
        const Response r = post(with_maps(std::string(R"({"texelMm":)") + c.texel + "}"));
        EXPECT_EQ(r.status, 422u);
        EXPECT_EQ(r.body, std::string(R"({"error":{"code":"range","field":"maps.texelMm","line":null,"message":")") +
                              c.shown + " (must be 5\u2013500 mm)\"}}");
        EXPECT_FALSE(has_cache_or_timing(r));
    }
}

TEST_F(MapsRoute, TooManyTexelsIsARangeErrorAtTheMapsField) {
    const Response r = post(with_maps(R"({"texelMm":5})"));
    EXPECT_EQ(r.status, 422u);
    EXPECT_NE(r.body.find(R"("field":"maps.texelMm")"), std::string::npos) << r.body;
    // The field is the same as for a size out of range, so the message text is what tells the two
    // errors apart.
    EXPECT_NE(r.body.find("5 mm gives "), std::string::npos) << r.body;
    EXPECT_FALSE(has_cache_or_timing(r));
}

TEST_F(MapsRoute, BadJsonAndBadSpacesAnswerWithoutTimings) {
    // Two stages fail differently here. A body the reader refuses gets 400 with invalid_json,
    // while a well-formed body whose room breaks a value rule gets 422 and names the field.
    const Response null_maps = post(with_maps("null"));
    EXPECT_EQ(null_maps.status, 400u);
    EXPECT_NE(null_maps.body.find(R"("code":"invalid_json")"), std::string::npos);
    const Response extra = post(std::string(R"({"space":)") + lit_room + R"(,"other":1})");
    EXPECT_EQ(extra.status, 400u);
    EXPECT_FALSE(has_cache_or_timing(extra));
    const Response invalid = post(std::string(R"({"space":)") + bad_room + "}");
    EXPECT_EQ(invalid.status, 422u);
    EXPECT_NE(invalid.body.find(R"("field":"reflectance.ceiling")"), std::string::npos) << invalid.body;
    EXPECT_FALSE(has_cache_or_timing(invalid));
}

}  // namespace
}  // namespace oreth::service::maps
