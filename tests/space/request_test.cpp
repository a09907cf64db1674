/*
 * Builds JSON texts of a room request and checks what the reader turns them into: filled records,
 * defaults, or a fault with its message, line and column. Many texts come from one valid request
 * assembled out of constants, with extra keys appended or one value replaced, and its parsed form
 * serves as the yardstick for equality. Two paths lead in: read_request for a whole document, and
 * typed readers for settings, reflectance and nested records. The fault tables pin exact wording
 * and columns, so a change to key names, field order or the parser's position shows up here.
 */
#include "space/request.h"

#include <memory>
#include <string>
#include <utility>
#include <variant>

#include <gtest/gtest.h>

#include "support/read_cases.h"

namespace oreth::space {
namespace {

using testing::BadJson;
using testing::expect_read_failures;
using testing::read_ok;
using photometry::TableDto;

// One test cuts this text out of the request by offset and length, so outline has to stay the
// first key and this exact text has to be its value.
constexpr const char* kOutline = "[[0,0],[4000,0],[4000,3000],[0,3000]]";
constexpr const char* kReflectance = R"({"ceiling":0.8,"walls":0.5,"floor":0.2})";
// The two literals join without a line break, which keeps the assembled request on one line. The
// mounting height has the same digits as the ceiling height, so a search for the bare number could
// match either.
constexpr const char* kLight =
    R"({"id":"L1","shape":{"kind":"point"},"position":{"x":2000,"y":1500},"mountingHeightMm":2800,"dimming":1,)"
    R"("photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}})";
constexpr const char* kSettings = R"({"workPlaneMm":800,"maintenanceFactor":0.8})";

/// The five required keys, then `extra` (starting with a comma) before the closing brace.
std::string request(const std::string& extra = "") {
    // The pieces are joined without spaces, so offsets can be counted: the outline value starts at
    // index 11, right after the opening brace, the quoted key and its colon. A non-empty extra
    // without its leading comma would make the text invalid JSON.
    return std::string(R"({"outline":)") + kOutline + R"(,"ceilingHeightMm":2800,"reflectance":)" + kReflectance +
           R"(,"lights":[)" + kLight + R"(],"settings":)" + kSettings + extra + "}";
}

// A failed read is recorded with its message but does not end the test: an empty request is
// returned instead, and later checks run against that. The conditionals keep error() from being
// called on a good result and value() on a failed one.
SpaceRequest read(const std::string& text) {
    auto r = read_request(text);
    EXPECT_TRUE(r.ok()) << (r.ok() ? std::string() : r.error().to_string());
    return r.ok() ? std::move(r).value() : SpaceRequest{};
}

TEST(SpaceRequest, RequiredKeysAloneTakeEveryDefault) {
    const SpaceRequest r = read(request());
    // The parentheses around the vector are needed because the preprocessor does not group by
    // braces and would split the macro argument at each comma inside them.
    EXPECT_EQ(r.outline, (std::vector<PointMm>{{0, 0}, {4000, 0}, {4000, 3000}, {0, 3000}}));
    EXPECT_EQ(r.ceiling_height_mm, 2800.0);
    EXPECT_EQ(r.reflectance, (ReflectanceDto{0.8, 0.5, 0.2, std::nullopt}));
    // This has to stop the test on failure, since the next lines index lights[0].
    ASSERT_EQ(r.lights.size(), 1u);
    EXPECT_EQ(r.lights[0].id, "L1");
    EXPECT_EQ(r.lights[0].position, (PointMm{2000, 1500}));
    EXPECT_EQ(r.settings.work_plane_mm, 800.0);
    // A record that is left out reads as nullopt, while a list that is left out reads as an empty
    // vector. A caller therefore can't tell an absent list from one given as empty.
    EXPECT_EQ(r.ceiling_drop, std::nullopt);
    EXPECT_EQ(r.cove_pocket, std::nullopt);
    EXPECT_TRUE(r.apertures.empty());
    EXPECT_EQ(r.furniture, std::nullopt);
    EXPECT_TRUE(r.obstacles.empty());
    EXPECT_TRUE(r.points.empty());
    EXPECT_TRUE(r.fixed_items.empty());
}

TEST(SpaceRequest, ArrayOfTheFiveRequiredValuesEqualsTheObjectForm) {
    // In array form the values are matched by position, in the order outline, ceiling height,
    // reflectance, lights, settings. The array may stop after these five, and the remaining fields
    // then take the same defaults as in the object form.
    const std::string array = std::string("[") + kOutline + ",2800," + kReflectance + ",[" + kLight + "]," + kSettings + "]";
    EXPECT_EQ(read(array), read(request()));
    // The full length is twelve. The seven added values follow the field order: ceiling drop and
    // cove pocket as null, apertures as an empty list, furniture as null, then obstacles, points
    // and fixed items as empty lists. Swapping a null with a list here would make the read fail,
    // because lists refuse null.
    const std::string twelve = std::string("[") + kOutline + ",2800," + kReflectance + ",[" + kLight + "]," + kSettings +
                               ",null,null,[],null,[],[],[]]";
    EXPECT_EQ(read(twelve), read(request()));
}

TEST(SpaceRequest, NullIsNoneForOptionalRecords) {
    // Null is accepted for these three because they are optional records. The list fields behave
    // differently: the fault table below shows null refused for apertures, obstacles and
    // fixedItems.
    EXPECT_EQ(read(request(R"(,"ceilingDrop":null,"covePocket":null,"furniture":null)")), read(request()));
}

TEST(SpaceRequest, NumbersReadInEveryForm) {
    for (const char* h : {"2800", "2800.0", "2.8e3", "28E2", "2800e0"}) {
        SCOPED_TRACE(h);
        std::string text = request();
        // The search includes the key that follows, which pins the match to the ceiling height and
        // not the light's mounting height of 2800. Just the four digits are replaced, so the comma
        // and the next key stay in place.
        text.replace(text.find("2800,\"reflectance\""), 4, h);
        EXPECT_EQ(read(text).ceiling_height_mm, 2800.0);
    }
    std::string big = request();
    // The number is 1000 times 2 to the power 64, too large for a 64-bit integer, so the reader
    // has to fall back to floating point instead of overflowing or refusing it.
    big.replace(big.find("2800,\"reflectance\""), 4, "18446744073709551616000");
    EXPECT_EQ(read(big).ceiling_height_mm, 18446744073709551616000.0);
}

TEST(SpaceRequest, OutlineCornersDropExtraKeys) {
    // Index 11 is where the outline value starts. The new corners mix object and array forms, and
    // the z and label keys must vanish without a fault, leaving three plain points.
    const SpaceRequest r = read(request().replace(11, std::string(kOutline).size(),
                                                  R"([{"x":0,"y":0,"z":5},{"x":4000,"y":0,"label":"a"},[4000,3000]])"));
    EXPECT_EQ(r.outline, (std::vector<PointMm>{{0, 0}, {4000, 0}, {4000, 3000}}));
}

TEST(SpaceRequest, ReportsFaultsWithTheirPosition) {
    // Each row holds the text, the message and the expected line and column. A missing field is
    // placed at the closing brace of its own object: empty settings fail at column 50, before the
    // outer object is found to lack reflectance and lights. Columns count bytes: in the last row
    // the é takes two, which puts the end of key x at 63 and not 62. Empty text gives column 0.
    const std::initializer_list<BadJson> cases = {
        {"", "EOF while parsing a value", 1, 0},
        {"  \n ", "EOF while parsing a value", 2, 1},
        {"{}", "missing field `outline`", 1, 2},
        {"[]", "invalid length 0, expected struct SpaceRequest with 12 elements", 1, 2},
        {R"j({"outline":[]})j", "missing field `ceilingHeightMm`", 1, 14},
        {R"j({"outline":[],"ceilingHeightMm":2800,"settings":{}})j", "missing field `workPlaneMm`", 1, 50},
        {R"j({"Outline":[]})j", "unknown field `Outline`, expected one of `outline`, `ceilingHeightMm`, `reflectance`, `lights`, `settings`, `ceilingDrop`, `covePocket`, `apertures`, `furniture`, `obstacles`, `points`, `fixedItems`", 1, 10},
        {R"j({"ceilingHeightMm":2800,"ceilingHeightMm":2800})j", "duplicate field `ceilingHeightMm`", 1, 41},
        {R"j({"ceilingHeightMm":1e400})j", "number out of range", 1, 24},
        {R"j({"ceilingHeightMm":"high"})j", R"j(invalid type: string "high", expected f64)j", 1, 25},
        {R"j({"outline":[[0,0],[4000,0],[4000,3000],[0,3000]],"ceilingHeightMm":2800,"reflectance":{"ceiling":0.8,"walls":0.5,"floor":0.2},"lights":[{"id":"L1","shape":{"kind":"point"},"position":{"x":2000,"y":1500},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}}],"settings":{"workPlaneMm":800,"maintenanceFactor":0.8}} x)j", "trailing characters", 1, 367},
        {R"j({"outline":[[0,0],[4000,0],[4000,3000],[0,3000]],"ceilingHeightMm":2800,"reflectance":{"ceiling":0.8,"walls":0.5,"floor":0.2},"lights":[{"id":"L1","shape":{"kind":"point"},"position":{"x":2000,"y":1500},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}}],"settings":{"workPlaneMm":800,"maintenanceFactor":0.8}} {})j", "trailing characters", 1, 367},
        {R"j({"outline":[[0,0],[4000,0],[4000,3000],[0,3000]],"ceilingHeightMm":2800,"reflectance":{"ceiling":0.8,"walls":0.5,"floor":0.2},"lights":[{"id":"L1","shape":{"kind":"point"},"position":{"x":2000,"y":1500},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}}],"settings":{"workPlaneMm":800,"maintenanceFactor":0.8},"apertures":null})j", "invalid type: null, expected a sequence", 1, 381},
        {R"j({"outline":[[0,0],[4000,0],[4000,3000],[0,3000]],"ceilingHeightMm":2800,"reflectance":{"ceiling":0.8,"walls":0.5,"floor":0.2},"lights":[{"id":"L1","shape":{"kind":"point"},"position":{"x":2000,"y":1500},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}}],"settings":{"workPlaneMm":800,"maintenanceFactor":0.8},"obstacles":null})j", "invalid type: null, expected a sequence", 1, 381},
        {R"j({"outline":[[0,0],[4000,0],[4000,3000],[0,3000]],"ceilingHeightMm":2800,"reflectance":{"ceiling":0.8,"walls":0.5,"floor":0.2},"lights":[{"id":"L1","shape":{"kind":"point"},"position":{"x":2000,"y":1500},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}}],"settings":{"workPlaneMm":800,"maintenanceFactor":0.8},"fixedItems":null})j", "invalid type: null, expected a sequence", 1, 382},
        {R"j({"outline":[[0,0],[4000,0],[4000,3000],[0,3000]],"ceilingHeightMm":2800,"reflectance":{"ceiling":0.8,"walls":0.5,"floor":0.2},"lights":[{"id":"L1","shape":{"kind":"point"},"position":{"x":2000,"y":1500},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}}],"settings":{"workPlaneMm":800,"maintenanceFactor":0.8},"points":[{"x":1,"y":2,"z":3,"w":4}]})j", "unknown field `w`, expected one of `x`, `y`, `z`", 1, 397},
        {R"j({"outline":[[0,0],[4000,0],[4000,3000],[0,3000]],"ceilingHeightMm":2800,"reflectance":{"ceiling":0.8,"walls":0.5,"floor":0.2},"lights":[{"id":"L1","shape":{"kind":"point"},"position":{"x":2000,"y":1500},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}}],"settings":{"workPlaneMm":800,"maintenanceFactor":0.8},"covePocket":{"dropMm":100,"depthMm":200,"heightMm":1}})j", "unknown field `heightMm`, expected `dropMm` or `depthMm`", 1, 416},
        {R"j({"outline":[[0,0],[1,2,3]],"ceilingHeightMm":2800,"reflectance":{"ceiling":0.8,"walls":0.5,"floor":0.2},"lights":[{"id":"L1","shape":{"kind":"point"},"position":{"x":2000,"y":1500},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}}],"settings":{"workPlaneMm":800,"maintenanceFactor":0.8}})j", "trailing characters", 1, 24},
        {R"j({"outline":[[0,0],[1000]],"ceilingHeightMm":2800,"reflectance":{"ceiling":0.8,"walls":0.5,"floor":0.2},"lights":[{"id":"L1","shape":{"kind":"point"},"position":{"x":2000,"y":1500},"mountingHeightMm":2800,"dimming":1,"photometry":{"kind":"generic","profile":"lambertian","beamDeg":120}}],"settings":{"workPlaneMm":800,"maintenanceFactor":0.8}})j", "invalid length 1, expected struct PointMm with 2 elements", 1, 24},
        {R"j({"reflectance":{"ceiling":0.8,"walls":0.5,"floor":0.2},"outline":[],"ceilingHeightMm":2800,"lights":[],"settings":{"workPlaneMm":800,"maintenanceFactor":0.8},"furniture":{"reflectance":0.5,"items":[{"position":[1,2],"size":[3,4]}]}})j", "invalid length 2, expected struct SizeDto with 3 elements", 1, 228},
        {R"j({
  "outline": [],
  "ceilingHeightMm": 2800,
  "lights": [
    {"id": "a", "shape": {"kind": "disk"}, "mountingHeightMm": 1}
  ]
})j", "missing field `diameterMm`", 5, 41},
        {R"j({
  "outline": [],
  "ceilingHeightMm": 2800
})j", "missing field `reflectance`", 4, 1},
        {R"j({"outline":[],"lights":[{"id":"é","shape":{"kind":"point"},"x":1}]})j", "unknown field `x`, expected one of `id`, `shape`, `position`, `mountingHeightMm`, `rotationDeg`, `tiltDeg`, `dimming`, `lumens`, `photometry`, `cove`, `watts`, `luminous`", 1, 63},
    };
    expect_read_failures<SpaceRequest>(cases);
    // The same rows go through read_request as well, so the typed reader and the public entry
    // point can't drift apart. Here the check is on the joined string, in the form message, line,
    // column.
    for (const BadJson& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = read_request(c.text);
        // error() is read next, so a text that unexpectedly parses has to end the test at this
        // point.
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().to_string(), std::string(c.message) + " at line " + std::to_string(c.line) + " column " +
                                             std::to_string(c.column));
    }
}

TEST(SpaceRequest, NestingBudgetCountsDroppedValues) {
    // Request, outline and corner take three levels: the 125th bracket inside the dropped key
    // enters level 128.
    const std::string head = R"({"outline":[{"x":0,"y":0,"q":)";
    // There are 128 brackets, but the fault is expected at the 125th, since 3 + 125 = 128. The
    // brackets sit under a key that is to be dropped, which shows that skipped values count
    // towards the limit too.
    const std::string deep = head + std::string(128, '[') + std::string(128, ']') + "}]}";
    auto r = read_request(deep);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().description, "recursion limit exceeded");
    EXPECT_EQ(r.error().line, 1u);
    EXPECT_EQ(r.error().column, head.size() + 125);
    // One bracket fewer than the limit allows for: 3 + 124 = 127 levels, which is accepted. The
    // text then fails for its missing ceiling height, and that different message is the proof that
    // the nesting itself got through.
    const std::string fits = head + std::string(124, '[') + std::string(124, ']') + "}]}";
    auto ok = read_request(fits);
    ASSERT_FALSE(ok.ok());
    EXPECT_EQ(ok.error().description, "missing field `ceilingHeightMm`");
}

TEST(SpaceRequest, ReadsAFullRequestBack) {
    // Object and array forms are mixed on purpose of coverage: the panel's shape, position and
    // photometry are arrays, the settings are an object. The text also ends with a line break
    // after the last brace, which must not count as trailing characters.
    const std::string text = R"({
  "outline": [{"x": 0, "y": 0}, {"x": 6000, "y": 0}, {"x": 6000, "y": 4000}, {"x": 0, "y": 4000}],
  "ceilingHeightMm": 3000,
  "reflectance": {"ceiling": 0.8, "walls": 0.5, "floor": 0.2, "perWall": [0.5, null, 0.7, 0.6]},
  "lights": [
    {"id": "cove-1", "shape": {"kind": "line", "path": [[500, 500], [5500, 500]], "closed": false, "widthMm": 20},
     "mountingHeightMm": 2900, "dimming": 0.8, "lumens": 900, "cove": true, "watts": 9,
     "photometry": {"kind": "generic", "profile": "line-washer", "beamDeg": 90}},
    {"id": "panel", "shape": ["rect", 600, 600], "position": [3000, 2000], "mountingHeightMm": 3000,
     "rotationDeg": 45, "tiltDeg": 10, "dimming": 1, "luminous": {"lengthMm": 600, "widthMm": 600},
     "photometry": ["table", {"symmetry": "rotational", "cDeg": [0], "gammaDeg": [0, 90], "cdPerKlm": [[300, 0]]}]}
  ],
  "settings": {"workPlaneMm": 750, "maintenanceFactor": 0.8, "gridMm": 250, "borderMm": 500,
               "interreflections": false, "patchMm": 400, "wallBand": {"bottomMm": 1000, "topMm": 2000},
               "tolerance": 1e-4, "maxIterations": 1000, "displayMm": 100,
               "maintenance": {"llmf": 0.9, "lsf": 1, "lmf": 0.95, "rsmf": 0.94}, "glare": true},
  "ceilingDrop": {"mm": 300, "openings": [[[1000, 1000], [5000, 1000], [5000, 3000], [1000, 3000]]]},
  "covePocket": {"dropMm": 150, "depthMm": 200},
  "apertures": [{"edge": 1, "fromMm": 500, "toMm": 1500, "sillMm": 0, "headMm": 2100}],
  "furniture": {"reflectance": 0.4, "items": [{"id": "desk", "position": [2000, 2000], "size": {"w": 1600, "d": 800, "h": 740}}]},
  "obstacles": [{"name": "column", "outline": [[100, 100], [400, 100], [400, 400], [100, 400]]}],
  "points": [{"x": 1000, "y": 1000, "z": 750}],
  "fixedItems": [{"id": "shelf", "outline": [[5000, 3500], [5900, 3500], [5900, 3900], [5000, 3900]],
                  "heightMm": 1800, "mountMm": 200, "reflectance": 0.6}]
}
)";
    // The expected value is built by hand, field by field, and not by a second read, so a mistake
    // in the reader can't cancel itself out. Fields that the text leaves out are left at their
    // in-class defaults here too.
    SpaceRequest want;
    want.outline = {{0, 0}, {6000, 0}, {6000, 4000}, {0, 4000}};
    want.ceiling_height_mm = 3000;
    // The null in second place stays in the list as an empty entry. Dropping it would shift 0.7
    // and 0.6 to the wrong walls.
    want.reflectance = {0.8, 0.5, 0.2, std::vector<std::optional<double>>{0.5, std::nullopt, 0.7, 0.6}};
    LightDto cove;
    cove.id = "cove-1";
    // The values are the path, the closed flag and the width. The cove light has no position key,
    // so its position is not set here either.
    cove.shape.value = ShapeDto::Line{{{500, 500}, {5500, 500}}, false, 20.0};
    cove.mounting_height_mm = 2900;
    cove.dimming = 0.8;
    cove.lumens = 900;
    cove.photometry.value = PhotometryDto::Generic{photometry::GenericProfile::LineWasher, 90};
    cove.cove = true;
    cove.watts = 9;
    LightDto panel;
    panel.id = "panel";
    // The array form of a shape starts with its kind and then lists the fields, so rect, 600, 600
    // must give the same value as an object would.
    panel.shape.value = ShapeDto::Rect{600, 600};
    panel.position = PointMm{3000, 2000};
    panel.mounting_height_mm = 3000;
    panel.rotation_deg = 45;
    panel.tilt_deg = 10;
    panel.dimming = 1;
    // The outer array carries the kind, while the table inside it is still an object. The single
    // row of candela values belongs to the single C angle 0 and has one value for each of the
    // gamma angles 0 and 90.
    panel.photometry.value = PhotometryDto::Table{{photometry::Symmetry::Rotational, {0}, {0, 90}, {{300, 0}}}};
    // The first member stays empty because the text gives just a length and a width for the
    // luminous opening.
    panel.luminous = LuminousDto{std::nullopt, 600.0, 600.0};
    want.lights = {cove, panel};
    // This is a positional initialiser, so the values have to follow the member order of
    // SettingsDto. Each differs from the default that the settings test pins, for example 1000
    // iterations against 500 and 1e-4 against 1e-6, so a key that was read but not stored would
    // show.
    want.settings = {750, 0.8, 250.0, 500, false, 400.0, WallBandDto{1000, 2000}, 1e-4, 1000, 100.0,
                     MaintenanceDto{0.9, 1, 0.95, 0.94}, true};
    want.ceiling_drop = DropDto{300, {{{1000, 1000}, {5000, 1000}, {5000, 3000}, {1000, 3000}}}};
    want.cove_pocket = CovePocketDto{150, 200};
    want.apertures = {ApertureDto{1, 500, 1500, 0, 2100}};
    // The desk has no rotation, mount or reflectance of its own, so they are 0 and two empty
    // values. The 0.4 belongs to the furniture as a whole and is not copied into the box.
    want.furniture = FurnitureDto{0.4, {BoxDto{"desk", {2000, 2000}, 0, {1600, 800, 740}, std::nullopt, std::nullopt}}};
    // The column has a name but no id, and the shelf below has an id but no name, so swapping the
    // two fields would be caught.
    want.obstacles = {ObstacleDto{std::nullopt, "column", {{100, 100}, {400, 100}, {400, 400}, {100, 400}}}};
    want.points = {PointDto{1000, 1000, 750}};
    want.fixed_items = {FixedDto{"shelf", std::nullopt, {{5000, 3500}, {5900, 3500}, {5900, 3900}, {5000, 3900}}, 1800,
                                 200.0, 0.6}};
    // One comparison covers the whole tree. A new field that takes part in equality needs a value
    // in both the text and the expected request to be tested beyond its default.
    EXPECT_EQ(read(text), want);
}

TEST(SpaceRequest, CloneSharesNothingWithItsSource) {
    // The source lives on the heap so that it can be destroyed while the clone is still in use.
    // The extra keys add a point and an opening with three corners, which gives the test nested
    // vectors to change.
    auto source = std::make_unique<SpaceRequest>(read(request(R"(,"points":[[1,2,3]],"ceilingDrop":[200,[[[0,0],[1,0],[1,1]]]])")));
    const SpaceRequest copy = source->clone();
    // The snapshot is taken before the changes, because afterwards the source no longer holds the
    // values that the clone should have kept.
    const SpaceRequest snapshot = *source;
    EXPECT_EQ(copy, *source);
    // The changes reach different depths: a number inside a vector element, a string in a light, a
    // vector nested two levels down in an optional, and a whole list. Sharing at one of these
    // depths would show up in the clone.
    source->outline[0].x = 99;
    source->lights[0].id = "changed";
    source->ceiling_drop->openings[0].push_back({5, 5});
    source->points.clear();
    source.reset();
    EXPECT_EQ(copy, snapshot);
    // These two checks use literal values and so do not depend on the snapshot. The source's
    // opening grew to four corners, while the clone's must still have three.
    EXPECT_EQ(copy.lights[0].id, "L1");
    EXPECT_EQ(copy.ceiling_drop->openings[0].size(), 3u);
}

TEST(SettingsDto, TwoRequiredKeysAloneReadAsTheDefaults) {
    // The keys are given in reverse of their field order, which must make no difference in object
    // form.
    const SettingsDto s = read_ok<SettingsDto>(R"({"maintenanceFactor":0.7,"workPlaneMm":850})");
    EXPECT_EQ(s.work_plane_mm, 850.0);
    EXPECT_EQ(s.maintenance_factor, 0.7);
    EXPECT_EQ(s.grid_mm, std::nullopt);
    // Fields with a fixed default are plain values, not optionals. The fault table further down
    // shows that borderMm, maxIterations and glare refuse null, so such a key has to be left out
    // to get its default.
    EXPECT_EQ(s.border_mm, 0.0);
    EXPECT_TRUE(s.interreflections);
    EXPECT_EQ(s.patch_mm, std::nullopt);
    EXPECT_EQ(s.wall_band, std::nullopt);
    EXPECT_EQ(s.tolerance, 1e-6);
    EXPECT_EQ(s.max_iterations, 500u);
    EXPECT_EQ(s.display_mm, std::nullopt);
    EXPECT_EQ(s.maintenance, std::nullopt);
    EXPECT_FALSE(s.glare);
    // In array form the order does matter: work plane first, then maintenance factor. Swapped,
    // these two numbers would still parse but would land in each other's fields.
    EXPECT_EQ(read_ok<SettingsDto>("[850,0.7]"), s);
    // Null in the five optional fields equals leaving them out, so the result must match the
    // two-key form.
    EXPECT_EQ(read_ok<SettingsDto>(R"({"workPlaneMm":850,"maintenanceFactor":0.7,"gridMm":null,"patchMm":null,)"
                                   R"("wallBand":null,"displayMm":null,"maintenance":null})"),
              s);
}

TEST(SettingsDto, MaxIterationsIsAWholeCount) {
    EXPECT_EQ(read_ok<SettingsDto>(R"({"workPlaneMm":800,"maintenanceFactor":0.8,"maxIterations":1000})").max_iterations,
              1000u);
    // Zero is a valid count for the reader, which checks the type and not whether the number is
    // useful to a solver.
    EXPECT_EQ(read_ok<SettingsDto>(R"({"workPlaneMm":800,"maintenanceFactor":0.8,"maxIterations":0})").max_iterations, 0u);
    // The way a number is written decides its type: 3e2 is a whole value but counts as floating
    // point, so it is refused and shown as 300.0. A negative integer has the right type but a bad
    // value, hence the other wording. The flag likewise refuses 1 in place of true. In the
    // thirteen-element array, the fault sits on the extra element at column 57.
    expect_read_failures<SettingsDto>({
        {R"j({"workPlaneMm":800,"maintenanceFactor":0.8,"maxIterations":2.5})j", "invalid type: floating point `2.5`, expected usize", 1, 62},
        {R"j({"workPlaneMm":800,"maintenanceFactor":0.8,"maxIterations":3e2})j", "invalid type: floating point `300.0`, expected usize", 1, 62},
        {R"j({"workPlaneMm":800,"maintenanceFactor":0.8,"maxIterations":-1})j", "invalid value: integer `-1`, expected usize", 1, 61},
        {R"j({"workPlaneMm":800,"maintenanceFactor":0.8,"maxIterations":null})j", "invalid type: null, expected usize", 1, 63},
        {R"j({"workPlaneMm":800,"maintenanceFactor":0.8,"borderMm":null})j", "invalid type: null, expected f64", 1, 58},
        {R"j({"workPlaneMm":800,"maintenanceFactor":0.8,"interreflections":1})j", "invalid type: integer `1`, expected a boolean", 1, 63},
        {R"j({"workPlaneMm":800,"maintenanceFactor":0.8,"glare":null})j", "invalid type: null, expected a boolean", 1, 55},
        {R"j({"workPlaneMm":800,"maintenanceFactor":0.8,"tolerance":"x"})j", R"j(invalid type: string "x", expected f64)j", 1, 58},
        {R"j({"workPlaneMm":800})j", "missing field `maintenanceFactor`", 1, 19},
        {R"j({"maintenanceFactor":0.8})j", "missing field `workPlaneMm`", 1, 25},
        {R"j({"workPlaneMm":800,"maintenanceFactor":0.8,"wallBand":{"heightMm":1}})j", "unknown field `heightMm`, expected `bottomMm` or `topMm`", 1, 65},
        {R"j({"workPlaneMm":800,"maintenanceFactor":0.8,"wallBand":{"bottomMm":1}})j", "missing field `topMm`", 1, 68},
        {R"j({"workPlaneMm":800,"maintenanceFactor":0.8,"wallBand":[1]})j", "invalid length 1, expected struct WallBandDto with 2 elements", 1, 57},
        {R"j({"workPlaneMm":800,"maintenanceFactor":0.8,"maintenance":{"llmf":1,"lsf":1,"lmf":1}})j", "missing field `rsmf`", 1, 83},
        {R"j({"workPlaneMm":800,"maintenanceFactor":0.8,"maintenance":{"llmf":1,"lmmf":1}})j", "unknown field `lmmf`, expected one of `llmf`, `lsf`, `lmf`, `rsmf`", 1, 73},
        {R"j({"workPlaneMm":800,"maintenanceFactor":0.8,"maintenance":true})j", "invalid type: boolean `true`, expected struct MaintenanceDto", 1, 61},
        {R"j({"workPlaneMm":800,"maintenanceFactor":0.8,"grid":1})j", "unknown field `grid`, expected one of `workPlaneMm`, `maintenanceFactor`, `gridMm`, `borderMm`, `interreflections`, `patchMm`, `wallBand`, `tolerance`, `maxIterations`, `displayMm`, `maintenance`, `glare`", 1, 49},
        {"[800]", "invalid length 1, expected struct SettingsDto with 12 elements", 1, 5},
        {"[800,0.8,null,0,true,null,null,1e-6,500,null,null,false,1]", "trailing characters", 1, 57},
        {"5", "invalid type: integer `5`, expected struct SettingsDto", 1, 1},
    });
}

TEST(ReflectanceDto, PerWallEntriesMayBeNull) {
    const ReflectanceDto r = read_ok<ReflectanceDto>(R"({"ceiling":0.8,"walls":0.5,"floor":0.2,"perWall":[0.5,null,0.7]})");
    ASSERT_TRUE(r.per_wall.has_value());
    // The empty entry keeps its place between the two numbers, so an index into the list still
    // points at the same wall.
    EXPECT_EQ(*r.per_wall, (std::vector<std::optional<double>>{0.5, std::nullopt, 0.7}));
    EXPECT_EQ(read_ok<ReflectanceDto>(R"({"ceiling":0.8,"walls":0.5,"floor":0.2,"perWall":null})").per_wall, std::nullopt);
    // The per-wall list is the last field and may be left off the array. Leaving off the floor is
    // a fault, and its message names 4 elements although three are enough.
    EXPECT_EQ(read_ok<ReflectanceDto>("[0.8,0.5,0.2]").per_wall, std::nullopt);
    expect_read_failures<ReflectanceDto>({
        {R"j({"ceiling":0.8,"walls":0.5})j", "missing field `floor`", 1, 27},
        {R"j({"ceiling":0.8,"walls":0.5,"floor":0.2,"perWall":[0.5,"a"]})j", R"j(invalid type: string "a", expected f64)j", 1, 57},
        {R"j({"ceiling":0.8,"walls":0.5,"floor":0.2,"perWall":0.5})j", "invalid type: floating point `0.5`, expected a sequence", 1, 52},
        {R"j({"ceiling":0.8,"walls":0.5,"floor":0.2,"perwall":[]})j", "unknown field `perwall`, expected one of `ceiling`, `walls`, `floor`, `perWall`", 1, 48},
        {"[0.8,0.5]", "invalid length 2, expected struct ReflectanceDto with 4 elements", 1, 9},
        {R"j("white")j", R"j(invalid type: string "white", expected struct ReflectanceDto)j", 1, 7},
    });
}

TEST(RequestRecords, NestedReadersServeOtherDocuments) {
    // The nested records are read here straight from a reader, without a request around them. The
    // band goes through the optional entry point and must still come back as a filled value.
    json::Reader r(R"({"bottomMm":100,"topMm":200})");
    json::In in(r);
    auto band = WallBandDto::deserialize_option(in);
    ASSERT_TRUE(band.ok());
    EXPECT_EQ(*band, (WallBandDto{100, 200}));
    // Null counts as a successful read of nothing, so ok() alone does not tell whether a record is
    // there; the optional inside has to be checked as well.
    json::Reader r2("null");
    json::In in2(r2);
    auto m = MaintenanceDto::deserialize_option(in2);
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(*m, std::nullopt);
    // The two trailing spaces remain after the request's last brace. Reading the record and ending
    // the document are separate calls, and finish has to accept leftover whitespace.
    const std::string text = request() + "  ";
    json::Reader r3(text);
    json::In in3(r3);
    auto req = SpaceRequest::deserialize(in3);
    ASSERT_TRUE(req.ok());
    EXPECT_TRUE(r3.finish().ok());
}

}  // namespace
}  // namespace oreth::space
