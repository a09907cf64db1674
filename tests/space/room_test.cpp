/*
 * Checks that `room::polygon`, `room::apertures` and `room::furniture` turn request values in
 * millimetres into geometry in metres, or refuse them with an error. The refusal tests run tables
 * of bad input and compare the field path and the exact message text, so rewording a message in
 * the implementation breaks them. The acceptance checks sit at the edge of the same limits, so a
 * bound that becomes stricter shows up as well.
 */
#include "space/room.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/space_requests.h"

namespace oreth::space {
namespace {

using test::rect_mm;

// NaN compares false with every number, so a range check written as `x > limit` would let it
// through. The tables below feed it to an outline and to a box position.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Polygon, RejectsEachFaultAtItsFieldWithItsMessage) {
    struct Case {
        std::vector<PointMm> points;
        const char* field;
        const char* message;
    };
    // The five-point row repeats its first corner, so the edge from point 4 back to point 0 has
    // length zero and `outline[4]` is reported. The 99 mm square covers 0.009801 m², just under
    // the limit. In the last row edges 0 and 2 cross near (2000, 667), yet the net area is 1.5 m²,
    // so an area check could not catch it.
    const Case cases[] = {
        {{{0, 0}, {1000, 0}}, "outline", "2 points (at least 3)"},
        {{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}}, "outline[4]", "edge shorter than 1 mm (repeated point?)"},
        {{{0, 0}, {100000000.5, 0}, {0, 1000}}, "outline[1]", "coordinates must be finite and within \u00b11e8 mm"},
        {{{0, 0}, {1000, kNaN}, {0, 1000}}, "outline[1]", "coordinates must be finite and within \u00b11e8 mm"},
        {rect_mm(0, 0, 99, 99), "outline", "area under 0.01 m\u00b2"},
        {{{0, 0}, {3000, 1000}, {3000, 0}, {0, 2000}}, "outline", "edges cross or touch (not a simple polygon)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto r = room::polygon("outline", c.points);
        ASSERT_FALSE(r.ok());
        // The table does not store the kind: a message that begins with "coordinates" expects
        // Range, the rest Geometry. A new row with another Range message needs this rule changed.
        EXPECT_EQ(r.error().kind.tag(), std::string_view(c.message).find("coordinates") == 0 ? InputErrorKind::Range
                                                                                               : InputErrorKind::Geometry);
        EXPECT_EQ(r.error().field, c.field);
        EXPECT_EQ(r.error().message, c.message);
    }
}

TEST(Polygon, AcceptsLimitCoordinatesAndKeepsClockwiseOrder) {
    // The limits are inclusive: 1e8 mm passes here, and the 100 mm square below is exactly 0.01
    // m².
    EXPECT_TRUE(room::polygon("outline", {{0, 0}, {1e8, 0}, {0, 1000}}).ok());
    EXPECT_TRUE(room::polygon("outline", rect_mm(0, 0, 100, 100)).ok());
    auto cw = room::polygon("outline", {{0, 0}, {0, 2000}, {3000, 2000}, {3000, 0}});
    ASSERT_TRUE(cw.ok());
    ASSERT_EQ(cw->size(), 4u);
    // Reversing the order from the same start would put (3, 0) here.
    EXPECT_EQ((*cw)[1], (geom::P2{0.0, 2.0}));
}

TEST(Apertures, ChecksAndClampsAgainstTheWall) {
    // The outline is already in metres while the openings arrive in millimetres. Edges 0 and 1 are
    // 4 m and 3 m long.
    const std::vector<geom::P2> outline{{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    auto make = [](std::uint64_t edge, double from, double to, double sill, double head) {
        return ApertureDto{edge, from, to, sill, head};
    };
    // The millimetre allowance past the wall's end passes and is clamped onto the wall.
    auto ok = room::apertures({make(0, 3000, 4000.5, 0, 2100), make(1, 0, 3000.5, 0, 2100)}, outline);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ((*ok)[0].from, 3.0);
    EXPECT_EQ((*ok)[0].to, 4.0);
    EXPECT_EQ((*ok)[1].to, 3.0);
    EXPECT_EQ((*ok)[1].name, "apertures[1]");

    struct Case {
        ApertureDto a;
        const char* field;
        const char* message;
    };
    // On the 4 m wall the upper bound is 4000 + 1 = 4001 mm. An end must lie at least 1 mm past
    // its start, so from 100 gives 101 and sill 900 gives 901. Rows one and four break the bounds
    // of both values in a pair, and expect the start or the sill to be reported first.
    const Case cases[] = {
        {make(0, 4001.5, 4001.9, 0, 2100), "apertures[0].fromMm", "4001.5 (must be 0\u20134001)"},
        {make(0, 100, 100.5, 0, 2100), "apertures[0].toMm", "100.5 (must be 101\u20134001)"},
        {make(4, 0, 100, 0, 2100), "apertures[0].edge", "4 (the outline has 4 edges)"},
        {make(1, 0, 100, 100001, 100002), "apertures[0].sillMm", "100001 (must be 0\u2013100000)"},
        {make(1, 0, 100, 900, 900.5), "apertures[0].headMm", "900.5 (must be 901\u2013100000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto r = room::apertures({c.a}, outline);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().field, c.field);
        EXPECT_EQ(r.error().message, c.message);
    }
    // An edge index outside 0 to 3 refers to something that does not exist, so it has its own kind
    // instead of Range.
    EXPECT_EQ(room::apertures({make(4, 0, 100, 0, 2100)}, outline).error().kind.tag(), InputErrorKind::NotFound);
    EXPECT_TRUE(room::apertures({make(1, 0, 100, 900, 901)}, outline).ok());
}

TEST(Furniture, TurnsBoxesCounterClockwise) {
    FurnitureDto block;
    block.reflectance = 0.5;
    block.items.push_back(test::box_mm(2000, 1000, 1000, 500, 750));
    block.items[0].rotation_deg = 90;
    auto r = room::furniture(block);
    ASSERT_TRUE(r.ok());
    const auto& c = r->boxes[0].corners;
    // The position is the box's centre. The corner offset (-0.5, -0.25) turned by 90 degrees
    // becomes (0.25, -0.5), which gives (2.25, 0.5) first; a clockwise turn would start at (1.75,
    // 1.5).
    const geom::P2 expected[4] = {{2.25, 0.5}, {2.25, 1.5}, {1.75, 1.5}, {1.75, 0.5}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(c[k].x, expected[k].x, 1e-12);
        EXPECT_NEAR(c[k].y, expected[k].y, 1e-12);
    }
    EXPECT_EQ(r->boxes[0].top, 0.75);
    EXPECT_EQ(r->reflectance, 0.5);
    // Without a furniture block the call still succeeds and leaves the reflectance unset.
    EXPECT_FALSE(room::furniture(std::nullopt)->reflectance.has_value());
}

TEST(Furniture, FlatOnlyWhenThinAndOnTheFloor) {
    struct Case {
        double h;
        std::optional<double> mount;
        bool flat;
    };
    // Both conditions are needed: 31 mm is too thick, and a mount of 1 mm lifts a thin box off the
    // floor. A missing mount counts like 0.
    for (const Case& c : {Case{30, {}, true}, Case{31, {}, false}, Case{30, 1.0, false}, Case{30, 0.0, true}}) {
        SCOPED_TRACE(c.h);
        FurnitureDto block;
        block.items.push_back(test::box_mm(1000, 1000, 500, 500, c.h));
        block.items[0].mount_mm = c.mount;
        EXPECT_EQ(room::furniture(block)->boxes[0].flat, c.flat);
    }
}

TEST(Furniture, RejectsValuesOutOfRange) {
    struct Case {
        BoxDto box;
        double rho;
        const char* field;
        const char* message;
    };
    // Starts from a valid box and applies one change, so a row's error comes from the value it
    // altered.
    auto with = [](auto change) {
        BoxDto b = test::box_mm(1000, 1000, 500, 500, 700);
        change(b);
        return b;
    };
    const Case cases[] = {
        {with([](BoxDto&) {}), 0.96, "furniture.reflectance", "0.96 (must be 0 \u2264 \u03c1 \u2264 0.95)"},
        {with([](BoxDto& b) { b.size.w = 0; }), 0.5, "furniture.items[0].size.w", "0 (must be > 0)"},
        {with([](BoxDto& b) { b.size.h = -1; }), 0.5, "furniture.items[0].size.h", "-1 (must be > 0)"},
        {with([](BoxDto& b) { b.rotation_deg = 3601; }), 0.5, "furniture.items[0].rotationDeg", "3601 (must be -3600\u20133600)"},
        {with([](BoxDto& b) { b.position.y = kNaN; }), 0.5, "furniture.items[0].position", "coordinates must be finite"},
        {with([](BoxDto& b) { b.mount_mm = -1; }), 0.5, "furniture.items[0].mountMm", "-1 (must be 0\u2013100000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        FurnitureDto block;
        block.reflectance = c.rho;
        block.items.push_back(c.box);
        auto r = room::furniture(block);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind.tag(), InputErrorKind::Range);
        EXPECT_EQ(r.error().field, c.field);
        EXPECT_EQ(r.error().message, c.message);
    }
}

// Positions and sizes far beyond any building used to overflow the footprint and drop the box
// later with a "100 %" note as if it stood in a pillar.
TEST(Furniture, BoundsPositionsAndSizesToOneHundredKilometres) {
    struct Case {
        double x, w;
        const char* field;
        const char* message;
    };
    // 1e300 is finite, so only the bound on magnitude can refuse it. The second row is half a
    // millimetre past that bound.
    const Case cases[] = {
        {1e300, 500, "furniture.items[0].position", "coordinates must be finite and within \u00b11e8 mm"},
        {-100000000.5, 500, "furniture.items[0].position", "coordinates must be finite and within \u00b11e8 mm"},
        {1000, 1e300, "furniture.items[0].size.w", "sizes must be finite and within 1e8 mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        FurnitureDto block;
        block.items.push_back(test::box_mm(c.x, 1000, c.w, 500, 700));
        auto r = room::furniture(block);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind.tag(), InputErrorKind::Range);
        EXPECT_EQ(r.error().field, c.field);
        EXPECT_EQ(r.error().message, c.message);
    }
    FurnitureDto block;
    // Exactly 1e8 must pass for position and size alike.
    block.items.push_back(test::box_mm(1e8, -1e8, 1e8, 1e8, 1e8));
    EXPECT_TRUE(room::furniture(block).ok());
}

}  // namespace
}  // namespace oreth::space
