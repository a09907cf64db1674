/*
 * Replaces the program's global operator new with one that counts its calls, then evaluates a
 * point, a rectangle, a disk and a line emitter in a built room and requires the count to stand
 * still. The setup allocates, so it has to be finished before the first reading of the count.
 */
#include "direct/emitter.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include <gtest/gtest.h>

#include "room/build.h"
#include "support/room_builders.h"

namespace {
std::atomic<std::size_t> g_news{0};
}  // namespace

// Counts every allocation of this test program, to show that evaluations allocate nothing.
// AddressSanitizer owns the global allocation functions, so the sanitizer build skips the count.
#if defined(__SANITIZE_ADDRESS__)
#define ORETH_COUNTS_ALLOCATIONS 0
#else
#define ORETH_COUNTS_ALLOCATIONS 1
void* operator new(std::size_t n) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for exhausted memory, so an empty request
    // asks for one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Has to pair with the malloc above; the library's own delete need not be able to free such a
// block.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace oreth::direct {
namespace {

TEST(DirectLight, AllocatesNothingPerEvaluation) {
    if (!ORETH_COUNTS_ALLOCATIONS) GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
    std::vector<double> g;
    for (int i = 0; i <= 36; ++i) g.push_back(5.0 * i);
    std::vector<double> v(g.size(), 1.0);
    auto table = std::make_shared<const photometry::IntensityTable>(
        photometry::IntensityTable::make(photometry::Symmetry::Rotational, {0.0}, g, v).value());
    const auto room = room::Room::build(test::room_of(test::rect(0, 0, 4, 4), 3.0)).value();
    const Frame down = point_frame(0, 0);
    const std::vector<Emitter> emitters{
        {Point{{2, 2, 2.5}, down}, "p", table, 1.0},
        {Rect{{2, 2, 2.5}, down, 0.6, 0.6}, "r", table, 1.0},
        {Disk{{2, 2, 2.5}, down, 0.3}, "d", table, 1.0},
        {Path{{Segment{{1, 2, 2.5}, {3, 2, 2.5}, 2.0, segment_frame({1, 0}, 0)}}}, "l", table, 1.0},
    };
    double sum = 0.0;
    const std::size_t before = g_news.load();
    for (const Emitter& e : emitters) {
        // The last point lies 1 mm below the emitters' height of 2.5, so it also covers the finely
        // divided case.
        for (const geom::V3& p : {geom::V3{2, 2, 0}, geom::V3{0.5, 3, 0.8}, geom::V3{2.01, 2, 2.499}}) {
            sum += e.oreth(room, p, {0, 0, 1});
            sum += e.distance(p);
            sum += e.in_front(p, {0, 0, 1}) ? 1.0 : 0.0;
        }
    }
    EXPECT_EQ(g_news.load(), before);
    EXPECT_GT(sum, 0.0);
}

}  // namespace
}  // namespace oreth::direct
