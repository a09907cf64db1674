/*
 * Checks the Monte Carlo route from the JSON reader through the router table to the handler, which
 * solves the space first and then checks it with photons. That order shows in the error cases: a
 * body of the wrong shape fails before anything is computed, a bad space comes next, and bad
 * options are reported after the space has been solved. The size of the geometry cache serves as
 * evidence of how far a request got. The fixture calls the handler directly and keeps its state
 * between the posts of one test.
 */
#include "service/montecarlo.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>

#include "support/lit_rooms.h"
#include "support/run_to_end.h"

#include "service/state.h"

namespace oreth::service::montecarlo {
namespace {

namespace asio = boost::asio;
using oreth::montecarlo::read_montecarlo_request;

using test::bad_room;
using test::lit_room;
using test::run_to_end;

// Options are raw JSON, and an empty string leaves the member out. The room can be swapped so that
// a bad space and bad options meet in one body.
std::string with_options(std::string_view options, const char* room = lit_room) {
    return std::string(R"({"space":)") + room + (options.empty() ? "" : R"(,"montecarlo":)" + std::string(options)) +
           "}";
}

// State and pool belong to one test, so the cache sizes checked below count that test's posts
// alone.
class MonteCarloRoute : public ::testing::Test {
protected:
    // The cancel handle travels in the Context next to state and pool. Tests that do not care
    // about cancellation leave it at its default.
    Response post(std::string body, base::Cancel cancel = {}) {
        return run_to_end(oreth_montecarlo(Context{state_, blocking_, std::move(cancel)}, std::move(body)));
    }
    AppState state_ = AppState::make_default();
    Blocking blocking_{2};
};

// True if either header is present, so EXPECT_FALSE on it demands that both are absent.
bool has_cache_or_timing(const Response& r) {
    return r.header("x-oreth-cache") != nullptr || r.header("server-timing") != nullptr;
}

// The text of the JSON array that follows `"key":` after position `from`.
std::string array_after(const std::string& body, std::string_view key, std::size_t from = 0) {
    std::string marker = "\"";
    marker.append(key);
    marker.append("\":[");
    const auto at = body.find(marker, from);
    if (at == std::string::npos) return "";
    // The marker ends with the bracket, so stepping back one keeps it in the result. For "k":[1,2]
    // the marker is 5 long, begin is 4, the closing bracket is at 8 and 5 characters are returned:
    // [1,2]. The search stops at the first closing bracket, so the array must be flat.
    const auto begin = at + marker.size() - 1;
    return body.substr(begin, body.find(']', begin) - begin + 1);
}

TEST(MonteCarloRequest, ReadsBothMembersOrTheArrayFormWithDefaults) {
    auto full = read_montecarlo_request(with_options(R"({"photons":20000,"direct":"traced"})"));
    ASSERT_TRUE(full.ok()) << full.error().to_string();
    EXPECT_EQ(full->montecarlo.photons, 20'000u);
    EXPECT_EQ(full->montecarlo.direct, oreth::montecarlo::DirectMode::Traced);
    auto none = read_montecarlo_request(with_options(""));
    ASSERT_TRUE(none.ok());
    // An omitted member has to equal a default-constructed DTO, so a changed default does not
    // break this check.
    EXPECT_EQ(none->montecarlo, oreth::montecarlo::MonteCarloDto{});
    auto one = read_montecarlo_request(std::string("[") + lit_room + "]");
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(one->montecarlo, oreth::montecarlo::MonteCarloDto{});
    auto two = read_montecarlo_request(std::string("[") + lit_room + R"(,{"seed":7}])");
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(two->montecarlo.seed, 7u);
}

TEST(MonteCarloRequest, RejectsWrongShapesWithTheReadersMessages) {
    struct Case {
        std::string text;
        std::string_view description;
    };
    // The description is compared without its position. Where it is empty, just the refusal
    // matters: a negative photon count and the unknown option name photon.
    const Case cases[] = {
        {"[]", "invalid length 0, expected struct MonteCarloRequest with 2 elements"},
        {"7", "invalid type: integer `7`, expected struct MonteCarloRequest"},
        {R"({"montecarlo":{}})", "missing field `space`"},
        {R"({"extra":1})", "unknown field `extra`, expected `space` or `montecarlo`"},
        {with_options("null"), "invalid type: null, expected struct MonteCarloDto"},
        {with_options(R"({"photons":-1})"), ""},
        {with_options(R"({"photon":1})"), ""},
    };
    // A complete value followed by more text is refused as well; the reader must consume the whole
    // body.
    std::string trailing = with_options("{}");
    trailing += " x";
    EXPECT_FALSE(read_montecarlo_request(trailing).ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = read_montecarlo_request(c.text);
        ASSERT_FALSE(r.ok());
        if (!c.description.empty()) {
            EXPECT_EQ(r.error().description, c.description);
        }
    }
}

TEST(MonteCarloRouteTable, ServesThePathForPostOnlyAfterTheSpaceRoute) {
    namespace http = boost::beast::http;
    const Router r = router(AppState::make_default());
    EXPECT_EQ(r.match(http::verb::post, "/v1/oreth/montecarlo").kind, Match::Kind::Found);
    const Match get = r.match(http::verb::get, "/v1/oreth/montecarlo");
    EXPECT_EQ(get.kind, Match::Kind::MethodNotAllowed);
    EXPECT_EQ(get.allow, "POST");
    // If the montecarlo route were missing, mc would stay 0 and the first comparison would fail,
    // since no index is below 0.
    std::size_t space = 0, mc = 0, maps = 0;
    for (std::size_t i = 0; i < r.routes().size(); ++i) {
        if (r.routes()[i].path == "/v1/oreth/space") space = i;
        if (r.routes()[i].path == "/v1/oreth/montecarlo") mc = i;
        if (r.routes()[i].path == "/v1/oreth/maps") maps = i;
    }
    EXPECT_LT(space, mc);
    EXPECT_LT(mc, maps);
}

TEST_F(MonteCarloRoute, AnswersTheResultAndItsCheckWithTheComputingHeaders) {
    const Response first = post(with_options(R"({"photons":40000,"batches":4,"seed":3})"));
    ASSERT_EQ(first.status, 200u) << first.body;
    ASSERT_EQ(first.headers.size(), 3u);
    EXPECT_EQ(first.headers[0].second, "application/json");
    EXPECT_EQ(first.headers[1].second, "miss");
    EXPECT_TRUE(std::regex_match(first.headers[2].second, std::regex(R"(oreth;dur=\d+\.\d\d)"))) << first.headers[2].second;
    ASSERT_TRUE(first.body.starts_with(R"({"result":{"workPlane":)")) << first.body.substr(0, 80);
    // The leading brace closes the result object, so this match also proves that montecarlo
    // follows it directly. The unset direct option appears with its default, exact. The position
    // is kept for the search below.
    const auto mc = first.body.find(R"(},"montecarlo":{"photons":40000,"direct":"exact","emittedLm":2000.0,"escapedLm":0.0,"lostLm":0.0,"workPlane":{"mean":[)");
    ASSERT_NE(mc, std::string::npos) << first.body.substr(first.body.find("\"montecarlo\""), 200);
    // The check's deterministic column is the result's work plane as written.
    const std::string initial = array_after(first.body, "initial");
    // array_after returns an empty string for a missing key, so without this check two missing
    // arrays would compare equal.
    ASSERT_FALSE(initial.empty());
    // The search starts at mc so that it finds the array inside the check and not an earlier one.
    // Comparing text rather than numbers also requires both places to format values alike.
    EXPECT_EQ(array_after(first.body, "radiosity", mc), initial);
    EXPECT_TRUE(first.body.ends_with("}}"));

    const Response second = post(with_options(R"({"photons":40000,"batches":4,"seed":3})"));
    EXPECT_EQ(second.status, 200u);
    EXPECT_EQ(*second.header("x-oreth-cache"), "hit");
    // The body must repeat byte for byte, including the Monte Carlo figures, for the same seed,
    // photon count and batch count.
    EXPECT_EQ(second.body, first.body);
}

TEST_F(MonteCarloRoute, ABodyWithOnlyTheSpaceUsesTheDefaultOptions) {
    const Response r = post(with_options(""));
    ASSERT_EQ(r.status, 200u) << r.body;
    // The photon count and the mode are written out in the answer, so the defaults that were
    // applied can be read there.
    EXPECT_NE(r.body.find(R"(,"montecarlo":{"photons":4000000,"direct":"exact","emittedLm":2000.0,)"), std::string::npos);
}

TEST_F(MonteCarloRoute, OptionRangeErrorsComeAfterTheSpaceWasComputed) {
    const Response r = post(with_options(R"({"batches":100})"));
    EXPECT_EQ(r.status, 422u);
    // The raw string needs the x delimiter because the message contains a closing parenthesis
    // followed by a quote, which would end a plain R"( literal.
    EXPECT_EQ(r.body, R"x({"error":{"code":"range","field":"montecarlo.batches","line":null,"message":"100 (must be 2–64)"}})x");
    EXPECT_FALSE(has_cache_or_timing(r));
    EXPECT_EQ(state_.geometry_cache->size(), 1u);  // the space was computed first
    // Both options are out of range, and the answer names photons, so that check comes before the
    // one for batches.
    const Response photons = post(with_options(R"({"photons":9999,"batches":1})"));
    EXPECT_EQ(photons.status, 422u);
    EXPECT_NE(photons.body.find(R"("field":"montecarlo.photons")"), std::string::npos) << photons.body;
    // A bad space is reported before bad options.
    const Response both = post(with_options(R"({"batches":100})", bad_room));
    EXPECT_EQ(both.status, 422u);
    EXPECT_NE(both.body.find(R"("field":"reflectance.ceiling")"), std::string::npos) << both.body;
}

TEST_F(MonteCarloRoute, ShapeErrorsAnswer400BeforeAnyComputation) {
    // The last body shows that mode names are case-sensitive: Exact is refused where exact is the
    // accepted spelling.
    for (const std::string& body : {with_options(R"({"photons":-1})"), with_options("null"),
                                    std::string(R"({"space":)") + lit_room + R"(,"extra":1})", std::string("[]"),
                                    with_options(R"({"direct":"Exact"})")}) {
        // The bodies differ at their end, after the long room text, so the trace shows the last 40
        // characters. The size test keeps the unsigned subtraction from wrapping for the
        // two-character body [].
        SCOPED_TRACE(body.substr(body.size() > 40 ? body.size() - 40 : 0));
        const Response r = post(body);
        EXPECT_EQ(r.status, 400u);
        EXPECT_NE(r.body.find(R"("code":"invalid_json")"), std::string::npos) << r.body;
        EXPECT_FALSE(has_cache_or_timing(r));
    }
    // No body got as far as solving its space, so nothing was stored.
    EXPECT_EQ(state_.geometry_cache->size(), 0u);
}

TEST_F(MonteCarloRoute, ACancelledRequestEndsAsACancelledTask) {
    const base::Cancel cancel = base::Cancel::make();
    // The flag is set before the request starts, so the outcome does not depend on timing. The
    // photon count is large, which would make ignoring the flag costly.
    cancel.set();
    const Response r = post(with_options(R"({"photons":200000000,"batches":2})"), cancel);
    EXPECT_EQ(r.status, 500u);
    // The task number is matched as digits because it depends on how many tasks ran earlier.
    EXPECT_TRUE(std::regex_search(r.body, std::regex(R"("code":"internal".*"message":"task \d+ was cancelled")"))) << r.body;
    EXPECT_EQ(state_.geometry_cache->size(), 1u);  // the deterministic part finished
}

}  // namespace
}  // namespace oreth::service::montecarlo
