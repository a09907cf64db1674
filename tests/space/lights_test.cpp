/*
 * Checks how one light from a request becomes an emitter with a report, and how a list of them is
 * placed in a room. The photometry is resolved and aimed first, giving a scale in kilolumens after
 * dimming; the shape is then placed, and tilt, widening or a cove strip adjust that scale. A memo
 * carried between lights lets equal files share one table. The tests start from a valid light and
 * change one or two fields, so an error can be traced to that change.
 */
#include "space/lights.h"

#include <cmath>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/room_builders.h"

namespace oreth::space::lights {
namespace {

constexpr double kPi = 3.141592653589793;

/// An LM-63-2002 text in metres with a rotational 0-90 degree table, the given opening and TILT block.
std::string ies(double width_m, double length_m, const std::string& tilt = "TILT=NONE\n") {
    std::ostringstream s;
    // The numeric line declares one lamp of 1000 lm, multiplier 1, three vertical angles and one
    // horizontal angle, type C, and dimensions in metres. The counts must agree with the angle and
    // candela lines below it, or the text no longer parses.
    s << "IESNA:LM-63-2002\n[TEST] lights\n" << tilt << "1 1000 1 3 1 1 2 " << width_m << " " << length_m
      << " 0\n1 1 10\n0 45 90\n0\n100 80 0\n";
    return s.str();
}

PhotometryDto file(std::string text) { return PhotometryDto{PhotometryDto::File{photometry::FileFormat::Ies, std::move(text)}}; }
PhotometryDto generic(double beam = 60.0) {
    return PhotometryDto{PhotometryDto::Generic{photometry::GenericProfile::CosinePower, beam}};
}

// The baseline has 3000 lm at full dimming, which gives the scale of 3.0 that later tests expect.
// At 2500 mm it hangs below the 3 m ceiling of the plain room.
LightDto point_light(std::string id = "L1") {
    LightDto l;
    l.id = std::move(id);
    l.shape = ShapeDto{ShapeDto::Point{}};
    l.position = PointMm{2000, 2000};
    l.mounting_height_mm = 2500;
    l.dimming = 1.0;
    l.lumens = 3000;
    l.photometry = generic();
    return l;
}

LightDto line_light(std::vector<PointMm> path, std::optional<double> width_mm = std::nullopt) {
    LightDto l = point_light("line");
    // A line is located by its path, so the position inherited from the point light is cleared.
    // Its lumens count per metre: a path of 2 m still has the scale 3.0.
    l.position.reset();
    l.shape = ShapeDto{ShapeDto::Line{std::move(path), false, width_mm}};
    return l;
}

room::Room build(room::RoomSpec spec) { return room::Room::build(spec).value(); }
room::Room plain() { return build(test::room_of(test::rect(0, 0, 6, 4), 3.0)); }

SpaceRequest request_of(std::vector<LightDto> lights) {
    SpaceRequest r;
    r.lights = std::move(lights);
    return r;
}

// A new memo for each call keeps the results independent of earlier calls. The pocket is an index
// into the room's strips and is given for coves.
Result<std::pair<direct::Emitter, LightReport>> one(const LightDto& l, const room::Room& room,
                                                    std::optional<std::size_t> pocket = std::nullopt) {
    resolve::PhotometryMemo memo;
    return light(0, l, pocket, room, memo);
}

void expect_error(const InputError& e, const std::string& field, const std::string& message) {
    EXPECT_EQ(e.field, field);
    EXPECT_EQ(e.message, message);
}

TEST(Aim, RangesLumensAndScale) {
    resolve::PhotometryMemo memo;
    // A plain function pointer is enough for the edits because the lambdas capture nothing.
    struct Case { void (*edit)(LightDto&); const char* field; const char* message; };
    for (const Case& c : {
             Case{[](LightDto& l) { l.rotation_deg = 3601; }, "lights[0].rotationDeg", "3601 (must be -3600–3600)"},
             Case{[](LightDto& l) { l.tilt_deg = -1; }, "lights[0].tiltDeg", "-1 (must be 0–180)"},
             Case{[](LightDto& l) { l.dimming = 1.5; }, "lights[0].dimming", "1.5 (must be 0–1)"},
             Case{[](LightDto& l) { l.lumens = 0.0; }, "lights[0].lumens", "0 (must be > 0)"},
             Case{[](LightDto& l) { l.lumens.reset(); }, "lights[0].lumens",
                  "lumens are required unless the photometry is a file"},
         }) {
        SCOPED_TRACE(c.field);
        // Each row edits a new copy, so a fault from one row cannot hide the fault of the next.
        LightDto l = point_light();
        c.edit(l);
        auto a = aim(0, l, memo);
        ASSERT_FALSE(a.ok());
        expect_error(a.error(), c.field, c.message);
    }
    LightDto l = point_light();
    l.dimming = 0.5;
    auto a = aim(0, l, memo);
    ASSERT_TRUE(a.ok());
    // 3000 lm × 0.5 / 1000 = 1.5. The reported lumens stay at 3000, because dimming enters the
    // scale alone.
    EXPECT_EQ(a->scale, 1.5);
    EXPECT_EQ(a->lumens, 3000.0);
    l.dimming = 0.0;
    // Dimming of 0 is within the range and gives an emitter with scale 0, unlike lumens of 0,
    // which are refused.
    EXPECT_EQ(aim(0, l, memo)->scale, 0.0);
    // A file without "lumens" takes the file's own.
    LightDto f = point_light();
    // The file photometry is the one case in which lumens may be left out.
    f.lumens.reset();
    f.photometry = file(ies(0.6, 0.6));
    auto fa = aim(0, f, memo);
    ASSERT_TRUE(fa.ok());
    EXPECT_EQ(fa->lumens, *fa->resolved.file_lumens);
}

TEST(Place, SameFileSharedDistinctTablesNot) {
    std::vector<LightDto> lights{point_light("a"), point_light("b"), point_light("c"), point_light("d")};
    lights[0].photometry = file(ies(0.6, 0.6));
    lights[1].photometry = file(ies(0.6, 0.6));
    // Two lights with equal inline tables get two objects with equal contents, whereas two equal
    // file texts lead to one object. Comparing the pointers tells sharing apart from mere
    // equality.
    photometry::TableDto t{photometry::Symmetry::Rotational, {0}, {0, 90, 180}, {{100, 50, 0}}};
    lights[2].photometry = PhotometryDto{PhotometryDto::Table{t}};
    lights[3].photometry = PhotometryDto{PhotometryDto::Table{t}};
    auto placed = place(request_of(lights), {}, plain());
    ASSERT_TRUE(placed.ok()) << placed.error().message;
    EXPECT_EQ(placed->emitters[0].table.get(), placed->emitters[1].table.get());
    EXPECT_NE(placed->emitters[2].table.get(), placed->emitters[3].table.get());
    EXPECT_EQ(*placed->emitters[2].table, *placed->emitters[3].table);
    EXPECT_EQ(placed->reports[1].id, "b");
    EXPECT_EQ(placed->reports[2].photometry, "table");
    EXPECT_EQ(placed->reports[0].photometry, "file");
    EXPECT_EQ(placed->reports[0].shape, "point");
}

TEST(Place, BadSecondFileFailsAtItsPath) {
    std::vector<LightDto> lights{point_light("a"), point_light("b")};
    lights[0].photometry = file(ies(0.6, 0.6));
    // The third value of the numeric line is not a number, so reading fails inside the file.
    lights[1].photometry = file("IESNA:LM-63-2002\nTILT=NONE\n1 1000 x\n");
    auto placed = place(request_of(lights), {}, plain());
    ASSERT_FALSE(placed.ok());
    // rfind with position 0 tests for a prefix. The final dot requires the reader's own location
    // to follow the text field, without fixing what it is.
    EXPECT_EQ(placed.error().field.rfind("lights[1].photometry.text.", 0), 0u) << placed.error().field;
}

TEST(Light, PointFrameFromRotationAndTilt) {
    LightDto l = point_light();
    l.rotation_deg = 90;
    l.tilt_deg = 30;
    auto made = one(l, plain());
    ASSERT_TRUE(made.ok());
    const auto& p = std::get<direct::Point>(made->first.shape);
    EXPECT_EQ(p.centre, (direct::V3{2, 2, 2.5}));
    // The axis is (sin 30 · cos 90, sin 30 · sin 90, -cos 30) = (0, 0.5, -0.866): rotation chooses
    // the compass direction, and tilt lifts the axis away from straight down.
    EXPECT_NEAR(p.frame.axis.x, 0.0, 1e-15);
    EXPECT_NEAR(p.frame.axis.y, 0.5, 1e-15);
    EXPECT_NEAR(p.frame.axis.z, -std::sqrt(3.0) / 2, 1e-15);
    EXPECT_EQ(made->first.scale, 3.0);
    EXPECT_EQ(made->first.id, "L1");
}

TEST(Light, TiltFactorAtFortyFive) {
    LightDto l = point_light();
    l.tilt_deg = 45;
    // The block gives lamp geometry 1 and two angles, 0 and 90, with the factors 1 and 0.8, so 45
    // degrees interpolates to 0.9.
    l.photometry = file(ies(0.6, 0.6, "TILT=INCLUDE\n1\n2\n0 90\n1 0.8\n"));
    auto made = one(l, plain());
    ASSERT_TRUE(made.ok()) << made.error().message;
    ASSERT_TRUE(made->second.tilt);
    EXPECT_EQ(made->second.tilt->geometry, 1);
    EXPECT_NEAR(made->second.tilt->lamp_tilt_deg, 45.0, 1e-12);
    EXPECT_NEAR(made->second.tilt->factor, 0.9, 1e-12);
    // The tilt factor lowers the scale to about 3.0 × 0.9 = 2.7, while the reported lumens stay
    // those of the lamp.
    EXPECT_EQ(made->first.scale, 3.0 * made->second.tilt->factor);
    EXPECT_EQ(made->second.lumens, 3000.0);
    // The file's opening wins over the light's own luminous record.
    ASSERT_TRUE(made->second.luminous);
    EXPECT_NEAR(*made->second.luminous, 0.36, 1e-15);
}

TEST(Light, LuminousSizes) {
    LightDto rect = point_light();
    rect.shape = ShapeDto{ShapeDto::Rect{1200, 300}};
    // 1.2 m × 0.3 m = 0.36 m².
    EXPECT_NEAR(*one(rect, plain())->second.luminous, 0.36, 1e-15);
    LightDto disk = point_light();
    disk.shape = ShapeDto{ShapeDto::Disk{200}};
    auto d = one(disk, plain());
    // A diameter of 200 mm gives a radius of 0.1 m and an area of π · 0.1² = 0.01 π.
    EXPECT_DOUBLE_EQ(*d->second.luminous, kPi * 0.01);
    EXPECT_EQ(std::get<direct::Disk>(d->first.shape).radius, 0.1);
    LightDto pt = point_light();
    pt.luminous = LuminousDto{100.0, std::nullopt, std::nullopt};
    EXPECT_DOUBLE_EQ(*one(pt, plain())->second.luminous, kPi / 400);
    // A length without a width is no area, so the report leaves the value empty rather than giving
    // zero.
    pt.luminous = LuminousDto{std::nullopt, 100.0, std::nullopt};
    EXPECT_FALSE(one(pt, plain())->second.luminous);
    EXPECT_DOUBLE_EQ(*one(line_light({{0, 1000}, {2000, 1000}}, 40.0), plain())->second.luminous, 0.02);
    EXPECT_FALSE(one(line_light({{0, 1000}, {2000, 1000}}, 0.0), plain())->second.luminous);
}

TEST(Light, ShapeSizeAndMountingErrors) {
    LightDto rect = point_light();
    rect.shape = ShapeDto{ShapeDto::Rect{0, 300}};
    expect_error(one(rect, plain()).error(), "lights[0].shape.lengthMm", "0 (must be > 0)");
    LightDto disk = point_light();
    disk.shape = ShapeDto{ShapeDto::Disk{-1}};
    expect_error(one(disk, plain()).error(), "lights[0].shape.diameterMm", "-1 (must be > 0)");
    LightDto high = point_light();
    // This is checked against the full ceiling height and reported at the mounting height, before
    // the position is looked at.
    high.mounting_height_mm = 3001;
    expect_error(one(high, plain()).error(), "lights[0].mountingHeightMm", "3001 (must be 0–3000)");
    // At the ceiling height: passes the range, then meets the false ceiling away from the opening.
    room::RoomSpec s = test::room_of(test::rect(0, 0, 6, 4), 3.0);
    // The soffit is at 2600 mm outside the opening from (3, 1) to (5, 3). The light at (2, 2)
    // therefore fails at 3000 mm, and the same height passes at (4, 2).
    s.drop = room::Drop{{test::rect(3, 1, 5, 3)}, 0.4};
    const room::Room dropped = build(s);
    LightDto top = point_light();
    top.mounting_height_mm = 3000;
    expect_error(one(top, dropped).error(), "lights[0].position", "mounted above the ceiling here (2600 mm)");
    top.position = PointMm{4000, 2000};
    EXPECT_TRUE(one(top, dropped).ok());
}

TEST(Light, LineWidthOneKeepsOneLineOneAndHalfMakesTwo) {
    auto thin = one(line_light({{0, 1000}, {2000, 1000}}, 1.0), plain());
    ASSERT_TRUE(thin.ok());
    EXPECT_EQ(std::get<direct::Path>(thin->first.shape).segments.size(), 1u);
    EXPECT_EQ(thin->first.scale, 3.0);
    auto wide = one(line_light({{0, 1000}, {2000, 1000}}, 1.5), plain());
    ASSERT_TRUE(wide.ok());
    EXPECT_EQ(std::get<direct::Path>(wide->first.shape).segments.size(), 2u);
    // Both lines run the full length, so each gets half of 3.0 and the total output does not
    // depend on the split.
    EXPECT_EQ(wide->first.scale, 1.5);
    EXPECT_EQ(wide->second.shape, "line");
}

TEST(Light, LineAcrossTheInnerCornerOfAnL) {
    const room::Room l = build(test::room_of({{0, 0}, {6000 * 0.001, 0}, {6, 2}, {2, 2}, {2, 4}, {0, 4}}, 3.0));
    auto made = one(line_light({{5000, 1000}, {1000, 3000}}), l);
    ASSERT_FALSE(made.ok());
    expect_error(made.error(), "lights[0].shape.path[0]", "segment passes outside the space");
    // The same path passes in a rectangle of the same outer size, so the refusal comes from the
    // missing corner and not from the end points.
    EXPECT_TRUE(one(line_light({{5000, 1000}, {1000, 3000}}), plain()).ok());
}

TEST(Light, CoveSpreadsOverItsStrip) {
    room::Room room = plain();
    // The plain room has no pockets, so the strip is added by hand; index 0 in the calls below
    // refers to it.
    room.strips.push_back(room::Strip{{{0.5, 0.5}, {4.5, 0.5}}, 2.75, false});
    LightDto cove = line_light({{1000, 500}, {3000, 500}});
    cove.cove = true;
    cove.mounting_height_mm = 9999;  // judged against the pocket, not here
    auto made = one(cove, room, 0);
    ASSERT_TRUE(made.ok()) << made.error().message;
    const auto& path = std::get<direct::Path>(made->first.shape);
    ASSERT_EQ(path.segments.size(), 1u);
    // The start is the strip's (0.5, 0.5) at 2.75 m, not the light's own (1, 0.5): the light's
    // path supplies nothing but the length its lumens are counted over.
    EXPECT_EQ(path.segments[0].start, (direct::V3{0.5, 0.5, 2.75}));
    EXPECT_EQ(made->first.scale, 1.5);  // 3 per metre of its own 2 m, over 4 m of strip
    // A strip without length is refused at the light's shape path.
    room.strips[0] = room::Strip{{{1, 1}, {1, 1}}, 2.75, false};
    auto bad = one(cove, room, 0);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().kind.tag(), InputErrorKind::Tag::Geometry);
    expect_error(bad.error(), "lights[0].shape.path", "the cove strip has no length");
}

TEST(Light, EmitsWhatTheDirectLawGives) {
    // A point light straight above a floor point: scale · I(0) / h².
    LightDto l = point_light();
    auto made = one(l, plain());
    const direct::Emitter& e = made->first;
    // The receiving point is 2.5 m below with its normal pointing up, so both cosines are 1 and
    // what remains is intensity over distance squared.
    const double want = e.scale * e.table->sample(0, 0) / (2.5 * 2.5);
    EXPECT_DOUBLE_EQ(e.oreth(plain(), {2, 2, 0}, {0, 0, 1}), want);
}

}  // namespace
}  // namespace oreth::space::lights
