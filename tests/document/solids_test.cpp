#include "document/solids.h"

#include <gtest/gtest.h>

#include <cmath>

#include "document/doc_builders.h"
#include "document/walls.h"

namespace oreth::document {
namespace {

using namespace test;

space::Result<Adapted> run(const DocRequest& r) { return to_space_request(r); }

// The corner box of an obstacle outline, mm.
Box box_of(const std::vector<space::PointMm>& pts) {
    std::vector<geom::P2> p;
    for (const space::PointMm& q : pts) p.push_back({q.x, q.y});
    return Box::around(p, 0.0);
}

void expect_box(const std::vector<space::PointMm>& pts, double x0, double y0, double x1, double y1) {
    const Box b = box_of(pts);
    EXPECT_NEAR(b.x0, x0, 1e-6);
    EXPECT_NEAR(b.y0, y0, 1e-6);
    EXPECT_NEAR(b.x1, x1, 1e-6);
    EXPECT_NEAR(b.y1, y1, 1e-6);
}

TEST(AdapterPillars, ColumnsInTheSpaceBecomeNumberedPillars) {
    DocRequest r = base_request();
    auto& columns = floor0(r).plan.columns;
    columns.push_back(DocColumn{"c1", rect(0, 0, 300, 300)});                         // corner at the boundary, area inside
    columns.push_back(DocColumn{"", {}});                                               // no corners: silent
    columns.push_back(DocColumn{"two", {mm(1000, 1000), mm(1200, 1000)}});              // inside: note
    columns.push_back(DocColumn{"two-out", {mm(-1000, 1000), mm(-1200, 1000)}});        // outside: silent
    columns.push_back(DocColumn{"edge", rect(10000, 1000, 10300, 1300)});               // touches the boundary only
    columns.push_back(DocColumn{"small", rect(9995, 2000, 10300, 2010)});               // 0.5e-4 m² inside
    columns.push_back(DocColumn{"nan", {mm(2000, 2000), mm(2300, 2000), mm(NAN, 2300)}});  // inside: note
    columns.push_back(DocColumn{"half-out", rect(9900, 1000, 10200, 1300)});            // 0.03 m² inside
    columns.push_back(DocColumn{"far", rect(20000, 1000, 20300, 1300)});
    auto a = run(r);
    ASSERT_TRUE(a.ok());
    ASSERT_EQ(a->request.obstacles.size(), 2u);
    EXPECT_EQ(a->request.obstacles[0], (space::ObstacleDto{"c1", "Pillar 1", rect(0, 0, 300, 300)}));
    EXPECT_EQ(a->request.obstacles[1], (space::ObstacleDto{"half-out", "Pillar 8", rect(9900, 1000, 10200, 1300)}));
    EXPECT_EQ(a->obstacle_labels, (std::vector<std::string>{"doc.floors[0].plan.columns[0]", "doc.floors[0].plan.columns[7]"}));
    EXPECT_EQ(a->notes, (std::vector<std::string>{
                            "doc.floors[0].plan.columns[2]: not a polygon with numbers for corners; left out",
                            "doc.floors[0].plan.columns[6]: not a polygon with numbers for corners; left out"}));
}

TEST(AdapterPillars, AColumnOfNoAreaWithACornerInsideIsTaken) {
    // Corners on the space's lower and left edges count as inside by the even-odd rule; the
    // covered area is 0 there (a column drawn along the boundary) or when its tiny outline
    // tidies away.
    DocRequest r = base_request();
    auto& columns = floor0(r).plan.columns;
    columns.push_back(DocColumn{"left", rect(-300, 1000, 0, 1300)});
    columns.push_back(DocColumn{"tiny", rect(5000, 5000, 5007, 5007)});
    auto a = run(r);
    ASSERT_TRUE(a.ok());
    ASSERT_EQ(a->request.obstacles.size(), 2u);
    EXPECT_EQ(a->request.obstacles[0].name, "Pillar 1");
    EXPECT_EQ(a->request.obstacles[1].name, "Pillar 2");
}

TEST(AdapterInnerRooms, GrowsARoomByThePlanWallsAlongItsEdges) {
    DocRequest r = base_request();
    floor0(r).spaces.push_back(space_of("store", rect(2000, 2000, 5000, 4000)));
    // 100 mm walls, centre lines 50 mm outside the room's edges, drawn both ways round.
    auto& walls = floor0(r).plan.walls;
    walls.push_back(wall("s", mm(1950, 1950), mm(5050, 1950), 100));
    walls.push_back(wall("e", mm(5050, 4050), mm(5050, 1950), 100));
    walls.push_back(wall("n", mm(1950, 4050), mm(5050, 4050), 100));
    walls.push_back(wall("w", mm(1950, 1950), mm(1950, 4050), 100));
    auto a = run(r);
    ASSERT_TRUE(a.ok());
    ASSERT_EQ(a->request.obstacles.size(), 1u);
    expect_box(a->request.obstacles[0].outline, 1900, 1900, 5100, 4100);  // 3.2 m × 2.2 m
    EXPECT_EQ(a->request.obstacles[0].id, "store");
    EXPECT_EQ(a->request.obstacles[0].name, "store");
    EXPECT_EQ(a->obstacle_labels, (std::vector<std::string>{"doc.floors[0].spaces[1]"}));
    EXPECT_TRUE(a->notes.empty());
}

TEST(AdapterInnerRooms, WithoutPlanWallsTheSpacesOwnThicknessOr150) {
    struct Case {
        std::optional<double> own;
        double grown;
        const char* note;
    };
    for (const Case& c : {Case{std::nullopt, 150, "Store: no plan wall runs along it; its walls taken as 150 mm"},
                          Case{120, 120, "Store: no plan wall runs along it; its walls taken as 120 mm, as the space states"},
                          Case{-1, 150, "Store: no plan wall runs along it; its walls taken as 150 mm"},
                          Case{INFINITY, 150, "Store: no plan wall runs along it; its walls taken as 150 mm"}}) {
        SCOPED_TRACE(c.grown);
        DocRequest r = base_request();
        DocSpace room = space_of("st", rect(2000, 2000, 5000, 4000));
        room.name = "Store";
        room.wall_thickness_mm = c.own;
        floor0(r).spaces.push_back(room);
        auto a = run(r);
        ASSERT_TRUE(a.ok());
        ASSERT_EQ(a->request.obstacles.size(), 1u);
        expect_box(a->request.obstacles[0].outline, 2000 - c.grown, 2000 - c.grown, 5000 + c.grown, 4000 + c.grown);
        EXPECT_EQ(a->request.obstacles[0].name, "Store");
        EXPECT_EQ(a->notes, (std::vector<std::string>{c.note}));
    }
}

TEST(AdapterInnerRooms, TheTypicalThicknessIsTheUpperMedian) {
    EXPECT_EQ(solids::typical_thickness({200, 100, 200, 100}), 200.0);
    EXPECT_EQ(solids::typical_thickness({100, 300, 200}), 200.0);
    EXPECT_EQ(solids::typical_thickness({70}), 70.0);
    EXPECT_EQ(solids::typical_thickness({}), std::nullopt);

    // Walls of 100, 100 and 200 found on three edges: the fourth takes the middle one, 100.
    DocRequest r = base_request();
    floor0(r).spaces.push_back(space_of("store", rect(2000, 2000, 5000, 4000)));
    auto& walls = floor0(r).plan.walls;
    walls.push_back(wall("s", mm(2000, 1950), mm(5000, 1950), 100));
    walls.push_back(wall("e", mm(5050, 2000), mm(5050, 4000), 100));
    walls.push_back(wall("n", mm(2000, 4100), mm(5000, 4100), 200));
    auto a = run(r);
    ASSERT_TRUE(a.ok());
    expect_box(a->request.obstacles[0].outline, 1900, 1900, 5100, 4200);
    // A fourth wall of 200 makes the typical thickness 200, which a fifth, wall-less edge of a
    // pentagon takes.
    DocRequest p = base_request();
    floor0(p).spaces.push_back(space_of("store", {mm(2000, 2000), mm(5000, 2000), mm(5000, 4000), mm(2000, 4000), mm(1500, 3000)}));
    auto& pw = floor0(p).plan.walls;
    pw.push_back(wall("s", mm(2000, 1950), mm(5000, 1950), 100));
    pw.push_back(wall("e", mm(5050, 2000), mm(5050, 4000), 100));
    pw.push_back(wall("n", mm(2000, 4100), mm(5000, 4100), 200));
    pw.push_back(wall("x", mm(6000, 7000), mm(7000, 7000), 300));
    auto b = run(p);
    ASSERT_TRUE(b.ok());
    ASSERT_EQ(b->request.obstacles.size(), 1u);
    std::vector<double> found = {100, 100, 200};
    EXPECT_EQ(solids::typical_thickness(found), 100.0);
}

TEST(AdapterInnerRooms, RoomsThatAreNotInsideArePassedOver) {
    DocRequest r = base_request();
    auto& spaces = floor0(r).spaces;
    spaces.push_back(space_of("same", rect(0, 0, 10000, 8000)));             // as large as the space
    spaces.push_back(space_of("neighbour", rect(10000, 0, 14000, 8000)));    // shares a wall, outside
    spaces.push_back(space_of("S1", rect(1000, 1000, 2000, 2000)));          // the adapted space's id
    spaces.push_back(space_of("over", rect(9000, 1000, 11000, 2000)));       // reaches out
    spaces.push_back(space_of("line", {mm(1000, 1000), mm(2000, 1000)}));
    spaces.push_back(space_of("nan", {mm(1000, 1000), mm(2000, 1000), mm(NAN, 2000)}));
    spaces.push_back(space_of("bow", {mm(1000, 1000), mm(2000, 2000), mm(2000, 1000), mm(1000, 2000)}));
    spaces.push_back(space_of("touching", rect(0, 0, 1000, 1000)));          // on the boundary: inside
    auto a = run(r);
    ASSERT_TRUE(a.ok());
    ASSERT_EQ(a->request.obstacles.size(), 1u);
    EXPECT_EQ(a->request.obstacles[0].id, "touching");
    EXPECT_EQ(a->obstacle_labels, (std::vector<std::string>{"doc.floors[0].spaces[8]"}));
}

TEST(AdapterInnerRooms, InANonConvexSpaceARoomMayNotCrossItsEdges) {
    // An L-shaped space; a room whose corners all lie in it but that spans its notch.
    DocRequest r = base_request();
    floor0(r).spaces[0].outline = {mm(0, 0), mm(10000, 0), mm(10000, 4000), mm(4000, 4000), mm(4000, 8000), mm(0, 8000)};
    floor0(r).spaces.push_back(space_of("spans", {mm(3000, 3000), mm(5000, 3000), mm(4000, 5000), mm(3500, 5000)}));
    floor0(r).spaces.push_back(space_of("fits", rect(1000, 1000, 3000, 3000)));
    auto a = run(r);
    ASSERT_TRUE(a.ok());
    ASSERT_EQ(a->request.obstacles.size(), 1u);
    EXPECT_EQ(a->request.obstacles[0].id, "fits");
}

TEST(AdapterInnerRooms, ATightOutlineFallsBackToItsGrownBoundingBox) {
    // A 200 mm slot cut into the room closes when its sides move 150 mm outward.
    DocRequest r = base_request();
    DocSpace room = space_of("slot", {mm(2000, 2000), mm(5000, 2000), mm(5000, 4000), mm(3600, 4000), mm(3600, 2500),
                                      mm(3400, 2500), mm(3400, 4000), mm(2000, 4000)});
    room.name = "Slot";
    floor0(r).spaces.push_back(room);
    auto a = run(r);
    ASSERT_TRUE(a.ok());
    ASSERT_EQ(a->request.obstacles.size(), 1u);
    EXPECT_EQ(a->notes, (std::vector<std::string>{"Slot: its outline is too tight to grow by its walls; its bounding box is used"}));
    const std::vector<space::PointMm> expected = {mm(1850, 1850), mm(5150, 1850), mm(5150, 4150), mm(1850, 4150)};
    const auto& o = a->request.obstacles[0].outline;
    ASSERT_EQ(o.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(o[i].x, expected[i].x, 1e-6);
        EXPECT_NEAR(o[i].y, expected[i].y, 1e-6);
    }
    // The room's own outline still keeps lights out of it.
    floor0(r).lights.push_back(light_at("in-slot-room", "G", 2500, 3000));
    floor0(r).lights.push_back(light_at("in-slot", "G", 3500, 3500));
    auto b = run(r);
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(b->light_ids, (std::vector<std::string>{"in-slot"}));
}

TEST(WallsAlong, StraightWallFacesAnEdgeWithin25Millimetres) {
    const DocWall w = wall("w", mm(0, -100), mm(4000, -100), 200);  // face at y = 0
    const geom::P2 d{1, 0}, n{0, -1};                                 // an edge along +x, outward -y
    struct Case {
        geom::P2 m;
        geom::P2 d;
        bool fits;
        double deviation;
    };
    const Case cases[] = {
        {{2000, 0}, d, true, 0},
        {{2000, 24}, d, true, 24},
        {{2000, 26}, d, false, 0},
        {{4020, 0}, d, true, 0},               // 20 mm past the end along the edge
        {{4030, 0}, d, false, 0},
        {{2000, 0}, {0.99995, 0.01}, true, 0},  // direction within 0.01
        {{2000, 0}, {0.9998, 0.02}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m.x + c.m.y);
        auto f = walls::along(c.m, n, c.d, w);
        ASSERT_EQ(f.has_value(), c.fits);
        if (f) {
            EXPECT_NEAR(f->deviation_mm, c.deviation, 1e-9);
            EXPECT_EQ(f->thickness_mm, 200);
        }
    }
    EXPECT_FALSE(walls::along({0, 0}, n, d, wall("z", mm(5, 5), mm(5, 5), 100)));
}

TEST(WallsAlong, ACurvedWallFitsAlongItsInnerFace) {
    // Sagitta 500 mm over a 4 m chord from (0,0) to (4000,0): bulges left (+y), R = 4250 mm,
    // centre (2000, -3750). A room edge whose midpoint is 100 mm inside the arc's apex (a 200 mm
    // wall), outward normal +y.
    DocWall w = wall("arc", mm(0, 0), mm(4000, 0), 200);
    w.arc = DocArc{500};
    EXPECT_TRUE(walls::along({2000, 400}, {0, 1}, {1, 0}, w));
    EXPECT_TRUE(walls::along({2000, 420}, {0, 1}, {1, 0}, w));
    EXPECT_FALSE(walls::along({2000, 430}, {0, 1}, {1, 0}, w));
    // Off the apex, the tangent turns: at x = 3000 the circle point is (3000, 500 - ~118).
    const double r = 4250, cy = -3750;
    const double x = 3000, y = cy + std::sqrt(r * r - 1000.0 * 1000.0);
    const geom::P2 radial{(x - 2000) / r, (y - cy) / r};
    const geom::P2 m{x - radial.x * 100, y - radial.y * 100};
    EXPECT_TRUE(walls::along(m, radial, {radial.y, -radial.x}, w));
    // The same edge direction taken along the chord is 0.235 off the tangent: within 0.25.
    EXPECT_TRUE(walls::along(m, radial, {1, 0}, w));
    // The negative sagitta bulges the other way: no fit.
    w.arc = DocArc{-500};
    EXPECT_FALSE(walls::along({2000, 400}, {0, 1}, {1, 0}, w));
}

}  // namespace
}  // namespace oreth::document
