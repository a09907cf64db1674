/*
 * Checks how obstacle outlines in millimetres become solids in metres within a 6 m x 4 m space.
 * Most tests go through run(), which fixes the outline and leaves the dropped ceiling, boxes and
 * furniture optional. Results come back as solids, excluded furniture and notes: an unusable
 * obstacle costs only a note, while a bad coordinate fails the whole call. The last test measures
 * the area inside the outline directly.
 */
#include "space/obstacle.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "space/obstacle/shape.h"
#include "support/room_builders.h"
#include "support/space_requests.h"

namespace oreth::space {
namespace {

using geom::P2;
using test::rect_mm;

// In metres, 24 m² in all, whereas the obstacles passed to run() are in millimetres.
const geom::Outline kOffice = geom::Outline::make(test::rect(0, 0, 6, 4));

Result<obstacle::Obstacles> run(const std::vector<ObstacleDto>& obstacles, const std::optional<oreth::room::Drop>& drop = {},
                                const std::vector<oreth::room::BoxItem>& boxes = {},
                                const std::optional<FurnitureDto>& furniture = {}) {
    return obstacle::obstacles(obstacles, kOffice, drop, boxes, furniture);
}

// Points run counter-clockwise from (cx + rx, cy); unequal radii give an ellipse. The 12-gon test
// relies on this start, since it looks for corner 1 at 30 degrees.
std::vector<PointMm> circle_mm(double cx, double cy, double rx, double ry, int n) {
    std::vector<PointMm> out;
    for (int k = 0; k < n; ++k) {
        const double a = 2.0 * std::numbers::pi * k / n;
        out.push_back(PointMm{cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return out;
}

double area(const std::vector<P2>& p) { return obstacle::shape::area(p); }

TEST(Obstacles, SnapsAPillarOneMillimetreShortOfAWallOntoIt) {
    auto r = run({test::obstacle_mm(rect_mm(1, 1000, 500, 1500))});
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->solids.size(), 1u);
    // Starts right of every expected corner, so the minimum comes from the outline itself.
    double min_x = 1.0;
    for (const P2 p : r->solids[0].outline) min_x = std::fmin(min_x, p.x);
    EXPECT_EQ(min_x, 0.0);
    // The wall side moves while the far side stays at 0.5 m, so the pillar grows from 0.499 m to
    // 0.5 m wide rather than shifting.
    EXPECT_NEAR(area(r->solids[0].outline), 0.5 * 0.5, 1e-9);
    EXPECT_TRUE(r->notes.empty());
}

TEST(Obstacles, ReplacesARegularCircleByATwelveGonOfEqualArea) {
    const auto sixteen = circle_mm(3000, 2000, 300, 300, 16);
    auto r = run({test::obstacle_mm(sixteen)});
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->solids.size(), 1u);
    const auto& solid = r->solids[0].outline;
    ASSERT_EQ(solid.size(), 12u);
    // The 16-gon's area: n/2 r² sin(2π/n).
    EXPECT_NEAR(area(solid), 8.0 * 0.09 * std::sin(2.0 * std::numbers::pi / 16.0), 1e-12);
    // A regular 12-gon has area 12/2 r² sin(30°) = 3 r², hence r = sqrt(2A / 6). Here A is about
    // 0.2755 m², so r is about 0.3031 m, slightly more than the 16-gon's 0.3 m.
    EXPECT_NEAR(solid[0].x, 3.0 + std::sqrt(2.0 * area(solid) / 6.0), 1e-12);
    EXPECT_NEAR(solid[0].y, 2.0, 1e-12);

    // A circle that already has 12 corners keeps its 0.3 m radius, and an ellipse of 300 by 280 mm
    // is not regular, so it keeps its 16 points.
    auto twelve = run({test::obstacle_mm(circle_mm(3000, 2000, 300, 300, 12))});
    ASSERT_EQ(twelve->solids.size(), 1u);
    EXPECT_NEAR(twelve->solids[0].outline[1].x, 3.0 + 0.3 * std::cos(std::numbers::pi / 6.0), 1e-12);
    auto ellipse = run({test::obstacle_mm(circle_mm(3000, 2000, 300, 280, 16))});
    EXPECT_EQ(ellipse->solids[0].outline.size(), 16u);
}

TEST(Obstacles, TidiesARepeatedClosingPointAndASideMidpoint) {
    auto r = run({test::obstacle_mm({{1000, 1000}, {1500, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}, {1000, 1000}})});
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->solids.size(), 1u);
    // Exact comparison, so the corner order and the starting corner count as well as the shape.
    EXPECT_EQ(r->solids[0].outline, test::rect(1, 1, 2, 2));
}

TEST(Obstacles, LeavesOutWhatHasNoAreaCrossesItselfOrLiesOutside) {
    struct Case {
        std::vector<PointMm> outline;
        const char* note;
    };
    // The first triangle covers only 0.5 cm². In the second outline the lobes are unequal, so the
    // signed area is 0.25 m² and not zero; with 2000 in place of 2500 the lobes would cancel and
    // the area check would apply instead of the crossing check.
    const Case cases[] = {
        {{{1000, 1000}, {1010, 1000}, {1000, 1010}}, "obstacles[0]: has no area (under 3 points, or it crosses itself); left out"},
        {{{1000, 1000}, {2000, 2000}, {2000, 1000}, {1000, 2500}}, "obstacles[0]: the outline crosses itself; left out"},
        {rect_mm(7000, 1000, 8000, 2000), "obstacles[0]: lies outside the space; left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        auto r = run({test::obstacle_mm(c.outline)});
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE(r->solids.empty());
        EXPECT_EQ(r->notes, std::vector<std::string>{c.note});
    }
    // Only the half up to the wall at x = 6 remains: 0.5 m x 1 m.
    auto half = run({test::obstacle_mm(rect_mm(5500, 1000, 6500, 2000))});
    ASSERT_EQ(half->solids.size(), 1u);
    EXPECT_NEAR(area(half->solids[0].outline), 0.5, 1e-9);
}

TEST(Obstacles, NamesObstaclesByNameThenIdThenPosition) {
    // Placed outside the space so that each obstacle produces a note, which is where its label
    // shows. The copy keeps the id, proving that the name wins over it.
    ObstacleDto a = test::obstacle_mm(rect_mm(7000, 0, 8000, 600));
    a.id = "c-1";
    ObstacleDto b = a;
    b.name = "core";
    auto r = run({a, b});
    EXPECT_EQ(r->notes, (std::vector<std::string>{"c-1: lies outside the space; left out", "core: lies outside the space; left out"}));
}

TEST(Obstacles, JoinsOverlapsKeepingTheLowerSource) {
    auto r = run({test::obstacle_mm(rect_mm(4000, 1000, 5000, 2000)), test::obstacle_mm(rect_mm(1000, 1000, 2000, 2000)),
                  test::obstacle_mm(rect_mm(1500, 1500, 2500, 2500))});
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->solids.size(), 2u);
    EXPECT_EQ(r->solids[0].source, 0u);
    EXPECT_EQ(r->solids[1].source, 1u);
    // The second and third squares share 0.5 m x 0.5 m, so the union is 1 + 1 - 0.25 = 1.75 m². It
    // carries source 1, the lower of 1 and 2.
    EXPECT_NEAR(area(r->solids[1].outline), 1.75, 1e-9);

    // Squares that meet only at the point (2, 2) have no common area and stay separate.
    auto corner = run({test::obstacle_mm(rect_mm(1000, 1000, 2000, 2000)), test::obstacle_mm(rect_mm(2000, 2000, 3000, 3000))});
    EXPECT_EQ(corner->solids.size(), 2u);
    EXPECT_TRUE(corner->notes.empty());
}

TEST(Obstacles, FillsTheCourtyardOfAnEnclosingL) {
    // Four bars meeting edge to edge form a closed ring of 4 m² around a 2 m x 1 m courtyard. The
    // filled solid therefore measures 6 m², and the note is labelled after the first bar.
    auto r = run({test::obstacle_mm(rect_mm(1000, 1000, 4000, 1500), "south"), test::obstacle_mm(rect_mm(1000, 1500, 1500, 3000)),
                  test::obstacle_mm(rect_mm(1500, 2500, 4000, 3000)), test::obstacle_mm(rect_mm(3500, 1500, 4000, 2500))});
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->solids.size(), 1u);
    EXPECT_NEAR(area(r->solids[0].outline), 3.0 * 2.0, 1e-9);
    EXPECT_EQ(r->notes, std::vector<std::string>{"south: encloses a patch of floor; taken as solid"});
}

TEST(Obstacles, FitsPillarsToTheRaisedOpenings) {
    oreth::room::Drop drop;
    drop.depth = 0.4;
    drop.openings = {test::rect(1, 1, 3, 3)};
    auto whole = run({test::obstacle_mm(rect_mm(1500, 1500, 2000, 2000))}, drop);
    ASSERT_EQ(whole->solids.size(), 1u);
    EXPECT_EQ(whole->solids[0].top, (oreth::room::Top{oreth::room::Top::Kind::Opening, 0}));

    // The opening ends at x = 3, which cuts this pillar into two pieces of 0.25 m x 0.5 m. The
    // piece under the opening comes first, and the other keeps the default top.
    auto half = run({test::obstacle_mm(rect_mm(2750, 1500, 3250, 2000))}, drop);
    ASSERT_EQ(half->solids.size(), 2u);
    EXPECT_EQ(half->solids[0].top, (oreth::room::Top{oreth::room::Top::Kind::Opening, 0}));
    EXPECT_EQ(half->solids[1].top, oreth::room::Top{});
    EXPECT_NEAR(area(half->solids[0].outline), 0.125, 1e-9);
    EXPECT_NEAR(area(half->solids[1].outline), 0.125, 1e-9);

    auto apart = run({test::obstacle_mm(rect_mm(4000, 1500, 4500, 2000))}, drop);
    EXPECT_EQ(apart->solids[0].top, oreth::room::Top{});
}

TEST(Obstacles, DropsAllSolidsWhenTheyCoverTheFloor) {
    // 99.5 % of the 24 m² floor: all but a 0.12 m² strip.
    auto r = run({test::obstacle_mm(rect_mm(0, 0, 6000, 3980))}, {}, {test::box(0, 1, 1, 2, 2, 0, 0.7)});
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->solids.empty());
    EXPECT_TRUE(r->excluded.empty());
    EXPECT_EQ(r->notes, std::vector<std::string>{"the obstacles cover the whole floor of the space; left out"});
}

TEST(Obstacles, LeavesOutFurnitureOnlyBeyondAStripAlongItsShorterSide) {
    // A 1 m x 0.5 m table centred at (2, 2); the pillar overlaps it by 0.01 m² or 0.011 m².
    const std::vector<oreth::room::BoxItem> boxes{test::box(0, 1.5, 1.75, 2.5, 2.25, 0, 0.7)};
    // The overlap is 20 mm deep along the 0.5 m side, giving 0.01 m², which is still tolerated.
    auto at_threshold = run({test::obstacle_mm(rect_mm(2480, 1000, 3000, 3000))}, {}, boxes);
    EXPECT_TRUE(at_threshold->excluded.empty());
    EXPECT_TRUE(at_threshold->notes.empty());

    FurnitureDto named;
    named.items.push_back(test::box_mm(2000, 2000, 1000, 500, 700));
    // Two millimetres more gives 0.022 x 0.5 = 0.011 m², or 2.2 % of the table's 0.5 m², printed
    // as 2 %. Without furniture data the note falls back to the item's position.
    auto beyond = run({test::obstacle_mm(rect_mm(2478, 1000, 3000, 3000))}, {}, boxes);
    EXPECT_EQ(beyond->excluded, std::vector<std::size_t>{0});
    EXPECT_EQ(beyond->notes, std::vector<std::string>{"furniture.items[0]: 2 % of it stands in a pillar or an inner room; left out"});
    named.items[0].id = "desk";
    auto by_id = run({test::obstacle_mm(rect_mm(1000, 1000, 3000, 3000))}, {}, boxes, named);
    EXPECT_EQ(by_id->notes, std::vector<std::string>{"furniture 'desk': 100 % of it stands in a pillar or an inner room; left out"});
}

TEST(Obstacles, FailsOnlyOnABadCoordinate) {
    // The first obstacle merely lies outside, which alone would give a note; the error names the
    // second obstacle and its third point, both counted from zero.
    auto r = run({test::obstacle_mm(rect_mm(7000, 0, 8000, 600)),
                  test::obstacle_mm({{0, 0}, {1000, 0}, {1000, std::numeric_limits<double>::infinity()}})});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().field, "obstacles[1].outline[2]");
    EXPECT_EQ(r.error().message, "coordinates must be finite and within \u00b11e8 mm");
}

TEST(AreaInside, MeasuresThePartWithinTheOutline) {
    EXPECT_NEAR(obstacle::area_inside(kOffice, test::rect(5, 1, 7, 2)), 1.0, 1e-9);
    EXPECT_EQ(obstacle::area_inside(kOffice, test::rect(7, 1, 8, 2)), 0.0);
    // The two lobes of this bow tie are equal and opposite, so its signed area is zero; the next
    // outline has just two points.
    EXPECT_EQ(obstacle::area_inside(kOffice, std::vector<P2>{{1, 1}, {2, 2}, {2, 1}, {1, 2}}), 0.0);
    EXPECT_EQ(obstacle::area_inside(kOffice, std::vector<P2>{{1, 1}, {1.001, 1}}), 0.0);
}

}  // namespace
}  // namespace oreth::space
