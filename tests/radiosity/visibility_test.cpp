#include "radiosity/visibility.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "room/occlude.h"
#include "support/radiosity_rooms.h"

namespace oreth::radiosity::visibility {
namespace {

TEST(SiteVisibility, CountsThePairsOfPointsThatSeeEachOtherInPlan) {
    const geom::Outline l = geom::Outline::make(test::l_plan());
    const std::vector<std::vector<P2>> sites{
        {P2{5, 1}},             // far end of the long wing
        {P2{1, 4}, P2{1, 1}},   // one point in each wing
        {P2{1, 4.5}},           // far end of the short wing
        {},
    };
    const auto t = site_visibility(l, sites);
    ASSERT_TRUE(t.has_value());
    ASSERT_EQ(t->n, 4u);
    EXPECT_EQ(t->values[0 * 4 + 2], 0.0);
    EXPECT_EQ(t->values[0 * 4 + 1], 0.5);
    EXPECT_EQ(t->values[1 * 4 + 2], 1.0);
    EXPECT_EQ(t->values[1 * 4 + 1], 1.0);
    EXPECT_TRUE(std::isnan(t->values[0 * 4 + 3]));
    EXPECT_TRUE(std::isnan(t->values[3 * 4 + 0]));
}

TEST(OccluderIndex, ReturnsTheSameOccludersAsTheLinearScan) {
    room::RoomSpec s = test::room_of(test::rect(0, 0, 12, 9), 3.0);
    for (std::size_t k = 0; k < 12; ++k) {
        const double x = 0.5 + static_cast<double>(k % 4) * 2.8, y = 0.5 + static_cast<double>(k / 4) * 2.8;
        s.boxes.push_back(test::box(k, x, y, x + 1.2, y + 0.8, 0.0, 0.4 + 0.05 * static_cast<double>(k)));
    }
    s.solids.push_back(test::solid(test::rect(10.0, 7.0, 11.0, 8.0)));
    const room::Room r = test::build_room(s);
    ASSERT_GT(r.occluders.ids.size(), 40u);
    const OccluderIndex index(r);
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> x(-1.0, 13.0), y(-1.0, 10.0), z(-0.5, 3.5), w(0.0, 4.0);
    std::vector<std::size_t> fast, slow;
    for (int k = 0; k < 2000; ++k) {
        const V3 lo{x(rng), y(rng), z(rng)};
        const V3 hi{lo.x + w(rng), lo.y + w(rng), lo.z + w(rng) * 0.5};
        const std::size_t skip = r.occluders.ids[static_cast<std::size_t>(k) % r.occluders.ids.size()];
        index.relevant(lo, hi, skip, 100000, fast);
        room::Occluders::relevant(r.occluders, r.faces, lo, hi, skip, 100000, slow);
        ASSERT_EQ(fast, slow) << k;
    }
    // A box that only touches an occluder's box finds nothing.
    index.relevant(V3{-1, -1, 3.0}, V3{13, 10, 4}, 100000, 100000, fast);
    EXPECT_TRUE(fast.empty());
}

TEST(OccluderIndex, ARoomWithoutOccludersFindsNothing) {
    const room::Room r = test::build_room(test::room_of(test::rect(0, 0, 4, 3), 3.0));
    const OccluderIndex index(r);
    EXPECT_TRUE(index.empty());
    std::vector<std::size_t> out{1, 2};
    index.relevant(V3{0, 0, 0}, V3{4, 3, 3}, 0, 0, out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace oreth::radiosity::visibility
