/*
 * Tests how the adapter turns a document's lights into the lights of a space request. Each test
 * starts from a small valid request, changes fixtures, lights or files, runs the adapter once or
 * more and looks at the result or at the fault. Together they fix which lights are taken, how
 * fixture values, overrides and paths combine, which shape a body gives, and which fault is
 * reported first. Expected fields name positions in the document, so the order in which lights and
 * fixtures are pushed matters throughout.
 */
#include "document/light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "document/doc_builders.h"

namespace oreth::document {
namespace {

using namespace test;
using photometry::GenericProfile;

space::Result<Adapted> run(const DocRequest& r) { return to_space_request(r); }

std::vector<std::string> ids(const Adapted& a) { return a.light_ids; }

// The space ends at x = 10000 and y = 8000, and the tolerance is a true distance, not one for each
// axis. "corner" is off by 0.6 on both axes, about 0.85 mm from the corner, and is taken;
// "off-corner" is off by 0.9 on both, about 1.27 mm, and is not.
TEST(AdapterLights, TakesTheLightsStandingInTheSpaceWithinOneMillimetre) {
    DocRequest r = base_request();
    auto& lights = floor0(r).lights;
    lights.push_back(light_at("in", "G", 5000, 4000));
    lights.push_back(light_at("half-mm-out", "G", -0.5, 4000));
    lights.push_back(light_at("two-mm-out", "G", -2, 4000));
    // Positions that are not finite count as outside and raise no fault.
    lights.push_back(light_at("nan", "G", NAN, 4000));
    lights.push_back(light_at("inf", "G", INFINITY, 4000));
    lights.push_back(light_at("corner", "G", 10000.6, 8000.6));
    lights.push_back(light_at("far", "G", 20000, 4000));
    lights.push_back(light_at("off-corner", "G", 10000.9, 8000.9));
    auto a = run(r);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(ids(*a), (std::vector<std::string>{"in", "half-mm-out", "corner"}));
    // Labels keep the document positions, with the gaps of the lights passed over.
    EXPECT_EQ(a->light_labels, (std::vector<std::string>{"doc.floors[0].lights[0]", "doc.floors[0].lights[1]",
                                                         "doc.floors[0].lights[5]"}));
    // Ids, labels and lights are parallel lists: entry i of each is about the same light.
    EXPECT_EQ(a->request.lights.size(), a->light_labels.size());
}

// The tolerance works against a light here: 0.5 mm outside the inner room still counts as in the
// room, while 10 mm away belongs to the outer space.
TEST(AdapterLights, PassesOverLightsInAnInnerRoomOrWithin1MmOfIt) {
    DocRequest r = base_request();
    floor0(r).spaces.push_back(space_of("store", rect(2000, 2000, 5000, 4000)));
    auto& lights = floor0(r).lights;
    lights.push_back(light_at("inside-room", "G", 3000, 3000));
    lights.push_back(light_at("near-room", "G", 1999.5, 3000));
    lights.push_back(light_at("clear", "G", 1990, 3000));
    auto a = run(r);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(ids(*a), (std::vector<std::string>{"clear"}));
}

TEST(AdapterLights, PathLightsAreWhollyInWhollyOutOrAFault) {
    DocRequest r = base_request();
    floor0(r).spaces.push_back(space_of("store", rect(2000, 2000, 5000, 4000)));
    auto& lights = floor0(r).lights;
    DocLight outside = light_at("outside", "G", 0, 0);
    // The position (0, 0) is a corner of the space and would be taken by itself, so passing this
    // light over shows that the path decides.
    outside.path = std::vector<space::PointMm>{mm(20000, 0), mm(21000, 0)};
    DocLight in_room = light_at("in-room", "G", 0, 0);
    in_room.path = std::vector<space::PointMm>{mm(2500, 2500), mm(4500, 2500)};
    DocLight empty = light_at("empty", "G", 0, 0);
    // A path without points has nothing inside the space; the light is passed over without a
    // fault.
    empty.path = std::vector<space::PointMm>{};
    lights = {outside, in_room, empty};
    auto a = run(r);
    ASSERT_TRUE(a.ok());
    EXPECT_TRUE(a->request.lights.empty());

    DocLight crossing = light_at("crossing", "G", 5000, 4000);
    crossing.path = std::vector<space::PointMm>{mm(9000, 4000), mm(11000, 4000)};
    lights.push_back(crossing);
    DocLight nan = light_at("nan", "G", 5000, 4000);
    nan.path = std::vector<space::PointMm>{mm(9000, 4000), mm(NAN, 4000)};
    lights.push_back(nan);
    // Lights 3 and 4 are both at fault, and the one that comes first in the document is reported.
    auto e = run(r);
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.error().kind, base::InputErrorKind::Geometry);
    EXPECT_EQ(e.error().field, "doc.floors[0].lights[3].path");
    EXPECT_EQ(e.error().message, "the path crosses the space boundary");
    // Removing the crossing light moves the NaN one to index 3. The field reads the same as
    // before, but the fault now comes from the point that is not a number.
    lights.erase(lights.begin() + 3);
    e = run(r);
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.error().field, "doc.floors[0].lights[3].path");
}

// A line's output is given for each metre, so totals are divided by the path length in metres:
// 2000 lm and 20 W over 4 m become 500 and 5. Watts follow the same rule as lumens, also when the
// fixture is already per metre and nothing is divided.
TEST(AdapterLights, ALineSpreadsItsLumensAndWattsOverItsPath) {
    struct Case {
        bool closed;
        bool per_metre;
        double lumens, watts;
    };
    // A square of side 1000 mm: 4 m closed, 3 m open; per-metre lumens stay as they are.
    for (const Case& c : {Case{true, false, 500, 5}, Case{false, false, 2000.0 / 3.0, 20.0 / 3.0},
                          Case{true, true, 2000, 20}}) {
        SCOPED_TRACE(c.lumens);
        DocRequest r = base_request();
        DocFixture& f = r.doc.fixtures[0];
        f.photometry.lumens = 2000;
        f.photometry.watts = 20;
        f.photometry.per_metre = c.per_metre;
        f.body.width_mm = 40;
        DocLight l = light_at("line", "G", 1000, 1000);
        // Four points make the square; the fourth side exists only when `closed` is set, and the
        // points passed on stay the same either way.
        l.path = rect(1000, 1000, 2000, 2000);
        l.closed = c.closed;
        floor0(r).lights.push_back(l);
        auto a = run(r);
        ASSERT_TRUE(a.ok());
        const space::LightDto& d = a->request.lights[0];
        EXPECT_DOUBLE_EQ(*d.lumens, c.lumens);
        EXPECT_DOUBLE_EQ(*d.watts, c.watts);
        const auto& line = std::get<space::ShapeDto::Line>(d.shape.value);
        EXPECT_EQ(line.path, rect(1000, 1000, 2000, 2000));
        EXPECT_EQ(line.closed, c.closed);
        EXPECT_EQ(line.width_mm, 40.0);
        EXPECT_EQ(d.position, mm(1000, 1000));
    }
}

// One point has length 0, and closing the path adds nothing. The divisor is held at 1e-9 m or
// more, so 1000 lm becomes 1e12 and not infinity.
TEST(AdapterLights, APathOfNoLengthDividesByTheFloor) {
    DocRequest r = base_request();
    DocLight l = light_at("dot", "G", 1000, 1000);
    l.path = std::vector<space::PointMm>{mm(1000, 1000)};
    l.closed = true;
    floor0(r).lights.push_back(l);
    // A negative width is left out of the line rather than passed on.
    r.doc.fixtures[0].body.width_mm = -1;
    auto a = run(r);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(*a->request.lights[0].lumens, 1000 / 1e-9);
    EXPECT_EQ(std::get<space::ShapeDto::Line>(a->request.lights[0].shape.value).width_mm, std::nullopt);
}

TEST(AdapterLights, ATrackFixtureWithoutLumensHidesItsLights) {
    // -0.0 compares equal to 0.0, so it hides the lights too; 1 lm is enough to show them.
    for (double lumens : {0.0, -0.0, 1.0}) {
        SCOPED_TRACE(lumens);
        DocRequest r = base_request();
        DocFixture track = generic_fixture("T", GenericProfile::CosinePower, 30, lumens);
        track.family = "track";
        r.doc.fixtures.push_back(track);
        DocLight l = light_at("t", "T", 1000, 1000);
        // The light's own 500 lm does not bring it back: hiding goes by the fixture's lumens,
        // before overrides.
        l.overrides = DocOverrides{500, std::nullopt, std::nullopt};
        floor0(r).lights.push_back(l);
        DocLight outside_path = light_at("p", "T", 0, 0);
        outside_path.path = std::vector<space::PointMm>{mm(5000, 4000), mm(50000, 4000)};
        floor0(r).lights.push_back(outside_path);
        auto a = run(r);
        if (lumens == 0.0) {
            // Hidden before the place test: the crossing path is no fault.
            ASSERT_TRUE(a.ok());
            EXPECT_TRUE(a->request.lights.empty());
        } else {
            // With 1 lm the lights reach the place test, and the path that leaves the space at its
            // right side becomes a fault.
            ASSERT_FALSE(a.ok());
            EXPECT_EQ(a.error().field, "doc.floors[0].lights[1].path");
        }
    }
}

// A Lambertian profile is kept only while the beam is close to 120 degrees: 119.5 and 120.4 keep
// it, 121 turns it into a cosine power. The beam tested is the one after the override, so a
// fixture of 120 with an override of 60 changes as well. Batwing keeps its profile at whatever
// beam the table gives it. The beam itself is passed on unrounded.
TEST(AdapterLights, GenericProfilesAndBeams) {
    struct Case {
        GenericProfile profile;
        double beam;
        std::optional<double> override_beam;
        GenericProfile expected;
        double expected_beam;
    };
    const Case cases[] = {
        {GenericProfile::Lambertian, 120.4, std::nullopt, GenericProfile::Lambertian, 120.4},
        {GenericProfile::Lambertian, 119.5, std::nullopt, GenericProfile::Lambertian, 119.5},
        {GenericProfile::Lambertian, 121, std::nullopt, GenericProfile::CosinePower, 121},
        {GenericProfile::Lambertian, 120, 60.0, GenericProfile::CosinePower, 60},
        {GenericProfile::Batwing, 60, 40.0, GenericProfile::Batwing, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beam);
        DocRequest r = base_request();
        r.doc.fixtures[0] = generic_fixture("G", c.profile, c.beam, 1000);
        DocLight l = light_at("l", "G", 1000, 1000);
        // Overrides hold lumens, watts and beam in that order; an empty one leaves the fixture's
        // value in force.
        if (c.override_beam) l.overrides = DocOverrides{std::nullopt, std::nullopt, c.override_beam};
        floor0(r).lights.push_back(l);
        auto a = run(r);
        ASSERT_TRUE(a.ok());
        EXPECT_EQ(a->request.lights[0].photometry,
                  (space::PhotometryDto{space::PhotometryDto::Generic{c.expected, c.expected_beam}}));
    }
}

// Two results come from one body. `shape` is the emitting form used for the light and depends on
// family, photometry and tilt; `luminous` follows the body's sizes alone. The rows change one
// thing at a time, so a failing name points to the rule concerned.
TEST(AdapterLights, ShapesFromTheBody) {
    struct Case {
        const char* name;
        std::string family;
        // Holds the body's form, then diameter, width and length. A 100 wide, 1200 long box gives
        // Rect{1200, 100} with file photometry, and the sides swap to Rect{100, 1200} for the
        // washer, step and picture profiles or under a real tilt. A tilt of 1e-10 still counts as
        // none.
        DocBody body;
        bool file;
        GenericProfile profile;
        double tilt;
        // Outside the panel rules, a missing or zero length leaves a point. Panels are judged by
        // family or by body form: the one with a diameter becomes a disk even at 0, width alone
        // makes a square even at -5, and the tilted one keeps its sides unswapped.
        space::ShapeDto shape;
        // Sizes of zero or less do not count here. A usable diameter wins over the sides, so 150
        // stands alone for the round downlight, while a diameter of 0 falls back to 600 by 600.
        // With only a width, that width serves for both sides. With nothing usable the value is
        // empty.
        std::optional<space::LuminousDto> luminous;
    };
    using space::LuminousDto;
    using Rect = space::ShapeDto::Rect;
    const auto none = std::nullopt;
    const Case cases[] = {
        {"file", "linear", {"box", none, 100, 1200}, true, GenericProfile::CosinePower, 0, {Rect{1200, 100}}, LuminousDto{none, 1200, 100}},
        {"tilt 1e-10", "linear", {"box", none, 100, 1200}, true, GenericProfile::CosinePower, 1e-10, {Rect{1200, 100}}, LuminousDto{none, 1200, 100}},
        {"tilted", "linear", {"box", none, 100, 1200}, true, GenericProfile::CosinePower, 10, {Rect{100, 1200}}, LuminousDto{none, 1200, 100}},
        {"washer", "linear", {"box", none, 100, 1200}, false, GenericProfile::Washer, 0, {Rect{100, 1200}}, LuminousDto{none, 1200, 100}},
        {"step", "linear", {"box", none, 100, 1200}, false, GenericProfile::Step, 0, {Rect{100, 1200}}, LuminousDto{none, 1200, 100}},
        {"picture", "linear", {"box", none, 100, 1200}, false, GenericProfile::Picture, 0, {Rect{100, 1200}}, LuminousDto{none, 1200, 100}},
        {"batwing", "linear", {"box", none, 100, 1200}, false, GenericProfile::Batwing, 0, {Rect{1200, 100}}, LuminousDto{none, 1200, 100}},
        {"no length", "linear", {"box", none, 100, none}, true, GenericProfile::CosinePower, 0, {space::ShapeDto::Point{}}, LuminousDto{none, 100, 100}},
        {"zero length", "linear", {"box", none, 100, 0}, true, GenericProfile::CosinePower, 0, {space::ShapeDto::Point{}}, LuminousDto{none, 100, 100}},
        {"round", "downlight", {"round", 150, 100, 1200}, true, GenericProfile::CosinePower, 0, {Rect{1200, 100}}, LuminousDto{150, none, none}},
        {"panel disk", "panel", {"round", 0, 600, 600}, true, GenericProfile::CosinePower, 0, {space::ShapeDto::Disk{0}}, LuminousDto{none, 600, 600}},
        {"panel shape", "linear", {"panel", none, 600, 1200}, true, GenericProfile::CosinePower, 30, {Rect{1200, 600}}, LuminousDto{none, 1200, 600}},
        {"panel square", "panel", {"box", none, -5, none}, true, GenericProfile::CosinePower, 0, {Rect{-5, -5}}, none},
        {"nothing", "linear", {"box", none, none, none}, true, GenericProfile::CosinePower, 0, {space::ShapeDto::Point{}}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocRequest r = base_request();
        DocFixture f = c.file ? file_fixture("X", "ies1", 1000) : generic_fixture("X", c.profile, 40, 1000);
        f.family = c.family;
        f.body = c.body;
        r.doc.fixtures.push_back(f);
        // Added for generic fixtures as well, which do not need it. A bare header line is enough,
        // because the text is passed on without being parsed at this stage.
        r.files["ies1"] = std::string("IESNA:LM-63-2002\n");
        DocLight l = light_at("l", "X", 1000, 1000);
        l.tilt_deg = c.tilt;
        floor0(r).lights.push_back(l);
        auto a = run(r);
        ASSERT_TRUE(a.ok()) << a.error().message;
        EXPECT_EQ(a->request.lights[0].shape, c.shape);
        EXPECT_EQ(a->request.lights[0].luminous, c.luminous);
        EXPECT_EQ(a->request.lights[0].lumens, 1000.0);
    }
}

// The cove flag can come from the mounting or from the family; each of the two fixtures uses one
// of these ways.
TEST(AdapterLights, OverridesCoveAndCopiedValues) {
    DocRequest r = base_request();
    DocFixture f = file_fixture("X", "ies1", 1000);
    f.mounting = "cove";
    f.photometry.watts = 10;
    r.doc.fixtures.push_back(f);
    DocFixture c = generic_fixture("C", GenericProfile::CosinePower, 30, 0);
    c.family = "cove";
    c.photometry.watts = 8;
    r.doc.fixtures.push_back(c);
    r.files["ies1"] = std::string("text");
    DocLight l = light_at("l", "X", 1000, 1000);
    // Lumens and watts replace the fixture's 1000 and 10. The beam of 15 has no place in file
    // photometry, and the expected value below carries only format and text.
    l.overrides = DocOverrides{800, 12, 15};
    l.rotation_deg = 30;
    l.tilt_deg = 5;
    l.dimming = 0.5;
    l.mounting_height_mm = 2500;
    floor0(r).lights.push_back(l);
    floor0(r).lights.push_back(light_at("c", "C", 2000, 1000));
    auto a = run(r);
    ASSERT_TRUE(a.ok());
    const space::LightDto& d = a->request.lights[0];
    EXPECT_EQ(d.id, "l");
    EXPECT_EQ(d.lumens, 800.0);
    EXPECT_EQ(d.watts, 12.0);
    EXPECT_TRUE(d.cove);
    EXPECT_EQ(d.photometry, (space::PhotometryDto{space::PhotometryDto::File{photometry::FileFormat::Ies, "text"}}));
    EXPECT_EQ(d.rotation_deg, 30);
    EXPECT_EQ(d.tilt_deg, 5);
    EXPECT_EQ(d.dimming, 0.5);
    EXPECT_EQ(d.mounting_height_mm, 2500);
    // A fixture of 0 lm keeps its watts; a non-track one is not hidden.
    EXPECT_EQ(a->request.lights[1].watts, 8.0);
    EXPECT_EQ(a->request.lights[1].lumens, 0.0);
    EXPECT_TRUE(a->request.lights[1].cove);
}

// Adaptation stops at the first fault in document order, and the field names whatever has to be
// changed: the light, the fixture or the file. A light's missing fixture is reported at the light,
// a missing file under `files`, and an unusable fixture at the fixture's own index.
TEST(AdapterLights, FaultsNameTheLightTheFixtureOrTheFile) {
    struct Case {
        const char* name;
        // Applied after the request is complete, so a row can replace a fixture or a light by
        // index.
        std::function<void(DocRequest&)> change;
        base::InputErrorKind::Tag kind;
        const char* field;
        const char* message;
    };
    const Case cases[] = {
        {"no fixture", [](DocRequest& r) { floor0(r).lights[1].fixture_id = "nope"; },
         base::InputErrorKind::NotFound, "doc.floors[0].lights[1].fixtureId", "no fixture 'nope' in the document"},
        {"no file", [](DocRequest& r) { r.doc.fixtures[1] = file_fixture("X", "ies9", 1000); },
         base::InputErrorKind::NotFound, "files.ies9", "fixture 'X' needs this photometric file"},
        {"per metre", [](DocRequest& r) { r.doc.fixtures[1].photometry.per_metre = true; },
         base::InputErrorKind::Unsupported, "doc.fixtures[1].photometry.perMetre",
         "per-metre photometry needs a light with a path"},
        {"panel", [](DocRequest& r) { r.doc.fixtures[1].family = "panel"; r.doc.fixtures[1].body.length_mm = 600; },
         base::InputErrorKind::NotFound, "doc.fixtures[1].body",
         "a panel needs diameterMm, lengthMm and widthMm, or widthMm (square)"},
        // The file is looked up before the shape is judged.
        {"file first", [](DocRequest& r) { r.doc.fixtures[1] = file_fixture("X", "ies9", 1000); r.doc.fixtures[1].photometry.per_metre = true; },
         base::InputErrorKind::NotFound, "files.ies9", "fixture 'X' needs this photometric file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocRequest r = base_request();
        r.doc.fixtures.push_back(generic_fixture("X", GenericProfile::CosinePower, 30, 1000));
        // The second "X" is a sound duplicate. Rows damage the one at index 1, so the faults
        // appear only if the first fixture of an id is the one used.
        r.doc.fixtures.push_back(generic_fixture("X", GenericProfile::CosinePower, 30, 1000));
        floor0(r).lights.push_back(light_at("ok", "G", 1000, 1000));
        floor0(r).lights.push_back(light_at("bad", "X", 1000, 1000));
        // This light is at fault in every row, but it stands after "bad" and must never be the one
        // reported.
        floor0(r).lights.push_back(light_at("also-bad", "nope2", 1000, 1000));
        c.change(r);
        auto a = run(r);
        ASSERT_FALSE(a.ok());
        EXPECT_EQ(a.error().kind, c.kind);
        EXPECT_EQ(a.error().field, c.field);
        EXPECT_EQ(a.error().message, c.message);
    }
}

// A later fixture with the same id is ignored and is no fault: the light keeps the 1000 lm of the
// first, not the 5 lm of the second.
TEST(AdapterLights, TheFirstFixtureOfAnIdIsUsed) {
    DocRequest r = base_request();
    r.doc.fixtures.push_back(generic_fixture("G", GenericProfile::Batwing, 30, 5));
    floor0(r).lights.push_back(light_at("l", "G", 1000, 1000));
    auto a = run(r);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(a->request.lights[0].lumens, 1000.0);
}

}  // namespace
}  // namespace oreth::document
