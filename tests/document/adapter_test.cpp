/*
 * Checks the translation of a document request, which names one floor and one space, into the
 * space request used for calculation. Small tests alter the result of base_request and look at
 * lookup, settings, ceiling, obstacles and notes. A larger one rebuilds examples/office.json as a
 * document and expects the adapter to give the same request back. Errors come back in the Result,
 * while elements that are merely left out appear as notes beside a successful request.
 */
#include "document/adapter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "document/doc_builders.h"
#include "space/model.h"
#include "space/request.h"

namespace oreth::document {
namespace {

using namespace test;

space::Result<Adapted> run(const DocRequest& r) { return to_space_request(r); }

// The ASSERT guards the reads of error() below it, but it leaves only this helper: a test that
// calls it carries on after a failure.
void expect_error(const space::Result<Adapted>& a, base::InputErrorKind::Tag kind, const std::string& field,
                  const std::string& message) {
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.error().kind, kind);
    EXPECT_EQ(a.error().field, field);
    EXPECT_EQ(a.error().message, message);
}

// The schema is compared as a whole: a trailing space, a capital letter, another version or a
// missing one is refused, and the message quotes the text as given.
TEST(Adapter, AcceptsOnlyTheExactSchema) {
    for (const char* schema : {"tolvanes.project/2", "tolvanes.project/1 ", "Tolvanes.project/1", "", "tolvanes.project/"}) {
        SCOPED_TRACE(schema);
        DocRequest r = base_request();
        r.doc.schema = schema;
        expect_error(run(r), base::InputErrorKind::Unsupported, "doc.schema",
                     std::string("'") + schema + "' (expected 'tolvanes.project/1')");
    }
    DocRequest r = base_request();
    // The explicit length 19 keeps the NUL after the 18 visible characters. Built from the bare
    // literal, the string would stop at the NUL and equal the accepted schema.
    r.doc.schema = std::string("tolvanes.project/1\0", 19);
    EXPECT_FALSE(run(r).ok());
}

TEST(Adapter, FindsTheFirstFloorAndSpaceOfTheirIdsFloorFirst) {
    DocRequest r = base_request();
    // Both ids are unknown, yet only the floor is reported, because the space is looked up on the
    // floor once that is found.
    r.floor_id = "F9";
    r.space_id = "S9";
    expect_error(run(r), base::InputErrorKind::NotFound, "floorId", "no floor 'F9'");
    r.floor_id = "F1";
    expect_error(run(r), base::InputErrorKind::NotFound, "spaceId", "no space 'S9' on floor 'F1'");

    // Two floors "F1": the first holds. Its second space "S1" is never reached.
    DocRequest d = base_request();
    DocFloor other;
    other.id = "F0";
    d.doc.floors.insert(d.doc.floors.begin(), other);
    DocFloor second = d.doc.floors[1];
    // The height 9999 marks the duplicate floor, so picking it instead of the first "F1" would
    // show up against the expected 3000.
    second.spaces[0].ceiling.height_mm = 9999;
    d.doc.floors.push_back(second);
    // "F0" gets a space too, which must not affect the search on "F1".
    floor0(d).spaces.push_back(space_of("S0", rect(0, 0, 1, 1)));
    d.doc.floors[1].spaces.insert(d.doc.floors[1].spaces.begin(), space_of("S0", rect(0, 0, 1, 1)));
    // This later "S1" has a tiny outline for the same purpose. With "S0" inserted in front, the
    // wanted space has moved to index 1, hence the label spaces[1] below.
    d.doc.floors[1].spaces.push_back(space_of("S1", rect(0, 0, 5, 5)));
    auto a = run(d);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(a->space_label, "doc.floors[1].spaces[1]");
    EXPECT_EQ(a->request.ceiling_height_mm, 3000);
    EXPECT_EQ(a->request.outline, rect(0, 0, 10000, 8000));
}

// Work plane, maintenance factor and grid belong to the document's settings; the remaining ones
// come from the options. The first run reads the option defaults, the second overrides them.
TEST(Adapter, SettingsComeFromTheDocumentAndTheOptionsWithTheirDefaults) {
    DocRequest r = base_request();
    r.doc.settings.grid_mm = 250;
    auto a = run(r);
    ASSERT_TRUE(a.ok());
    const space::SettingsDto& s = a->request.settings;
    EXPECT_EQ(s.work_plane_mm, 800);
    EXPECT_EQ(s.maintenance_factor, 0.8);
    EXPECT_EQ(s.grid_mm, 250.0);
    EXPECT_EQ(s.border_mm, 0.0);
    EXPECT_TRUE(s.interreflections);
    EXPECT_EQ(s.patch_mm, std::nullopt);
    EXPECT_EQ(s.wall_band, std::nullopt);
    EXPECT_EQ(s.tolerance, 1e-6);
    EXPECT_EQ(s.max_iterations, 500u);
    EXPECT_EQ(s.display_mm, 100.0);
    EXPECT_EQ(s.maintenance, std::nullopt);
    EXPECT_FALSE(s.glare);
    EXPECT_EQ(a->request.furniture, std::nullopt);
    EXPECT_TRUE(a->request.points.empty());

    // An empty display_mm must stay empty and not turn back into the default of 100.
    r.options.display_mm = std::nullopt;
    // The adapter succeeds and hands −5 on unchanged, so it does not judge the border's range
    // itself.
    r.options.border_mm = -5;
    r.options.glare = true;
    r.options.max_iterations = 7;
    r.options.patch_mm = 300;
    r.options.wall_band = space::WallBandDto{900, 1900};
    r.options.maintenance = space::MaintenanceDto{0.9, 1, 0.9, 0.95};
    r.options.points = {space::PointDto{1, 2, 3}};
    auto b = run(r);
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(b->request.settings.display_mm, std::nullopt);
    EXPECT_EQ(b->request.settings.border_mm, -5);
    EXPECT_TRUE(b->request.settings.glare);
    EXPECT_EQ(b->request.settings.max_iterations, 7u);
    EXPECT_EQ(b->request.settings.patch_mm, 300.0);
    EXPECT_EQ(b->request.settings.wall_band, (space::WallBandDto{900, 1900}));
    EXPECT_EQ(b->request.settings.maintenance, (space::MaintenanceDto{0.9, 1, 0.9, 0.95}));
    EXPECT_EQ(b->request.points, r.options.points);
}

TEST(Adapter, CopiesCeilingAndReflectancesButNotTheSpacesOwnPerWall) {
    DocRequest r = base_request();
    DocSpace& s = floor0(r).spaces[0];
    s.ceiling.drop = DocDrop{300, {rect(1000, 1000, 2000, 2000)}};
    s.ceiling.cove_pocket = DocCovePocket{150, 200};
    // Per-wall values in the document are dropped without a note: the request's reflectance ends
    // in nullopt, and notes stays empty.
    s.reflectance.per_wall = std::vector<std::optional<double>>{0.1, 0.2, 0.3, 0.4};
    s.wall_thickness_mm = 100;
    s.name = "Hall";
    auto a = run(r);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(a->request.ceiling_drop, (space::DropDto{300, {rect(1000, 1000, 2000, 2000)}}));
    EXPECT_EQ(a->request.cove_pocket, (space::CovePocketDto{150, 200}));
    EXPECT_EQ(a->request.reflectance, (space::ReflectanceDto{0.7, 0.5, 0.2, std::nullopt}));
    EXPECT_TRUE(a->notes.empty());
}

TEST(Adapter, AnOutlineThatCannotHoldAnythingSkipsPillarsAndInnerRooms) {
    // One outline has too few corners to enclose an area, the other has a NaN coordinate.
    for (const std::vector<space::PointMm>& outline :
         {std::vector<space::PointMm>{mm(0, 0), mm(10000, 0)},
          std::vector<space::PointMm>{mm(0, 0), mm(10000, 0), mm(10000, NAN), mm(0, 8000)}}) {
        DocRequest r = base_request();
        floor0(r).spaces[0].outline = outline;
        // A two-corner column earns a note when the outline is usable, as
        // LeavesTheRequestUnchanged shows. The empty notes below therefore prove that columns are
        // not even examined here.
        floor0(r).plan.columns.push_back(DocColumn{"c", {mm(10, 10), mm(20, 10)}});
        floor0(r).plan.columns.push_back(DocColumn{"d", rect(100, 100, 400, 400)});
        floor0(r).spaces.push_back(space_of("S2", rect(1000, 1000, 2000, 2000)));
        auto a = run(r);
        ASSERT_TRUE(a.ok());
        EXPECT_TRUE(a->request.obstacles.empty());
        EXPECT_TRUE(a->notes.empty());
        // The request's validation judges the outline; its error names the space.
        auto e = space::SpaceModel::from_request(a->request);
        ASSERT_FALSE(e.ok());
        // rfind with start position 0 can match only at the beginning, which makes this a prefix
        // test.
        EXPECT_EQ(a->relabel(e.error()).field.rfind("doc.floors[0].spaces[0].", 0), 0u) << a->relabel(e.error()).field;
    }
}

// The office of examples/office.json as a document: its eight panels and desks on floor "F1".
DocRequest office_document(const space::SpaceRequest& office) {
    // The office must have furniture, a position for each light and an id for each furniture item,
    // because these optionals are dereferenced unchecked. The first light's photometry must be of
    // the File kind, or std::get throws.
    DocRequest r;
    r.doc.schema = "tolvanes.project/1";
    // These literals, like the mounting height of 3000 further down, have to agree with
    // office.json, since the adapted request is later compared with it as a whole.
    r.doc.settings = DocSettings{800, 0.7695, std::nullopt};
    DocFixture panel;
    panel.id = "PN600";
    panel.family = "panel";
    panel.body = DocBody{"panel", std::nullopt, 600, 600};
    panel.photometry.lumens = 3600;
    panel.photometry.watts = 36;
    // "pn600" is a key, not the file's content; the text itself is stored under that key in
    // r.files below.
    panel.photometry.distribution.value = DocDistribution::File{photometry::FileFormat::Ies, "pn600"};
    r.doc.fixtures.push_back(panel);
    DocFloor f;
    f.id = "F1";
    DocSpace s = space_of("office", office.outline);
    s.ceiling.height_mm = office.ceiling_height_mm;
    s.reflectance = office.reflectance;
    f.spaces.push_back(s);
    for (const space::LightDto& l : office.lights) {
        DocLight d = light_at(l.id, "PN600", l.position->x, l.position->y);
        d.mounting_height_mm = 3000;
        f.lights.push_back(d);
    }
    for (const space::BoxDto& b : office.furniture->items) {
        DocFurniture p;
        p.id = *b.id;
        p.position = b.position;
        p.size = DocSize{b.size.w, b.size.d, b.size.h};
        f.furniture.push_back(p);
    }
    r.doc.floors.push_back(f);
    r.floor_id = "F1";
    r.space_id = "office";
    // The first light's text serves the single fixture, and so all lights.
    r.files["pn600"] = std::get<space::PhotometryDto::File>(office.lights[0].photometry.value).text;
    r.options.display_mm = std::nullopt;
    r.options.wall_band = office.settings.wall_band;
    r.options.maintenance = office.settings.maintenance;
    r.options.glare = true;
    r.options.furniture = FurnitureOption{0.5, {}};
    return r;
}

TEST(Adapter, TheOfficeDocumentAdaptsToTheOfficeRequest) {
    std::ifstream in(std::string(ORETH_TEST_DATA) + "/../../examples/office.json");
    ASSERT_TRUE(in.good());
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto office = space::read_request(text);
    ASSERT_TRUE(office.ok()) << office.error().to_string();
    const DocRequest doc = office_document(*office);
    auto a = run(doc);
    ASSERT_TRUE(a.ok()) << a.error().field << ": " << a.error().message;
    space::SpaceRequest expected = *office;
    // The document states lumens and body size on the fixture, and the adapter writes them to each
    // light. The expected request is given the same 3600 and 600 by 600 before comparing.
    for (space::LightDto& l : expected.lights) {
        l.lumens = 3600;
        l.luminous = space::LuminousDto{std::nullopt, 600, 600};
    }
    EXPECT_EQ(a->request, expected);
    EXPECT_TRUE(a->notes.empty());
    EXPECT_EQ(a->light_ids, (std::vector<std::string>{"L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8"}));
    EXPECT_EQ(a->light_labels[7], "doc.floors[0].lights[7]");
    EXPECT_EQ(a->furniture_labels[7], "doc.floors[0].furniture[7]");
    EXPECT_EQ(a->space_label, "doc.floors[0].spaces[0]");
    // Every light holds the one file text of the request, not a copy of it.
    const space::SharedText& file = doc.files.at("pn600");
    for (const space::LightDto& l : a->request.lights)
        EXPECT_TRUE(std::get<space::PhotometryDto::File>(l.photometry.value).text.same_storage(file));
    EXPECT_TRUE(space::SpaceModel::from_request(a->request).ok());
}

TEST(Adapter, LeavesTheRequestUnchanged) {
    DocRequest r = base_request();
    floor0(r).lights.push_back(light_at("L1", "G", 500, 500));
    // Two corners make no polygon, so the adapter has something to leave out. It must do so in its
    // result alone: the snapshot taken next still equals the input afterwards, and the omission is
    // reported as a note under the column's document path.
    floor0(r).plan.columns.push_back(DocColumn{"c", {mm(10, 10), mm(20, 10)}});
    const DocRequest before = r;
    auto a = run(r);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(r, before);
    EXPECT_EQ(a->notes, (std::vector<std::string>{"doc.floors[0].plan.columns[0]: not a polygon with numbers for corners; left out"}));
}

}  // namespace
}  // namespace oreth::document
