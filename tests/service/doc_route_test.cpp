/*
 * Tests the two document routes over HTTP against a server in the test process, then the adapter
 * and the route table directly. A Doc fills the marks of one JSON template, the fixture posts the
 * text, and small helpers cut members out of the answer as raw text, so comparisons are exact to
 * the byte. Extra routes swap the adapting or computing step for one that throws or that counts
 * shared texts. All DocRoutes tests use one server and so one geometry cache, which means that a
 * test expecting a miss, or a hit from one certain request, needs a patch size no other test uses.
 */
#include "service/handlers.h"


#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/beast/http/string_body.hpp>
#include <gtest/gtest.h>

#include "support/http_client.h"
#include "support/live_server.h"

#include "document/adapter.h"
#include "document/request.h"
#include "json/reader.h"
#include "service/maps.h"
#include "service/state.h"

namespace oreth::service::handlers {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// ---- documents ----

/// A 4 x 3 m room, 2.8 m high, on the second floor of a document: one light far outside it
/// (passed over), one generic downlight in it, a desk, a column without an id and one with
/// one. The placeholders are replaced by the cases.
constexpr std::string_view small_doc = R"({
  "doc": {
    "schema": "tolvanes.project/1",
    @VERSION
    "settings": {"workPlaneMm": 800, "maintenanceFactor": 0.8, "gridMm": 500},
    "fixtures": [
      {"id": "G", "family": "downlight", "body": {"shape": "round"},
       "photometry": {"lumens": 2000, "perMetre": false,
                      "distribution": {"kind": "generic", "profile": "cosine-power", "beamDeg": 60}}},
      {"id": "F", "family": "downlight", "body": {"shape": "round"},
       "photometry": {"lumens": 2000, "perMetre": false,
                      "distribution": {"kind": "file", "format": "ies", "fileId": "down"}}}
    ],
    "floors": [
      {"id": "basement", "spaces": [], "lights": []},
      {"id": "F1",
       "spaces": [{"id": "A", "outline": [[0, 0], [4000, 0], [4000, 3000], [0, 3000]],
                   "ceiling": {"heightMm": 2800},
                   "reflectance": {"ceiling": 0.7, "walls": 0.5, "floor": 0.2}}],
       "lights": [
         {"id": "far", "fixtureId": "G", "position": {"x": 9000, "y": 9000}, "mountingHeightMm": 2800,
          "rotationDeg": 0, "tiltDeg": 0, "dimming": 1},
         {"id": "a", "fixtureId": "@FIXTURE", "position": {"x": 2000, "y": 1500}, "mountingHeightMm": 2800,
          "rotationDeg": 0, "tiltDeg": 0, "dimming": @DIMMING}
       ],
       "furniture": [{"id": "desk", "spaceId": "A", "position": {"x": 1200, "y": 1000}, "rotationDeg": 0,
                      "size": {"w": 800, "d": 600, "h": 720}}],
       "plan": {"columns": [
         {"outline": [[3000, 2000], [3300, 2000], [3300, 2300], [3000, 2300]]},
         {"id": "C2", "outline": [[500, 2000], [800, 2000], [800, 2300], [500, 2300]]}@COLUMN
       ]}}
    ]
  },
  "floorId": "@FLOOR",
  "spaceId": "A"@FILES@OPTIONS
})";

/// A one-line IES file of a downlight, 2000 lm.
constexpr std::string_view downlight_ies =
    "IESNA:LM-63-2002\n[TEST] down\nTILT=NONE\n1 2000 1 7 1 1 2 0.2 0.2 0\n1 1 20\n0 15 30 45 60 75 90\n0\n"
    "700 650 520 340 160 40 0\n";

// Values for the marks in small_doc. They are spliced in as raw JSON without escaping, so a case
// can send malformed or out-of-range values. The defaults give a request that answers 200.
struct Doc {
    std::string version;          // "" leaves it out
    std::string schema = "tolvanes.project/1";
    // F1 stands second, after the basement, which is why error fields say floors[1].
    std::string floor = "F1";
    // G is generic and needs no file; F needs the entry "down" in files.
    std::string fixture = "G";
    std::string dimming = "1";
    std::string column;           // an extra column record, with its leading comma
    // Without a value the whole member is left out of the request, which differs from sending an
    // empty object.
    std::optional<std::string> files;
    std::optional<std::string> options = R"({"patchMm": 1000})";

    [[nodiscard]] std::string text() const {
        std::string t(small_doc);
        // Replaces the first occurrence only. A mark missing from the template throws, so a
        // changed template cannot quietly turn a case into a different one.
        auto put = [&t](std::string_view mark, const std::string& value) {
            const auto at = t.find(mark);
            if (at == std::string::npos) throw std::logic_error("no mark");
            t.replace(at, mark.size(), value);
        };
        // The comma belongs to the inserted text: "7" becomes "version": 7, and an empty string
        // leaves no stray comma behind.
        put("@VERSION", version.empty() ? "" : "\"version\": " + version + ",");
        put("@FIXTURE", fixture);
        put("@DIMMING", dimming);
        put("@COLUMN", column);
        put("@FLOOR", floor);
        put("@FILES", files ? ",\n  \"files\": " + *files : "");
        put("@OPTIONS", options ? ",\n  \"options\": " + *options : "");
        // The schema has no mark of its own; its default text is searched for instead, and the
        // first match is the schema line at the top of the document.
        if (schema != "tolvanes.project/1") put("tolvanes.project/1", schema);
        return t;
    }
};

// The key "down" is the fileId of fixture F. The writer quotes and escapes the text, whose line
// breaks could not stand raw in a JSON string.
std::string ies_files() {
    std::string text;
    json::write_string(text, downlight_ies);
    return R"({"down": )" + text + "}";
}

// Binary mode keeps the bytes as they are on disk, and a missing file throws with its path rather
// than giving an empty text.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + " is missing");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string example(std::string_view name) {
    return read_file(std::string(ORETH_TEST_DATA) + "/../../examples/" + std::string(name));
}

/// The top-level members of a compact JSON object, each key with its value's exact text.
std::vector<std::pair<std::string, std::string>> members(const std::string& body) {
    // Walks the object with the reader and skips over each value, keeping the bytes between the
    // offsets before and after the skip. For {"version":7,"lightIds":["a"]} it gives version with
    // 7 and lightIds with ["a"]; strings keep their quotes. A read error ends the walk with the
    // members found so far, so a damaged body shows up as missing keys.
    std::vector<std::pair<std::string, std::string>> out;
    json::Reader r(body);
    if (!r.begin_object().ok()) return out;
    for (;;) {
        auto key = r.next_key();
        if (!key.ok() || !*key) break;
        std::string k(**key);
        if (!r.colon().ok()) break;
        // Taken after the colon, so the slice holds the value alone.
        const std::size_t from = r.position().offset;
        if (!r.skip().ok()) break;
        out.emplace_back(std::move(k), body.substr(from, r.position().offset - from));
    }
    return out;
}

// Keeps the order of the body, so comparing with a list also checks the order in which members are
// written.
std::vector<std::string> keys(const std::string& body) {
    std::vector<std::string> k;
    for (auto& m : members(body)) k.push_back(m.first);
    return k;
}

// An absent key gives an empty string, which cannot be confused with the texts null, [] or "". The
// result is JSON text again, so calls nest to reach inner members.
std::string member(const std::string& body, std::string_view key) {
    for (auto& m : members(body))
        if (m.first == key) return m.second;
    return {};
}

// Builds the exact bytes of an error answer that has a field and no line. The message is inserted
// without escaping, so it must hold no quotes or backslashes.
std::string error_body(std::string_view code, std::string_view field, std::string_view message) {
    return R"({"error":{"code":")" + std::string(code) + R"(","field":")" + std::string(field) +
           R"(","line":null,"message":")" + std::string(message) + R"("}})";
}

// ---- a live server with stand-in steps ----

space::Result<document::Adapted> throwing_adapt(const document::DocRequest&) {
    // The message must come back inside the 500 answer, where the fault test matches it.
    throw std::runtime_error("adapter fault");
}

space::Result<DocComputed> throwing_work(const space::SpaceRequest&, radiosity::cache::GeometryCache&,
                                         const std::optional<montecarlo::MonteCarloDto>&, const base::Cancel&) {
    throw std::runtime_error("computation fault");
}

/// Set by `sharing_work` when every file light of the request it was given holds one text.
std::atomic<int> shared_lights{-1};

// Counts the file lights whose text has the same storage as the first one's, then hands over to
// the real computation so that the answer is a normal one. The first light counts itself: two
// sharing lights give 2, while two separate copies of equal text give 1.
space::Result<DocComputed> sharing_work(const space::SpaceRequest& request, radiosity::cache::GeometryCache& cache,
                                        const std::optional<montecarlo::MonteCarloDto>& mc, const base::Cancel& cancel) {
    const space::SharedText* first = nullptr;
    int sharing = 0;
    for (const space::LightDto& l : request.lights) {
        const auto* file = std::get_if<space::PhotometryFile>(&l.photometry.value);
        // Generic lights carry no file text and are not counted.
        if (file == nullptr) continue;
        if (first == nullptr) first = &file->text;
        if (file->text.same_storage(*first)) ++sharing;
    }
    // Stored before the computation starts, so the test can read it once the answer has arrived.
    // It is atomic because the server writes it and the test reads it.
    shared_lights = sharing;
    return doc_blocking(request, cache, mc, cancel);
}

class Server : public test::LiveServer {
public:
    Server() : test::LiveServer(routes()) {}

private:
    // Static, because it runs to build the argument of the base class, before any part of this
    // object exists.
    static Router routes() {
        // Starts from the full router, so the real routes and the extra ones are served side by
        // side.
        Router r = router(AppState::make_default());
        // DocSteps takes the adapting step first and the computing step second; each extra route
        // replaces one of them and keeps the real other.
        r.post_computing("/faulting-adapter/doc", [](Context ctx, std::string body) {
            return doc_route(ctx, std::move(body), DocSteps{throwing_adapt, doc_blocking});
        });
        r.post_computing("/faulting-work/doc", [](Context ctx, std::string body) {
            return doc_route(ctx, std::move(body), DocSteps{document::to_space_request, throwing_work});
        });
        r.post_computing("/sharing/doc", [](Context ctx, std::string body) {
            return doc_route(ctx, std::move(body), DocSteps{document::to_space_request, sharing_work});
        });
        return r;
    }
};

using Client = test::HttpClient;

using test::plain;

class DocRoutes : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so geometry cached by one test is still there
    // for the next.
    static void SetUpTestSuite() { server_ = new Server(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    http::response<http::string_body> post(std::string_view target, std::string_view body) {
        // A new client for each request, so nothing on the client side carries over between posts.
        Client c(server_->endpoint());
        return c.post(target, body);
    }
    static Server* server_;
};

Server* DocRoutes::server_ = nullptr;

// ---- the table of edge cases ----

TEST_F(DocRoutes, AnswerTheEdgeCasesInTheirOrder) {
    // Each row sends one document and gives the status with either the exact error body or the
    // ordered keys of the answer. Several rows hold two errors at once; which one is reported
    // shows the order of the checks.
    struct Case {
        const char* name;
        const char* target;
        Doc doc;
        unsigned status;
        std::string body;  // the exact error body; empty for a success
        std::vector<std::string> keys;
    };
    const std::vector<std::string> five = {"floorId", "spaceId", "version", "lightIds", "result"};
    const std::vector<std::string> six = {"floorId", "spaceId", "version", "lightIds", "result", "montecarlo"};
    const std::vector<std::string> eight = {"floorId", "spaceId", "version", "lightIds",
                                            "furnitureIds", "obstacleIds", "result", "maps"};
    const std::string unsupported =
        error_body("unsupported", "options.maps", "surface maps come from POST /v1/oreth/doc/maps");
    auto texel = [](std::string_view shown) {
        return error_body("range", "options.maps.texelMm", std::string(shown) + " (must be 5\u2013500 mm)");
    };
    // The schema and the floor are wrong too, so getting the maps error shows that options.maps is
    // refused before either is examined.
    Doc maps_any;
    maps_any.schema = "tolvanes.project/2";
    maps_any.floor = "nowhere";
    maps_any.options = R"({"maps": {}})";
    Doc maps_null;
    maps_null.options = R"({"patchMm": 1000, "maps": null})";
    // With broken set the floor does not exist, so a texel error shows that the texel range is
    // checked before the floor is looked up.
    auto texel_doc = [](std::string_view t, bool broken) {
        Doc d;
        if (broken) d.floor = "nowhere";
        d.options = R"({"patchMm": 1000, "maps": {"texelMm": )" + std::string(t) + "}}";
        return d;
    };
    Doc no_files;
    no_files.fixture = "F";
    Doc with_files = no_files;
    with_files.files = ies_files();
    Doc photons;
    photons.options = R"({"patchMm": 1000, "montecarlo": {"photons": 5}})";
    // Both values are out of range. The border belongs to the space and must be reported, not the
    // photons.
    Doc both_bad;
    both_bad.options = R"({"patchMm": 1000, "borderMm": -5, "montecarlo": {"photons": 5}})";
    // 10 000 photons is the lowest count the range accepts.
    Doc mc;
    mc.options = R"({"patchMm": 1000, "montecarlo": {"photons": 10000, "batches": 2}})";
    Doc bad_light;
    bad_light.dimming = "1.5";
    // Differs from the accepted schema by one trailing space, so the comparison has to be exact.
    Doc schema;
    schema.schema = "tolvanes.project/1 ";

    // 4, 4.5 and 600 fall outside the texel range and 500 is its upper end. The photons document
    // appears twice: refused by the plain route, accepted by the maps route, which does not look
    // at that option. Rows that expect 422 with an empty body are checked by field after the loop.
    const std::vector<Case> cases = {
        {"maps refused before the document is looked at", "/v1/oreth/doc", maps_any, 422, unsupported, {}},
        {"maps null is no maps record", "/v1/oreth/doc", maps_null, 200, "", five},
        {"texel 4 before the document is looked at", "/v1/oreth/doc/maps", texel_doc("4", true), 422, texel("4"), {}},
        {"texel 4.5", "/v1/oreth/doc/maps", texel_doc("4.5", false), 422, texel("4.5"), {}},
        {"texel 600", "/v1/oreth/doc/maps", texel_doc("600", false), 422, texel("600"), {}},
        {"texel 500", "/v1/oreth/doc/maps", texel_doc("500", false), 200, "", eight},
        {"schema", "/v1/oreth/doc", schema, 422,
         error_body("unsupported", "doc.schema", "'tolvanes.project/1 ' (expected 'tolvanes.project/1')"), {}},
        {"a file fixture without files", "/v1/oreth/doc", no_files, 422,
         error_body("not_found", "files.down", "fixture 'F' needs this photometric file"), {}},
        {"a file fixture with its file", "/v1/oreth/doc", with_files, 200, "", five},
        {"photons refused after the space computed", "/v1/oreth/doc", photons, 422,
         error_body("range", "options.montecarlo.photons", "5 (must be 10 000\u2013200 000 000)"), {}},
        {"a space error before the photons", "/v1/oreth/doc", both_bad, 422, "", {}},
        {"the document maps route ignores Monte Carlo options", "/v1/oreth/doc/maps", photons, 200, "", eight},
        {"Monte Carlo answer last", "/v1/oreth/doc", mc, 200, "", six},
        {"a light error names the document light", "/v1/oreth/doc", bad_light, 422, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = post(c.target, c.doc.text());
        // A wrong status ends the whole test, since the checks below would make no sense on
        // another kind of answer.
        ASSERT_EQ(r.result_int(), c.status) << r.body();
        if (c.status != 200) {
            EXPECT_TRUE(plain(r));
            if (!c.body.empty()) {
                EXPECT_EQ(r.body(), c.body);
            }
            continue;
        }
        EXPECT_EQ(r["content-type"], "application/json");
        EXPECT_EQ(keys(r.body()), c.keys);
        EXPECT_EQ(member(r.body(), "floorId"), R"("F1")");
        EXPECT_EQ(member(r.body(), "spaceId"), R"("A")");
        // Only the light in the room is listed; "far" at (9000, 9000) is passed over.
        EXPECT_EQ(member(r.body(), "lightIds"), R"(["a"])");
    }
    // 5 mm passes the range check and meets this room's texel cap instead, at the same field.
    const auto five_mm = post("/v1/oreth/doc/maps", texel_doc("5", false).text());
    // At 5 mm the 4 x 3 m floor alone would have 800 x 600 = 480 000 texels.
    EXPECT_EQ(five_mm.result_int(), 422u);
    EXPECT_NE(five_mm.body().find(R"("field":"options.maps.texelMm","line":null,"message":"5 mm gives )"),
              std::string::npos)
        << five_mm.body();
    // The error bodies whose messages belong to the validation.
    const auto both = post("/v1/oreth/doc", both_bad.text());
    EXPECT_NE(both.body().find(R"("field":"options.borderMm")"), std::string::npos) << both.body();
    const auto light = post("/v1/oreth/doc", bad_light.text());
    // The index is that of the document, where "far" is lights[0], even though the computation
    // sees a single light.
    EXPECT_NE(light.body().find(R"("field":"doc.floors[1].lights[1].dimming")"), std::string::npos) << light.body();
    // The Monte Carlo check is of this very work plane.
    const auto checked = post("/v1/oreth/doc", mc.text());
    // Both values are compared as raw text, so the two parts of the answer must print identical
    // numbers.
    const std::string wp = member(member(checked.body(), "result"), "workPlane");
    const std::string check = member(member(checked.body(), "montecarlo"), "workPlane");
    EXPECT_EQ(member(check, "radiosity"), member(wp, "initial"));
}

TEST_F(DocRoutes, ReadErrorsAre400WithTheReadersText) {
    struct Case {
        std::string body;
        const char* message;
    };
    // The columns follow from the bodies: the object without doc is 16 characters long and its
    // closing brace is at column 16, while the key "x" ends at column 4. An empty message stands
    // for the trailing text worked out below.
    const Case cases[] = {
        {"[]", "invalid length 0, expected struct DocRequest with 5 elements at line 1 column 2"},
        {"7", "invalid type: integer `7`, expected struct DocRequest at line 1 column 1"},
        {R"({"floorId":"F1"})", "missing field `doc` at line 1 column 16"},
        {R"({"x":1,"doc":{}})", "unknown field `x`, expected one of `doc`, `floorId`, `spaceId`, `files`, `options` at line 1 column 4"},
        {Doc{}.text() + " 1", ""},
    };
    // The trailing value stands two bytes after the closing brace on the last line.
    const std::string whole = Doc{}.text();
    // The line is the number of line breaks plus one. The last line holds only the closing brace,
    // so its length 1 plus 2 gives column 3, where the stray 1 stands.
    const std::string trailing = "trailing characters at line " +
                                 std::to_string(std::count(whole.begin(), whole.end(), '\n') + 1) + " column " +
                                 std::to_string(whole.size() - whole.rfind('\n') - 1 + 2);
    for (const char* target : {"/v1/oreth/doc", "/v1/oreth/doc/maps"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(target) + " " + c.body.substr(0, 40));
            const auto r = post(target, c.body);
            EXPECT_EQ(r.result_int(), 400u);
            EXPECT_NE(r.body().find(std::string(R"("code":"invalid_json")")), std::string::npos) << r.body();
            // An empty message selects the computed one, because that position depends on the
            // length of the template.
            EXPECT_NE(r.body().find(*c.message ? std::string(c.message) : trailing), std::string::npos) << r.body();
            EXPECT_TRUE(plain(r));
        }
    }
}

// Leaving options out must mean the same as giving every option its default.
TEST_F(DocRoutes, NoOptionsAndEmptyOptionsGiveTheSameBytes) {
    Doc none;
    none.options.reset();
    Doc empty;
    empty.options = "{}";
    const auto a = post("/v1/oreth/doc", none.text());
    const auto b = post("/v1/oreth/doc", empty.text());
    ASSERT_EQ(a.result_int(), 200u) << a.body();
    EXPECT_EQ(a.body(), b.body());
    // Only the second answer's header is checked: another test also posts without options, so the
    // first may be a hit or a miss depending on the order of the tests.
    EXPECT_EQ(b["x-oreth-cache"], "hit");
}

TEST_F(DocRoutes, VersionIsRepeatedAndZeroWhenLeftOut) {
    Doc seven;
    seven.version = "7";
    Doc huge;
    // This is 2^64 - 1. A double cannot hold it and would round it to 18446744073709551616, so the
    // version has to stay an integer all the way through.
    huge.version = "18446744073709551615";
    EXPECT_EQ(member(post("/v1/oreth/doc", Doc{}.text()).body(), "version"), "0");
    EXPECT_EQ(member(post("/v1/oreth/doc", seven.text()).body(), "version"), "7");
    EXPECT_EQ(member(post("/v1/oreth/doc/maps", seven.text()).body(), "version"), "7");
    EXPECT_EQ(member(post("/v1/oreth/doc", huge.text()).body(), "version"), "18446744073709551615");
}

TEST_F(DocRoutes, AThreeElementArrayReadsLikeTheObject) {
    Doc d;
    // With options and files both absent the object has exactly the three values that the array
    // below carries.
    d.options.reset();
    const std::string object = d.text();
    // [doc, floorId, spaceId]: the object's three values in order.
    const auto doc_from = object.find("\"doc\":") + 6;
    const auto doc_to = object.find(",\n  \"floorId\"");
    const std::string array =
        "[" + object.substr(doc_from, doc_to - doc_from) + R"(, "F1", "A"])";
    const auto a = post("/v1/oreth/doc", object);
    const auto b = post("/v1/oreth/doc", array);
    ASSERT_EQ(a.result_int(), 200u) << a.body();
    ASSERT_EQ(b.result_int(), 200u) << b.body();
    EXPECT_EQ(a.body(), b.body());
}

TEST_F(DocRoutes, AdapterNotesFollowTheComputationsNotes) {
    Doc plain_doc;
    Doc noted;
    // Two corners do not make a polygon. The record comes third in the list, hence columns[2] in
    // the note.
    noted.column = R"(, {"id": "stub", "outline": [[1000, 500], [1200, 500]]})";
    const auto a = post("/v1/oreth/doc", plain_doc.text());
    const auto b = post("/v1/oreth/doc", noted.text());
    ASSERT_EQ(b.result_int(), 200u) << b.body();
    std::string notes_a = member(member(a.body(), "result"), "notes");
    const std::string notes_b = member(member(b.body(), "result"), "notes");
    const std::string note = R"("doc.floors[1].plan.columns[2]: not a polygon with numbers for corners; left out")";
    // The adapter's note must come last. With no other notes the list is just that note; otherwise
    // the closing bracket is cut off and the note is added after a comma.
    const std::string expected = notes_a == "[]" ? "[" + note + "]" : notes_a.substr(0, notes_a.size() - 1) + "," + note + "]";
    EXPECT_EQ(notes_b, expected);
}

TEST_F(DocRoutes, DocumentMapsNameFurnitureAndObstaclesOfTheComputedRequest) {
    Doc without;
    const auto a = post("/v1/oreth/doc/maps", without.text());
    ASSERT_EQ(a.result_int(), 200u) << a.body();
    // The desk is in the document, but furniture enters the computation only when the options ask
    // for it, as the second request does.
    EXPECT_EQ(member(a.body(), "furnitureIds"), "[]");
    // The column without an id keeps its place as an empty string, so positions in the list still
    // match the obstacles.
    EXPECT_EQ(member(a.body(), "obstacleIds"), R"(["","C2"])");
    EXPECT_TRUE(std::regex_match(std::string(a["server-timing"]),
                                 std::regex(R"(oreth;dur=\d+\.\d\d, solve;dur=\d+\.\d\d, maps;dur=\d+\.\d\d)")));
    Doc with;
    with.options = R"({"patchMm": 1000, "furniture": {"reflectance": 0.5}})";
    const auto b = post("/v1/oreth/doc/maps", with.text());
    ASSERT_EQ(b.result_int(), 200u) << b.body();
    EXPECT_EQ(member(b.body(), "furnitureIds"), R"(["desk"])");
}

TEST_F(DocRoutes, FaultsInTheAdaptationAndTheComputationAre500AndTheServiceGoesOn) {
    for (const char* target : {"/faulting-adapter/doc", "/faulting-work/doc"}) {
        SCOPED_TRACE(target);
        const auto r = post(target, Doc{}.text());
        EXPECT_EQ(r.result_int(), 500u);
        // The task number changes from run to run, so the body is matched by pattern. The field is
        // null here, which error_body cannot express.
        EXPECT_TRUE(std::regex_match(
            r.body(), std::regex(R"(\{"error":\{"code":"internal","field":null,"line":null,"message":"task \d+ panicked with message \\"(adapter|computation) fault\\""\}\})")))
            << r.body();
        EXPECT_TRUE(plain(r));
        // A normal request after each exception shows that the server survived it.
        EXPECT_EQ(post("/v1/oreth/doc", Doc{}.text()).result_int(), 200u);
    }
}

TEST_F(DocRoutes, MissThenHitWithTheSameBytesWithInterreflections) {
    Doc d;
    d.version = "3";
    // No other test here uses 900 mm patches, so the first request cannot find its geometry in the
    // cache.
    d.options = R"({"patchMm": 900, "interreflections": true})";
    const auto miss = post("/v1/oreth/doc", d.text());
    ASSERT_EQ(miss.result_int(), 200u) << miss.body();
    EXPECT_EQ(miss["x-oreth-cache"], "miss");
    EXPECT_TRUE(std::regex_match(std::string(miss["server-timing"]), std::regex(R"(oreth;dur=\d+\.\d\d)")));
    EXPECT_NE(member(member(miss.body(), "result"), "interreflection"), "null");
    const auto hit = post("/v1/oreth/doc", d.text());
    EXPECT_EQ(hit["x-oreth-cache"], "hit");
    // An answer from cached geometry must not differ in a single byte from the one that built it.
    EXPECT_EQ(hit.body(), miss.body());
}

TEST_F(DocRoutes, TheComputedRequestKeepsOneFileTextForAllItsLights) {
    Doc d;
    d.fixture = "F";
    d.files = ies_files();
    d.column = "";
    // A second file light in the room.
    std::string text = d.text();
    const std::string second = R"({"id": "b", "fixtureId": "F", "position": {"x": 1000, "y": 1500}, "mountingHeightMm": 2800,
          "rotationDeg": 0, "tiltDeg": 0, "dimming": 1},
         {"id": "a")";
    // The 10 characters replaced are the start of light "a"; the new text puts light "b" before it
    // and ends with that same start, so "a" stays whole.
    text.replace(text.find(R"({"id": "a")"), 10, second);
    // Clears any earlier count. If the counting step never ran, the final check would see -1.
    shared_lights = -1;
    const auto r = post("/sharing/doc", text);
    ASSERT_EQ(r.result_int(), 200u) << r.body();
    EXPECT_EQ(member(r.body(), "lightIds"), R"(["b","a"])");
    // Both lights in the room use the file. "far" is generic and outside the room, so it adds
    // nothing.
    EXPECT_EQ(shared_lights.load(), 2);
}

TEST_F(DocRoutes, PhotonsAreCheckedOnlyAfterTheSpaceComputed) {
    Doc refused;
    // Only this test uses 1100 mm patches, so the hit below can come only from the refused
    // request.
    refused.options = R"({"patchMm": 1100, "montecarlo": {"photons": 5}})";
    const auto r = post("/v1/oreth/doc", refused.text());
    ASSERT_EQ(r.result_int(), 422u) << r.body();
    // The refused request built and cached the geometry that the same space without the check uses.
    Doc same;
    same.options = R"({"patchMm": 1100})";
    const auto after = post("/v1/oreth/doc", same.text());
    ASSERT_EQ(after.result_int(), 200u) << after.body();
    EXPECT_EQ(after["x-oreth-cache"], "hit");
}

// ---- the reference office: a document and its hand translation ----

/// examples/office.json as the adapter must see examples/office-doc.json: every light with the
/// fixture's 3600 lm and its 600 x 600 mm luminous size.
std::string office_by_hand() {
    // Adds the flux and luminous size to each light of the space request by inserting them right
    // after its watts member.
    std::string office = example("office.json");
    const std::string watts = "\"watts\": 36,";
    std::size_t at = 0;
    int lights = 0;
    while ((at = office.find(watts, at)) != std::string::npos) {
        const std::string extra = R"( "lumens": 3600, "luminous": {"lengthMm": 600, "widthMm": 600},)";
        office.insert(at + watts.size(), extra);
        // Moves past the inserted text as well, so the next search begins beyond the light just
        // changed.
        at += watts.size() + extra.size();
        ++lights;
    }
    // A different count means the example no longer has the form this edit relies on, so it stops
    // here instead of failing later in a comparison.
    if (lights != 8) throw std::logic_error("office.json has changed");
    return office;
}

TEST_F(DocRoutes, TheOfficeDocumentAnswersWhatItsSpaceRequestAnswers) {
    const std::string doc = example("office-doc.json");
    const auto space = post("/v1/oreth/space", office_by_hand());
    const auto answer = post("/v1/oreth/doc", doc);
    ASSERT_EQ(space.result_int(), 200u) << space.body();
    ASSERT_EQ(answer.result_int(), 200u) << answer.body();
    // The result member must equal the whole body of the space route, byte for byte.
    EXPECT_EQ(member(answer.body(), "result"), space.body());
    EXPECT_EQ(member(answer.body(), "lightIds"), R"(["L1","L2","L3","L4","L5","L6","L7","L8"])");
    EXPECT_EQ(member(answer.body(), "version"), "1");
}

TEST_F(DocRoutes, TheOfficeDocumentMapsAnswerWhatItsSpaceMapsAnswer) {
    std::string doc = example("office-doc.json");
    // Coarse texels keep the check quick.
    doc.replace(doc.find("\"displayMm\": null"), 17, R"("displayMm": null, "maps": {"texelMm": 250})");
    const auto maps = post("/v1/oreth/maps", R"({"space": )" + office_by_hand() + R"(, "maps": {"texelMm": 250}})");
    const auto answer = post("/v1/oreth/doc/maps", doc);
    ASSERT_EQ(maps.result_int(), 200u) << maps.body();
    ASSERT_EQ(answer.result_int(), 200u) << answer.body();
    EXPECT_EQ(member(answer.body(), "result"), member(maps.body(), "result"));
    EXPECT_EQ(member(answer.body(), "maps"), member(maps.body(), "maps"));
    EXPECT_EQ(member(answer.body(), "furnitureIds"), R"(["D1","D2","D3","D4","D5","D6","D7","D8"])");
    EXPECT_EQ(member(answer.body(), "obstacleIds"), "[]");
}

TEST(DocOfficeAdapted, EveryLightSharesTheOneTextOfItsFile) {
    auto request = document::read_doc_request(example("office-doc.json"));
    ASSERT_TRUE(request.ok()) << request.error().to_string();
    auto adapted = document::to_space_request(*request);
    ASSERT_TRUE(adapted.ok()) << adapted.error().field << ": " << adapted.error().message;
    ASSERT_EQ(adapted->request.lights.size(), 8u);
    // A reference into the request's own files, so the storage compared below is that of the text
    // as it was read, not of a copy.
    const space::SharedText& file = request->files.at("pn600");
    for (const space::LightDto& l : adapted->request.lights) {
        SCOPED_TRACE(l.id);
        const auto* photometry = std::get_if<space::PhotometryFile>(&l.photometry.value);
        ASSERT_NE(photometry, nullptr);
        // Compares storage, not characters; an equal text in its own memory would fail.
        EXPECT_TRUE(photometry->text.same_storage(file));
    }
    // ... and so does the request as it moves into the work.
    const space::SpaceRequest moved = std::move(adapted->request);
    EXPECT_TRUE(std::get<space::PhotometryFile>(moved.lights[7].photometry.value).text.same_storage(file));
    // Only the request member was moved out, so the notes can still be read.
    EXPECT_TRUE(adapted->notes.empty());
}

TEST(DocRouteTable, AddsBothRoutesInTheirPlaces) {
    const Router r = router(AppState::make_default());
    std::vector<std::string> paths;
    for (const Route& route : r.routes()) paths.push_back(route.path);
    // Gives the position of a path in the order in which the routes were added.
    const auto at = [&paths](std::string_view p) { return std::find(paths.begin(), paths.end(), p) - paths.begin(); };
    EXPECT_EQ(at("/v1/oreth/doc"), at("/v1/oreth/space") + 1);
    EXPECT_LT(at("/v1/oreth/maps"), at("/v1/oreth/doc/maps"));
    EXPECT_LT(at("/v1/oreth/doc/maps"), at("/v1/photometry/parse"));
    // The path exists for POST only, so a GET must be told which method is allowed rather than
    // that nothing was found.
    const Match get = r.match(http::verb::get, "/v1/oreth/doc/maps");
    EXPECT_EQ(get.kind, Match::Kind::MethodNotAllowed);
    EXPECT_EQ(get.allow, "POST");
}

}  // namespace
}  // namespace oreth::service::handlers
