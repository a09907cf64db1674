/*
 * Checks what lets a computed floor geometry be used again: the cache of whole geometries, the
 * memo of value lists, and the key that tells whether two floors may share a geometry. The cache
 * tests insert geometries that hold nothing but a matrix of chosen size and read the eviction
 * order back as key hashes, least recently used first. The key tests start from a real two-room
 * floor, change one input at a time and expect a different key, because floors with equal keys
 * would be handed the same geometry.
 */
#include "floor/geometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "floor/points.h"
#include "radiosity/cache.h"
#include "results/points.h"
#include "support/radiosity_rooms.h"
#include "support/room_builders.h"

namespace oreth::floor {
namespace {

using geom::P2;
using geometry::FloorCache;
using geometry::FloorGeometry;
using geometry::Memo;

/// A geometry that counts `values` doubles of matrix and nothing else.
std::shared_ptr<const FloorGeometry> sized(std::size_t values) {
    sparse::Sparse m;
    m.values.resize(values);
    return std::make_shared<FloorGeometry>(zones::Layout{}, mesh::FloorMesh{}, std::move(m),
                                           std::vector<sparse::Sparse>{}, 0.0);
}

// Neighbouring keys share a word, {1, 2} and {2, 3}, yet differ as whole keys.
std::vector<std::uint64_t> key_of(std::uint64_t k) { return {k, k + 1}; }

void put(FloorCache& c, std::uint64_t k, std::shared_ptr<const FloorGeometry> g) {
    std::vector<std::uint64_t> key = key_of(k);
    // The hash is taken while key still holds its words. Function arguments have no fixed order of
    // evaluation, so hashing inside the insert call could read a vector that was already moved
    // from.
    const std::uint64_t h = radiosity::cache::fnv1a(key);
    c.insert(std::move(key), h, std::move(g));
}

// A hit also moves the entry to the back of the eviction order, so calling this helper can change
// what the next insert drops. A miss gives null and leaves the order alone.
std::shared_ptr<const FloorGeometry> get(FloorCache& c, std::uint64_t k) {
    const std::vector<std::uint64_t> key = key_of(k);
    return c.lookup(key, radiosity::cache::fnv1a(key));
}

// List the keys in eviction order, next to go first, because the tests compare the result element
// by element with c.hashes().
std::vector<std::uint64_t> hashes_of(std::initializer_list<std::uint64_t> ks) {
    std::vector<std::uint64_t> out;
    for (const std::uint64_t k : ks) out.push_back(radiosity::cache::fnv1a(key_of(k)));
    return out;
}

TEST(FloorCache, NinthFloorEvictsTheLeastRecentlyUsed) {
    FloorCache c(8);
    for (std::uint64_t k = 1; k <= 8; ++k) put(c, k, sized(1));
    EXPECT_EQ(c.size(), 8u);
    // This lookup turns the order 1..8 into 2..8, 1, so inserting 9 drops 2 and not 1.
    const std::shared_ptr<const FloorGeometry> first = get(c, 1);
    ASSERT_NE(first, nullptr);
    put(c, 9, sized(1));
    EXPECT_EQ(c.hashes(), hashes_of({3, 4, 5, 6, 7, 8, 1, 9}));
    EXPECT_EQ(get(c, 2), nullptr);
    // Being hit again puts 1 behind 9. The order is then 3..8, 9, 1, which is why 10 pushes out 3.
    EXPECT_EQ(get(c, 1), first);
    put(c, 10, sized(1));
    EXPECT_EQ(c.hashes(), hashes_of({4, 5, 6, 7, 8, 9, 1, 10}));
}

// Inserting an equal key adds a second entry instead of replacing the first. Lookup takes the
// match nearest the front, so it returns a, leaves the order b, a, and returns b the next time.
TEST(FloorCache, DuplicatesAreKeptAndTheOlderIsFoundFirst) {
    FloorCache c(8);
    const auto a = sized(1);
    const auto b = sized(1);
    put(c, 1, a);
    put(c, 1, b);
    EXPECT_EQ(c.size(), 2u);
    EXPECT_EQ(get(c, 1), a);
    EXPECT_EQ(get(c, 1), b);  // the hit moved a to the back
}

TEST(FloorCache, ByteBudgetKeepsTheNewestAndAnOversizedEntryStaysAlone) {
    // 100 values count 800 bytes.
    FloorCache c(8, 2000);
    put(c, 1, sized(100));
    put(c, 2, sized(100));
    EXPECT_EQ(c.size(), 2u);
    // Dropping only entry 1 would leave 800 + 1600 = 2400, still over the budget, so eviction goes
    // on until 1600 is left.
    put(c, 3, sized(200));  // 800 + 800 + 1600 > 2000: the two older go
    EXPECT_EQ(c.hashes(), hashes_of({3}));
    put(c, 4, sized(150));  // 1600 + 1200 > 2000: only the newer stays
    EXPECT_EQ(c.hashes(), hashes_of({4}));
    // 8000 bytes can never fit into 2000. The newest entry is exempt from eviction, otherwise a
    // large floor would be lost the moment it was stored.
    put(c, 5, sized(1000));  // over the budget on its own: kept, alone
    EXPECT_EQ(c.hashes(), hashes_of({5}));
    EXPECT_NE(get(c, 5), nullptr);
    EXPECT_EQ(sized(100)->bytes(), 800u);
}

// A memo entry with a one-word key and a list of `values` copies of v, which counts 8 * values
// bytes.
Memo::Item item(std::uint64_t k, std::size_t values, double v = 1.0) {
    return {Memo::Key{k}, std::make_shared<const std::vector<double>>(values, v)};
}

TEST(FloorMemo, ClearsPastEntriesOrBytesAndNeverStoresAnOversizedList) {
    {
        SCOPED_TRACE("1000 entries and 30 new ones leave the 30");
        Memo m;
        std::vector<Memo::Item> many;
        for (std::uint64_t k = 0; k < 1000; ++k) many.push_back(item(k, 1));
        m.remember(std::move(many));
        EXPECT_EQ(m.size(), 1000u);
        std::vector<Memo::Item> more;
        for (std::uint64_t k = 2000; k < 2030; ++k) more.push_back(item(k, 1));
        // 1000 entries are allowed and 1030 are not. Nothing is evicted one by one here: the old
        // entries all go before the new ones are kept, so key 5 is gone and 2005 is found.
        m.remember(std::move(more));
        EXPECT_EQ(m.size(), 30u);
        const std::vector<Memo::Key> keys{{5}, {2005}};
        const std::vector<Memo::Values> found = m.find(keys);
        EXPECT_EQ(found[0], nullptr);
        ASSERT_NE(found[1], nullptr);
        EXPECT_EQ(m.bytes(), 30u * 8u);
    }
    {
        SCOPED_TRACE("a key stored again replaces its list");
        Memo m;
        m.remember({item(1, 4, 1.0)});
        // Replacing must also take back the 32 bytes of the first list: 2 * 8 = 16 remain, not 48.
        m.remember({item(1, 2, 2.0)});
        EXPECT_EQ(m.size(), 1u);
        EXPECT_EQ(m.bytes(), 16u);
        EXPECT_EQ(m.find(std::vector<Memo::Key>{{1}})[0]->at(0), 2.0);
    }
    {
        SCOPED_TRACE("64 MiB of values");
        constexpr std::size_t half = std::size_t{4} << 20;  // 32 MiB of doubles
        Memo m;
        m.remember({item(1, half), item(2, half)});
        EXPECT_EQ(m.size(), 2u);
        // Exactly kMaxBytes is still allowed. The single value stored next takes the total 8 bytes
        // past it and clears both lists.
        EXPECT_EQ(m.bytes(), Memo::kMaxBytes);
        m.remember({item(3, 1)});
        EXPECT_EQ(m.size(), 1u);
        EXPECT_NE(m.find(std::vector<Memo::Key>{{3}})[0], nullptr);
        // 8388609 doubles are 8 bytes more than the whole limit. The list is turned away without
        // clearing anything, so entry 3 survives.
        m.remember({item(4, 2 * half + 1)});
        EXPECT_EQ(m.size(), 1u);
        EXPECT_EQ(m.find(std::vector<Memo::Key>{{4}})[0], nullptr);
    }
}

// An opening in the wall on one outline edge: from and to are measured along the edge from its
// start, sill and head are heights, all in metres.
struct Door {
    std::size_t edge = 0;
    double from = 0.0, to = 0.0, sill = 0.0, head = 0.0;
};

space::SpaceModel space_with(std::vector<P2> outline, const Door& d, double walls) {
    room::RoomSpec spec = test::room_of(std::move(outline), 2.7);
    spec.apertures.push_back(test::aperture(0, d.edge, d.from, d.to, d.sill, d.head));
    space::SpaceModel m;
    m.room = test::build_room(spec);
    m.reflectance.ceiling = 0.8;
    m.reflectance.walls = walls;
    m.reflectance.floor = 0.2;
    m.settings.grid = 0.5;
    return m;
}

/// Two rooms joined by a door through a 0.2 m wall; A's walls all have values of their own.
spec::FloorModel thick_door_floor() {
    const Door a{1, 1.5, 2.4, 0.0, 2.1};
    // Edge 3 of the second room runs against edge 1 of the first. Its 1.6 to 2.5 is therefore y =
    // 2.4 down to 1.5, the same opening as a's.
    const Door b{3, 1.6, 2.5, 0.0, 2.1};
    spec::FloorModel f;
    f.spaces.push_back(space_with(test::rect(0, 0, 3, 4), a, 0.5));
    f.spaces[0].reflectance.per_wall = {0.4, 0.45, 0.5, 0.55};
    f.spaces.push_back(space_with(test::rect(3.2, 0, 6.2, 4), b, 0.6));
    f.portals.push_back({"d", "door", {a.from, a.to, a.sill, a.head, 0, a.edge}, {b.from, b.to, b.sill, b.head, 1, b.edge}});
    return f;
}

std::vector<results::points::Points> points_of(const spec::FloorModel& f) {
    std::vector<results::points::Points> out;
    for (const space::SpaceModel& m : f.spaces) {
        auto p = results::points::points(m);
        EXPECT_TRUE(p.ok());
        out.push_back(std::move(p).value());
    }
    return out;
}

std::vector<std::uint64_t> key(const spec::FloorModel& f, bool on = true) {
    const std::vector<double> sizes(f.spaces.size(), 0.3);
    return geometry::floor_key(f, points_of(f), sizes, on);
}

TEST(FloorKey, LengthAndWhatChangesIt) {
    spec::FloorModel f = thick_door_floor();
    f.spaces[1].settings.display = 0.25;
    const std::vector<results::points::Points> pts = points_of(f);
    ASSERT_FALSE(pts[0].display.has_value());
    ASSERT_TRUE(pts[1].display.has_value());
    const std::vector<double> sizes{0.3, 0.3};
    const std::vector<std::uint64_t> k = geometry::floor_key(f, pts, sizes, true);
    // With one portal the fixed part is 3 + 12 = 15. Space 0 adds 1 + 1 + 2 = 4 and space 1, with
    // its display grid, 8 + 1 + 2 = 11, so the key has 30 words plus both geometry keys and one
    // word per face.
    std::size_t expected = 3 + 12 * f.portals.size();
    for (std::size_t s = 0; s < 2; ++s) {
        const std::size_t display = pts[s].display ? 8 : 1;
        const std::size_t n = radiosity::cache::geometry_key(f.spaces[s].room, pts[s].receivers, sizes[s]).size();
        expected += display + 1 + n + f.spaces[s].room.faces.size() + 2;
    }
    EXPECT_EQ(k.size(), expected);
    EXPECT_EQ(k[0], 2u);
    EXPECT_EQ(k[1], 1u);
    EXPECT_EQ(k[2], 1u);
    EXPECT_EQ(k[3], 0u);  // space 0 has no display
    EXPECT_EQ(k[4], 1u);  // space 1 has one
    EXPECT_EQ(points::display_bits(pts[0]), std::vector<std::uint64_t>{0});
    EXPECT_EQ(points::display_bits(pts[1]).size(), 8u);
    EXPECT_EQ(key(f), k);

    struct Case {
        const char* what;
        void (*change)(spec::FloorModel&);
    };
    // Only the key is computed for these floors, so a change may leave the two sides of the door
    // unequal.
    const Case cases[] = {
        {"ceiling reflectance", [](spec::FloorModel& m) { m.spaces[0].reflectance.ceiling = 0.7; }},
        {"walls reflectance behind per-wall values", [](spec::FloorModel& m) { m.spaces[0].reflectance.walls = 0.7; }},
        {"one wall's own value", [](spec::FloorModel& m) { m.spaces[0].reflectance.per_wall[2] = 0.6; }},
        {"display grid", [](spec::FloorModel& m) { m.spaces[0].settings.display = 0.25; }},
        {"portal from", [](spec::FloorModel& m) { m.portals[0].a.from = 1.4; }},
        {"portal head", [](spec::FloorModel& m) { m.portals[0].b.head = 2.0; }},
        {"spaces in another order", [](spec::FloorModel& m) { std::swap(m.spaces[0], m.spaces[1]); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spec::FloorModel g = thick_door_floor();
        // The reference key k was made with this display grid. Without it each case would differ
        // from k for that reason alone and prove nothing.
        g.spaces[1].settings.display = 0.25;
        c.change(g);
        EXPECT_NE(key(g), k);
    }
    EXPECT_NE(key(f, false), k);
}

TEST(FloorKey, WallsValueBehindPerWallValuesChangesThePassage) {
    spec::FloorModel f = thick_door_floor();
    spec::FloorModel g = thick_door_floor();
    g.spaces[0].reflectance.walls = 0.7;
    EXPECT_NE(key(f), key(g));
    const std::vector<double> sizes{0.5, 0.5};
    auto a = FloorGeometry::build(f, sizes, {}, false);
    auto b = FloorGeometry::build(g, sizes, {}, false);
    ASSERT_TRUE(a.ok() && b.ok());
    ASSERT_EQ(a.value()->layout.zones.size(), 3u);
    // Zone 2 is the passage, whose reflectance is the mean of the two spaces' `walls` values: 0.55
    // here and 0.65 below. A's own walls use per_wall, but its `walls` value still shapes the
    // geometry and so has to be in the key.
    EXPECT_DOUBLE_EQ(a.value()->layout.zones[2].rho[0], (0.5 + 0.6) / 2);
    EXPECT_DOUBLE_EQ(b.value()->layout.zones[2].rho[0], (0.7 + 0.6) / 2);
}

TEST(FloorCache, FailedBuildLeavesTheCacheAsItWas) {
    FloorCache c(8);
    put(c, 1, sized(1));
    spec::FloorModel f = thick_door_floor();
    // A rectangle has edges 0 to 3, so the portal names an edge that does not exist, and the error
    // gives the portal by its index.
    f.portals[0].a.edge = 9;
    const std::vector<double> sizes{0.5, 0.5};
    auto built = FloorGeometry::build(f, sizes, {}, true);
    ASSERT_FALSE(built.ok());
    EXPECT_EQ(built.error().field, "portals[0]");
    EXPECT_EQ(c.hashes(), hashes_of({1}));
}

}  // namespace
}  // namespace oreth::floor
