/*
 * Exercises the cache of room geometry from its key up to concurrent use. A key made of room,
 * patch size and receivers is hashed; the cache looks up hash and words together, moves a hit to
 * the back and evicts from the front by entry count and bytes. Each geometry also carries a memo
 * of light per emitter at unit scale, which direct() fills, reuses and scales. Callers try take
 * first, build and insert on a miss, and then work through their own shared pointer, which
 * outlives eviction.
 */
#include "radiosity/cache.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "direct/emitter.h"
#include "photometry/table.h"
#include "radiosity/direct.h"
#include "radiosity/mesh.h"
#include "radiosity/points.h"
#include "support/radiosity_rooms.h"
#include "support/room_builders.h"

namespace oreth::radiosity::cache {
namespace {

using geom::V3;

// A geometry of `patches` patches and `values` form-factor values, nothing else.
std::shared_ptr<Geometry> sized(std::size_t patches, std::size_t values) {
    mesh::Mesh m;
    m.patches.resize(patches);
    matrix::FormFactors f;
    // The form-factor values decide the size that the cache sees, at 8 bytes each; the patches do
    // not count. sized(1, 50) therefore weighs 400 bytes.
    f.values.assign(values, 0.0);
    f.n = patches;
    return std::make_shared<Geometry>(std::move(m), std::move(f), std::vector<double>{});
}

// The first word is i itself, so different ids give different keys.
std::vector<std::uint64_t> key_of(std::uint64_t i) { return {i, i * 7 + 1}; }

void put(GeometryCache& cache, std::uint64_t i, std::shared_ptr<const Geometry> g) {
    const auto key = key_of(i);
    // insert takes the key before the hash, while take wants the hash first. Both helpers hash
    // with fnv1a, so an entry stored by put can be found by get.
    cache.insert(key, fnv1a(key), std::move(g));
}

// A hit moves the entry to the back, so calling this in a test changes which entry is evicted
// next.
std::shared_ptr<const Geometry> get(GeometryCache& cache, std::uint64_t i) {
    const auto key = key_of(i);
    return cache.take(fnv1a(key), key);
}

// Lists the expected order from the front, which is evicted first, to the most recently used at
// the back.
std::vector<std::uint64_t> hashes_of(std::initializer_list<std::uint64_t> ids) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t i : ids) out.push_back(fnv1a(key_of(i)));
    return out;
}

// The key is {id, 0}, the form that the lookups in the memo test use, and the item adds 8 bytes
// for each patch.
Geometry::MemoItem memo_item(std::uint64_t id, std::size_t patches) {
    return {std::vector<std::uint64_t>{id, 0}, std::make_shared<const std::vector<double>>(patches, 1.0)};
}

TEST(Fnv1a, UsesThePublishedConstantsOverLittleEndianWords) {
    // With no words to mix in, the hash is the starting value itself.
    EXPECT_EQ(fnv1a({}), 0xcbf29ce484222325ULL);
    // Reference values computed byte by byte: the word 0x61 is the bytes 61 00 00 00 00 00 00 00.
    EXPECT_EQ(fnv1a(std::vector<std::uint64_t>{0x61}), 0x6926124a7b1433c4ULL);
    EXPECT_EQ(fnv1a(std::vector<std::uint64_t>{1, 2, 3}), 0xda2bfb225e0d1f05ULL);
    EXPECT_EQ(fnv1a(std::vector<std::uint64_t>{~0ULL}), 0x8cf51a8bfca3883dULL);
}

TEST(GeometryKey, AppendsPatchSizeAndReceiversToTheRoomKey) {
    const room::Room r = test::build_room(test::room_of(test::rect(0, 0, 4, 3), 2.8));
    ASSERT_EQ(r.key.size(), 11u);
    const std::vector<points::Receiver> rcs{{V3{1, 2, 0.8}, V3{0, 0, 1}}, {V3{0.5, -0.0, 1.2}, V3{1, 0, 0}}};
    const std::vector<std::uint64_t> key = geometry_key(r, rcs, 0.25);
    // The layout is 11 room words, then the patch size, the receiver count and six words per
    // receiver, position before normal. The first receiver fills 13 to 18 and the second 19 to 24.
    ASSERT_EQ(key.size(), 11u + 2u + 12u);
    EXPECT_TRUE(std::equal(r.key.begin(), r.key.end(), key.begin()));
    EXPECT_EQ(key[11], std::bit_cast<std::uint64_t>(0.25));
    EXPECT_EQ(key[12], 2u);
    EXPECT_EQ(key[13], std::bit_cast<std::uint64_t>(1.0));
    EXPECT_EQ(key[15], std::bit_cast<std::uint64_t>(0.8));
    EXPECT_EQ(key[18], std::bit_cast<std::uint64_t>(1.0));
    // Numbers enter the key as their bits, so -0.0 and 0.0 make different keys although they
    // compare equal.
    EXPECT_EQ(key[20], std::bit_cast<std::uint64_t>(-0.0));
    EXPECT_EQ(key[22], std::bit_cast<std::uint64_t>(1.0));
    // One more receiver makes another key.
    std::vector<points::Receiver> more = rcs;
    more.push_back(rcs.back());
    EXPECT_NE(geometry_key(r, more, 0.25), key);
}

TEST(GeometryCache, HitMovesItsEntryToTheBack) {
    GeometryCache cache;
    for (std::uint64_t i = 0; i < 3; ++i) put(cache, i, sized(1, 1));
    EXPECT_EQ(cache.hashes(), hashes_of({0, 1, 2}));
    const auto g = get(cache, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(cache.hashes(), hashes_of({1, 2, 0}));
    // A miss returns null and leaves the order alone.
    EXPECT_EQ(get(cache, 9), nullptr);
    EXPECT_EQ(cache.hashes(), hashes_of({1, 2, 0}));
}

TEST(GeometryCache, SameHashWithOtherWordsIsAMiss) {
    GeometryCache cache;
    const std::vector<std::uint64_t> key{1, 2};
    // The hash is given by hand, which lets the test force a collision without searching for one.
    cache.insert(key, 42, sized(1, 1));
    EXPECT_NE(cache.take(42, key), nullptr);
    EXPECT_EQ(cache.take(42, std::vector<std::uint64_t>{1, 3}), nullptr);
    // A key that is only a prefix of the stored one must miss as well, so lengths have to be
    // compared too.
    EXPECT_EQ(cache.take(42, std::vector<std::uint64_t>{1}), nullptr);
    // The right words under another hash are not found: the caller must pass the hash that was
    // used on insertion.
    EXPECT_EQ(cache.take(43, key), nullptr);
}

TEST(GeometryCache, SixtyFifthEntryEvictsTheLeastRecentlyUsed) {
    GeometryCache cache;
    EXPECT_EQ(cache.max_entries(), 64u);
    EXPECT_EQ(cache.max_bytes(), 1073741824u);
    // These entries weigh 8 bytes each, 512 in all, so only the entry limit can evict here.
    for (std::uint64_t i = 0; i < 64; ++i) put(cache, i, sized(1, 1));
    EXPECT_EQ(cache.size(), 64u);
    ASSERT_NE(get(cache, 0), nullptr);  // 1 is now the least recently used
    put(cache, 64, sized(1, 1));
    EXPECT_EQ(cache.size(), 64u);
    EXPECT_EQ(get(cache, 1), nullptr);
    EXPECT_NE(get(cache, 0), nullptr);
    EXPECT_NE(get(cache, 64), nullptr);
}

TEST(GeometryCache, ByteBudgetEvictsFromTheFrontButKeepsAnOversizedNewcomerAlone) {
    GeometryCache cache(64, 1000);
    put(cache, 0, sized(1, 50));  // 400 bytes
    put(cache, 1, sized(1, 50));
    EXPECT_EQ(cache.size(), 2u);
    put(cache, 2, sized(1, 50));  // 1200 bytes in all: the front goes
    EXPECT_EQ(cache.hashes(), hashes_of({1, 2}));
    // With the two older entries the total is 2400 bytes. Dropping both still leaves 1600 against
    // a limit of 1000, yet the newest entry is never dropped.
    put(cache, 3, sized(1, 200));  // 1600 bytes on its own
    EXPECT_EQ(cache.hashes(), hashes_of({3}));
}

TEST(GeometryCache, EvictedGeometryStaysValidForItsHolder) {
    GeometryCache cache(1, 1u << 30);
    put(cache, 0, sized(3, 9));
    // The holder shares ownership, so eviction only gives up the cache's own reference and the
    // geometry lives on.
    const std::shared_ptr<const Geometry> held = get(cache, 0);
    put(cache, 1, sized(1, 1));
    EXPECT_EQ(get(cache, 0), nullptr);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->factors.values.size(), 9u);
    EXPECT_EQ(held->bytes(), 72u);
}

TEST(GeometryCache, InsertingAKeyAgainReplacesItsEntry) {
    GeometryCache cache;
    put(cache, 0, sized(1, 1));
    put(cache, 1, sized(1, 1));
    const auto second = sized(1, 2);
    put(cache, 0, second);
    // The replaced entry counts as new and moves to the back, and the old one does not remain
    // beside it.
    EXPECT_EQ(cache.hashes(), hashes_of({1, 0}));
    // Compares pointers, so the cache must hand out the very object that was inserted last.
    EXPECT_EQ(get(cache, 0), second);
}

TEST(GeometryCache, TwoThreadsInsertingTheSameKeyLeaveOneEntry) {
    for (int round = 0; round < 20; ++round) {
        GeometryCache cache;
        // An unrelated entry that must survive the race: the expected size of 2 is this one plus a
        // single entry for key 7.
        put(cache, 100, sized(1, 1));
        // Holds both threads back until they can start together, which makes it likelier that both
        // miss before either inserts.
        std::atomic<bool> go{false};
        auto work = [&] {
            while (!go.load()) std::this_thread::yield();
            for (int k = 0; k < 50; ++k) {
                // Looking up and inserting are two separate calls, so both threads can see a miss.
                // The later insert must then replace the earlier entry, not add a second.
                if (get(cache, 7) == nullptr) put(cache, 7, sized(2, 4));
            }
        };
        std::thread a(work), b(work);
        go = true;
        a.join();
        b.join();
        EXPECT_EQ(cache.size(), 2u);
        EXPECT_NE(get(cache, 7), nullptr);
    }
}

// evictions works on a fixed list of sizes, oldest first, and returns how many to drop from the
// front. What it adds up and what it takes off are therefore the same numbers, even if a memo
// grows meanwhile.
TEST(Evictions, SubtractTheFiguresThatWereCounted) {
    struct Case {
        std::vector<std::uint64_t> counted;
        std::size_t max_entries;
        std::uint64_t max_bytes;
        std::size_t drop;
    };
    // Both limits are inclusive: 3 × 300 = 900 fits a limit of 900. Three times 400 is 1200, and
    // one drop brings it to 800. Four entries of 10 are small enough in bytes, but the limit of
    // two entries drops two.
    const Case cases[] = {
        {{}, 64, 1000, 0},
        {{5000}, 64, 1000, 0},                // the newest stays, however large
        {{400, 400, 400}, 64, 1000, 1},
        {{900, 50, 50, 50}, 64, 1000, 1},     // 1050 → 150 after the front goes
        {{10, 10, 10, 10}, 2, 1000, 2},
        {{~0ULL, ~0ULL, 1}, 64, 1000, 2},     // the total saturates instead of wrapping
        {{300, 300, 300}, 64, 900, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counted.size());
        EXPECT_EQ(evictions(c.counted, c.max_entries, c.max_bytes), c.drop);
    }
}

// Memos of cached geometries grow and are cleared while other requests insert: eviction must
// still remove only what the limits ask for, never empty the cache.
TEST(GeometryCache, GrowingMemosDuringInsertionDoNotEmptyTheCache) {
    // The byte limit is far beyond what these memos can reach, so only the limit of three entries
    // may evict.
    GeometryCache cache(3, std::uint64_t{1} << 40);
    // Keeps every geometry alive, so the other thread can go on changing those the cache has
    // already dropped.
    std::vector<std::shared_ptr<Geometry>> all;
    for (std::uint64_t i = 0; i < 200; ++i) all.push_back(sized(1000, 10));
    put(cache, 0, all[0]);
    put(cache, 1, all[1]);
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        std::size_t k = 0;
        while (!stop.load()) {
            // remember is called through a const reference: the memo is the part of a shared,
            // otherwise constant geometry that still changes.
            const Geometry& g = *all[k % all.size()];
            g.remember(0, {memo_item(k, 1000)});
            // Announcing 2000 new items would pass the memo's limit of 1024, so this empties it
            // without storing anything. The size of a geometry thus jumps up and down while the
            // main thread inserts.
            g.remember(2000, {});
            ++k;
        }
    });
    for (std::uint64_t i = 2; i < all.size(); ++i) {
        put(cache, i, all[i]);
        // Each insertion makes four entries and must drop exactly one.
        EXPECT_EQ(cache.size(), 3u);
    }
    // Must come before join, since the other thread loops until it sees this flag.
    stop = true;
    churn.join();
}

TEST(Memo, ClearsWhenItWouldPassTheLimit) {
    const auto g = sized(4, 16);
    std::vector<Geometry::MemoItem> items;
    for (std::uint64_t i = 0; i < 1000; ++i) items.push_back(memo_item(i, 4));
    // The first argument is the number of items that are new to the memo, and the limit is checked
    // against it.
    g->remember(1000, items);
    EXPECT_EQ(g->memo_size(), 1000u);
    // The 16 form factors and the 1000 memo vectors of 4 values all count, at 8 bytes a value.
    EXPECT_EQ(g->bytes(), 8u * (16u + 1000u * 4u));
    std::vector<Geometry::MemoItem> more;
    for (std::uint64_t i = 5000; i < 5024; ++i) more.push_back(memo_item(i, 4));
    g->remember(24, more);  // exactly 1024: kept
    EXPECT_EQ(g->memo_size(), 1024u);
    g->remember(0, {memo_item(7, 4)});  // an existing key is replaced
    EXPECT_EQ(g->memo_size(), 1024u);
    std::vector<Geometry::MemoItem> fresh;
    for (std::uint64_t i = 9000; i < 9025; ++i) fresh.push_back(memo_item(i, 4));
    // 1024 + 25 passes the limit, so the memo is emptied first and then takes the new items; the
    // old ones are gone, not just the oldest few.
    g->remember(25, fresh);
    EXPECT_EQ(g->memo_size(), 25u);
    EXPECT_NE(g->remembered({9000, 0}), nullptr);
    EXPECT_EQ(g->remembered({0, 0}), nullptr);
}

TEST(Geometry, BuildMeshesTheRoomAndItsReceivers) {
    const room::Room r = test::build_room(test::room_of(test::rect(0, 0, 4, 3), 2.8));
    const std::vector<points::Receiver> rcs{{V3{1, 1, 0.8}, V3{0, 0, 1}}, {V3{2, 2, 0.8}, V3{0, 0, 1}}};
    const auto g = Geometry::build(r, rcs, 1.0);
    const std::size_t n = g->mesh.patches.size();
    ASSERT_GT(n, 0u);
    EXPECT_EQ(g->factors.n, n);
    // One value for each pair of receiver and patch, with two receivers here.
    EXPECT_EQ(g->receivers.size(), 2 * n);
    EXPECT_EQ(g->memo_size(), 0u);
    // n × n form factors plus the receiver values; the memo is still empty and adds nothing.
    EXPECT_EQ(g->bytes(), 8u * (n * n + 2 * n));
}

std::shared_ptr<const photometry::IntensityTable> isotropic() {
    // A table of ones at 37 angles from 0 to 180 in steps of 5, with a single plane because the
    // light is rotational.
    std::vector<double> g;
    for (int i = 0; i <= 36; ++i) g.push_back(5.0 * i);
    return std::make_shared<const photometry::IntensityTable>(
        photometry::IntensityTable::make(photometry::Symmetry::Rotational, {0.0}, g, std::vector<double>(g.size(), 1.0))
            .value());
}

::oreth::direct::Emitter light(V3 c, double scale, std::shared_ptr<const photometry::IntensityTable> t) {
    return ::oreth::direct::Emitter{::oreth::direct::Point{c, ::oreth::direct::Frame{}}, "L", std::move(t), scale};
}

struct Space {
    room::Room room;
    std::vector<points::Receiver> receivers;
};

// Built on the first call and kept until the program ends, so the tests share one room and may
// hold references to it.
const Space& office() {
    static const Space s = [] {
        room::RoomSpec spec = test::room_of(test::rect(0, 0, 4, 3), 2.8);
        spec.boxes.push_back(test::box(0, 1.0, 1.0, 2.2, 1.8, 0.7, 0.75));
        Space out{test::build_room(spec), {}};
        for (double x : {0.5, 1.5, 2.5, 3.5}) out.receivers.push_back({V3{x, 1.5, 0.8}, V3{0, 0, 1}});
        return out;
    }();
    return s;
}

TEST(GeometryDirect, LumensOnlyChangeIsAMemoHitThatScalesExactly) {
    const Space& s = office();
    const auto g = Geometry::build(s.room, s.receivers, 0.8);
    const auto table = isotropic();
    const std::vector<::oreth::direct::Emitter> first{light(V3{1.2, 1.4, 2.6}, 80.0, table),
                                                      light(V3{3.0, 1.4, 2.6}, 120.0, table)};
    // The first call integrates each light once at unit scale, stores those vectors and adds them
    // up multiplied by the lights' scales.
    const std::vector<double> d1 = g->direct(first, s.room);
    EXPECT_EQ(g->memo_size(), 2u);
    const std::vector<double> raw = radiosity::direct::patch_direct(g->mesh, first, s.room);
    ASSERT_EQ(d1.size(), raw.size());
    // Scaling before or after the integration rounds differently, hence the tolerance. It is
    // relative, so a patch that is dark in one result must be exactly zero in the other.
    for (std::size_t p = 0; p < raw.size(); ++p) EXPECT_NEAR(d1[p], raw[p], 1e-12 * raw[p]);

    // The same lights dimmed and boosted: the memo answers, nothing is integrated again.
    std::vector<::oreth::direct::Emitter> second = first;
    // Halving one light and tripling the other changes only the scale, which the memo key leaves
    // out.
    second[0].scale = 40.0;
    second[1].scale = 360.0;
    const std::vector<double> d2 = g->direct(second, s.room);
    EXPECT_EQ(g->memo_size(), 2u);
    const auto u0 = g->remembered(memo_key(first[0]));
    const auto u1 = g->remembered(memo_key(first[1]));
    ASSERT_NE(u0, nullptr);
    ASSERT_NE(u1, nullptr);
    EXPECT_EQ(memo_key(first[0]), memo_key(second[0]));
    // Repeats the sum in the order direct() uses, starting at 0.0 and going light by light,
    // because another order could change the last bits.
    for (std::size_t p = 0; p < d2.size(); ++p) EXPECT_EQ(d2[p], 0.0 + 40.0 * (*u0)[p] + 360.0 * (*u1)[p]);
    // Guards against two all-zero results agreeing with each other.
    bool any = false;
    for (double v : d2) any = any || v > 0.0;
    EXPECT_TRUE(any);
}

TEST(GeometryDirect, UnlitEmitterContributesZerosAndIsNotRemembered) {
    const Space& s = office();
    const auto g = Geometry::build(s.room, s.receivers, 1.0);
    const std::vector<::oreth::direct::Emitter> off{light(V3{1.2, 1.4, 2.6}, 0.0, isotropic())};
    const std::vector<double> d = g->direct(off, s.room);
    EXPECT_EQ(d, std::vector<double>(g->mesh.patches.size(), 0.0));
    EXPECT_EQ(g->memo_size(), 0u);
}

TEST(GeometryDirect, ConcurrentRequestsOnOneGeometryAgree) {
    const Space& s = office();
    const auto g = Geometry::build(s.room, s.receivers, 1.0);
    const auto table = isotropic();
    std::vector<std::vector<::oreth::direct::Emitter>> requests;
    for (int k = 0; k < 4; ++k)
        requests.push_back({light(V3{0.5 + 0.7 * k, 1.4, 2.6}, 50.0 + k, table), light(V3{3.5, 2.0, 2.7}, 90.0, table)});
    // Sized before the threads start, so each one writes its own slot and no lock is needed.
    std::vector<std::vector<double>> got(requests.size());
    std::vector<std::thread> workers;
    for (std::size_t k = 0; k < requests.size(); ++k)
        workers.emplace_back([&, k] { got[k] = g->direct(requests[k], s.room); });
    for (std::thread& t : workers) t.join();
    // Four lights of their own plus the one that all requests share. Two threads may compute the
    // shared light at once, but it ends up stored once.
    EXPECT_EQ(g->memo_size(), 5u);
    for (std::size_t k = 0; k < requests.size(); ++k) {
        SCOPED_TRACE(k);
        // This time the answer comes from the memo and must equal the concurrent result bit for
        // bit.
        EXPECT_EQ(g->direct(requests[k], s.room), got[k]);
    }
}

TEST(GeometryDirect, IdenticalSecondRequestHitsAndGivesTheSameBits) {
    const Space& s = office();
    GeometryCache cache;
    const std::vector<::oreth::direct::Emitter> lights{light(V3{1.2, 1.4, 2.6}, 80.0, isotropic())};
    // Follows the order a caller needs: make the key, hash it, try the cache, build and insert
    // only on a miss.
    auto run = [&](bool& hit) {
        const std::vector<std::uint64_t> key = geometry_key(s.room, s.receivers, 0.8);
        const std::uint64_t hash = fnv1a(key);
        std::shared_ptr<const Geometry> g = cache.take(hash, key);
        hit = g != nullptr;
        if (!g) {
            std::shared_ptr<const Geometry> built = Geometry::build(s.room, s.receivers, 0.8);
            cache.insert(key, hash, built);
            g = built;
        }
        return std::make_pair(g->direct(lights, s.room), g->receivers);
    };
    // Each flag starts at the opposite of what is expected, so the checks fail if run does not set
    // it.
    bool hit1 = true, hit2 = false;
    const auto a = run(hit1);
    const auto b = run(hit2);
    EXPECT_FALSE(hit1);
    EXPECT_TRUE(hit2);
    // Compares patch light and receiver values exactly, so a cached geometry must be
    // indistinguishable from a fresh one.
    EXPECT_EQ(a, b);
    EXPECT_EQ(cache.size(), 1u);
}

}  // namespace
}  // namespace oreth::radiosity::cache
