/*
 * Checks the two look-up structures, and the adapter built on them, against plain scans that are
 * slow but simple. Random input from fixed seeds goes to both sides and the answers must be equal,
 * not merely close. The first two tests compare single queries on outlines and boxes; the last
 * adapts whole random floors in both look-up modes and compares the complete results. Each test
 * also checks that its input was varied enough for equality to mean something.
 */
#include "document/index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "document/doc_builders.h"

namespace oreth::document {
namespace {

using namespace test;
using geom::P2;

// A zigzag ring of about 4·teeth edges over 0..w × 0..h metres: teeth up the right side and down
// the left side, straight bottom and top.
std::vector<P2> zigzag(std::size_t teeth, double w, double h, double depth) {
    std::vector<P2> p;
    p.push_back({0, 0});
    // Odd steps stick out by `depth`. With 2 teeth, w 30, h 20 and depth 0.5 the right side runs
    // (30,0), (30.5,5), (30,10), (30.5,15), (30,20).
    for (std::size_t i = 0; i <= 2 * teeth; ++i)
        p.push_back({w + (i % 2 ? depth : 0.0), h * static_cast<double>(i) / static_cast<double>(2 * teeth)});
    for (std::size_t i = 0; i <= 2 * teeth; ++i)
        p.push_back({(i % 2 ? -depth : 0.0), h - h * static_cast<double>(i) / static_cast<double>(2 * teeth)});
    // The last step down the left side lands on (0,0) again. The ring closes by itself, so the
    // repeated point would add an edge of no length. What remains is 4 * teeth + 2 points.
    p.pop_back();
    return p;
}

TEST(OutlineIndex, AnswersAsThePlainTests) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // Odd rounds take zigzags of 60, 140 and 220 teeth, even rounds stars of 30, 130 and 230
        // corners, so small and large rings are both covered.
        std::vector<P2> pts = round % 2 ? zigzag(20 + 40 * round, 30, 20, 0.5)
                                        : std::vector<P2>{};
        if (pts.empty()) {
            // A star of random radii: every edge slanted.
            const std::size_t n = 30 + 50 * round;
            for (std::size_t i = 0; i < n; ++i) {
                const double a = 2 * M_PI * static_cast<double>(i) / static_cast<double>(n);
                const double r = 5 + 5 * unit(rng);
                pts.push_back({r * std::cos(a), r * std::sin(a)});
            }
        }
        const geom::Outline outline = geom::Outline::make(pts);
        const OutlineIndex index(outline);
        int held = 0;
        for (int k = 0; k < 4000; ++k) {
            P2 q;
            if (k % 2) {
                // Near a corner or an edge, within a few millimetres either way.
                const std::size_t e = rng() % pts.size();
                const P2 a = pts[e], b = pts[(e + 1) % pts.size()];
                // For k % 4 == 1 the point starts from the corner itself, for k % 4 == 3 from a
                // random place on the edge. The shift of up to 3 mm on each axis then puts points
                // on both sides of the 1 mm tolerance used below.
                const double t = k % 4 == 1 ? 0.0 : unit(rng);
                q = a + (b - a) * t + P2{(unit(rng) - 0.5) * 0.006, (unit(rng) - 0.5) * 0.006};
                // A level line through a corner meets two edges at once, the case where a crossing
                // count is easily wrong by one.
                if (k % 8 == 3) q.y = a.y;  // exactly at a corner's height
            } else {
                // Even queries spread over the bounding box grown by 1 m, so some fall outside it
                // altogether.
                q = {outline.min.x - 1 + (outline.max.x - outline.min.x + 2) * unit(rng),
                     outline.min.y - 1 + (outline.max.y - outline.min.y + 2) * unit(rng)};
            }
            const bool h = outline.holds(q.x, q.y, 0.001);
            // Counts the points held out of 4000. The limits after the loop make sure that neither
            // answer was so common that the comparison proved little.
            held += h;
            ASSERT_EQ(index.holds(q.x, q.y, 0.001), h) << q.x << " " << q.y;
            ASSERT_EQ(index.holds(q.x, q.y, 0.0), outline.holds(q.x, q.y, 0.0)) << q.x << " " << q.y;
            ASSERT_EQ(index.inside(q.x, q.y), geom::inside_even_odd(outline.points, q.x, q.y)) << q.x << " " << q.y;
        }
        EXPECT_GT(held, 500);
        EXPECT_LT(held, 3900);
        // A NaN coordinate is answered with false, not with a fault or a cell picked from a
        // meaningless number.
        EXPECT_FALSE(index.holds(NAN, 1, 0.001));
        EXPECT_FALSE(index.inside(1, NAN));
    }
}

TEST(BoxGrid, FindsExactlyTheOverlappingBoxesInOrder) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> at(-100, 100), size(0, 30);
    std::vector<Box> boxes;
    for (int i = 0; i < 500; ++i) {
        const double x = at(rng), y = at(rng);
        // Every 50th box may be up to 180 wide while the others stay within 3, so ten boxes can
        // reach across a large part of the field.
        boxes.push_back({x, y, x + size(rng) * (i % 50 ? 0.1 : 6), y + size(rng) * 0.1});
    }
    // One box with a NaN side sits among the normal ones. Whether it belongs in a result is
    // settled by `overlaps`, as for the rest.
    boxes[17] = {NAN, 0, 1, 1};
    const BoxGrid grid(boxes);
    std::vector<std::size_t> found;
    for (int k = 0; k < 500; ++k) {
        const double x = at(rng), y = at(rng);
        const Box q{x, y, x + size(rng) * 0.3, y + size(rng) * 0.3};
        // `found` is reused from query to query and compared whole, so find must replace the old
        // content and give the indices in rising order without repeats.
        grid.find(q, found);
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].overlaps(q)) expected.push_back(i);
        ASSERT_EQ(found, expected);
    }
    // A query with an infinite side gets as many entries back as there are boxes, in place of a
    // search by position.
    grid.find({INFINITY, 0, 1, 1}, found);
    EXPECT_EQ(found.size(), boxes.size());
}

// A random floor: a zigzag space with walls along its edges carrying openings, lights near its
// boundary and its inner rooms, other spaces inside and across it, columns, furniture and fixed
// items, some walls curved.
DocRequest random_document(std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    DocRequest r = base_request();
    DocFloor& f = floor0(r);
    // Between 12 and 31 teeth, each 0.4 to 0.7 m deep. The ring is kept in metres for the geometry
    // and the lights, and its copy in millimetres becomes the outline.
    std::vector<P2> ring = zigzag(12 + seed % 20, 30, 20, 0.4 + 0.3 * unit(rng));
    std::vector<space::PointMm> outline;
    for (const P2& p : ring) outline.push_back(mm(p.x * 1000, p.y * 1000));
    f.spaces[0].outline = outline;
    const geom::Outline o = geom::Outline::make(ring);
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const space::PointMm a = outline[i], b = outline[(i + 1) % outline.size()];
        const double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
        // For a counterclockwise ring the outside lies to the right of the edge. A bottom edge
        // running towards +x has dx = l and dy = 0, which gives (0, -1), pointing down and out. A
        // clockwise ring needs the opposite sign.
        const double nx = o.ccw ? dy / l : -dy / l, ny = o.ccw ? -dx / l : dx / l;  // outward
        const double t = 100 + 200 * unit(rng);
        // Half the thickness puts the wall's inner face on the edge; the random part then moves it
        // up to 30 mm either way.
        const double off = t / 2 + (unit(rng) - 0.5) * 60;  // sometimes beyond 25 mm
        // The start falls from -0.3 l to 0.7 l and the end from 0.3 l to 1.3 l, so walls may
        // overrun their edge, cover part of it or even run backwards.
        const double s0 = (unit(rng) - 0.3) * l, s1 = l * (0.3 + unit(rng));
        DocWall w = wall("w" + std::to_string(i), mm(a.x + dx / l * s0 + nx * off, a.y + dy / l * s0 + ny * off),
                         mm(a.x + dx / l * s1 + nx * off, a.y + dy / l * s1 + ny * off), t);
        f.plan.walls.push_back(w);
        if (i % 3 == 0) {
            DocOpening op;
            op.id = "o" + std::to_string(i);
            op.wall_id = w.id;
            // Openings may start before the wall does or reach past its end.
            op.offset_mm = (unit(rng) - 0.2) * l;
            op.width_mm = 200 + 2000 * unit(rng);
            op.sill_mm = 0;
            op.head_mm = 2000;
            f.plan.openings.push_back(op);
        }
        // Only every second wall gets a value of its own, so look-ups by wall id both hit and
        // miss.
        if (i % 2 == 0) r.options.walls["w" + std::to_string(i)] = unit(rng);
    }
    for (int k = 0; k < 30; ++k) {
        const double x = 1000 + 26000 * unit(rng), y = 1000 + 16000 * unit(rng);
        const double w = 300 + 3000 * unit(rng), h = 300 + 3000 * unit(rng);
        DocSpace s = space_of("room" + std::to_string(k), rect(x, y, x + w, y + h));
        // The left and right sides use separate draws, so the room can lie across the outer
        // boundary, be very wide, or have its sides swapped.
        if (k % 4 == 1) s.outline = rect(x + 28000 * unit(rng), y, x + 28000 * unit(rng) + w, y + h);
        if (k % 5 == 2) s.wall_thickness_mm = 80;
        f.spaces.push_back(s);
        // Walls along some of its edges, a few curved.
        if (k % 3 == 0) {
            DocWall bottom = wall("r" + std::to_string(k), mm(x - 10, y - 60), mm(x + w + 10, y - 60), 100 + 20 * unit(rng));
            if (k % 2) bottom.arc = DocArc{(unit(rng) - 0.5) * 40};
            f.plan.walls.push_back(bottom);
            f.plan.walls.push_back(wall("l" + std::to_string(k), mm(x - 50, y), mm(x - 50, y + h), 100));
        }
        DocColumn c{"c" + std::to_string(k), rect(x - 150, y - 150, x + 150, y + 150)};
        // Two corners enclose no area; such a column has to be treated alike in both modes.
        if (k % 7 == 3) c.outline.resize(2);
        f.plan.columns.push_back(c);
        f.plan.fixed_items.push_back(DocFixedItem{"fx" + std::to_string(k), std::nullopt, rect(x, y, x + 400, y + 400),
                                                  k % 4 ? std::optional<double>(900) : std::nullopt, std::nullopt});
        DocFurniture p;
        p.id = "d" + std::to_string(k);
        p.position = mm(x + w * unit(rng), y + h * unit(rng));
        p.size = DocSize{100, 100, 100};
        f.furniture.push_back(p);
    }
    for (int k = 0; k < 400; ++k) {
        DocLight l;
        // Odd lights stand within 2 mm of the ring on each axis, where the 1 mm rule decides; even
        // ones fall anywhere on the floor or up to a metre or two around it.
        if (k % 2) {
            const std::size_t e = rng() % ring.size();
            const P2 a = ring[e], b = ring[(e + 1) % ring.size()];
            const P2 q = a + (b - a) * unit(rng);
            l = light_at("L" + std::to_string(k), "G", q.x * 1000 + (unit(rng) - 0.5) * 4, q.y * 1000 + (unit(rng) - 0.5) * 4);
        } else {
            l = light_at("L" + std::to_string(k), "G", -1000 + 33000 * unit(rng), -1000 + 22000 * unit(rng));
        }
        f.lights.push_back(l);
    }
    r.options.furniture = FurnitureOption{0.4, {}};
    return r;
}

TEST(Adapter, IndexedLookUpsGiveWhatPlainScansGive) {
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        const DocRequest r = random_document(seed);
        auto indexed = adapt(r, Lookup::indexed);
        auto plain = adapt(r, Lookup::plain);
        ASSERT_TRUE(indexed.ok()) << indexed.error().field << ": " << indexed.error().message;
        ASSERT_TRUE(plain.ok());
        // Compares everything the adapter returns, so a difference in order counts as much as a
        // missing entry.
        EXPECT_EQ(*indexed, *plain);
        // The documents exercise what they are for.
        EXPECT_GT(indexed->request.lights.size(), 50u);
        // Fewer than 390 of the 400 lights may remain, which shows that the place test did turn
        // some away.
        EXPECT_LT(indexed->request.lights.size(), 390u);
        EXPECT_FALSE(indexed->request.apertures.empty());
        EXPECT_TRUE(indexed->request.reflectance.per_wall);
        EXPECT_GT(indexed->request.obstacles.size(), 20u);
        EXPECT_FALSE(indexed->request.fixed_items.empty());
        EXPECT_FALSE(indexed->notes.empty());
    }
}

}  // namespace
}  // namespace oreth::document
