// Adapting a document space: how the work grows with the number of lights, outline edges, plan
// walls, openings and other spaces, what one large photometric file shared by many lights costs,
// and the office document against reading its JSON.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "document/adapter.h"
#include "document/doc.h"
#include "json/writer.h"
#include "space/request.h"
#include "document/doc_builders.h"
#include "support/reference_office.h"

namespace {

using namespace oreth;
using namespace oreth::document;

using oreth::document::test::mm;
using oreth::document::test::space_of;

std::string numbered(const char* prefix, std::size_t i) {
    std::string s = prefix;
    s += std::to_string(i);
    return s;
}

// Corners run counter-clockwise from (x, y) and the first one is not repeated at the end, the same
// ring form that zigzag_document builds for its outline.
std::vector<space::PointMm> square(double x, double y, double side) {
    return {mm(x, y), mm(x + side, y), mm(x + side, y + side), mm(x, y + side)};
}

// n lights with n fixtures; an outline of about n edges (teeth up the right side and down the
// left, 1 m apart) with a wall, an opening and a "walls" entry per edge; n other spaces, half
// of them inner rooms.
DocRequest zigzag_document(std::size_t n) {
    DocRequest r;
    r.doc.schema = "tolvanes.project/1";
    r.doc.settings = DocSettings{800, 0.8, std::nullopt};
    DocFloor f;
    f.id = "F1";
    // A tooth takes two 1 m steps on each side, so n = 2000 gives 500 teeth, h = 1 000 000 mm and
    // 1 + 1001 + 1000 = 2002 outline points. The lower bound of 1 keeps h above zero when n is
    // below 4.
    const std::size_t teeth = std::max<std::size_t>(n / 4, 1);
    const double w = 200000, h = 2000.0 * static_cast<double>(teeth), depth = 400;
    std::vector<space::PointMm> outline;
    outline.push_back(mm(0, 0));
    for (std::size_t i = 0; i <= 2 * teeth; ++i) outline.push_back(mm(w + (i % 2 ? depth : 0.0), 1000.0 * static_cast<double>(i)));
    // The way down starts at (-400, h) and ends at (0, 1000); the last edge, back to (0, 0), comes
    // from the wrap-around in the edge loop below.
    for (std::size_t i = 0; i < 2 * teeth; ++i) outline.push_back(mm(i % 2 ? 0.0 : -depth, h - 1000.0 * static_cast<double>(i)));
    f.spaces.push_back(space_of("S1", outline));
    for (std::size_t i = 0; i < outline.size(); ++i) {
        // The modulo joins the last point to the first, giving as many edges as points. The normal
        // divides by l, so neighbouring points must differ; here they are at least 1 m apart.
        const space::PointMm a = outline[i], b = outline[(i + 1) % outline.size()];
        const double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
        const double nx = dy / l, ny = -dx / l;  // the ring runs counter-clockwise: outward is right
        // The wall axis lies 100 mm outside the edge, half the 200 mm thickness, so the inner face
        // falls on the outline. The bottom edge has the normal (0, -1), which puts its axis at y =
        // -100.
        DocWall wall{numbered("w", i), mm(a.x + nx * 100, a.y + ny * 100), mm(b.x + nx * 100, b.y + ny * 100), 200, std::nullopt};
        f.plan.walls.push_back(wall);
        // The opening fills the middle half of its wall: a tooth edge of about 1077 mm gets an
        // offset of 269 mm and a width of 539 mm. The wall's id ties the opening and the
        // reflectance entry to it.
        f.plan.openings.push_back(DocOpening{numbered("o", i), wall.id, std::nullopt, l * 0.25, l * 0.5, 900, 2100});
        r.options.walls[wall.id] = 0.6;
    }
    // Lights and small rooms share a grid of this many columns. Rounding up makes across * across
    // at least n, so the row index stays below across too: 2000 gives 45, with the last light in
    // row 44.
    const std::size_t across = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n))));
    for (std::size_t i = 0; i < n; ++i) {
        DocFixture fx;
        // Each light gets a fixture of its own, so the number of fixtures to search grows along
        // with the number of lights.
        fx.id = numbered("fx", i);
        fx.family = "downlight";
        fx.body.shape = "round";
        fx.photometry.lumens = 1000;
        fx.photometry.distribution.value = DocDistribution::Generic{photometry::GenericProfile::CosinePower, 60};
        r.doc.fixtures.push_back(fx);
        DocLight l;
        l.id = numbered("L", i);
        l.fixture_id = fx.id;
        // The 1 m margin keeps the lights inside the outline, whose teeth never reach further in
        // than x = 0 and x = w.
        l.position = mm(1000 + (w - 2000) * static_cast<double>(i % across) / static_cast<double>(across),
                        1000 + (h - 2000) * static_cast<double>(i / across) / static_cast<double>(across));
        l.mounting_height_mm = 2800;
        l.dimming = 1;
        f.lights.push_back(l);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 1500 + (w - 3000) * static_cast<double>(i % across) / static_cast<double>(across);
        const double y = 1500 + (h - 3000) * static_cast<double>(i / across) / static_cast<double>(across);
        // Even rooms lie inside S1; odd ones are shifted by 2 * w, which is 400 m, and so lie
        // clear of it. Both kinds come after S1 in the list of spaces.
        f.spaces.push_back(space_of(numbered("R", i), square(i % 2 ? x + 2 * w : x, y, 300)));
    }
    r.doc.floors.push_back(f);
    r.floor_id = "F1";
    r.space_id = "S1";
    return r;
}

void BM_AdaptZigzag(benchmark::State& state) {
    const DocRequest r = zigzag_document(static_cast<std::size_t>(state.range(0)));
    // The second argument picks the lookup: 0 is indexed, 1 is plain scans. Both run on 2000
    // lights for a direct comparison, while the indexed run on 8000 shows growth: four times the
    // input should take about four times as long if the work is linear.
    const auto lookup = state.range(1) ? Lookup::plain : Lookup::indexed;
    for (auto _ : state) {
        auto a = adapt(r, lookup);
        if (!a.ok()) state.SkipWithError(a.error().message.c_str());
        benchmark::DoNotOptimize(a);
    }
    state.SetLabel(lookup == Lookup::plain ? "plain scans" : "indexed");
}
BENCHMARK(BM_AdaptZigzag)->Args({2000, 0})->Args({8000, 0})->Args({2000, 1})->Unit(benchmark::kMillisecond);

// Only the header text grows with `bytes`; the photometric data stay the same. Each filler line
// has 7 + 120 + 1 = 128 bytes, so a 4096-byte target ends at 17 + 31 * 128 + 94 = 4079 bytes.
std::string panel_file(std::size_t bytes) {
    std::string text = "IESNA:LM-63-2002\n";
    std::string line = "[MORE] ";
    line.append(120, 'x');
    line.push_back('\n');
    while (text.size() + line.size() < bytes) text += line;
    // The counts 7 and 1 in the first data row must match the seven vertical angles, the single
    // horizontal angle and the seven candela values after them.
    text += "TILT=NONE\n1 3600 1 7 1 1 2 0.6 0.6 0\n1 1 36\n0 15 30 45 60 75 90\n0\n1150 1110 990 800 560 280 0\n";
    return text;
}

// 2000 lights on one file, adapted and the request copied as the routes do.
void BM_AdaptCloneOneFile(benchmark::State& state) {
    DocRequest r;
    r.doc.schema = "tolvanes.project/1";
    r.doc.settings = DocSettings{800, 0.8, std::nullopt};
    DocFixture fx;
    fx.id = "P";
    fx.family = "panel";
    fx.body = DocBody{"panel", std::nullopt, 600, 600};
    fx.photometry.lumens = 3600;
    fx.photometry.distribution.value = DocDistribution::File{photometry::FileFormat::Ies, "f"};
    r.doc.fixtures.push_back(fx);
    DocFloor f;
    f.id = "F1";
    f.spaces.push_back(space_of("S1", square(0, 0, 50000)));
    for (std::size_t i = 0; i < 2000; ++i) {
        DocLight l;
        l.id = numbered("L", i);
        l.fixture_id = "P";
        // With 45 lights to a row, 2000 lights fill rows 0 to 44, and the largest coordinate is 44
        // 500 mm, inside the 50 m square.
        l.position = mm(500 + 1000.0 * static_cast<double>(i % 45), 500 + 1000.0 * static_cast<double>(i / 45));
        l.mounting_height_mm = 2800;
        l.dimming = 1;
        f.lights.push_back(l);
    }
    r.doc.floors.push_back(f);
    r.floor_id = "F1";
    r.space_id = "S1";
    // The key must equal the file id in the fixture's distribution. Only this text differs between
    // the 4 KiB and 4 MiB runs, so their gap shows what file size costs; a copy of the large text
    // per light would come to about 7.8 GiB.
    r.files["f"] = panel_file(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto a = to_space_request(r);
        space::SpaceRequest copy = a->request.clone();
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_AdaptCloneOneFile)->Arg(4 << 10)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);

// The reference office as a document: its JSON text and the request it reads into.
struct Office {
    std::string doc_json;
    DocRequest request;
};

// Built once, on the first call. Both office benchmarks call it ahead of their timed loops, so the
// construction is not measured.
const Office& office() {
    static const Office o = [] {
        const space::SpaceRequest office = oreth::test::office(10000, 5000, std::nullopt);
        const space::SpaceRequest* req = &office;
        Office out;
        std::string d = R"({"schema":"tolvanes.project/1","version":1,"settings":{"workPlaneMm":800,"maintenanceFactor":0.7695},)"
                        R"("fixtures":[{"id":"PN600","family":"panel","body":{"shape":"panel","widthMm":600,"lengthMm":600},)"
                        R"("photometry":{"lumens":3600,"watts":36,"perMetre":false,"distribution":{"kind":"file","format":"ies","fileId":"pn600"}}}],)"
                        R"("floors":[{"id":"F1","spaces":[{"id":"office","outline":[{"x":0,"y":0},{"x":10000,"y":0},{"x":10000,"y":5000},{"x":0,"y":5000}],)"
                        R"("ceiling":{"heightMm":3000},"reflectance":{"ceiling":0.7,"walls":0.5,"floor":0.2}}],"lights":[)";
        for (std::size_t i = 0; i < req->lights.size(); ++i) {
            const space::LightDto& l = req->lights[i];
            if (i) d += ",";
            // Ids and positions come from the reference request, so the document places the same
            // lights. The id is pasted in without escaping and must therefore hold no quotes or
            // backslashes.
            d += R"({"id":")" + l.id + R"(","fixtureId":"PN600","position":{"x":)" + std::to_string(l.position->x) +
                 R"(,"y":)" + std::to_string(l.position->y) +
                 R"(},"mountingHeightMm":3000,"rotationDeg":0,"tiltDeg":0,"dimming":1})";
        }
        d += R"(],"furniture":[)";
        for (std::size_t i = 0; i < req->furniture->items.size(); ++i) {
            const space::BoxDto& b = req->furniture->items[i];
            if (i) d += ",";
            d += R"({"id":"D)" + std::to_string(i) + R"(","position":{"x":)" + std::to_string(b.position.x) + R"(,"y":)" +
                 std::to_string(b.position.y) + R"(},"rotationDeg":0,"size":{"w":1600,"d":800,"h":720}})";
        }
        d += "]}]}";
        out.doc_json = d;
        auto doc = read_project_doc(d);
        out.request.doc = std::move(doc).value();
        out.request.floor_id = "F1";
        out.request.space_id = "office";
        // All lights use the one fixture PN600, so the first light's file text serves for all of
        // them. That light must carry a file distribution, as std::get throws on any other
        // alternative.
        out.request.files["pn600"] = std::get<space::PhotometryDto::File>(req->lights[0].photometry.value).text;
        out.request.options.display_mm = std::nullopt;
        out.request.options.furniture = FurnitureOption{0.5, {}};
        return out;
    }();
    return o;
}

void BM_OfficeAdapt(benchmark::State& state) {
    const DocRequest& r = office().request;
    for (auto _ : state) {
        auto a = to_space_request(r);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_OfficeAdapt)->Unit(benchmark::kMicrosecond);

// Times the parsing alone, on the same text that BM_OfficeAdapt's request was read from, so the
// two results can be set side by side.
void BM_OfficeReadDocument(benchmark::State& state) {
    const std::string& text = office().doc_json;
    for (auto _ : state) {
        auto d = read_project_doc(text);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_OfficeReadDocument)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
