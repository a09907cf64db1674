#include "service/handlers.h"


#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/http/string_body.hpp>
#include <gtest/gtest.h>

#include "support/http_client.h"
#include "support/live_server.h"
#include "support/run_to_end.h"

#include "base/parallel.h"
#include "json/writer.h"
#include "service/serve.h"
#include "space/model.h"

namespace oreth::service::handlers {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

/// A 4 x 3 m room, 3 m high, without lights: it reads and validates.
constexpr const char* small_room = R"({
  "outline": [[0, 0], [4000, 0], [4000, 3000], [0, 3000]],
  "ceilingHeightMm": 3000,
  "reflectance": {"ceiling": 0.7, "walls": 0.5, "floor": 0.2},
  "lights": [],
  "settings": {"workPlaneMm": 800, "maintenanceFactor": 0.8}
})";

/// The same room with a window whose sill lies above its head.
constexpr const char* bad_aperture = R"({
  "outline": [[0, 0], [4000, 0], [4000, 3000], [0, 3000]],
  "ceilingHeightMm": 3000,
  "reflectance": {"ceiling": 0.7, "walls": 0.5, "floor": 0.2},
  "lights": [],
  "settings": {"workPlaneMm": 800, "maintenanceFactor": 0.8},
  "apertures": [{"edge": 1, "fromMm": 500, "toMm": 1500, "sillMm": 2200, "headMm": 900}]
})";

/// A 4 x 3 m room lit by one generic downlight, coarse patches: the real computation is quick.
constexpr const char* lit_room = R"({
  "outline": [[0, 0], [4000, 0], [4000, 3000], [0, 3000]],
  "ceilingHeightMm": 2800,
  "reflectance": {"ceiling": 0.7, "walls": 0.5, "floor": 0.2},
  "lights": [{"id": "a", "shape": {"kind": "point"}, "position": {"x": 2000, "y": 1500},
              "mountingHeightMm": 2800, "dimming": 1, "lumens": 2000,
              "photometry": {"kind": "generic", "profile": "cosine-power", "beamDeg": 60}}],
  "settings": {"workPlaneMm": 800, "maintenanceFactor": 0.8, "patchMm": 1000}
})";

/// A stand-in computation that validates the request and then shares one cache entry: the first
/// request of a state misses and fills the cache, later ones hit. Its result is an empty room's.
space::Result<results::compute::Computed> cached_stand_in(const space::SpaceRequest& request, radiosity::cache::GeometryCache& cache) {
    // Validation comes before any cache access, so a rejected room leaves no entry behind and its
    // error goes back unchanged.
    auto model = space::SpaceModel::from_request(request);
    if (!model) return base::Err{std::move(model).error()};
    // The key is constant and takes nothing from the request, so two different valid rooms would
    // share this entry too.
    const std::vector<std::uint64_t> key{1, 2, 3};
    const std::uint64_t hash = radiosity::cache::fnv1a(key);
    results::compute::Computed out;
    out.result.notes.push_back("stand-in");
    // The lookup must precede the insert below, or the first request would already report a hit.
    out.cache_hit = cache.take(hash, key) != nullptr;
    if (!out.cache_hit) {
        // Empty geometry is enough: later calls test only whether the pointer is null and never
        // read what it holds.
        cache.insert(key, hash,
                     std::make_shared<radiosity::cache::Geometry>(radiosity::mesh::Mesh{}, radiosity::matrix::FormFactors{},
                                                                  std::vector<double>{}));
    }
    // Only `cache_hit` differs between a miss and a hit; the result itself is the same, which lets
    // tests demand equal bodies.
    return out;
}

/// A computation that validates the request and then faults inside a parallel loop.
space::Result<results::compute::Computed> faulting(const space::SpaceRequest& request, radiosity::cache::GeometryCache&) {
    auto model = space::SpaceModel::from_request(request);
    if (!model) return base::Err{std::move(model).error()};
    // One of the 256 indices throws, and the exception has to leave `parallel_for` for the route
    // to see a fault. If the loop swallowed it, the function would return an empty result and the
    // test would get 200 instead of 500.
    base::parallel_for(256, [](std::size_t i) {
        if (i == 200) throw std::runtime_error("patch 200 out of range");
    });
    return results::compute::Computed{};
}

/// The expected body of a stand-in answer.
std::string stand_in_body() {
    // The note must stay identical to the one in `cached_stand_in`, because tests compare the two
    // bodies byte for byte.
    results::compute::Computed c;
    c.result.notes.push_back("stand-in");
    // Rounding precedes serialization here because the answer is expected to carry rounded values.
    const results::SpaceResult r = std::move(c.result).rounded();
    json::Writer w(128);
    r.serialize(w);
    return w.take();
}

using test::run_to_end;

// True if even one of the two headers is present, so expecting false proves that an error answer
// has neither.
bool has_cache_or_timing(const Response& r) {
    return r.header("x-oreth-cache") != nullptr || r.header("server-timing") != nullptr;
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty cache, while
// posts within one test share it.
class SpaceHandler : public ::testing::Test {
protected:
    Response post(std::string body, SpaceWork work = cached_stand_in) {
        return run_to_end(space_route(Context{state_, blocking_}, std::move(body), work));
    }
    AppState state_ = AppState::make_default();
    // Declared after `state_`, hence destroyed before it.
    Blocking blocking_{2};
};

TEST(AppStateDefault, HoldsOneEmptyGeometryCacheSharedByCopies) {
    const AppState state = AppState::make_default();
    ASSERT_NE(state.geometry_cache, nullptr);
    EXPECT_EQ(state.geometry_cache->size(), 0u);
    EXPECT_EQ(state.geometry_cache->max_entries(), 64u);
    // 1024 × 1024 × 1024 bytes, that is 1 GiB.
    EXPECT_EQ(state.geometry_cache->max_bytes(), 1073741824u);
    const AppState copy = state;
    EXPECT_EQ(copy.geometry_cache.get(), state.geometry_cache.get());
    // Separate calls must give separate caches, or one test's entries would turn another's
    // expected miss into a hit. Both states are alive during the comparison, so a reused address
    // cannot confuse it.
    EXPECT_NE(AppState::make_default().geometry_cache.get(), state.geometry_cache.get());
}

TEST(SpaceRouteTable, ServesTheSpacePathForPostOnlyAfterHealth) {
    namespace http = boost::beast::http;
    const Router r = router(AppState::make_default());
    // Stops the test before index 1 below could run past the end of the table.
    ASSERT_GE(r.routes().size(), 2u);
    EXPECT_EQ(r.routes()[1].path, "/v1/oreth/space");
    EXPECT_EQ(r.match(http::verb::post, "/v1/oreth/space").kind, Match::Kind::Found);
    // A known path with the wrong method is told apart from an unknown path, and the match names
    // the method that would work.
    const Match get = r.match(http::verb::get, "/v1/oreth/space");
    EXPECT_EQ(get.kind, Match::Kind::MethodNotAllowed);
    EXPECT_EQ(get.allow, "POST");
    // Paths match exactly: a trailing slash makes a different, unknown path.
    EXPECT_EQ(r.match(http::verb::post, "/v1/oreth/space/").kind, Match::Kind::NotFound);
}

TEST_F(SpaceHandler, AnswersTheRoundedResultWithMissThenHit) {
    const Response first = post(small_room);
    EXPECT_EQ(first.status, 200u);
    EXPECT_EQ(first.body, stand_in_body());
    // Fixes the number of headers before indexing them; the checks below also pin their order and
    // lower-case names.
    ASSERT_EQ(first.headers.size(), 3u);
    EXPECT_EQ(first.headers[0].first, "content-type");
    EXPECT_EQ(first.headers[0].second, "application/json");
    EXPECT_EQ(first.headers[1].first, "x-oreth-cache");
    EXPECT_EQ(first.headers[1].second, "miss");
    EXPECT_EQ(first.headers[2].first, "server-timing");
    // The duration varies from run to run, so only its form is checked: `oreth;dur=0.42` matches,
    // `oreth;dur=0.4` does not.
    EXPECT_TRUE(std::regex_match(first.headers[2].second, std::regex(R"(oreth;dur=\d+\.\d\d)")));

    const Response second = post(small_room);
    EXPECT_EQ(second.status, 200u);
    EXPECT_EQ(*second.header("x-oreth-cache"), "hit");
    EXPECT_EQ(second.body, first.body);
}

TEST_F(SpaceHandler, AnswersUnreadableBodiesWith400AndThePosition) {
    // `line` is expected twice in the answer: as a number of its own and inside the message text.
    struct Case {
        std::string body;
        const char* message;
        unsigned line;
    };
    const Case cases[] = {
        {"ok", "expected value at line 1 column 1", 1},
        {"", "EOF while parsing a value at line 1 column 0", 1},
        {std::string(small_room) + " {}", "trailing characters at line 7 column 3", 7},
        {"{\n  \"outline\": [], \"colour\": 1}",
         "unknown field `colour`, expected one of `outline`, `ceilingHeightMm`, `reflectance`, `lights`, `settings`, "
         "`ceilingDrop`, `covePocket`, `apertures`, `furniture`, `obstacles`, `points`, `fixedItems` at line 2 column 25",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const Response r = post(c.body);
        EXPECT_EQ(r.status, 400u);
        EXPECT_EQ(r.body, R"({"error":{"code":"invalid_json","field":null,"line":)" + std::to_string(c.line) +
                              R"(,"message":")" + c.message + R"("}})");
        EXPECT_FALSE(has_cache_or_timing(r));
    }
    // The default work inserts an entry for a valid room on a miss, so zero entries show that none
    // of these bodies got that far.
    EXPECT_EQ(state_.geometry_cache->size(), 0u);
}

TEST_F(SpaceHandler, AnswersAValidationErrorWith422AndItsFieldThroughTheServiceWork) {
    const Response r = post(bad_aperture, compute_blocking);
    EXPECT_EQ(r.status, 422u);
    // The lower bound follows from the sill: at 2200 mm, the head must be at least 2201 mm, and
    // 900 falls short. The raw string needs the `x` delimiter because the message contains `)"`,
    // which would end a plain one early.
    EXPECT_EQ(r.body, R"x({"error":{"code":"range","field":"apertures[0].headMm","line":null,"message":"900 (must be 2201–100000)"}})x");
    EXPECT_FALSE(has_cache_or_timing(r));
}

TEST_F(SpaceHandler, AnswersAFaultInsideTheComputationAs500AndServesTheNextRequest) {
    const Response r = post(small_room, faulting);
    EXPECT_EQ(r.status, 500u);
    // A pattern is used because the task number varies. The quotes around the inner message arrive
    // JSON-escaped, hence the backslash matched before each.
    EXPECT_TRUE(std::regex_match(
        r.body, std::regex(R"(\{"error":\{"code":"internal","field":null,"line":null,"message":"task \d+ panicked with message \\"patch 200 out of range\\""\}\})")))
        << r.body;
    EXPECT_FALSE(has_cache_or_timing(r));
    // Uses the same state and blocking pool as the faulted request, so it shows that the fault
    // left both usable.
    EXPECT_EQ(post(small_room).status, 200u);
}

TEST(SpaceExample, TheReferenceOfficeReadsAndValidates) {
    std::ifstream in(std::string(ORETH_TEST_DATA) + "/../../examples/office.json", std::ios::binary);
    ASSERT_TRUE(in) << "examples/office.json is missing";
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto request = space::read_request(text);
    ASSERT_TRUE(request) << ApiError::json(request.error()).message;
    auto model = space::SpaceModel::from_request(*request);
    ASSERT_TRUE(model) << model.error().field << ": " << model.error().message;
    EXPECT_EQ(model->emitters.size(), 8u);
    EXPECT_TRUE(request->settings.glare);
    EXPECT_TRUE(request->settings.wall_band);
    EXPECT_TRUE(request->settings.maintenance);
    // Furniture is optional in a request, so its presence is asserted before it is dereferenced.
    ASSERT_TRUE(request->furniture);
    EXPECT_EQ(request->furniture->items.size(), 8u);
}

// ---- through a live server on the loopback interface ----

/// The service's router with the space route over the stand-in computation and over a faulting
/// one, served on 127.0.0.1 at an ephemeral port by two threads until the test ends.
class LiveServer : public test::LiveServer {
public:
    // `routes()` runs before the base class exists, which is fine because it is static and touches
    // no member.
    LiveServer() : test::LiveServer(routes()) {}

private:
    static Router routes() {
        Router r = router(AppState::make_default());
        // A handler receives only the context and the body, so the lambda supplies the computation
        // as the third argument.
        r.post_computing("/stand-in/space",
                         [](Context ctx, std::string body) { return space_route(ctx, std::move(body), cached_stand_in); });
        r.post_computing("/faulting/space",
                         [](Context ctx, std::string body) { return space_route(ctx, std::move(body), faulting); });
        return r;
    }
};

/// The shared blocking client, reading with a 20 s timeout.
class Client : public test::HttpClient {
public:
    explicit Client(const tcp::endpoint& ep) : test::HttpClient(ep, 20) {}
};

TEST(SpaceRouteServed, AnswersEachKindOfRequestAndGoesOnServing) {
    LiveServer server;
    Client c(server.endpoint());

    const auto miss = c.post("/stand-in/space", small_room);
    EXPECT_EQ(miss.result_int(), 200u);
    EXPECT_EQ(miss["content-type"], "application/json");
    EXPECT_EQ(miss["x-oreth-cache"], "miss");
    EXPECT_TRUE(std::regex_match(std::string(miss["server-timing"]), std::regex(R"(oreth;dur=\d+\.\d\d)")));
    EXPECT_EQ(miss.body(), stand_in_body());

    const auto hit = c.post("/stand-in/space", small_room);
    EXPECT_EQ(hit.result_int(), 200u);
    EXPECT_EQ(hit["x-oreth-cache"], "hit");
    EXPECT_EQ(hit.body(), miss.body());

    // Column 22 is the `]` after the comma, not the comma itself, which sits at column 21.
    const auto unreadable = c.post("/v1/oreth/space", "{\n  \"outline\": [[0, 0],]\n}");
    EXPECT_EQ(unreadable.result_int(), 400u);
    EXPECT_EQ(unreadable.body(),
              R"({"error":{"code":"invalid_json","field":null,"line":2,"message":"trailing comma at line 2 column 22"}})");
    EXPECT_EQ(unreadable.count("x-oreth-cache") + unreadable.count("server-timing"), 0u);

    const auto invalid = c.post("/v1/oreth/space", bad_aperture);
    EXPECT_EQ(invalid.result_int(), 422u);
    EXPECT_EQ(invalid.body(), R"x({"error":{"code":"range","field":"apertures[0].headMm","line":null,"message":"900 (must be 2201–100000)"}})x");
    EXPECT_EQ(invalid.count("x-oreth-cache") + invalid.count("server-timing"), 0u);

    const auto fault = c.post("/faulting/space", small_room);
    EXPECT_EQ(fault.result_int(), 500u);
    // Only the code is searched for, since the full message holds a varying task number.
    EXPECT_NE(fault.body().find(R"("code":"internal")"), std::string::npos) << fault.body();
    EXPECT_EQ(fault.count("x-oreth-cache") + fault.count("server-timing"), 0u);

    // Still a hit: the entry stored by the first request outlived the two rejected requests and
    // the fault.
    const auto after = c.post("/stand-in/space", small_room);
    EXPECT_EQ(after.result_int(), 200u);
    EXPECT_EQ(after["x-oreth-cache"], "hit");
}

TEST(SpaceRouteServed, ComputesALitRoomThenAnswersTheSameBytesFromTheCache) {
    LiveServer server;
    Client c(server.endpoint());
    const auto miss = c.post("/v1/oreth/space", lit_room);
    ASSERT_EQ(miss.result_int(), 200u) << miss.body();
    EXPECT_EQ(miss["content-type"], "application/json");
    EXPECT_EQ(miss["x-oreth-cache"], "miss");
    EXPECT_TRUE(std::regex_match(std::string(miss["server-timing"]), std::regex(R"(oreth;dur=\d+\.\d\d)")));
    // `rfind` from position 0 can match only at the start, so this is a prefix test that does not
    // scan the whole body.
    EXPECT_EQ(miss.body().rfind(R"({"workPlane":{)", 0), 0u) << miss.body().substr(0, 80);
    EXPECT_NE(miss.body().find(R"("interreflection":{"patches":)"), std::string::npos);

    // A second connection: the cache belongs to the state, not to the connection.
    Client d(server.endpoint());
    const auto hit = d.post("/v1/oreth/space", lit_room);
    ASSERT_EQ(hit.result_int(), 200u);
    EXPECT_EQ(hit["x-oreth-cache"], "hit");
    EXPECT_EQ(hit.body(), miss.body());
}

TEST(SpaceRouteServed, GivesConcurrentMixedRequestsTheirOwnExactAnswers) {
    LiveServer server;
    // The order matters: the status checks below and the index arithmetic in the threads both
    // refer to positions in this list.
    const std::vector<std::string> bodies = {lit_room, bad_aperture, "ok", std::string(lit_room) + " {}", small_room};
    // Each body's answer when sent alone (the lit room from the cache after its first time).
    std::vector<std::pair<unsigned, std::string>> alone;
    {
        Client c(server.endpoint());
        for (const std::string& b : bodies) {
            const auto r = c.post("/v1/oreth/space", b);
            alone.emplace_back(r.result_int(), r.body());
        }
    }
    // Checks the reference answers themselves; otherwise a server that failed alike both times
    // would pass the comparison.
    EXPECT_EQ(alone[0].first, 200u);
    EXPECT_EQ(alone[1].first, 422u);
    EXPECT_EQ(alone[2].first, 400u);
    EXPECT_EQ(alone[3].first, 400u);
    EXPECT_EQ(alone[4].first, 200u);

    constexpr std::size_t clients = 20;
    constexpr std::size_t rounds = 3;
    // Sized before the threads start, so each thread appends only to its own inner list and no
    // lock is needed.
    std::vector<std::vector<std::pair<unsigned, std::string>>> got(clients);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < clients; ++i) {
        // `i` is captured by value because the loop goes on changing it. The rest is captured by
        // reference, which holds because the threads are joined before those locals go away.
        threads.emplace_back([&, i] {
            // An exception leaving a thread's function would terminate the whole test program.
            try {
                Client c(server.endpoint());
                for (std::size_t k = 0; k < rounds; ++k) {
                    // Shifts the starting body per client so that different kinds overlap: client
                    // 7 sends bodies 2, 3 and 4, client 19 sends 4, 0 and 1. Each body is sent by
                    // four clients per round, 12 times in all.
                    const auto r = c.post("/v1/oreth/space", bodies[(i + k) % bodies.size()]);
                    got[i].emplace_back(r.result_int(), r.body());
                }
            } catch (const std::exception&) {
                // a missing answer shows as a short list below
            }
        });
    }
    // Joining must come before the lists are read, as it is what makes the threads' writes visible
    // here.
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < clients; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(got[i].size(), rounds);
        // Repeats the index formula used for sending, so an answer delivered to the wrong client
        // shows up as a mismatch.
        for (std::size_t k = 0; k < rounds; ++k) EXPECT_EQ(got[i][k], alone[(i + k) % bodies.size()]);
    }
}

}  // namespace
}  // namespace oreth::service::handlers
