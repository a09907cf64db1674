#include "document/floor_index.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "document/adapter.h"
#include "document/doc_builders.h"

namespace oreth::document {
namespace {

using namespace test;

// "{prefix}{k}", built without the literal-plus-string form g++ 12 misreads as an overlapping copy.
std::string numbered(const char* prefix, long long k) {
    std::string s = prefix;
    s += std::to_string(k);
    return s;
}

// A random floor: a grid of rooms, some drawn edge to edge and some with a wall between them
// (curved now and then) carrying openings; lights anywhere, many within millimetres of a
// boundary, some on paths, some of a hidden track fixture; inner rooms with and without walls
// along them, spaces that cannot hold anything, columns near and far (a few with too few or
// broken corners), furniture given by space id or placed, fixed items with and without heights,
// and per-wall reflectances. `faults` adds a path across two rooms and a light of an unknown
// fixture.
DocRequest random_floor(std::uint64_t seed, bool faults) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    DocRequest r = base_request();
    DocFixture track = generic_fixture("T", photometry::GenericProfile::CosinePower, 40, 0);
    track.family = "track";
    r.doc.fixtures.push_back(track);
    DocFloor& f = floor0(r);
    f.spaces.clear();
    const int cols = 3 + static_cast<int>(seed % 3), rows = 2 + static_cast<int>(seed % 2);
    const double w = 6000, h = 5000;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < cols; ++i) {
            const double x0 = i * w, y0 = j * h;
            // Rooms on odd columns keep 100 mm off their left neighbour: a 100 mm wall between.
            const double gap = i % 2 ? 100 : 0;
            DocSpace s = space_of(numbered("R", j) + "_" + std::to_string(i), rect(x0 + gap, y0, x0 + w, y0 + h));
            if ((i + j) % 3 == 1) std::reverse(s.outline.begin(), s.outline.end());
            f.spaces.push_back(s);
            if (i % 2) {
                DocWall between = wall(numbered("W", j) + "_" + std::to_string(i), mm(x0 + 50, y0), mm(x0 + 50, y0 + h), 100);
                if (unit(rng) < 0.3) between.arc = DocArc{(unit(rng) - 0.5) * 30};
                f.plan.walls.push_back(between);
                DocOpening door;
                door.id = "D" + between.id;
                door.wall_id = between.id;
                door.offset_mm = (h - 1000) * unit(rng);
                door.width_mm = 900;
                door.head_mm = 2100;
                f.plan.openings.push_back(door);
                if (unit(rng) < 0.5) r.options.walls[between.id] = 0.3 + 0.4 * unit(rng);
            }
            // An outer wall along the bottom of the first row, with a window.
            if (j == 0) {
                f.plan.walls.push_back(wall(numbered("B", i), mm(x0 - 100, -100), mm(x0 + w + 100, -100), 200));
                DocOpening window;
                window.id = numbered("V", i);
                window.wall_id = f.plan.walls.back().id;
                window.offset_mm = 500 + 3000 * unit(rng);
                window.width_mm = 1200;
                window.sill_mm = 900;
                window.head_mm = 2100;
                f.plan.openings.push_back(window);
                r.options.walls[window.wall_id] = 0.6;
            }
            // An inner room in some rooms, walled along its bottom now and then.
            if (unit(rng) < 0.5) {
                const double ix = x0 + 500 + 3000 * unit(rng), iy = y0 + 500 + 2500 * unit(rng);
                DocSpace inner = space_of("I" + std::to_string(f.spaces.size()), rect(ix, iy, ix + 1500, iy + 1200));
                if (unit(rng) < 0.3) inner.wall_thickness_mm = 90;
                if (unit(rng) < 0.3) inner.name = "Store";
                f.spaces.push_back(inner);
                if (unit(rng) < 0.5) f.plan.walls.push_back(wall("IW" + inner.id, mm(ix - 20, iy - 50), mm(ix + 1520, iy - 50), 100));
            }
        }
    }
    const double W = cols * w, H = rows * h;
    f.spaces.push_back(space_of("Line", {mm(0, 0), mm(W, H)}));
    f.spaces.push_back(space_of("Broken", {mm(1000, 1000), mm(NAN, 2000), mm(2000, 3000)}));
    for (int k = 0; k < 300; ++k) {
        DocLight l;
        const std::string id = numbered("L", k);
        if (k % 3 == 0) {
            // Within a few millimetres of a room boundary.
            const double x = std::round(unit(rng) * cols) * w + (k % 2 ? 100.0 * (unit(rng) < 0.5) : 0.0);
            l = light_at(id, "G", x + (unit(rng) - 0.5) * 4, H * unit(rng));
        } else if (k % 3 == 1) {
            l = light_at(id, "G", -2000 + (W + 4000) * unit(rng), -2000 + (H + 4000) * unit(rng));
        } else {
            const double x = 200 + (W - 400) * unit(rng), y = 200 + (H - 400) * unit(rng);
            l = light_at(id, k % 10 == 2 ? "T" : "G", x, y);
            if (k % 4 == 0) {
                const double cx = std::floor(x / w) * w, cy = std::floor(y / h) * h;
                l.path = std::vector<space::PointMm>{mm(cx + 300, cy + 300), mm(cx + 300 + 4000 * unit(rng), cy + 300),
                                                     mm(cx + 300, cy + 300 + 3000 * unit(rng))};
                l.closed = k % 8 == 0;
            }
        }
        f.lights.push_back(l);
    }
    if (faults) {
        DocLight across = light_at("across", "G", 0, 0);
        across.path = std::vector<space::PointMm>{mm(w - 1000, 2000), mm(w + 1000, 2000)};
        f.lights.push_back(across);
        f.lights.push_back(light_at("stray", "nobody", W - 3000, H - 2000));
    }
    for (int k = 0; k < 40; ++k) {
        const double x = -10000 + (W + 20000) * unit(rng), y = -10000 + (H + 20000) * unit(rng);
        DocColumn c{numbered("c", k), rect(x - 150, y - 150, x + 150, y + 150)};
        if (k % 9 == 4) c.outline.resize(2);
        if (k % 11 == 5) c.outline[2].x = NAN;
        f.plan.columns.push_back(c);
        f.plan.fixed_items.push_back(DocFixedItem{numbered("fx", k), std::nullopt, rect(x, y, x + 400, y + 400),
                                                  k % 4 ? std::optional<double>(900) : std::nullopt, std::nullopt});
        DocFurniture p;
        p.id = numbered("d", k);
        p.position = mm(x, y);
        p.size = DocSize{100, 100, 100};
        if (k % 5 == 0) p.space_id = f.spaces[static_cast<std::size_t>(k) % f.spaces.size()].id;
        if (k % 13 == 0) p.space_id = "nowhere";
        f.furniture.push_back(p);
    }
    r.options.furniture = FurnitureOption{0.4, {}};
    return r;
}

// The records equal, the space outline (which may hold a not-a-number corner) bit for bit.
void expect_same(Adapted a, Adapted b) {
    ASSERT_EQ(a.request.outline.size(), b.request.outline.size());
    for (std::size_t i = 0; i < a.request.outline.size(); ++i) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a.request.outline[i].x), std::bit_cast<std::uint64_t>(b.request.outline[i].x));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a.request.outline[i].y), std::bit_cast<std::uint64_t>(b.request.outline[i].y));
    }
    a.request.outline.clear();
    b.request.outline.clear();
    EXPECT_EQ(a, b);
}

// Every space of the floor, and a missing one, adapted with the floor's look-ups built once
// (in trees, or tested box by box) gives what the plain scans of every item give for that space
// alone: the same records, notes, errors and orders.
TEST(FloorAdapter, EverySpaceAdaptsAsThePlainScansAdaptIt) {
    std::size_t lights = 0, apertures = 0, obstacles = 0, notes = 0, walls = 0, errors = 0, furniture = 0;
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        for (const bool faults : {false, true}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (faults ? " with faults" : ""));
            DocRequest r = random_floor(seed, faults);
            const FloorAdapter adapter(r);
            const FloorAdapter scanning(r, Lookup::indexed, Filing::scan);
            std::vector<std::string> ids;
            for (const DocSpace& s : floor0(r).spaces) ids.push_back(s.id);
            ids.push_back("nope");
            for (const std::string& id : ids) {
                SCOPED_TRACE(id);
                const space::Result<Adapted> indexed = adapter.adapt(id);
                r.space_id = id;
                const space::Result<Adapted> plain = adapt(r, Lookup::plain);
                const space::Result<Adapted> scanned = scanning.adapt(id);
                ASSERT_EQ(indexed.ok(), plain.ok());
                ASSERT_EQ(scanned.ok(), plain.ok());
                if (!plain.ok()) {
                    EXPECT_EQ(indexed.error(), plain.error());
                    EXPECT_EQ(scanned.error(), plain.error());
                    ++errors;
                    continue;
                }
                expect_same(*indexed, *plain);
                expect_same(*scanned, *plain);
                lights += plain->request.lights.size();
                apertures += plain->request.apertures.size();
                obstacles += plain->request.obstacles.size();
                notes += plain->notes.size();
                walls += plain->request.reflectance.per_wall.has_value();
                furniture += plain->furniture_labels.size();
            }
        }
    }
    // The floors exercise what they are for.
    EXPECT_GT(lights, 1000u);
    EXPECT_GT(apertures, 100u);
    EXPECT_GT(obstacles, 100u);
    EXPECT_GT(notes, 50u);
    EXPECT_GT(walls, 50u);
    EXPECT_GT(furniture, 20u);
    EXPECT_GT(errors, 40u);
}

// An opening on a wall the floor lacks fails every space, however far it stands from it, and
// before the furniture and fixed items; a light fault comes first.
TEST(FloorAdapter, AnOpeningWithoutItsWallFailsEverySpaceAfterTheLights) {
    DocRequest r = random_floor(3, false);
    DocOpening lost;
    lost.id = "lost";
    lost.wall_id = "no such wall";
    lost.offset_mm = 0;
    lost.width_mm = 900;
    floor0(r).plan.openings.insert(floor0(r).plan.openings.begin() + 1, lost);
    floor0(r).plan.openings.push_back(lost);
    floor0(r).lights.push_back(light_at("stray", "nobody", 5800, 4800));
    const FloorAdapter adapter(r);
    for (const DocSpace& s : floor0(r).spaces) {
        SCOPED_TRACE(s.id);
        const space::Result<Adapted> a = adapter.adapt(s.id);
        r.space_id = s.id;
        const space::Result<Adapted> plain = adapt(r, Lookup::plain);
        ASSERT_FALSE(a.ok());
        ASSERT_FALSE(plain.ok());
        EXPECT_EQ(a.error(), plain.error());
        if (s.id == "R0_0") {
            EXPECT_EQ(a.error().field, "doc.floors[0].lights[300].fixtureId");
        } else if (s.id[0] == 'R') {
            EXPECT_EQ(a.error().field, "doc.floors[0].plan.openings[1].wallId");
        }
    }
}

// Each room of a long row sees only the lights, openings and spaces around it.
TEST(FloorIndex, ARoomOfALongRowSeesOnlyItsNeighbourhood) {
    DocRequest r = base_request();
    DocFloor& f = floor0(r);
    f.spaces.clear();
    for (int k = 0; k < 50; ++k) {
        const double x0 = k * 5200.0;
        f.spaces.push_back(space_of(numbered("R", k), rect(x0, 0, x0 + 5000, 4000)));
        f.lights.push_back(light_at(numbered("L", k), "G", x0 + 2500, 2000));
        f.plan.walls.push_back(wall(numbered("W", k), mm(x0 + 5100, 0), mm(x0 + 5100, 4000), 200));
        DocOpening o;
        o.id = numbered("D", k);
        o.wall_id = f.plan.walls.back().id;
        o.offset_mm = 1500;
        o.width_mm = 900;
        f.plan.openings.push_back(o);
    }
    const FloorIndex index(f, r.doc.fixtures, r.options.walls);
    std::vector<std::size_t> found;
    for (std::size_t k = 0; k < f.spaces.size(); ++k) {
        SCOPED_TRACE(k);
        std::vector<geom::P2> m;
        for (const space::PointMm& p : f.spaces[k].outline) m.push_back({p.x / 1000, p.y / 1000});
        const Box near = FloorIndex::near_metres(geom::Outline::make(m));
        index.lights(near, found);
        EXPECT_EQ(found, std::vector<std::size_t>{k});
        index.spaces(near, found);
        EXPECT_EQ(found, std::vector<std::size_t>{k});
        index.openings(FloorIndex::near_mm(f.spaces[k].outline), found);
        std::vector<std::size_t> doors{k};
        if (k > 0) doors.insert(doors.begin(), k - 1);
        EXPECT_EQ(found, doors);
    }
    // An outline that is not all numbers sees everything.
    index.lights(FloorIndex::near_metres(geom::Outline::make({{0, 0}, {NAN, 1}, {1, 1}})), found);
    EXPECT_EQ(found.size(), f.lights.size());
}

}  // namespace
}  // namespace oreth::document
