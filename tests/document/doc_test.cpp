/*
 * Pins how JSON text becomes a ProjectDoc and its parts: the values on success, and the exact
 * message, line and column on failure. Whole documents come from data files through data_file and
 * read_file, while the other tests hand short literals to read_ok or expect_read_failures for one
 * type at a time. Records can be read from an object by key or from an array by position, and many
 * cases show where the two forms differ in what may be left out. Failure rows hold the input, the
 * message, the line and the column, in that order.
 */
#include "document/doc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "support/read_cases.h"

namespace oreth::document {
namespace {

using space::PointMm;
using testing::expect_read_failures;
using testing::read_ok;

// A file that cannot be opened gives an empty string, not an error, which is why read_file tests
// for emptiness before reading.
std::string data_file(const std::string& name) {
    std::ifstream in(std::string(ORETH_TEST_DATA) + "/doc/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The checks are EXPECT and not ASSERT because a fatal assertion needs a function returning void.
// After a failure the caller gets a default ProjectDoc, so the value of a failed result is never
// taken.
ProjectDoc read_file(const std::string& name) {
    const std::string text = data_file(name);
    EXPECT_FALSE(text.empty()) << name;
    auto doc = read_project_doc(text);
    EXPECT_TRUE(doc.ok()) << name << ": " << (doc.ok() ? std::string() : doc.error().to_string());
    return doc.ok() ? std::move(doc).value() : ProjectDoc{};
}

TEST(ProjectDocument, ObjectArrayAndExtraKeyFormsReadToTheSameDocument) {
    const ProjectDoc object = read_file("office_object.json");
    // Equality with the object form carries the value checks below over to the array and extra-key
    // files, so the values are spelled out once.
    EXPECT_EQ(read_file("office_array.json"), object);
    EXPECT_EQ(read_file("office_extra_keys.json"), object);

    // The values themselves, against the hand-written file.
    EXPECT_EQ(object.schema, "tolvanes.project/1");
    EXPECT_EQ(object.version, 7u);
    EXPECT_EQ(object.settings, (DocSettings{750, 0.8, 250.0}));
    ASSERT_EQ(object.fixtures.size(), 2u);
    const DocFixture& dl = object.fixtures[0];
    EXPECT_EQ(dl.mounting, "recessed");
    EXPECT_EQ(dl.body, (DocBody{"round", 200.0, std::nullopt, std::nullopt}));
    EXPECT_EQ(dl.photometry.watts, 18.5);
    EXPECT_EQ(std::get<DocDistribution::File>(dl.photometry.distribution.value),
              (DocDistribution::File{photometry::FileFormat::Ies, "dl-ies"}));
    const DocFixture& line = object.fixtures[1];
    EXPECT_FALSE(line.mounting);
    EXPECT_TRUE(line.photometry.per_metre);
    EXPECT_EQ(std::get<DocDistribution::Generic>(line.photometry.distribution.value),
              (DocDistribution::Generic{photometry::GenericProfile::Batwing, 60.0}));

    ASSERT_EQ(object.floors.size(), 1u);
    const DocFloor& floor = object.floors[0];
    ASSERT_EQ(floor.plan.walls.size(), 2u);
    EXPECT_FALSE(floor.plan.walls[0].arc);
    // The sign of the curve survives the read. The straight wall before it has no arc at all,
    // which is different from an arc of zero.
    EXPECT_EQ(floor.plan.walls[1].arc, (DocArc{-120.0}));
    EXPECT_EQ(floor.plan.openings.at(0).kind, "door");
    EXPECT_EQ(floor.plan.columns.at(0).outline.size(), 3u);
    EXPECT_EQ(floor.plan.fixed_items.at(0).label, "Kitchen counter");
    ASSERT_EQ(floor.spaces.size(), 2u);
    const DocSpace& office = floor.spaces[0];
    EXPECT_EQ(office.name, "Open office");
    EXPECT_EQ(office.ceiling.drop->openings.at(0).at(2), (PointMm{2000, 2000}));
    EXPECT_EQ(office.ceiling.cove_pocket, (DocCovePocket{200, 150}));
    // A null holds its place: walls 0 and 2 get 0.6 and 0.4, and walls 1 and 3 have no value of
    // their own. Dropping the nulls would move 0.4 to wall 1.
    EXPECT_EQ(office.reflectance.per_wall,
              (std::vector<std::optional<double>>{0.6, std::nullopt, 0.4, std::nullopt}));
    EXPECT_EQ(office.wall_thickness_mm, 120.0);
    const DocSpace& store = floor.spaces[1];
    EXPECT_FALSE(store.name);
    EXPECT_FALSE(store.ceiling.drop);
    EXPECT_FALSE(store.ceiling.cove_pocket);
    EXPECT_FALSE(store.reflectance.per_wall);
    ASSERT_EQ(floor.lights.size(), 2u);
    EXPECT_FALSE(floor.lights[0].path);
    EXPECT_FALSE(floor.lights[0].overrides);
    EXPECT_EQ(floor.lights[1].path->size(), 2u);
    EXPECT_EQ(floor.lights[1].closed, false);
    EXPECT_EQ(floor.lights[1].overrides, (DocOverrides{1800.0, 20.0, 40.0}));
    ASSERT_EQ(floor.furniture.size(), 1u);
    EXPECT_EQ(floor.furniture[0].size, (DocSize{1600, 800, 740}));
    // A mount height of 0 passes the reader as a number. Turning it into no height is left to the
    // adapter.
    EXPECT_EQ(floor.furniture[0].mount_mm, 0.0);
}

TEST(ProjectDocument, AReflectanceRefusesAKeyTheDocumentRecordsSkip) {
    std::string text = data_file("office_extra_keys.json");
    const std::string per_wall = R"("perWall": [0.6, null, 0.4, null])";
    const auto at = text.find(per_wall);
    // Without this stop, a failed search would go on to insert at a wrong place: npos plus the 33
    // characters of per_wall wraps round to index 32.
    ASSERT_NE(at, std::string::npos);
    // The new key lands right after the perWall array, still inside the reflectance object. The
    // file's other unknown keys are skipped in the first test, so the refusal here comes from the
    // reflectance record.
    text.insert(at + per_wall.size(), R"(, "zz": 1)");
    auto doc = read_project_doc(text);
    ASSERT_FALSE(doc.ok());
    EXPECT_EQ(doc.error().description,
              "unknown field `zz`, expected one of `ceiling`, `walls`, `floor`, `perWall`");
}

TEST(ProjectDocument, VersionIsAWholeNumberOfSixtyFourBits) {
    // The number goes in unquoted, so a caller can try any spelling of it. Fixtures and floors
    // stay empty to keep other errors out of the way.
    auto with_version = [](const std::string& v) {
        return R"({"schema":"s","version":)" + v + R"(,"settings":[1,1],"fixtures":[],"floors":[]})";
    };
    // This is 2^64 - 1, the largest value the field can hold.
    EXPECT_EQ(read_ok<ProjectDoc>(with_version("18446744073709551615")).version, 18446744073709551615u);
    // This is 2^53 + 1, which a double cannot represent; a reader that went through floating point
    // would give 9007199254740992.
    EXPECT_EQ(read_ok<ProjectDoc>(with_version("9007199254740993")).version, 9007199254740993u);
    // An absent version becomes 0, but a null one is refused, as the first failure row shows.
    EXPECT_EQ(read_ok<ProjectDoc>(R"({"schema":"s","settings":[1,1],"fixtures":[],"floors":[]})").version, 0u);
    EXPECT_EQ(read_ok<ProjectDoc>(R"(["s",5,[1,1],[],[]])").version, 5u);
    // A missing version is filled in for arrays too, so ["s"] fails at index 2, the settings, and
    // reports the same length as ["s",1]. The value 2^64 no longer fits an unsigned integer and is
    // taken as floating point, printed as 18446744073709552000.0. 1e3 is refused although its
    // value is whole, because the exponent makes it floating point. A scalar of the wrong type is
    // reported at its last character: null follows 24 characters, so its column is 28.
    expect_read_failures<ProjectDoc>({
        {R"({"schema":"s","version":null,"settings":[1,1],"fixtures":[],"floors":[]})",
         "invalid type: null, expected u64", 1, 28},
        {R"({"schema":"s","version":-1,"settings":[1,1],"fixtures":[],"floors":[]})",
         "invalid value: integer `-1`, expected u64", 1, 26},
        {R"({"schema":"s","version":1.5,"settings":[1,1],"fixtures":[],"floors":[]})",
         "invalid type: floating point `1.5`, expected u64", 1, 27},
        {R"({"schema":"s","version":18446744073709551616,"settings":[1,1],"fixtures":[],"floors":[]})",
         "invalid type: floating point `18446744073709552000.0`, expected u64", 1, 44},
        {R"({"schema":"s","version":1e3,"settings":[1,1],"fixtures":[],"floors":[]})",
         "invalid type: floating point `1000.0`, expected u64", 1, 27},
        {R"(["s"])", "invalid length 2, expected struct ProjectDoc with 5 elements", 1, 5},
        {R"(["s",1])", "invalid length 2, expected struct ProjectDoc with 5 elements", 1, 7},
        {R"({"schema":"s","settings":[1,1],"fixtures":{},"floors":[]})", "invalid type: map, expected a sequence", 1, 42},
        {R"({"version":3})", "missing field `schema`", 1, 13},
        {R"(["s",0,[1,1],[],[],1])", "trailing characters", 1, 20},
        {R"(["s",0,[1,1],[],[],])", "trailing comma", 1, 20},
    });
}

TEST(DocSettingsReader, GridIsOptionalAndTheOthersRequired) {
    EXPECT_EQ(read_ok<DocSettings>(R"({"workPlaneMm":750,"maintenanceFactor":0.8,"gridMm":null})"),
              (DocSettings{750, 0.8, std::nullopt}));
    // The grid is the last element, so an array may simply stop before it.
    EXPECT_EQ(read_ok<DocSettings>(R"([750,0.8])"), (DocSettings{750, 0.8, std::nullopt}));
    EXPECT_EQ(read_ok<DocSettings>(R"({"maintenanceFactor":0.8,"workPlaneMm":750,"gridMm":200})"),
              (DocSettings{750, 0.8, 200.0}));
    // When several fields are missing, the first in declared order is named, so {} complains about
    // workPlaneMm. A duplicate is caught as soon as its key is read: column 56 is the closing
    // quote of the second workPlaneMm, before the value 700. The length message counts all 3
    // elements, although 2 are enough to read.
    expect_read_failures<DocSettings>({
        {R"({})", "missing field `workPlaneMm`", 1, 2},
        {R"({"maintenanceFactor":0.8})", "missing field `workPlaneMm`", 1, 25},
        {R"([750])", "invalid length 1, expected struct DocSettings with 3 elements", 1, 5},
        {R"(null)", "invalid type: null, expected struct DocSettings", 1, 4},
        {R"({"workPlaneMm":750,"maintenanceFactor":0.8,"workPlaneMm":700})", "duplicate field `workPlaneMm`", 1, 56},
        {R"({"workPlaneMm":"750","maintenanceFactor":0.8})", "invalid type: string \"750\", expected f64", 1, 20},
    });
}

TEST(DocDistributionReader, TagMayStandAnywhereAndOtherKeysAreDropped) {
    using File = DocDistribution::File;
    using Generic = DocDistribution::Generic;
    // The tag comes after the fields it governs, so they have to be held until the kind is known.
    // The key note belongs to neither variant and is dropped.
    EXPECT_EQ(std::get<File>(read_ok<DocDistribution>(R"({"fileId":"dl","format":"ies","kind":"file","note":1})").value),
              (File{photometry::FileFormat::Ies, "dl"}));
    // A variant name may also be written as an object with the name as its key and null as its
    // value, so {"ldt":null} means the same as "ldt".
    EXPECT_EQ(std::get<File>(read_ok<DocDistribution>(R"({"kind":"file","format":{"ldt":null},"fileId":"x"})").value),
              (File{photometry::FileFormat::Ldt, "x"}));
    EXPECT_EQ(std::get<Generic>(read_ok<DocDistribution>(R"(["generic","batwing",60])").value),
              (Generic{photometry::GenericProfile::Batwing, 60.0}));
    // The fileId here belongs to the other variant and holds an array instead of a string, yet the
    // read succeeds: a key the chosen variant does not use is dropped without a type check.
    EXPECT_EQ(std::get<Generic>(
                  read_ok<DocDistribution>(R"({"beamDeg":2.5e1,"profile":"line-washer","fileId":[],"kind":"generic"})")
                      .value),
              (Generic{photometry::GenericProfile::LineWasher, 25.0}));
    // Array lengths are counted without the tag, so ["generic","batwing"] has length 1 and
    // ["generic","batwing",60,1] has length 3. Errors in the tag are reported where it stands:
    // lamp ends at column 14. Errors in the variant's fields appear once the whole object has been
    // read, so the unknown format xyz is reported at column 43, the closing brace, and not at the
    // value itself. The repeated beamDeg likewise gives column 64, the end of its object.
    expect_read_failures<DocDistribution>({
        {R"(["generic","batwing"])",
         "invalid length 1, expected struct variant DocDistribution::Generic with 2 elements", 1, 21},
        {R"(["file"])", "invalid length 0, expected struct variant DocDistribution::File with 2 elements", 1, 8},
        {R"([])", "missing field `kind`", 1, 2},
        {R"({"kind":"lamp"})", "unknown variant `lamp`, expected `file` or `generic`", 1, 14},
        {R"({"kind":3})", "invalid type: integer `3`, expected variant identifier", 1, 9},
        {R"({"format":"ies","fileId":"a"})", "missing field `kind`", 1, 29},
        {R"({"kind":"file","fileId":"a"})", "missing field `format`", 1, 28},
        {R"({"kind":"file"})", "missing field `format`", 1, 15},
        {R"({"kind":"generic","profile":"batwing","beamDeg":60,"beamDeg":50})", "duplicate field `beamDeg`", 1, 64},
        {R"({"kind":"file","kind":"file","format":"ies","fileId":"a"})", "duplicate field `kind`", 1, 21},
        {R"(["generic","batwing",60,1])", "invalid length 3, expected 2 elements in sequence", 1, 26},
        {R"("file")", "invalid type: string \"file\", expected internally tagged enum DocDistribution", 1, 6},
        {R"(null)", "invalid type: null, expected internally tagged enum DocDistribution", 1, 4},
        {R"({"kind":"file","format":"xyz","fileId":"a"})", "unknown variant `xyz`, expected `ies` or `ldt`", 1, 43},
        {R"({"kind":"file","format":"ies","fileId":7})", "invalid type: integer `7`, expected a string", 1, 41},
        {R"({"kind":"generic","profile":"spot","beamDeg":60})",
         "unknown variant `spot`, expected one of `cosine-power`, `lambertian`, `batwing`, `washer`, `up-down`, "
         "`pendant`, `step`, `picture`, `cabinet`, `line-washer`",
         1, 48},
        {R"({"kind":"generic","profile":"batwing","beamDeg":"60"})", "invalid type: string \"60\", expected f64", 1, 53},
    });
}

TEST(DocFixtureReader, PhotometryBodyAndFixtureEdgeCases) {
    const auto photometry = read_ok<DocPhotometry>(R"({"lumens":800,"perMetre":false,"distribution":["generic","batwing",60]})");
    EXPECT_EQ(photometry.lumens, 800.0);
    EXPECT_FALSE(photometry.watts);
    EXPECT_EQ(read_ok<DocBody>(R"({"shape":"panel"})"), (DocBody{"panel", std::nullopt, std::nullopt, std::nullopt}));
    // In an array, unused dimensions are written as null to keep the later ones in position; 40 is
    // the third element and must not slide into the second.
    EXPECT_EQ(read_ok<DocBody>(R"(["round",null,40,null])"), (DocBody{"round", std::nullopt, 40.0, std::nullopt}));
    const auto fixture = read_ok<DocFixture>(R"(["a","b",null,["x",null,null,null],[1,null,false,["file","ldt","f"]]])");
    EXPECT_FALSE(fixture.mounting);
    EXPECT_EQ(read_ok<std::vector<DocFixture>>("[]").size(), 0u);
    // Two fixtures with one id both read.
    EXPECT_EQ(read_ok<std::vector<DocFixture>>(
                  R"([["a","b",null,["x",null,null,null],[1,null,false,["file","ldt","f"]]],
                      ["a","c",null,["x",null,null,null],[2,null,false,["file","ies","g"]]]])")
                  .size(),
              2u);
    // A missing watts is filled in, so [800] fails at index 2, the perMetre flag, with the same
    // length as [800,null]. The flag takes a JSON boolean and does not convert 1 to true.
    expect_read_failures<DocPhotometry>({
        {R"({"lumens":800,"perMetre":1,"distribution":["generic","batwing",60]})",
         "invalid type: integer `1`, expected a boolean", 1, 26},
        {R"([800])", "invalid length 2, expected struct DocPhotometry with 4 elements", 1, 5},
        {R"([800,null])", "invalid length 2, expected struct DocPhotometry with 4 elements", 1, 10},
        {R"({"lumens":800,"distribution":["generic","batwing",60]})", "missing field `perMetre`", 1, 54},
        {R"({"lumens":800,"perMetre":false})", "missing field `distribution`", 1, 31},
    });
    // Unlike watts above, the optional dimensions are not filled in when an array stops early:
    // ["round"] fails at length 1. In an object the same three may be left out, and shape alone is
    // enough.
    expect_read_failures<DocBody>({
        {R"(["round"])", "invalid length 1, expected struct DocBody with 4 elements", 1, 9},
        {R"(["round",null,null])", "invalid length 3, expected struct DocBody with 4 elements", 1, 19},
        {R"({"diameterMm":3})", "missing field `shape`", 1, 16},
    });
    // The third element, mounting, is filled in when missing, so an array of two reports length 3,
    // the index where the body was expected.
    expect_read_failures<DocFixture>({
        {R"(["a","b"])", "invalid length 3, expected struct DocFixture with 5 elements", 1, 9},
        {R"(["a","b",null])", "invalid length 3, expected struct DocFixture with 5 elements", 1, 14},
        {R"({"id":"a","family":"b","body":{"shape":"x"}})", "missing field `photometry`", 1, 44},
    });
    // An object where a list is expected is reported one column before its opening brace, which
    // gives 0 here and 42 for the fixtures row of the version test. A null is reported at its last
    // character, column 4.
    expect_read_failures<std::vector<DocFixture>>({
        {R"({})", "invalid type: map, expected a sequence", 1, 0},
        {R"(null)", "invalid type: null, expected a sequence", 1, 4},
    });
}

TEST(DocFloorReader, PlanAndFurnitureDefaultButRefuseNull) {
    const auto floor = read_ok<DocFloor>(R"({"id":"g","spaces":[],"lights":[]})");
    EXPECT_EQ(floor.plan, DocPlan{});
    EXPECT_TRUE(floor.furniture.empty());
    // Furniture comes last and may be left off the array, and an empty plan object equals the
    // default plan.
    EXPECT_EQ(read_ok<DocFloor>(R"(["g",{},[],[]])"), floor);
    // The default stands in for an absent key and not for a null. Both ["g"] and ["g",[]] fail at
    // length 2: the plan is filled in or read from an empty array, and the spaces after it have no
    // default.
    expect_read_failures<DocFloor>({
        {R"({"id":"g","plan":null,"spaces":[],"lights":[]})", "invalid type: null, expected struct DocPlan", 1, 21},
        {R"({"id":"g","furniture":null,"spaces":[],"lights":[]})", "invalid type: null, expected a sequence", 1, 26},
        {R"({"id":"g"})", "missing field `spaces`", 1, 10},
        {R"({"id":"g","lights":[]})", "missing field `spaces`", 1, 22},
        {R"(["g"])", "invalid length 2, expected struct DocFloor with 5 elements", 1, 5},
        {R"(["g",[]])", "invalid length 2, expected struct DocFloor with 5 elements", 1, 8},
    });
}

TEST(DocSpaceReader, SpacesAndCeilings) {
    // A null name and an absent wall thickness both read as no value. The outline has a single
    // corner and is still accepted, so judging whether it is a usable polygon is left to later
    // code.
    const auto space =
        read_ok<DocSpace>(R"({"id":"s","name":null,"outline":[[0,0]],"ceiling":{"heightMm":3000,"drop":null,"covePocket":null},
                             "reflectance":[0.8,0.5,0.2]})");
    EXPECT_FALSE(space.name);
    EXPECT_FALSE(space.wall_thickness_mm);
    EXPECT_EQ(space.ceiling, (DocCeiling{3000, std::nullopt, std::nullopt}));
    EXPECT_EQ(read_ok<DocCeiling>(R"({"heightMm":3000,"drop":{"mm":300,"openings":[]}})").drop, (DocDrop{300, {}}));
    // The unknown key is reported at its closing quote, column 97, before its value is read.
    expect_read_failures<DocSpace>({
        {R"({"id":"s","outline":[],"ceiling":[3000],"reflectance":{"ceiling":0.8,"walls":0.5,"floor":0.2,"zz":1}})",
         "unknown field `zz`, expected one of `ceiling`, `walls`, `floor`, `perWall`", 1, 97},
        {R"({"id":"s","outline":[],"ceiling":[3000]})", "missing field `reflectance`", 1, 40},
        {R"({"id":"s","outline":[],"reflectance":[1,1,1]})", "missing field `ceiling`", 1, 45},
    });
    // An error inside a nested record is reported where that record ends: the drop without
    // openings closes at column 34, one before the ceiling's own brace.
    expect_read_failures<DocCeiling>({
        {R"({"heightMm":3000,"drop":{"mm":300}})", "missing field `openings`", 1, 34},
        {R"({"heightMm":3000,"covePocket":{"dropMm":1}})", "missing field `depthMm`", 1, 42},
        {R"({"heightMm":3000,"drop":[300]})", "invalid length 1, expected struct DocDrop with 2 elements", 1, 29},
    });
}

TEST(DocLightReader, ArrayFormNeedsAllTenElements) {
    const std::string tail = R"("mountingHeightMm":1,"rotationDeg":0,"tiltDeg":0,"dimming":1})";
    const auto plain = read_ok<DocLight>(R"({"id":"l","fixtureId":"f","position":[0,0],)" + tail);
    EXPECT_EQ(read_ok<DocLight>(R"({"id":"l","fixtureId":"f","position":[0,0],"path":null,"closed":null,)" + tail), plain);
    EXPECT_EQ(read_ok<DocLight>(R"(["l","f",[0,0],null,null,1,0,0,1,null])"), plain);
    // An empty object gives overrides that are present with nothing set, while null gives no
    // overrides at all; the two results are not equal.
    EXPECT_EQ(read_ok<std::optional<DocOverrides>>("{}"), DocOverrides{});
    EXPECT_EQ(read_ok<std::optional<DocOverrides>>(R"({"beamDeg":40,"note":"x"})"),
              (DocOverrides{std::nullopt, std::nullopt, 40.0}));
    EXPECT_EQ(read_ok<std::optional<DocOverrides>>("null"), std::nullopt);
    EXPECT_EQ(read_ok<std::optional<DocOverrides>>("[null,null,5]"), (DocOverrides{std::nullopt, std::nullopt, 5.0}));
    // In an object the overrides may be left out, but an array must write them, if only as null:
    // nine elements fail with length 9. An eleventh element is reported as trailing characters at
    // its own position, column 39.
    expect_read_failures<DocLight>({
        {R"({"id":"l","fixtureId":"f","path":[[0,0],[1,0]],"mountingHeightMm":1,"rotationDeg":0,"tiltDeg":0,"dimming":1})",
         "missing field `position`", 1, 108},
        {R"(["l","f",[0,0],null,null,1,0,0,1])", "invalid length 9, expected struct DocLight with 10 elements", 1, 33},
        {R"(["l","f",[0,0],null,null,1,0,0,1,null,5])", "trailing characters", 1, 39},
        {R"({"id":"l","fixtureId":"f","position":[0,0],"closed":1,"mountingHeightMm":1,"rotationDeg":0,"tiltDeg":0,"dimming":1})",
         "invalid type: integer `1`, expected a boolean", 1, 53},
    });
    // A missing second element is filled in and a missing third is not, so [1800] reports length
    // 2. With [] the very first element is missing, hence length 0.
    expect_read_failures<std::optional<DocOverrides>>({
        {R"([1800])", "invalid length 2, expected struct DocOverrides with 3 elements", 1, 6},
        {R"([])", "invalid length 0, expected struct DocOverrides with 3 elements", 1, 2},
        {R"([1,2,3,4])", "trailing characters", 1, 8},
    });
}

TEST(DocFurnitureReader, PiecesAndSizes) {
    const auto piece = read_ok<DocFurniture>(R"({"id":"d","position":[0,0],"rotationDeg":0,"size":[600,400,750]})");
    EXPECT_FALSE(piece.space_id);
    EXPECT_FALSE(piece.mount_mm);
    EXPECT_EQ(piece.size, (DocSize{600, 400, 750}));
    // Keys match exactly and by case, so width, W and the empty key are skipped and do not count
    // as duplicates of w.
    EXPECT_EQ(read_ok<DocSize>(R"({"w":600,"d":400,"h":750,"width":1,"W":2,"":3})"), (DocSize{600, 400, 750}));
    expect_read_failures<DocFurniture>({
        {R"({"id":"d","position":[0,0],"size":[1,1,1]})", "missing field `rotationDeg`", 1, 42},
    });
    expect_read_failures<DocSize>({
        {R"({"w":600,"d":400})", "missing field `h`", 1, 17},
        {R"({"w":600,"d":400,"h":"x"})", "invalid type: string \"x\", expected f64", 1, 24},
    });
}

// The body is level 1; a space's unknown key sits at level 6 of a floor request and level 4 of
// a document: the budget of 127 levels holds inside skipped and dropped values alike.
TEST(ProjectDocument, NestingBudgetHoldsInsideSkippedAndDroppedKeys) {
    // Gives n arrays inside one another, using up n levels of the budget.
    auto nested = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
    auto doc_with_space_key = [&](std::size_t n) {
        return R"({"schema":"s","settings":[1,1],"fixtures":[],"floors":[{"id":"g","spaces":[{"x":)" + nested(n) +
               R"(,"id":"s","outline":[],"ceiling":[1],"reflectance":[1,1,1]}],"lights":[]}]})";
    };
    // Levels: document 1, floors 2, floor 3, spaces 4, space 5, then the arrays.
    EXPECT_TRUE(read_project_doc(doc_with_space_key(122)).ok());
    const std::string deep = doc_with_space_key(123);
    auto r = read_project_doc(deep);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().description, "recursion limit exceeded");
    // The string index counts from 0 and the column from 1, so the first bracket's index plus 123
    // is the column of the 123rd bracket, the one that opens level 128.
    EXPECT_EQ(r.error().column, deep.find('[', deep.find("\"x\":")) + 123);

    auto doc_with_distribution_key = [&](std::size_t n) {
        return R"({"schema":"s","settings":[1,1],"fixtures":[{"id":"f","family":"x","body":["b",null,null,null],)"
               R"("photometry":[1,null,false,{"kind":"file","zz":)" +
               nested(n) + R"(,"format":"ies","fileId":"f"}]}],"floors":[]})";
    };
    // Levels: document 1, fixtures 2, fixture 3, photometry 4, distribution 5.
    EXPECT_TRUE(read_project_doc(doc_with_distribution_key(122)).ok());
    const std::string dropped = doc_with_distribution_key(123);
    auto d = read_project_doc(dropped);
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error().description, "recursion limit exceeded");
    // Although the variant's fields wait for the whole object, depth is checked while the text is
    // read, so the error points at the offending bracket and not at the closing brace.
    EXPECT_EQ(d.error().column, dropped.find('[', dropped.find("\"zz\":")) + 123);
}

}  // namespace
}  // namespace oreth::document
