/*
 * Checks how plan walls act on a space: their openings become apertures on its edges, named walls
 * give edges a reflectance, and a wall's reach box must hold each edge point that fits the wall.
 * Most tests alter base_request(), whose space is a 10000 by 8000 mm rectangle, and pass it
 * through run. Its edges are 0 bottom, 1 right, 2 top and 3 left, followed in that turn, so
 * positions on the top edge count from the right. What must meet an edge is the wall's face, half
 * a thickness from its centre line.
 */
#include "document/walls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "document/doc_builders.h"

namespace oreth::document {
namespace {

using namespace test;

space::Result<Adapted> run(const DocRequest& r) { return to_space_request(r); }

DocOpening opening(std::string wall_id, double offset, double width) {
    DocOpening o;
    // The id is built before wall_id is moved from on the next line; swapping the two would leave
    // the id without the wall's name.
    o.id = "o-" + wall_id;
    o.wall_id = std::move(wall_id);
    o.offset_mm = offset;
    o.width_mm = width;
    o.sill_mm = 900;
    o.head_mm = 2100;
    return o;
}

TEST(AdapterOpenings, AnOpeningBecomesAnApertureOnEachEdgeItsWallFaces) {
    // The offset runs along the wall from its first point. An expected aperture holds the edge
    // number, its start and end along that edge, then sill and head, which opening() sets to 900
    // and 2100.
    struct Case {
        const char* name;
        DocWall wall;
        double offset, width;
        std::vector<space::ApertureDto> apertures;
    };
    // "bottom" starts at x = 500 + 1000 = 1500 and ends at 2400. "reversed" runs from x = 6000
    // downward, so it covers 5000 to 4100. "top" covers x = 2000 to 2900, which is 7100 to 8000
    // counted from the right. In "within 25" the face is 24 mm off the edge and still fits; with
    // the centre on the edge it is 100 mm off. Parts beyond an edge are cut away, and the 0.5 mm
    // left at x = 9999.5 is too little to keep. A negative width spans backward from 2400 to 1500.
    const Case cases[] = {
        {"bottom", wall("w", mm(500, -100), mm(6000, -100), 200), 1000, 900, {{0, 1500, 2400, 900, 2100}}},
        {"reversed", wall("w", mm(6000, -100), mm(500, -100), 200), 1000, 900, {{0, 4100, 5000, 900, 2100}}},
        {"top", wall("w", mm(1000, 8100), mm(9000, 8100), 200), 1000, 900, {{2, 7100, 8000, 900, 2100}}},
        {"within 25", wall("w", mm(500, -124), mm(6000, -124), 200), 1000, 900, {{0, 1500, 2400, 900, 2100}}},
        {"centre on the edge", wall("w", mm(500, 0), mm(6000, 0), 200), 1000, 900, {}},
        {"overhangs the start", wall("w", mm(0, -100), mm(6000, -100), 200), -300, 900, {{0, 0, 600, 900, 2100}}},
        {"overhangs the end", wall("w", mm(9000, -100), mm(12000, -100), 200), 500, 900, {{0, 9500, 10000, 900, 2100}}},
        {"overlaps 0.5 mm", wall("w", mm(9000, -100), mm(12000, -100), 200), 999.5, 900, {}},
        {"negative width", wall("w", mm(500, -100), mm(6000, -100), 200), 1900, -900, {{0, 1500, 2400, 900, 2100}}},
        {"no length", wall("w", mm(500, -100), mm(500, -100), 200), 0, 900, {}},
        {"beyond the chord", wall("w", mm(500, -100), mm(1000, -100), 200), 2000, 900, {{0, 2500, 3400, 900, 2100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocRequest r = base_request();
        // The wall "other" runs diagonally and faces no edge, so its opening yields nothing. It
        // takes index 0, so the tested opening must be reported as 1, its place in the plan and
        // not its place among the apertures.
        floor0(r).plan.walls = {wall("other", mm(0, 0), mm(1, 1), 10), c.wall};
        floor0(r).plan.openings = {opening("other", 0, 1), opening("w", c.offset, c.width)};
        auto a = run(r);
        ASSERT_TRUE(a.ok()) << a.error().message;
        EXPECT_EQ(a->request.apertures, c.apertures);
        EXPECT_EQ(a->aperture_labels,
                  std::vector<std::string>(c.apertures.size(), "doc.floors[0].plan.openings[1]"));
        EXPECT_EQ(a->aperture_openings, std::vector<std::size_t>(c.apertures.size(), 1));
    }
}

TEST(AdapterOpenings, AWallBetweenTwoSpacesGivesEachItsAperture) {
    DocRequest r = base_request();
    floor0(r).spaces.push_back(space_of("S2", rect(10200, 0, 14000, 8000)));
    // The centre line is at x = 10100 and the wall is 200 mm thick, so its faces lie at 10000 and
    // 10200, on the right edge of the first space and the left edge of S2. The opening covers y =
    // 3000 to 4000; measured down from 8000 on S2's edge, that becomes 4000 to 5000.
    floor0(r).plan.walls = {wall("mid", mm(10100, 0), mm(10100, 8000), 200)};
    floor0(r).plan.openings = {opening("mid", 3000, 1000)};
    auto a = run(r);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(a->request.apertures, (std::vector<space::ApertureDto>{{1, 3000, 4000, 900, 2100}}));
    r.space_id = "S2";
    auto b = run(r);
    ASSERT_TRUE(b.ok());
    // Edge 3 of S2 runs down from (10200, 8000).
    EXPECT_EQ(b->request.apertures, (std::vector<space::ApertureDto>{{3, 4000, 5000, 900, 2100}}));
    // Both apertures point to the same plan opening, which lets the two sides of one window be
    // matched.
    EXPECT_EQ(a->aperture_openings, b->aperture_openings);
}

TEST(AdapterOpenings, AnUnknownWallFailsWhereverTheOpeningIs) {
    DocRequest r = base_request();
    floor0(r).plan.openings = {opening("nowhere", 0, 900)};
    // The second round adds a wall far from the space. The error stays the same, so the wall is
    // looked up by id among the floor's walls, whether or not any of them is near an edge.
    for (bool walls : {false, true}) {
        SCOPED_TRACE(walls);
        if (walls) floor0(r).plan.walls = {wall("w", mm(50000, 0), mm(60000, 0), 200)};
        auto a = run(r);
        ASSERT_FALSE(a.ok());
        EXPECT_EQ(a.error().kind, base::InputErrorKind::NotFound);
        EXPECT_EQ(a.error().field, "doc.floors[0].plan.openings[0].wallId");
        EXPECT_EQ(a.error().message, "no wall 'nowhere' on this floor");
    }
    // Light faults come first.
    floor0(r).lights.push_back(light_at("l", "nope", 100, 100));
    // The unknown opening wall is still in the request, so two faults are present and the light's
    // is the one reported.
    EXPECT_EQ(run(r).error().field, "doc.floors[0].lights[0].fixtureId");
}

TEST(AdapterOpenings, TheFirstWallOfAnIdCarriesTheOpening) {
    DocRequest r = base_request();
    // Had the second wall been picked, the aperture would be on edge 2 from 7100 to 8000, as in
    // the "top" case above.
    floor0(r).plan.walls = {wall("w", mm(500, -100), mm(6000, -100), 200), wall("w", mm(1000, 8100), mm(9000, 8100), 200)};
    floor0(r).plan.openings = {opening("w", 1000, 900)};
    auto a = run(r);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(a->request.apertures, (std::vector<space::ApertureDto>{{0, 1500, 2400, 900, 2100}}));
}

TEST(AdapterPerWall, AWallAlongMostOfAnEdgeGivesItTheOptionsReflectance) {
    struct Case {
        const char* name;
        double x0, x1;
        bool given;
    };
    // The top edge is 10000 mm long and the wall must cover more than half of it: exactly 5000 mm
    // is not enough, 5000.5 mm is. A wall that reaches past both ends counts as well.
    for (const Case& c : {Case{"80 %", 1000, 9000, true}, Case{"40 %", 1000, 5000, false}, Case{"50 %", 0, 5000, false},
                          Case{"50 % and a bit", 0, 5000.5, true}, Case{"overhanging", -5000, 20000, true}}) {
        SCOPED_TRACE(c.name);
        DocRequest r = base_request();
        // The space's own values of 0.9 must not show up in the result. Once the options name
        // walls, edges without a fitting named wall have no value, and if no edge gets one, the
        // whole list is absent.
        floor0(r).spaces[0].reflectance.per_wall = std::vector<std::optional<double>>{0.9, 0.9, 0.9, 0.9};
        floor0(r).plan.walls = {wall("w1", mm(c.x0, 8100), mm(c.x1, 8100), 200)};
        r.options.walls = {{"w1", 0.7}};
        auto a = run(r);
        ASSERT_TRUE(a.ok());
        if (c.given)
            EXPECT_EQ(a->request.reflectance.per_wall,
                      (std::vector<std::optional<double>>{std::nullopt, std::nullopt, 0.7, std::nullopt}));
        else
            EXPECT_EQ(a->request.reflectance.per_wall, std::nullopt);
    }
}

TEST(AdapterPerWall, TheFirstNamedWallInPlanOrderWins) {
    DocRequest r = base_request();
    // Three walls have their face on the bottom edge. The first is not named in the options and is
    // skipped; b comes before a in the plan and wins with 0.4, although a sorts first in the
    // options map. The last wall shares the id a but is 500 mm thick, so its face lies at x = 150,
    // too far from the left edge, which stays without a value.
    floor0(r).plan.walls = {wall("unnamed", mm(0, -100), mm(10000, -100), 200), wall("b", mm(0, -110), mm(10000, -110), 220),
                            wall("a", mm(0, -100), mm(10000, -100), 200), wall("c", mm(10100, 0), mm(10100, 8000), 200),
                            wall("a", mm(-100, 0), mm(-100, 8000), 500)};
    r.options.walls = {{"a", 0.3}, {"b", 0.4}, {"c", 0.5}};
    auto a = run(r);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(a->request.reflectance.per_wall, (std::vector<std::optional<double>>{0.4, 0.5, std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace oreth::document

namespace oreth::document {
namespace {

TEST(WallsAlong, EveryFitLiesWithinTheWallsReach) {
    // Edges built to face random straight and curved walls (flat, half-circle and larger arcs,
    // either side), jittered so that some fit and some do not: every fit lies within the reach
    // box the look-up files the wall under.
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int fits = 0;
    for (int k = 0; k < 20000; ++k) {
        const double L = 100 + 5000 * unit(rng);
        const double ang = 6.283 * unit(rng);
        const geom::P2 a{20000 * unit(rng), 20000 * unit(rng)};
        const geom::P2 u{std::cos(ang), std::sin(ang)};
        const geom::P2 b = a + u * L;
        DocWall w = test::wall("w", test::mm(a.x, a.y), test::mm(b.x, b.y), 50 + 300 * unit(rng));
        const double pick = unit(rng);
        const double sign = unit(rng) < 0.5 ? -1.0 : 1.0;
        // A fifth of the walls stay straight. The others get a nearly flat arc, one of up to a
        // half circle (sagitta up to L / 2), or a larger one up to 2.5 L. The smallest sagitta is
        // 1e-6, never zero, because the radius below divides by it.
        if (pick > 0.2) w.arc = DocArc{sign * (pick < 0.4 ? 1e-6 + 1e-3 * unit(rng) : L * (pick < 0.8 ? unit(rng) * 0.5 : 0.5 + 2 * unit(rng)))};
        // A point of the wall's line or circle, the edge half a thickness inside it.
        geom::P2 q, t;
        if (w.arc) {
            // Radius from chord and sagitta: L = 4000 and s = 500 give (4000000 + 250000) / 1000 =
            // 4250. The centre lies on the chord's normal, s - r = -3750 from its midpoint, or on
            // the other side when s is negative.
            const double s = w.arc->sagitta_mm, r = (L * L / 4 + s * s) / (2 * std::fabs(s));
            const geom::P2 o = (a + b) / 2.0 + geom::P2{-u.y, u.x} * (s - (s > 0 ? 1.0 : -1.0) * r);
            // The angle covers the whole circle, not just the wall's arc, so many points fall
            // where there is no wall.
            const double phi = 6.283 * unit(rng);
            q = o + geom::P2{std::cos(phi), std::sin(phi)} * r;
            t = {-std::sin(phi), std::cos(phi)};
        } else {
            q = a + u * (L * (1.2 * unit(rng) - 0.1));
            t = u;
        }
        const geom::P2 n{t.y, -t.x};
        // The edge point is set half a thickness inside, shifted by up to 20 mm across and 30 mm
        // along the wall. Straight walls are also sampled up to a tenth of their length past
        // either end.
        const geom::P2 m = q - n * (w.thickness_mm / 2 + 40 * (unit(rng) - 0.5)) + t * (60 * (unit(rng) - 0.5));
        for (const geom::P2& nn : {n, -n}) {
            const geom::P2 d{-nn.y * 1.0, nn.x * 1.0};
            if (!walls::along(m, nn, d, w)) continue;
            ++fits;
            const geom::P2 at[1] = {m};
            // A box around one point with no margin is the point itself, so a reach box that is
            // even slightly too small fails here. The number k tells which round to replay.
            ASSERT_TRUE(Box::around(at, 0.0).overlaps(walls::along_reach(w))) << k;
        }
    }
    // Without this count the test would also pass if nothing ever fitted and the assertion above
    // were never reached.
    EXPECT_GT(fits, 3000);
}

}  // namespace
}  // namespace oreth::document
