/*
 * Tests the floor route over real HTTP, then the assembly of its answer directly. FloorDoc builds
 * request bodies as text, the fixture posts them to one server shared by the whole suite, and
 * parse, at and number take the JSON answers apart. Several tests compare two requests with each
 * other, such as a floor with one room against the document route, instead of fixed light levels.
 * The server keeps its cache from test to test, so what was posted earlier can matter. The last
 * test needs no server.
 */
#include "service/floor.h"


#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/beast/http/string_body.hpp>
#include <gtest/gtest.h>

#include "support/http_client.h"
#include "support/live_server.h"

#include "json/read.h"
#include "json/value.h"
#include "service/state.h"

namespace oreth::service::floor {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// ---- documents ----

/// One space of a document: id, outline corners (mm) and ceiling height (mm).
struct Room {
    std::string id;
    std::vector<std::pair<double, double>> outline;
    double ceiling_mm = 2800;
};

// Writes a length without needless digits: to_string gives 2800.000000, the zeros go first and
// then the bare point, leaving 2800. The point stops the first loop, so the zeros of 2800 itself
// survive. At most six decimals are kept.
std::string num(double v) {
    std::string s = std::to_string(v);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// Goes round the rectangle once from (x0, y0); the first corner is not repeated at the end.
std::vector<std::pair<double, double>> rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

/// A document floor "F1" of the given rooms with generic 2000 lm downlights at `lights` (mm),
/// optional plan JSON text, and the given options text; `extra` goes into the body as is.
struct FloorDoc {
    std::vector<Room> rooms;
    std::vector<std::pair<double, double>> lights;
    // Plan, options and grid are pasted in as JSON text, not as quoted strings, so a test can pass
    // "null" or a wrongly shaped object and have it reach the reader unchanged.
    std::string plan = "{}";
    std::string options = "{}";
    // Used for the request only. The floor inside the document is "F1" whatever this says, which
    // is how a test asks for a floor that does not exist.
    std::string floor_id = "F1";
    std::string grid = "500";

    // Joins the pieces by hand without escaping, so room ids must not contain quotes or
    // backslashes. Commas are written before each element but the first, which keeps empty room
    // and light lists valid JSON.
    [[nodiscard]] std::string document() const {
        std::string t = R"({"schema": "tolvanes.project/1", "version": 4,
          "settings": {"workPlaneMm": 800, "maintenanceFactor": 0.8, "gridMm": )" + grid + R"(},
          "fixtures": [{"id": "G", "family": "downlight", "body": {"shape": "round"},
            "photometry": {"lumens": 2000, "perMetre": false,
              "distribution": {"kind": "generic", "profile": "cosine-power", "beamDeg": 70}}}],
          "floors": [{"id": "F1", "spaces": [)";
        for (std::size_t r = 0; r < rooms.size(); ++r) {
            if (r) t += ",";
            t += R"({"id": ")" + rooms[r].id + R"(", "outline": [)";
            for (std::size_t p = 0; p < rooms[r].outline.size(); ++p) {
                if (p) t += ",";
                t.append("[").append(num(rooms[r].outline[p].first)).append(",");
                t.append(num(rooms[r].outline[p].second)).append("]");
            }
            t += R"(], "ceiling": {"heightMm": )" + num(rooms[r].ceiling_mm) +
                 R"(}, "reflectance": {"ceiling": 0.7, "walls": 0.5, "floor": 0.2}})";
        }
        t += R"(], "lights": [)";
        for (std::size_t l = 0; l < lights.size(); ++l) {
            if (l) t += ",";
            // Lights are named by position, L0, L1 and so on. They hang at 2800 mm whatever the
            // ceiling height of the room, so a room with a lower ceiling would have its lights
            // above it.
            t += R"({"id": "L)" + std::to_string(l) + R"(", "fixtureId": "G", "position": {"x": )" +
                 num(lights[l].first) + R"(, "y": )" + num(lights[l].second) +
                 R"(}, "mountingHeightMm": 2800, "rotationDeg": 0, "tiltDeg": 0, "dimming": 1})";
        }
        t += R"(], "plan": )" + plan + "}]}";
        return t;
    }

    /// The floor request body.
    [[nodiscard]] std::string floor_body() const {
        return R"({"doc": )" + document() + R"(, "floorId": ")" + floor_id + R"(", "options": )" + options + "}";
    }

    /// The document request body for one space (the document route).
    [[nodiscard]] std::string doc_body(std::string_view space) const {
        return R"({"doc": )" + document() + R"(, "floorId": ")" + floor_id + R"(", "spaceId": ")" + std::string(space) +
               R"(", "options": )" + options + "}";
    }
};

/// Rooms "A" (0..3000) and "B" (3200..6200) either side of a 200 mm wall with door "D", 900 mm
/// wide, 2100 mm high; one light in "A".
FloorDoc door_floor(std::string options = R"({"patchMm": 500})") {
    FloorDoc d;
    d.rooms = {Room{"A", rect(0, 0, 3000, 3000)}, Room{"B", rect(3200, 0, 6200, 3000)}};
    d.lights = {{1500, 1500}};
    // The wall runs along x = 3100 and is 200 mm thick, so its faces lie at 3000 and 3200, exactly
    // where the two room outlines end. Moving a room without moving the wall would break that fit.
    d.plan = R"({"walls": [{"id": "W", "a": {"x": 3100, "y": 0}, "b": {"x": 3100, "y": 3000}, "thicknessMm": 200}],
                 "openings": [{"id": "D", "wallId": "W", "kind": "door", "offsetMm": 1000, "widthMm": 900,
                               "sillMm": 0, "headMm": 2100}]})";
    d.options = std::move(options);
    return d;
}

// ---- reading answers ----

json::Value parse(const std::string& body) {
    auto v = json::parse<json::Value>(body);
    // Throwing ends the test at once, as later lookups would have nothing to read. The body is cut
    // to 200 characters to keep the failure message short.
    if (!v) throw std::runtime_error("answer is not JSON: " + body.substr(0, 200));
    return std::move(v).value();
}

// Returns a reference into v, so v must outlive it. Passing a temporary works within one full
// expression, or when the result is copied into a value.
const json::Value& at(const json::Value& v, std::string_view key) {
    for (const json::Value::Member& m : v.members)
        if (m.key == key) return m.value;
    throw std::runtime_error("no key " + std::string(key));
}

bool has(const json::Value& v, std::string_view key) {
    for (const json::Value::Member& m : v.members)
        if (m.key == key) return true;
    return false;
}

// Keeps the order in which the members were read, so comparing the list checks key order as well
// as presence.
std::vector<std::string> keys(const json::Value& v) {
    std::vector<std::string> k;
    for (const json::Value::Member& m : v.members) k.push_back(m.key);
    return k;
}

double number(const json::Value& v) { return v.number.to_double(); }

/// The work-plane cells of a space result by their centres (mm): (x, y, lx).
struct Cell {
    double x, y, lx;
};

std::vector<Cell> cells(const json::Value& result) {
    const json::Value& wp = at(result, "workPlane");
    const double ox = number(at(at(wp, "originMm"), "x")), oy = number(at(at(wp, "originMm"), "y"));
    const double sx = number(at(at(wp, "spacingMm"), "x")), sy = number(at(at(wp, "spacingMm"), "y"));
    // Values run row by row with x fastest. With nx = 6, index 8 is column 8 % 6 = 2 in row 8 / 6
    // = 1, so its centre is (ox + 2 sx, oy + sy).
    const auto nx = static_cast<std::size_t>(number(at(wp, "nx")));
    const json::Value& values = at(wp, "initial");
    std::vector<Cell> out;
    for (std::size_t i = 0; i < values.items.size(); ++i) {
        // A null cell has no value and is left out, but it still takes up an index, so the cells
        // after it keep their right places.
        if (values.items[i].is_null()) continue;
        out.push_back(Cell{ox + sx * static_cast<double>(i % nx), oy + sy * static_cast<double>(i / nx),
                           number(values.items[i])});
    }
    return out;
}

// ---- the server ----

space::Result<FloorDone> throwing_work(document::FloorRequest, ::oreth::floor::geometry::FloorCache&,
                                       const base::Cancel&) {
    // Has the signature floor_route expects of its work function but never returns a result, which
    // lets a test drive the route into an exception.
    throw std::runtime_error("floor fault");
}

class Server : public test::LiveServer {
public:
    Server() : test::LiveServer(routes()) {}

private:
    // Static because it runs while the base class is still waiting for its argument, before any
    // part of the Server object is built. It starts from the service's own routes and adds a
    // second floor path whose work throws.
    static Router routes() {
        Router r = router(AppState::make_default());
        r.post_computing("/faulting/floor",
                         [](Context ctx, std::string body) { return floor_route(ctx, std::move(body), throwing_work); });
        return r;
    }
};

/// The shared blocking client, reading with a 120 s timeout.
class Client : public test::HttpClient {
public:
    explicit Client(const tcp::endpoint& ep) : test::HttpClient(ep, 120) {}
};

using test::plain;

// The server starts once before the first test and is deleted after the last, so tests share its
// state and cache. Each post opens its own connection, so a cache hit on a later request cannot
// come from the connection.
class FloorRoute : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new Server(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    static http::response<http::string_body> post(std::string_view target, std::string_view body) {
        Client c(server_->endpoint());
        return c.post(target, body);
    }
    static Server* server_;
};

Server* FloorRoute::server_ = nullptr;

// ---- answers ----

TEST_F(FloorRoute, OpenDoorCarriesLightIntoTheSecondRoomAndTheAnswerIsCached) {
    const std::string body = door_floor().floor_body();
    const auto first = post("/v1/oreth/floor", body);
    ASSERT_EQ(first.result_int(), 200) << first.body();
    EXPECT_EQ(first["content-type"], "application/json");
    // A miss needs this to be the first time the shared server computes this floor. A test placed
    // earlier that posts the same body would turn it into a hit.
    EXPECT_EQ(first["x-oreth-cache"], "miss");
    // The duration differs from run to run, so just the ten characters before it are compared.
    EXPECT_EQ(first["server-timing"].substr(0, 10), "oreth;dur=");
    const json::Value a = parse(first.body());
    EXPECT_EQ(keys(a), (std::vector<std::string>{"floorId", "version", "spaces", "portals", "floor"}));
    EXPECT_EQ(at(a, "floorId").string, "F1");
    EXPECT_EQ(number(at(a, "version")), 4);
    const json::Value& portals = at(a, "portals");
    ASSERT_EQ(portals.items.size(), 1u);
    EXPECT_EQ(keys(portals.items[0]), (std::vector<std::string>{"id", "kind", "spaces"}));
    EXPECT_EQ(at(portals.items[0], "id").string, "D");
    EXPECT_EQ(at(portals.items[0], "kind").string, "door");
    ASSERT_EQ(at(portals.items[0], "spaces").items.size(), 2u);
    EXPECT_EQ(at(portals.items[0], "spaces").items[0].string, "A");
    EXPECT_EQ(at(portals.items[0], "spaces").items[1].string, "B");

    const json::Value& spaces = at(a, "spaces");
    ASSERT_EQ(spaces.items.size(), 2u);
    for (const json::Value& s : spaces.items)
        EXPECT_EQ(keys(s), (std::vector<std::string>{"spaceId", "lightIds", "fromOtherSpaces", "result"}));
    EXPECT_EQ(at(spaces.items[0], "spaceId").string, "A");
    ASSERT_EQ(at(spaces.items[0], "lightIds").items.size(), 1u);
    EXPECT_TRUE(at(spaces.items[1], "lightIds").items.empty());
    // The only light is in A, so no direct light can reach A from B. The reflected part is not
    // checked for A, because light may come back through the door.
    EXPECT_EQ(number(at(at(spaces.items[0], "fromOtherSpaces"), "directLm")), 0.0);
    EXPECT_GT(number(at(at(spaces.items[1], "fromOtherSpaces"), "directLm")), 0.0);
    EXPECT_GT(number(at(at(spaces.items[1], "fromOtherSpaces"), "reflectedLm")), 0.0);

    const json::Value& fl = at(a, "floor");
    EXPECT_EQ(keys(fl), (std::vector<std::string>{"interreflection", "energy", "revealPatches"}));
    EXPECT_GT(number(at(fl, "revealPatches")), 0.0);
    const json::Value& energy = at(fl, "energy");
    // The door leads to the other room, not outside, so exactly nothing may escape. What lands
    // directly on surfaces must then be absorbed in the end, and the check below allows 0.5 % for
    // the solver.
    EXPECT_EQ(number(at(energy, "escapedLm")), 0.0);
    const double direct = number(at(energy, "directOnSurfacesLm"));
    EXPECT_GT(direct, 0.0);
    EXPECT_NEAR(number(at(energy, "absorbedLm")), direct, 0.005 * direct);

    const auto second = post("/v1/oreth/floor", body);
    ASSERT_EQ(second.result_int(), 200);
    EXPECT_EQ(second["x-oreth-cache"], "hit");
    // The whole text must match, so a cached answer may differ in its headers but not in its body.
    EXPECT_EQ(second.body(), first.body());
}

TEST_F(FloorRoute, ClosedDoorJoinsNothingAndLetsTheLightOut) {
    const auto r = post("/v1/oreth/floor", door_floor(R"({"patchMm": 500, "closed": ["D"]})").floor_body());
    ASSERT_EQ(r.result_int(), 200) << r.body();
    const json::Value a = parse(r.body());
    EXPECT_TRUE(at(a, "portals").items.empty());
    // An object or null would also have no items, so the kind is checked to make sure an empty
    // list is written as a list.
    EXPECT_EQ(at(a, "portals").kind, json::Value::Kind::array);
    const json::Value& b = at(a, "spaces").items.at(1);
    EXPECT_EQ(number(at(at(b, "fromOtherSpaces"), "directLm")), 0.0);
    // The light that reaches the closed door is counted as escaped, while with the door open the
    // same sum is exactly zero.
    EXPECT_GT(number(at(at(at(a, "floor"), "energy"), "escapedLm")), 0.0);
}

/// Every work-plane cell of `floor_spaces` (matched by centre) against the same cell of `whole`.
void expect_cells_match(const json::Value& whole, const std::vector<const json::Value*>& floor_spaces, double cell_tol,
                        double avg_tol) {
    const std::vector<Cell> reference = cells(whole);
    std::size_t matched = 0;
    for (const json::Value* s : floor_spaces) {
        const json::Value& result = at(*s, "result");
        for (const Cell& c : cells(result)) {
            for (const Cell& w : reference) {
                // Cells pair up when both centre coordinates agree within 1e-6 mm, far less than
                // any grid spacing used here, so rounding in the coordinates does not matter.
                if (std::fabs(w.x - c.x) > 1e-6 || std::fabs(w.y - c.y) > 1e-6) continue;
                SCOPED_TRACE(num(c.x) + ", " + num(c.y));
                // The tolerance is relative to the reference: at 0.03 a cell of 300 lx may be off
                // by 9 lx.
                EXPECT_NEAR(c.lx, w.lx, cell_tol * w.lx);
                ++matched;
            }
        }
    }
    // Catches cells of the whole room that no floor space covers, and cells covered twice. Without
    // it, spaces with no matching cells would pass the loop above unnoticed.
    EXPECT_EQ(matched, reference.size());
    const auto avg = [](const json::Value& result) {
        return number(at(at(at(at(result, "workPlane"), "stats"), "initial"), "avg"));
    };
    for (const json::Value* s : floor_spaces) {
        const std::vector<Cell> own = cells(at(*s, "result"));
        double sum = 0.0;
        for (const Cell& c : own) sum += c.lx;
        double ref = 0.0;
        std::size_t n = 0;
        // Averages the reference over this space's own cells, because the average of the whole
        // room would be a different number. The comma adds the value and counts the match in one
        // statement.
        for (const Cell& c : own)
            for (const Cell& w : reference)
                if (std::fabs(w.x - c.x) < 1e-6 && std::fabs(w.y - c.y) < 1e-6) ref += w.lx, ++n;
        // Each cell of the space must have its partner, or the two averages below would be taken
        // over different sets. A failure leaves this helper but not the calling test.
        ASSERT_EQ(n, own.size());
        EXPECT_NEAR(avg(at(*s, "result")), ref / static_cast<double>(n), avg_tol * ref / static_cast<double>(n));
        // Repeats the comparison with the average worked out from the cells, so a wrong "avg"
        // member and wrong cell values can be told apart.
        EXPECT_NEAR(sum / static_cast<double>(own.size()), ref / static_cast<double>(n),
                    avg_tol * ref / static_cast<double>(n));
    }
}

TEST_F(FloorRoute, ARoomSplitByAFullHeightOpenPortalLightsLikeTheWholeRoom) {
    for (const bool inter : {true, false}) {
        SCOPED_TRACE(inter ? "interreflections" : "direct only");
        const std::string options =
            std::string(R"({"patchMm": 300, "displayMm": null, "interreflections": )") + (inter ? "true" : "false") + "}";
        FloorDoc whole;
        whole.rooms = {Room{"R", rect(0, 0, 10000, 5000), 3000}};
        whole.lights = {{1800, 2600}, {4200, 1200}, {6500, 3700}, {8700, 1400}};
        whole.options = options;
        // Copied after lights and options are set, so the two documents differ in their rooms
        // alone. The new outlines share the edge x = 5000, with two lights on either side of it.
        FloorDoc split = whole;
        split.rooms = {Room{"A", rect(0, 0, 5000, 5000), 3000}, Room{"B", rect(5000, 0, 10000, 5000), 3000}};

        const auto one = post("/v1/oreth/doc", whole.doc_body("R"));
        ASSERT_EQ(one.result_int(), 200) << one.body();
        const auto two = post("/v1/oreth/floor", split.floor_body());
        ASSERT_EQ(two.result_int(), 200) << two.body();
        const json::Value w = parse(one.body());
        const json::Value f = parse(two.body());
        const json::Value& portals = at(f, "portals");
        ASSERT_EQ(portals.items.size(), 1u);
        // No plan names this opening, so its id is made from the two space ids. There is no wall
        // thickness either, hence no reveal patches.
        EXPECT_EQ(at(portals.items[0], "id").string, "A|B");
        EXPECT_EQ(at(portals.items[0], "kind").string, "open-plan");
        EXPECT_EQ(number(at(at(f, "floor"), "revealPatches")), 0.0);
        const json::Value& spaces = at(f, "spaces");
        ASSERT_EQ(spaces.items.size(), 2u);
        // Direct light alone must agree within 0.5 % per cell. With interreflections the bound is
        // 3 %, while averages get 2 % in both runs.
        expect_cells_match(at(w, "result"), {&spaces.items[0], &spaces.items[1]}, inter ? 0.03 : 0.005, 0.02);
    }
}

TEST_F(FloorRoute, AOneSpaceFloorAnswersLikeTheDocumentRoute) {
    FloorDoc d;
    d.rooms = {Room{"R", rect(0, 0, 4000, 3000)}};
    d.lights = {{1200, 1500}, {2900, 1400}};
    d.options = R"({"patchMm": 400})";
    const auto floor = post("/v1/oreth/floor", d.floor_body());
    ASSERT_EQ(floor.result_int(), 200) << floor.body();
    const auto doc = post("/v1/oreth/doc", d.doc_body("R"));
    ASSERT_EQ(doc.result_int(), 200) << doc.body();
    const json::Value f = parse(floor.body());
    EXPECT_TRUE(at(f, "portals").items.empty());
    ASSERT_EQ(at(f, "spaces").items.size(), 1u);
    const json::Value& s = at(f, "spaces").items[0];
    EXPECT_EQ(number(at(at(s, "fromOtherSpaces"), "directLm")), 0.0);
    EXPECT_EQ(number(at(at(s, "fromOtherSpaces"), "reflectedLm")), 0.0);
    expect_cells_match(at(parse(doc.body()), "result"), {&s}, 0.01, 0.01);
    // The floor energy keeps every digit of "escapedLm"; the other three have at most two decimals.
    const json::Value& e = at(at(f, "floor"), "energy");
    for (const char* k : {"emittedLm", "directOnSurfacesLm", "absorbedLm"}) {
        SCOPED_TRACE(k);
        const double v = number(at(e, k));
        // Rounding to two decimals must change nothing: 80.13 stays as it is, while 80.125 would
        // become 80.13 and fail.
        EXPECT_EQ(std::round(v * 100.0) / 100.0, v);
    }
}

TEST_F(FloorRoute, MonteCarloMembersFollowTheFloorAndEachResult) {
    const auto r = post("/v1/oreth/floor",
                        door_floor(R"({"patchMm": 500, "montecarlo": {"photons": 20000, "batches": 2}})").floor_body());
    ASSERT_EQ(r.result_int(), 200) << r.body();
    const json::Value a = parse(r.body());
    EXPECT_EQ(keys(a), (std::vector<std::string>{"floorId", "version", "spaces", "portals", "floor", "montecarlo"}));
    EXPECT_EQ(keys(at(a, "montecarlo")),
              (std::vector<std::string>{"photons", "direct", "emittedLm", "escapedLm", "lostLm"}));
    EXPECT_EQ(number(at(at(a, "montecarlo"), "photons")), 20000);
    for (const json::Value& s : at(a, "spaces").items) {
        EXPECT_EQ(keys(s),
                  (std::vector<std::string>{"spaceId", "lightIds", "fromOtherSpaces", "result", "montecarlo"}));
        EXPECT_TRUE(has(at(s, "montecarlo"), "eavgMc"));
    }
}

// ---- errors ----

TEST_F(FloorRoute, ErrorsAnswerWithoutCacheOrTimingHeaders) {
    // An empty field or message means that it is not compared. This is needed for the invalid_json
    // cases, whose wording belongs to the JSON reader.
    struct Case {
        const char* name;
        std::string body;
        int status;
        std::string code;
        std::string field;
        std::string message;  // empty: not checked
    };
    FloorDoc unknown = door_floor();
    unknown.floor_id = "F9";
    // Each variant starts from the working door floor and spoils one thing, so the error can have
    // just that cause.
    FloorDoc repeated = door_floor();
    repeated.rooms[1].id = "A";
    FloorDoc bad_wall = door_floor();
    bad_wall.plan = R"({"openings": [{"id": "D", "wallId": "X", "offsetMm": 0, "widthMm": 900, "sillMm": 0,
                                      "headMm": 2100}]})";
    FloorDoc empty;
    FloorDoc bad_space = door_floor(R"({"patchMm": 500, "borderMm": -5})");
    // The order of checks is part of what is tested. With both borderMm and photons out of range
    // the answer names borderMm, so the photon count is judged later. The unknown key is spaceId,
    // which the document route takes and the floor route refuses.
    const std::vector<Case> cases = {
        {"unknown floor", unknown.floor_body(), 422, "not_found", "floorId", "no floor 'F9'"},
        {"repeated space id", repeated.floor_body(), 422, "unsupported", "doc.floors[0].spaces[1].id",
         "the space id 'A' is already used by doc.floors[0].spaces[0]"},
        {"points in the options", door_floor(R"({"points": []})").floor_body(), 400, "invalid_json", "", ""},
        {"options null", door_floor("null").floor_body(), 400, "invalid_json", "", ""},
        {"photons 5 after computing", door_floor(R"({"patchMm": 500, "montecarlo": {"photons": 5}})").floor_body(),
         422, "range", "options.montecarlo.photons", ""},
        {"relabelled space error", bad_space.floor_body(), 422, "range", "options.borderMm", ""},
        {"a space error before the photon count",
         door_floor(R"({"patchMm": 500, "borderMm": -5, "montecarlo": {"photons": 5}})").floor_body(), 422, "range",
         "options.borderMm", ""},
        {"an adapter error", bad_wall.floor_body(), 422, "not_found", "doc.floors[0].plan.openings[0].wallId",
         "no wall 'X' on this floor"},
        {"no spaces", empty.floor_body(), 422, "not_found", "floorId", "the floor has no spaces"},
        {"an unknown key", R"({"doc": {}, "floorId": "F1", "spaceId": "A"})", 400, "invalid_json", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = post("/v1/oreth/floor", c.body);
        EXPECT_EQ(r.result_int(), c.status) << r.body();
        EXPECT_TRUE(plain(r));
        // Copied, because the parsed answer is a temporary that is gone after this statement.
        const json::Value e = at(parse(r.body()), "error");
        EXPECT_EQ(at(e, "code").string, c.code);
        if (!c.field.empty()) {
            EXPECT_EQ(at(e, "field").string, c.field);
        }
        if (!c.message.empty()) {
            EXPECT_EQ(at(e, "message").string, c.message);
        }
    }
}

TEST_F(FloorRoute, AFaultInTheWorkIs500AndTheServiceGoesOn) {
    const auto fault = post("/faulting/floor", door_floor().floor_body());
    EXPECT_EQ(fault.result_int(), 500);
    EXPECT_TRUE(plain(fault));
    EXPECT_EQ(at(at(parse(fault.body()), "error"), "code").string, "internal");
    // The same body as before, now on the normal path, so the throwing work is the only difference
    // between the 500 and the 200.
    const auto next = post("/v1/oreth/floor", door_floor().floor_body());
    EXPECT_EQ(next.result_int(), 200) << next.body();
}

// ---- answer assembly ----

TEST(FloorAnswer, RoundsEachSpaceAndTheFloorButKeepsEscapedLumens) {
    ::oreth::floor::types::FloorComputed c;
    c.spaces.resize(2);
    // 1.125 and 80.125 are exact in binary and so are true ties, which shows that halves round
    // away from zero, to 1.13 and 80.13. The other values, such as 2.344999 to 2.34, lie clearly
    // on one side.
    c.spaces[0].direct_lm = 1.125;
    c.spaces[0].reflected_lm = 2.344999;
    c.spaces[1].result.notes = {"own"};
    c.energy = results::EnergyResult{100.123, 80.125, 79.994, 0.123456789};
    c.interreflection = results::InterreflectionResult{10, 299.999, 7, 1.23456789e-7, true, 0.0123456};
    c.reveal_patches = 12;
    c.cache_hit = true;
    const auto r = rounded(c);
    EXPECT_DOUBLE_EQ(r.spaces[0].direct_lm, 1.13);
    EXPECT_DOUBLE_EQ(r.spaces[0].reflected_lm, 2.34);
    EXPECT_DOUBLE_EQ(r.energy.emitted_lm, 100.12);
    EXPECT_DOUBLE_EQ(r.energy.direct_on_surfaces_lm, 80.13);
    EXPECT_DOUBLE_EQ(r.energy.absorbed_lm, 79.99);
    EXPECT_EQ(r.energy.escaped_lm, 0.123456789);
    EXPECT_DOUBLE_EQ(r.interreflection->patch_size_mm, 300.0);
    // Residual, row error and escaped lumens can be far below 0.01, where rounding to hundredths
    // would wipe them out, so they must come through unchanged.
    EXPECT_EQ(r.interreflection->residual, 1.23456789e-7);
    EXPECT_EQ(r.interreflection->form_factor_row_error, 0.0123456);
    EXPECT_EQ(r.reveal_patches, 12u);
    EXPECT_TRUE(r.cache_hit);

    document::FloorMeta meta;
    meta.floor_id = "F1";
    meta.version = 9;
    meta.space_ids = {"A", "B"};
    meta.light_ids = {{"L1"}, {}};
    meta.notes = {{}, {"adapter"}};
    meta.portals = {document::PortalDto{"D", "door", {"A", "B"}}};
    const FloorResponse out = answer(meta, r);
    ASSERT_EQ(out.spaces.size(), 2u);
    // The notes of the computation come first and those of the adapter are added after them.
    EXPECT_EQ(out.spaces[1].result.notes, (std::vector<std::string>{"own", "adapter"}));
    EXPECT_EQ(out.spaces[0].light_ids, (std::vector<std::string>{"L1"}));
    EXPECT_EQ(out.version, 9u);
    EXPECT_EQ(out.floor.reveal_patches, 12u);
    EXPECT_FALSE(out.montecarlo);

    // Two computed spaces with a single list of notes give one space in the answer.
    meta.notes.pop_back();  // the walk stops at the shortest list
    EXPECT_EQ(answer(meta, r).spaces.size(), 1u);
}

}  // namespace
}  // namespace oreth::service::floor
