/*
 * Checks the structures that spare sight tests between patches by setting each against a simpler
 * way to the same answer. The site table with pruned walls is compared with the one using all
 * walls, the occluder index with a linear scan, and the side table's bit masks with the index. The
 * last comparison leans on the one before it: a fault in the index could also show up as a side
 * table failure. Hand-made cases cover empty sites, rooms without occluders, boxes that are not
 * finite and rooms with too many occluders.
 */
#include "radiosity/visibility.h"

#include <algorithm>
#include <bit>
#include <cmath>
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
    // The entry for sites a and b is at a * n + b and holds the share of point pairs in sight of
    // each other. The line from (5, 1) to (1, 4.5) is at y = 3.6 where x = 2, beyond the inner
    // corner, so this pair gets 0.
    EXPECT_EQ(t->values[0 * 4 + 2], 0.0);
    // (5, 1) sees (1, 1) but not (1, 4): one pair of two.
    EXPECT_EQ(t->values[0 * 4 + 1], 0.5);
    EXPECT_EQ(t->values[1 * 4 + 2], 1.0);
    EXPECT_EQ(t->values[1 * 4 + 1], 1.0);
    // A site without points has no pairs to average. NaN keeps that apart from 0, which means
    // hidden.
    EXPECT_TRUE(std::isnan(t->values[0 * 4 + 3]));
    EXPECT_TRUE(std::isnan(t->values[3 * 4 + 0]));
}

TEST(SiteVisibility, ThePrunedWallsGiveThePlainTableWithFewAndWithManyWalls) {
    for (const auto& plan : {test::l_plan(), test::u_plan(), test::saw_plan()}) {
        SCOPED_TRACE(plan.size());
        const room::Room r = test::build_room(test::room_of(plan, 2.5));
        ASSERT_FALSE(r.faces.empty());
        const mesh::Mesh m = mesh::mesh_faces(r.faces, 0.9);
        const PlanWalls walls(r.outline, m);
        // The two smaller plans and the saw-shaped one take different paths, and both must give
        // the plain table.
        EXPECT_EQ(walls.sided(), plan.size() < 10);
        const auto plain = site_visibility(r.outline, m.sites);
        const auto pruned = site_visibility(r.outline, m.sites, walls);
        ASSERT_TRUE(plain && pruned);
        // NaN never equals NaN, so this also fails if a site of the mesh has no points.
        EXPECT_EQ(plain->values, pruned->values);
        // A table of nothing but 0 and 1 would be a weak comparison, so some pair has to be partly
        // visible.
        EXPECT_TRUE(std::any_of(plain->values.begin(), plain->values.end(), [](double v) { return v > 0 && v < 1; }));
    }
}

TEST(OccluderIndex, ReturnsTheSameOccludersAsTheLinearScan) {
    room::RoomSpec s = test::room_of(test::rect(0, 0, 12, 9), 3.0);
    for (std::size_t k = 0; k < 12; ++k) {
        // Four boxes to a row, 2.8 m apart. Box 6 has remainder 2 and quotient 1: x = 6.1, y =
        // 3.3, height 0.7.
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
        // Braces evaluate their arguments from left to right, so the random draws come in a fixed
        // order. The ranges reach past the room on all sides.
        const V3 lo{x(rng), y(rng), z(rng)};
        const V3 hi{lo.x + w(rng), lo.y + w(rng), lo.z + w(rng) * 0.5};
        // The skipped face runs through the occluders in turn; 100000 serves as a second face that
        // matches none.
        const std::size_t skip = r.occluders.ids[static_cast<std::size_t>(k) % r.occluders.ids.size()];
        index.relevant(lo, hi, skip, 100000, fast);
        room::Occluders::relevant(r.occluders, r.faces, lo, hi, skip, 100000, slow);
        // The vectors must agree in order too, not just in content.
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
    // The list starts with old entries to show that the call empties it even when there is nothing
    // to find.
    std::vector<std::size_t> out{1, 2};
    index.relevant(V3{0, 0, 0}, V3{4, 3, 3}, 0, 0, out);
    EXPECT_TRUE(out.empty());
}

TEST(OccluderSides, GivesTheIndexsOccludersForEveryPairOfPatches) {
    room::RoomSpec s = test::room_of(test::l_plan(), 2.8);
    s.boxes.push_back(test::box(0, 3.0, 0.5, 4.0, 1.5, 0.0, 0.75));
    s.boxes.push_back(test::box(1, 0.4, 3.0, 1.2, 3.6, 0.7, 0.75));
    s.boxes.push_back(test::box(2, 4.5, 0.2, 5.5, 0.6, 0.0, 2.0));
    s.solids.push_back(test::solid(test::rect(1.3, 0.4, 1.6, 0.7)));
    const room::Room r = test::build_room(s);
    ASSERT_FALSE(r.faces.empty());
    const mesh::Mesh m = mesh::mesh_faces(r.faces, 0.6);
    const OccluderIndex index(r);
    const OccluderSides sides(r.occluders, r.faces, m);
    ASSERT_EQ(sides.occluders(), r.occluders.ids.size());
    std::vector<std::size_t> want, got;
    std::size_t found = 0;
    for (std::size_t i = 0; i < m.patches.size(); ++i) {
        ASSERT_TRUE(sides.covers(i));
        const patch::Patch& a = m.patches[i];
        for (std::size_t j = i + 1; j < m.patches.size(); ++j) {
            const patch::Patch& b = m.patches[j];
            const V3 lo{std::fmin(a.min.x, b.min.x), std::fmin(a.min.y, b.min.y), std::fmin(a.min.z, b.min.z)};
            const V3 hi{std::fmax(a.max.x, b.max.x), std::fmax(a.max.y, b.max.y), std::fmax(a.max.z, b.max.z)};
            index.relevant(lo, hi, a.face, b.face, want);
            // The index clears its own output, but this list is filled by hand and would otherwise
            // keep the last pair's entries.
            got.clear();
            // Bit b stands for r.occluders.ids[b]. The lowest set bit is read and then cleared, so
            // a mask of binary 10100 gives positions 2 and 4, in the ascending order that the
            // comparison with the index needs.
            for (std::uint64_t bits = sides.relevant(i, j); bits != 0; bits &= bits - 1)
                got.push_back(r.occluders.ids[static_cast<std::size_t>(std::countr_zero(bits))]);
            ASSERT_EQ(got, want) << i << " " << j;
            found += want.size();
        }
    }
    // Guards against both sides agreeing on empty lists throughout.
    EXPECT_GT(found, 1000u);
}

TEST(OccluderSides, LeavesOutAPatchWithoutAFiniteBoxAndARoomWithTooManyOccluders) {
    room::RoomSpec s = test::room_of(test::rect(0, 0, 8, 6), 3.0);
    s.boxes.push_back(test::box(0, 3.0, 2.5, 4.0, 3.5, 0.0, 0.75));
    room::Room r = test::build_room(s);
    mesh::Mesh m = mesh::mesh_faces(r.faces, 1.0);
    ASSERT_GT(m.patches.size(), 2u);
    // One NaN in a patch's box costs that patch its entry, while patch 0 keeps its own.
    m.patches[1].max.y = NAN;
    const OccluderSides sides(r.occluders, r.faces, m);
    EXPECT_TRUE(sides.covers(0));
    EXPECT_FALSE(sides.covers(1));
    // An index past the last patch is answered with false.
    EXPECT_FALSE(sides.covers(m.patches.size()));

    room::RoomSpec crowded = test::room_of(test::rect(0, 0, 8, 6), 3.0);
    for (std::size_t k = 0; k < 14; ++k) {
        const double x = 0.5 + static_cast<double>(k % 7), y = 1.0 + 2.0 * static_cast<double>(k / 7);
        crowded.boxes.push_back(test::box(k, x, y, x + 0.5, y + 0.5, 0.0, 0.75));
    }
    const room::Room rc = test::build_room(crowded);
    ASSERT_GT(rc.occluders.ids.size(), OccluderSides::max_occluders);
    const mesh::Mesh mc = mesh::mesh_faces(rc.faces, 1.0);
    const OccluderSides none(rc.occluders, rc.faces, mc);
    // Above the limit no patch is covered at all; a partly filled table would silently lose
    // occluders.
    for (std::size_t p = 0; p < mc.patches.size(); ++p) ASSERT_FALSE(none.covers(p)) << p;
}

}  // namespace
}  // namespace oreth::radiosity::visibility
