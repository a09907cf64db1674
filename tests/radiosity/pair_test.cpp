/*
 * Holds the fast pair exchange to a slow, direct calculation for pairs of patches in three rooms,
 * comparing doubles for equality rather than within a tolerance. A test builds and meshes a room,
 * makes the site table once with all walls and once with pruned walls, and requires the two to
 * match. The unpruned table then goes to reference() and the pruned one, through Context, to
 * exchange(). Since results must agree to the last bit, the order of the floating-point sums in
 * reference() matters as much as the formula.
 */
#include "radiosity/pair.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "radiosity/formfactor.h"
#include "radiosity/mesh.h"
#include "radiosity/visibility.h"
#include "room/occlude.h"
#include "support/radiosity_rooms.h"

namespace oreth::radiosity::pair {
namespace {

using patch::Patch;

// The pair rule written plainly: the linear occluder scan and the room's restricted sight test,
// as the reference for the indexed, pruned version.
double reference(const mesh::Mesh& m, const room::Room& r, const visibility::SiteTable* table, std::size_t i,
                 std::size_t j) {
    const Patch& pi = m.patches[i];
    const Patch& pj = m.patches[j];
    if (pi.face == pj.face) return 0.0;
    // True if at least one vertex lies more than 1e-9 ahead of the plane through c. A polygon that
    // crosses the plane passes, one lying in it gives products near 0 and fails. It is applied
    // both ways, as each patch must be in front of the other.
    const auto front = [](const std::vector<V3>& poly, const V3& c, const V3& n) {
        return std::any_of(poly.begin(), poly.end(), [&](const V3& v) { return geom::dot(n, v - c) > 1e-9; });
    };
    if (!front(pj.polygon, pi.centroid, pi.normal) || !front(pi.polygon, pj.centroid, pj.normal)) return 0.0;
    // The samples lie on the smaller patch. On equal areas both comparisons are false and s is
    // patch i; settling the tie the other way would move the samples and change the last bits.
    const Patch& s = pj.area < pi.area ? pj : pi;
    const Patch& l = pj.area < pi.area ? pi : pj;
    std::vector<std::size_t> ids;
    const V3 lo{std::fmin(pi.min.x, pj.min.x), std::fmin(pi.min.y, pj.min.y), std::fmin(pi.min.z, pj.min.z)};
    const V3 hi{std::fmax(pi.max.x, pj.max.x), std::fmax(pi.max.y, pj.max.y), std::fmax(pi.max.z, pj.max.z)};
    room::Occluders::relevant(r.occluders, r.faces, lo, hi, s.face, l.face, ids);
    double phi0 = 1.0;
    // The plan table replaces the wall tests when no occluder lies near. An entry of 0 ends the
    // pair here. NaN, the entry of a site without points, fails this comparison and becomes 0 in
    // the final return. Without a table phi0 stays 1.
    if (ids.empty() && table) {
        phi0 = table->values[s.site * table->n + l.site];
        if (phi0 <= 0) return 0.0;
    }
    const double d = std::fmax(geom::len(l.centroid - s.centroid), 1e-9);
    std::vector<V3> xs, clip;
    patch::samples(s, sample_count(s.u_max - s.u_min, d), sample_count(s.v_max - s.v_min, d), r.faces[s.face], xs);
    // The share of the view from x that l fills: its outline less its holes. Rounding can push the
    // difference slightly below zero, hence the clamp. The clip buffer is reused between calls.
    const auto f = [&](const V3& x) {
        double v = formfactor::point_to_polygon(x, s.normal, l.polygon, clip);
        for (const auto& h : l.holes) v -= formfactor::point_to_polygon(x, s.normal, h, clip);
        return std::max(v, 0.0);
    };
    const room::Restricted sight(r.outline, r.faces, ids);
    double g = 0.0;
    if (ids.empty()) {
        double sum = 0.0;
        for (const V3& x : xs) sum += f(x);
        g = phi0 * sum / static_cast<double>(xs.size());
    } else if (xs.size() == 1) {
        // A cheap probe comes first, pairing the samples of s from the front with those of l from
        // the back: with 4 and 4 these are (0,3), (1,2), (2,1), (3,0). If at least two probes
        // agree fully, their answer stands. A mixed result, or a single probe, leads to the full
        // count, 16 pairs here.
        const std::size_t m2 = std::min(s.samples.size(), l.samples.size());
        std::size_t seen = 0;
        for (std::size_t k = 0; k < m2; ++k) seen += sight.visible(s.samples[k], l.samples[l.samples.size() - 1 - k]);
        double fraction;
        if (m2 >= 2 && seen == 0) fraction = 0.0;
        else if (m2 >= 2 && seen == m2) fraction = 1.0;
        else {
            // The probes are among the pairs counted next, so the counter restarts.
            seen = 0;
            for (const V3& a : s.samples)
                for (const V3& b : l.samples) seen += sight.visible(a, b);
            fraction = static_cast<double>(seen) / static_cast<double>(std::max<std::size_t>(s.samples.size() * l.samples.size(), 1));
        }
        g = f(xs[0]) * fraction;
    } else {
        double sum = 0.0;
        for (const V3& x : xs) {
            const double fx = f(x);
            // A sample that receives nothing needs no sight tests, but it still counts in the
            // division by xs.size() below.
            if (fx <= 0) continue;
            std::size_t seen = 0;
            // The start is lifted 1e-6 off the surface of s, so the segment does not begin in the
            // plane of its own face.
            for (const V3& b : l.samples) seen += sight.visible(x + s.normal * 1e-6, b);
            sum += fx * (static_cast<double>(seen) / static_cast<double>(std::max<std::size_t>(l.samples.size(), 1)));
        }
        g = sum / static_cast<double>(xs.size());
    }
    // The mean factor times the area of s is the same quantity seen from either patch. The
    // comparison also turns NaN into 0.
    return g > 0 ? g * s.area : 0.0;
}

// Compares every pair of the mesh with the plain rule, bit for bit; returns the number of pairs
// that exchange light.
std::size_t expect_every_pair_plain(const room::Room& r, const mesh::Mesh& m, const visibility::SiteTable* plain,
                                    const Context& ctx) {
    // One Scratch serves all pairs, so leftovers from an earlier pair would show up as a mismatch.
    Scratch s;
    std::size_t nonzero = 0;
    for (std::size_t i = 0; i < m.patches.size(); ++i)
        for (std::size_t j = i + 1; j < m.patches.size(); ++j) {
            const double want = reference(m, r, plain, i, j);
            const double got = exchange(ctx, i, j, s);
            EXPECT_EQ(got, want) << i << " " << j;
            // One mismatch is enough to fail; stopping avoids a message for thousands of further
            // pairs.
            if (got != want) return nonzero;
            nonzero += want > 0;
        }
    return nonzero;
}

TEST(Exchange, AgreesBitForBitWithThePlainPairRuleInAFurnishedLShapedRoom) {
    // Near the origin, and 20 km away, where the side table keeps no frame coordinates and every
    // crossing goes to the exact test.
    for (const double dx : {0.0, 2e4}) {
        SCOPED_TRACE(dx);
        std::vector<geom::P2> plan = test::l_plan();
        for (geom::P2& p : plan) p.x += dx;
        room::RoomSpec spec = test::room_of(plan, 2.8);
        spec.boxes.push_back(test::box(0, dx + 3.0, 0.5, dx + 4.0, 1.5, 0.0, 0.75));
        spec.boxes.push_back(test::box(1, dx + 0.4, 3.0, dx + 1.2, 3.6, 0.7, 0.75));
        spec.prisms.push_back(test::prism(0, test::rect(dx + 4.5, 1.0, dx + 5.0, 1.5), 1.0, 1.6));
        spec.solids.push_back(test::solid(test::rect(dx + 1.3, 0.4, dx + 1.6, 0.7)));
        spec.apertures.push_back(test::aperture(0, 0, 1.0, 2.5, 0.9, 2.1));
        const room::Room r = test::build_room(spec);
        ASSERT_FALSE(r.faces.empty());
        const mesh::Mesh m = mesh::mesh_faces(r.faces, 0.7);
        const visibility::PlanWalls walls(r.outline, m);
        // At least one wall must have been dropped, or comparing the two tables would prove
        // nothing.
        EXPECT_LT(walls.edges(), r.outline.points.size());
        const auto plain = visibility::site_visibility(r.outline, m.sites);
        const auto pruned = visibility::site_visibility(r.outline, m.sites, walls);
        ASSERT_TRUE(plain && pruned);
        EXPECT_EQ(plain->values, pruned->values);
        const visibility::OccluderIndex index(r);
        // The context receives the address of the table inside pruned, which therefore has to
        // outlive it.
        const Context ctx{m, r, &*pruned, index, walls};
        // Every pair goes through the mesh's side table here.
        for (std::size_t p = 0; p < m.patches.size(); ++p) ASSERT_TRUE(ctx.sides.covers(p)) << p;
        EXPECT_GT(expect_every_pair_plain(r, m, &*plain, ctx), 1000u);
    }
}

TEST(Exchange, AgreesBitForBitWithThePlainPairRuleInARoomWithMoreOccludersThanTheSideTableHolds) {
    room::RoomSpec spec = test::room_of(test::l_plan(), 2.8);
    for (std::size_t k = 0; k < 14; ++k) {
        // Two rows of seven boxes. For k = 9 the remainder is 2 and the quotient 1, so the box
        // starts at x = 3.3, y = 1.1 and is 0.4 high.
        const double x = 2.3 + 0.5 * static_cast<double>(k % 7), y = 0.2 + 0.9 * static_cast<double>(k / 7);
        spec.boxes.push_back(test::box(k, x, y, x + 0.3, y + 0.5, 0.0, 0.4 + 0.1 * static_cast<double>(k % 3)));
    }
    spec.solids.push_back(test::solid(test::rect(0.8, 3.5, 1.1, 3.8)));
    const room::Room r = test::build_room(spec);
    ASSERT_GT(r.occluders.ids.size(), visibility::OccluderSides::max_occluders);
    const mesh::Mesh m = mesh::mesh_faces(r.faces, 0.8);
    const visibility::PlanWalls walls(r.outline, m);
    const auto plain = visibility::site_visibility(r.outline, m.sites);
    const auto pruned = visibility::site_visibility(r.outline, m.sites, walls);
    ASSERT_TRUE(plain && pruned);
    const visibility::OccluderIndex index(r);
    const Context ctx{m, r, &*pruned, index, walls};
    // Patch 0 has no side table entry, so its pairs need another source of occluders.
    EXPECT_FALSE(ctx.sides.covers(0));
    EXPECT_GT(expect_every_pair_plain(r, m, &*plain, ctx), 1000u);
}

TEST(Exchange, AgreesBitForBitWithThePlainPairRuleInARoomWithMoreWallsThanOneWordOfSides) {
    room::RoomSpec spec = test::room_of(test::saw_plan(), 2.5);
    spec.boxes.push_back(test::box(0, 8.0, 1.5, 9.5, 2.5, 0.0, 0.75));
    const room::Room r = test::build_room(spec);
    ASSERT_FALSE(r.faces.empty());
    const mesh::Mesh m = mesh::mesh_faces(r.faces, 1.2);
    const visibility::PlanWalls walls(r.outline, m);
    // Without this condition the test would repeat the path that the smaller plans already take.
    ASSERT_FALSE(walls.sided());
    const auto plain = visibility::site_visibility(r.outline, m.sites);
    const auto pruned = visibility::site_visibility(r.outline, m.sites, walls);
    ASSERT_TRUE(plain && pruned);
    const visibility::OccluderIndex index(r);
    const Context ctx{m, r, &*pruned, index, walls};
    EXPECT_TRUE(ctx.plan_first.empty());
    EXPECT_GT(expect_every_pair_plain(r, m, &*plain, ctx), 1000u);
}

}  // namespace
}  // namespace oreth::radiosity::pair
