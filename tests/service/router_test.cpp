/*
 * Checks how a request's method and target are mapped to a route, and the small pieces that
 * answers are built from. Matching first reduces the target to its path, then compares that path
 * exactly, and then looks at the method, so a known path with the wrong method is told apart from
 * an unknown path. The remaining cases cover the ready-made answers for refused requests, the
 * header list of Response and the check for legal header values. None of it opens a socket.
 */
#include "service/router.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "service/handlers.h"

namespace oreth::service {
namespace {

namespace http = boost::beast::http;

TEST(Router, MatchesExactPathsAndNamesTheAllowedMethods) {
    const Router r = router(AppState::make_default());
    struct Case {
        http::verb method;
        const char* target;
        Match::Kind kind;
        const char* allow;
        bool head;
    };
    using K = Match::Kind;
    // A query or an absolute target still reaches the route, while a trailing slash or another
    // letter case does not. HEAD is served by the GET route with the head flag set, and a refusal
    // on that path therefore lists GET,HEAD.
    const Case cases[] = {
        {http::verb::get, "/health", K::Found, "", false},
        {http::verb::head, "/health", K::Found, "", true},
        {http::verb::get, "/health?verbose=1", K::Found, "", false},
        {http::verb::get, "http://example.org/health", K::Found, "", false},
        {http::verb::post, "/health", K::MethodNotAllowed, "GET,HEAD", false},
        {http::verb::delete_, "/health", K::MethodNotAllowed, "GET,HEAD", false},
        {http::verb::get, "/health/", K::NotFound, "", false},
        {http::verb::get, "/Health", K::NotFound, "", false},
        {http::verb::get, "/v1/oreth/unknown", K::NotFound, "", false},
        {http::verb::get, "/", K::NotFound, "", false},
        {http::verb::get, "*", K::NotFound, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(http::to_string(c.method)) + " " + c.target);
        const Match m = r.match(c.method, c.target);
        EXPECT_EQ(m.kind, c.kind);
        EXPECT_EQ(m.allow, c.allow);
        EXPECT_EQ(m.head, c.head);
        // The route pointer is set exactly when the kind is Found, so callers must look at the
        // kind before using it.
        EXPECT_EQ(m.route != nullptr, c.kind == K::Found);
    }
}

TEST(Router, PostRoutesAllowOnlyPost) {
    Router r(AppState::make_default());
    r.post("/v1/echo", [](std::string_view body) { return text_response(200, std::string(body)); });
    EXPECT_EQ(r.match(http::verb::post, "/v1/echo").kind, Match::Kind::Found);
    // HEAD is refused here, unlike on a GET route, so it is not added to the allowed methods of a
    // POST route.
    for (http::verb v : {http::verb::get, http::verb::head, http::verb::put}) {
        const Match m = r.match(v, "/v1/echo");
        EXPECT_EQ(m.kind, Match::Kind::MethodNotAllowed);
        EXPECT_EQ(m.allow, "POST");
    }
}

TEST(Router, ServesEveryRouteInTableOrder) {
    const Router r = router(AppState::make_default());
    std::vector<std::string> paths;
    for (const Route& route : r.routes()) paths.push_back(route.path);
    // The whole list is compared in order, so adding, removing or moving a route means updating
    // this list.
    EXPECT_EQ(paths, (std::vector<std::string>{"/health", "/v1/oreth/space", "/v1/oreth/doc", "/v1/oreth/floor",
                                               "/v1/oreth/montecarlo", "/v1/oreth/maps", "/v1/oreth/doc/maps",
                                               "/v1/photometry/parse", "/v1/photometry/generic"}));
    const Match get = r.match(http::verb::get, "/v1/oreth/floor");
    EXPECT_EQ(get.kind, Match::Kind::MethodNotAllowed);
    EXPECT_EQ(get.allow, "POST");
}

TEST(TargetPath, StopsAtQueryAndDropsTheAuthorityOfAbsoluteTargets) {
    // The cut is at the first question mark, so a second one belongs to the query. A fragment sign
    // has no special meaning and stays in the path.
    EXPECT_EQ(target_path("/a?b?c"), "/a");
    EXPECT_EQ(target_path("/a#x"), "/a#x");
    EXPECT_EQ(target_path("http://h:1/p/q?z"), "/p/q");
    // An absolute target without a path becomes the root, but an empty target stays empty and so
    // cannot match the root by accident.
    EXPECT_EQ(target_path("http://h"), "/");
    EXPECT_EQ(target_path(""), "");
}

TEST(Health, AnswersTheFixedBodyEveryTime) {
    const Response a = handlers::health();
    EXPECT_EQ(a.status, 200u);
    EXPECT_EQ(a.body, R"({"service":"oreth","status":"ok","version":"0.1.0"})");
    // The handler sets the content type alone; the length is not among its headers.
    ASSERT_EQ(a.headers.size(), 1u);
    EXPECT_EQ(a.headers[0].first, "content-type");
    EXPECT_EQ(a.headers[0].second, "application/json");
    EXPECT_EQ(handlers::health().body, a.body);
}

TEST(LayerAnswers, CarryThePlainTextBodiesAndNoCacheOrTimingHeader) {
    const Response big = body_too_large();
    EXPECT_EQ(big.status, 413u);
    EXPECT_EQ(big.body, "Failed to buffer the request body: length limit exceeded");
    EXPECT_EQ(*big.header("content-type"), "text/plain; charset=utf-8");
    const Response bad = body_unreadable("bad chunk");
    EXPECT_EQ(bad.status, 400u);
    // The caller's reason is appended to the fixed prefix that the 413 body also uses.
    EXPECT_EQ(bad.body, "Failed to buffer the request body: bad chunk");
    const Response na = method_not_allowed("POST");
    EXPECT_EQ(na.status, 405u);
    EXPECT_TRUE(na.body.empty());
    EXPECT_EQ(*na.header("allow"), "POST");
    // These answers are made without running a route's handler, so there is no cache state or
    // duration to report.
    for (const Response* r : {&big, &bad, &na}) {
        EXPECT_EQ(r->header("x-oreth-cache"), nullptr);
        EXPECT_EQ(r->header("server-timing"), nullptr);
    }
}

TEST(Response, SetReplacesEarlierValuesOfTheSameName) {
    Response r;
    r.set("x-a", "1");
    r.set("x-b", "2");
    r.set("x-a", "3");
    // Three calls leave two entries, because the second x-a overwrites the first instead of adding
    // a line.
    ASSERT_EQ(r.headers.size(), 2u);
    EXPECT_EQ(*r.header("x-a"), "3");
    EXPECT_EQ(r.header("x-c"), nullptr);
}

TEST(IsHeaderValue, AllowsTabAndBytesFrom0x20ExceptDelete) {
    EXPECT_TRUE(is_header_value("oreth;dur=0.05"));
    // Bytes from 0x80 up are accepted. Where char is signed they are negative, so the comparison
    // with 0x20 must be made on unsigned values.
    EXPECT_TRUE(is_header_value("a\tb \xff\x80"));
    EXPECT_TRUE(is_header_value(""));
    EXPECT_FALSE(is_header_value("a\nb"));
    EXPECT_FALSE(is_header_value("a\x7f"));
    // The length is given explicitly because a view made from the literal alone would stop at the
    // zero byte and see just "a".
    EXPECT_FALSE(is_header_value(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace oreth::service
