/*
 * Checks the geometry between a light's input in millimetres and the shapes in metres that the
 * emitters use: where a light may hang, how a path turns into framed segments, how a wide line is
 * split and how a cove is laid over its strip. The helpers build rooms from metre coordinates, and
 * the tests then call the functions directly with a light index, which comes back inside the
 * error's field path. Many comparisons are exact, so reordering floating-point operations can fail
 * a test although the geometry is the same.
 */
#include "space/light_geom.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "base/format.h"
#include "support/room_builders.h"

namespace oreth::space::light_geom {
namespace {

using geom::P2;

// A spec that does not build is reported here with the room's own message, so a broken fixture
// shows up as such rather than as a puzzling result in the test that uses it.
room::Room build(room::RoomSpec spec) {
    auto r = room::Room::build(spec);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
    return std::move(r).value();
}

/// A 6 m x 4 m room with a 3 m ceiling, a false ceiling 0.4 m deep and one raised opening.
room::Room dropped() {
    // Away from the opening the limit is the soffit at 3.0 - 0.4 = 2.6 m; inside the rectangle
    // from (2, 1) to (4, 3) it is the full 3.0 m.
    room::RoomSpec s = test::room_of(test::rect(0, 0, 6, 4), 3.0);
    s.drop = room::Drop{{test::rect(2, 1, 4, 3)}, 0.4};
    return build(s);
}

// The missing quarter is the part with x > 2 and y > 2, so the inner corner lies at (2, 2). A
// straight line between the two arms can leave the room although both its ends are inside.
room::Room l_room() { return build(test::room_of({{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 4}, {0, 4}}, 3.0)); }

TEST(Placed, ToleranceOfOneMillimetre) {
    const room::Room room = build(test::room_of(test::rect(0, 0, 1, 1), 3.0));
    // The point lies 0.5 mm beyond the wall at x = 1 and is still accepted; the next one is 2 mm
    // beyond in x and 1 mm beyond in y, and is refused.
    EXPECT_TRUE(placed("f", room, 1.0005, 0.5, 2.0).ok());
    auto out = placed("lights[0].position", room, 1002 * 0.001, 1001 * 0.001, 2.0);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().field, "lights[0].position");
    EXPECT_EQ(out.error().kind.tag(), InputErrorKind::Tag::Geometry);
    // The message divides the metre values by 0.001 again, so it shows the rounding of that round
    // trip. The x value is computed here with the same operations to match digit for digit.
    EXPECT_EQ(out.error().message,
              base::fill("({}, 1001.0000000000001) mm is outside the space", {base::num(1002 * 0.001 / 0.001)}));
}

TEST(Placed, CeilingSoffitAndRaisedOpenings) {
    const room::Room room = dropped();
    // Mounting exactly at the soffit is allowed. The same spot at 3.0 m is too high, while (3, 2)
    // under the opening accepts 3.0 m and refuses 3.1 m.
    EXPECT_TRUE(placed("f", room, 1.0, 1.0, 2.6).ok());
    auto high = placed("f", room, 1.0, 1.0, 3.0);
    ASSERT_FALSE(high.ok());
    EXPECT_EQ(high.error().message, "mounted above the ceiling here (2600 mm)");
    EXPECT_TRUE(placed("f", room, 3.0, 2.0, 3.0).ok());
    auto above = placed("f", room, 3.0, 2.0, 3.1);
    ASSERT_FALSE(above.ok());
    EXPECT_EQ(above.error().message, "mounted above the ceiling here (3000 mm)");
}

TEST(Centre, NeedsAFinitePlacedPosition) {
    const room::Room room = build(test::room_of(test::rect(0, 0, 4, 4), 3.0));
    auto none = centre(2, std::nullopt, room, 2.0);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().field, "lights[2].position");
    EXPECT_EQ(none.error().message, "point and area lights need a position");
    EXPECT_EQ(none.error().kind.tag(), InputErrorKind::Tag::NotFound);
    // Infinity gets its own message instead of being reported as outside the space, which shows
    // that finiteness is tested before the position is compared with the outline.
    auto inf = centre(0, PointMm{std::numeric_limits<double>::infinity(), 0}, room, 2.0);
    ASSERT_FALSE(inf.ok());
    EXPECT_EQ(inf.error().message, "coordinates must be finite");
    auto ok = centre(0, PointMm{1000, 2000}, room, 2.5);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(*ok, (direct::V3{1.0, 2.0, 2.5}));
}

TEST(Width, AbsentZeroOrChecked) {
    // An absent width means a line without width, not an error. A given width is turned into
    // metres, and 2001 is the first whole millimetre above the limit.
    EXPECT_EQ(*width(0, std::nullopt), 0.0);
    EXPECT_EQ(*width(0, 40.0), 0.04);
    auto big = width(3, 2001.0);
    ASSERT_FALSE(big.ok());
    EXPECT_EQ(big.error().field, "lights[3].shape.widthMm");
    EXPECT_EQ(big.error().message, "2001 (must be 0–2000)");
}

TEST(LineSegments, FramesAndLengths) {
    const room::Room room = build(test::room_of(test::rect(0, 0, 4, 4), 3.0));
    // The arguments after the path are the closed flag, the room, the mounting height in metres
    // and the tilt in degrees.
    auto segs = line_segments(0, {{0, 0}, {2000, 0}}, false, room, 2.5, 0.0);
    ASSERT_TRUE(segs.ok());
    ASSERT_EQ(segs->size(), 1u);
    const direct::Segment& s = (*segs)[0];
    EXPECT_EQ(s.length, 2.0);
    EXPECT_EQ(s.start, (direct::V3{0, 0, 2.5}));
    EXPECT_EQ(s.end, (direct::V3{2, 0, 2.5}));
    // Without tilt the axis points straight down, c0 runs along the segment, and c90 is axis × c0:
    // (0, 0, -1) × (1, 0, 0) = (0, -1, 0).
    EXPECT_EQ(s.frame.axis.z, -1.0);
    EXPECT_EQ(s.frame.c0, (direct::V3{1, 0, 0}));
    EXPECT_NEAR(s.frame.c90.y, -1.0, 1e-15);
    // A tilt of 90 degrees turns the axis level towards +y, the left side when walking along +x.
    // Reversing the path's direction would therefore reverse the side a tilted line shines to.
    auto tilted = line_segments(0, {{0, 0}, {2000, 0}}, false, room, 2.5, 90.0);
    EXPECT_NEAR((*tilted)[0].frame.axis.y, 1.0, 1e-15);
    // Closing a path adds a segment from the last point back to the first, so three points give
    // three segments and the third ends at the origin.
    auto closed = line_segments(0, {{0, 0}, {1000, 0}, {1000, 1000}}, true, room, 2.5, 0.0);
    ASSERT_TRUE(closed.ok());
    EXPECT_EQ(closed->size(), 3u);
    EXPECT_EQ((*closed)[2].end, (direct::V3{0, 0, 2.5}));
}

TEST(LineSegments, Failures) {
    const room::Room rect = build(test::room_of(test::rect(0, 0, 6, 4), 3.0));
    const room::Room l = l_room();
    struct Case {
        const room::Room* room;
        std::vector<PointMm> path;
        bool closed;
        const char* field;
        const char* message;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // A bad point is reported at its own index, but a bad segment at the index where it starts:
    // the repeated point at indices 1 and 2 gives path[1]. The cut across the L runs from (5, 1)
    // to (1, 3) and is outside between (3, 2) and (2, 2.5), though both ends are inside, so
    // testing the points alone would miss it.
    for (const Case& c : {
             Case{&rect, {{0, 0}, {1000, 0}}, true, "lights[1].shape.path", "2 points (at least 3)"},
             Case{&rect, {{0, 0}}, false, "lights[1].shape.path", "1 points (at least 2)"},
             Case{&rect, {{0, 0}, {inf, 0}}, false, "lights[1].shape.path[1]", "coordinates must be finite"},
             Case{&rect, {{0, 0}, {1000, 0}, {1000, 0}, {2000, 0}}, false, "lights[1].shape.path[1]",
                  "segment shorter than 1 mm"},
             Case{&rect, {{0, 0}, {7000, 0}}, false, "lights[1].shape.path[1]", "(7000, 0) mm is outside the space"},
             Case{&l, {{5000, 1000}, {1000, 3000}}, false, "lights[1].shape.path[0]",
                  "segment passes outside the space"},
         }) {
        SCOPED_TRACE(c.message);
        auto r = line_segments(1, c.path, c.closed, *c.room, 2.0, 0.0);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().field, c.field);
        EXPECT_EQ(r.error().message, c.message);
    }
    // The same cut across the corner is never tested in a convex room.
    EXPECT_TRUE(line_segments(1, {{5000, 1000}, {1000, 3000}}, false, rect, 2.0, 0.0).ok());
    // Along the inner edges of the L the path only touches.
    EXPECT_TRUE(line_segments(1, {{1000, 1000}, {5000, 1000}}, false, l, 2.0, 0.0).ok());
}

TEST(Widen, OneMillimetreKeepsOneLine) {
    const room::Room room = build(test::room_of(test::rect(0, 0, 4, 4), 3.0));
    const auto segs = *line_segments(0, {{0, 1000}, {2000, 1000}}, false, room, 2.5, 0.0);
    // A width of exactly 1 mm still returns the segments unchanged; the split begins above it.
    EXPECT_EQ(widen(segs, 0.001), segs);
    const auto two = widen(segs, 0.0015);
    ASSERT_EQ(two.size(), 2u);
    // The factor is 1 / (2√3), the two-point Gauss position for a strip of unit width. For 1.5 mm
    // each line lies about 0.433 mm from the middle, and both keep the length and frame of the
    // original.
    const double d = 0.0015 * 0.2886751345948129;
    EXPECT_NEAR(two[0].start.y, 1.0 + d, 1e-15);  // −δ along c90 = (0, −1, 0)
    EXPECT_NEAR(two[1].start.y, 1.0 - d, 1e-15);
    EXPECT_EQ(two[0].length, 2.0);
    EXPECT_EQ(two[1].frame, segs[0].frame);
}

TEST(CoveLine, SpreadsOwnLumensOverTheStrip) {
    // The strip has its own path in metres, its own height and its own closed flag. The cove takes
    // all three from here, not from the light's path.
    room::Strip strip{{{0, 0}, {4, 0}}, 2.7, false};
    auto c = cove_line(0, {{0, 0}, {2000, 0}}, false, strip, 0.0, 0.0, 3.0);
    ASSERT_TRUE(c.ok());
    ASSERT_EQ(c->segments.size(), 1u);
    EXPECT_EQ(c->segments[0].start.z, 2.7);
    // The last argument is the scale per metre of the light's own path: 3.0 × 2 m spread over 4 m
    // of strip gives 1.5.
    EXPECT_EQ(c->scale, 1.5);
    auto wide = cove_line(0, {{0, 0}, {2000, 0}}, false, strip, 0.0, 0.02, 3.0);
    EXPECT_EQ(wide->segments.size(), 2u);
    // Above 1 mm the strip becomes two lines with 8 m in total, so the scale halves to 6 / 8 =
    // 0.75 and the total output stays the same.
    EXPECT_EQ(wide->scale, 0.75);
    room::Strip ring{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 2.7, true};
    EXPECT_EQ(cove_line(0, {{0, 0}, {1000, 0}}, false, ring, 0.0, 0.0, 4.0)->segments.size(), 4u);
}

TEST(CoveLine, StripOfZeroLengthIsAGeometryError) {
    // Coinciding points, no points and a single closed point all add up to a length of zero.
    // Spreading the output divides by that length, so these must end in an error.
    for (const room::Strip& strip : {room::Strip{{{1, 1}, {1, 1}}, 2.7, false}, room::Strip{{}, 2.7, true},
                                     room::Strip{{{1, 1}}, 2.7, true}}) {
        auto c = cove_line(4, {{0, 0}, {2000, 0}}, false, strip, 0.0, 0.0, 3.0);
        ASSERT_FALSE(c.ok());
        EXPECT_EQ(c.error().kind.tag(), InputErrorKind::Tag::Geometry);
        EXPECT_EQ(c.error().field, "lights[4].shape.path");
        EXPECT_EQ(c.error().message, "the cove strip has no length");
    }
}

TEST(TiltOf, GeometriesAndInterpolation) {
    // The three parts are the angles, the factors and the lamp geometry. At 45 degrees, halfway
    // between 1.0 and 0.8, the factor is 0.9.
    const photometry::Tilt t{{0.0, 90.0}, {1.0, 0.8}, 1};
    const TiltReport r = tilt_of(t, direct::point_frame(0.0, 45.0));
    EXPECT_EQ(r.geometry, 1);
    EXPECT_NEAR(r.lamp_tilt_deg, 45.0, 1e-12);
    EXPECT_NEAR(r.factor, 0.9, 1e-12);
    // This table ends at 30 degrees, so a tilt of 45 keeps the last factor, 0.7, instead of being
    // extrapolated. An empty table gives the neutral factor 1.0.
    const photometry::Tilt short_t{{0.0, 30.0}, {1.0, 0.7}, 1};
    EXPECT_EQ(tilt_of(short_t, direct::point_frame(0.0, 45.0)).factor, 0.7);
    EXPECT_EQ(tilt_of(short_t, direct::point_frame(0.0, 0.0)).factor, 1.0);
    EXPECT_EQ(tilt_of(photometry::Tilt{{}, {}, 1}, direct::point_frame(0.0, 45.0)).factor, 1.0);
    const photometry::Tilt g3{{0.0, 90.0}, {1.0, 0.8}, 3};
    EXPECT_NEAR(tilt_of(g3, direct::point_frame(0.0, 30.0)).lamp_tilt_deg, 30.0, 1e-12);
    // Geometry 2 sees nothing of the 30 degree tilt of a point frame that geometry 3 sees in full,
    // but it does see the 20 degree tilt of a segment frame. The factor thus depends on the
    // direction of the tilt as well as its size.
    const photometry::Tilt g2{{0.0, 90.0}, {1.0, 0.8}, 2};
    EXPECT_NEAR(tilt_of(g2, direct::point_frame(0.0, 30.0)).lamp_tilt_deg, 0.0, 1e-12);
    EXPECT_NEAR(tilt_of(g2, direct::segment_frame({1, 0}, 20.0)).lamp_tilt_deg, 20.0, 1e-12);
    // Four entries make sure the right interval is picked: 30 lies midway between 20 and 40, so
    // the factor is (0.5 + 0.1) / 2 = 0.3.
    const photometry::Tilt many{{0.0, 10.0, 20.0, 40.0}, {1.0, 0.9, 0.5, 0.1}, 1};
    EXPECT_NEAR(tilt_of(many, direct::point_frame(0.0, 30.0)).factor, 0.3, 1e-12);
}

TEST(Luminous, PointAndLine) {
    constexpr double kPi = 3.141592653589793;
    // The arguments are the file's opening area, then diameter, length and width in millimetres.
    // The file's area wins, then a positive diameter (π · 0.1² / 4 = π / 400), then length ×
    // width; one side alone gives no area.
    EXPECT_EQ(point_luminous(0.36, 100.0, std::nullopt, std::nullopt), 0.36);
    EXPECT_DOUBLE_EQ(*point_luminous(std::nullopt, 100.0, std::nullopt, std::nullopt), kPi / 400);
    EXPECT_FALSE(point_luminous(std::nullopt, std::nullopt, 100.0, std::nullopt));
    EXPECT_DOUBLE_EQ(*point_luminous(std::nullopt, -1.0, 100.0, 200.0), 0.02);
    EXPECT_FALSE(point_luminous(std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    // This is an area per metre of line. A 40 mm line is worked as two lines, so each carries
    // 0.02; a 0.5 mm line stays single and keeps its whole 0.0005.
    EXPECT_DOUBLE_EQ(*line_luminous(40.0), 0.02);
    EXPECT_DOUBLE_EQ(*line_luminous(0.5), 0.0005);
    EXPECT_FALSE(line_luminous(0.0));
    EXPECT_FALSE(line_luminous(std::nullopt));
}

}  // namespace
}  // namespace oreth::space::light_geom
