/*
 * Checks the face hierarchy of World against slow reference queries that test faces one by one.
 * The references apply the same numeric cut-offs and the same tie rule, the earliest face in leaf
 * order, so results are compared for exact equality rather than closeness. Small scenes with
 * hand-worked answers pin down node layout, ordering and the ends of ranges. Seeded random scenes
 * then send rays and segments through both paths, many aimed at edges, corners and coincident
 * faces where a wrong rule would show. Several tests also count how often the special case
 * occurred, so that they cannot pass without meeting it.
 */
#include "world/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "base/parallel.h"
#include "support/world_scene.h"

namespace oreth::world {
namespace {

using geom::V3;
using room::Face;
using room::FaceKind;
using testing::rect_face;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Every face tested in leaf order, a later face needing a strictly smaller t.
std::optional<Hit> scan_hit(const World& w, V3 o, V3 d, double t_max) {
    // Starts at the caller's bound and shrinks with each hit. As the comparison below is strict, a
    // face at exactly t_max is not a hit.
    double best = t_max;
    std::optional<Hit> out;
    for (const std::uint32_t f : w.order()) {
        const Face& face = w.faces()[f];
        const double nd = dot(face.normal, d);
        // A ray this close to parallel with the plane is skipped before the division, which could
        // otherwise yield an infinite or meaningless t.
        if (std::fabs(nd) < 1e-15) continue;
        const double t = dot(face.normal, face.origin - o) / nd;
        // The lower limit drops the face a ray starts on, where t is about 0. Written as a negated
        // range, the test also rejects a NaN t.
        if (!(1e-9 < t && t < best)) continue;
        const V3 rel = (o + d * t) - face.origin;
        if (!face.contains(dot(rel, face.u), dot(rel, face.v))) continue;
        best = t;
        out = Hit{f, t};
    }
    return out;
}

// Slab test: intersects the ray's t ranges inside the three pairs of box planes with [0, upper].
// `inv` holds the reciprocals of the direction's components.
bool box_passes(const BvhNode& n, V3 o, V3 inv, double upper) {
    double lower = 0.0;
    const double os[3] = {o.x, o.y, o.z}, is[3] = {inv.x, inv.y, inv.z};
    const double mn[3] = {n.min.x, n.min.y, n.min.z}, mx[3] = {n.max.x, n.max.y, n.max.z};
    for (int a = 0; a < 3; ++a) {
        // A zero direction component has an infinite reciprocal, and an origin lying on a box
        // plane would then give 0 times infinity, a NaN. Such an axis is decided by whether the
        // origin lies between the planes, ends included.
        if (std::isinf(is[a])) {
            if (!(os[a] >= mn[a] && os[a] <= mx[a])) return false;
            continue;
        }
        const double t1 = (mn[a] - os[a]) * is[a], t2 = (mx[a] - os[a]) * is[a];
        lower = std::max(lower, std::min(t1, t2));
        upper = std::min(upper, std::max(t1, t2));
        // Only an empty range fails; one that has shrunk to a single t still passes, so flat or
        // barely touched boxes are kept.
        if (upper < lower) return false;
    }
    return true;
}

// The plain depth-first walk, left child first, boxes tested against [0, best] when popped.
std::optional<Hit> walk_hit(const World& w, V3 o, V3 d, double t_max) {
    // A world without faces has no root, so index 0 must not be put on the stack.
    if (w.nodes().empty()) return std::nullopt;
    const V3 inv{1.0 / d.x, 1.0 / d.y, 1.0 / d.z};
    std::vector<std::uint32_t> stack{0};
    double best = t_max;
    std::optional<Hit> out;
    while (!stack.empty()) {
        const std::uint32_t i = stack.back();
        stack.pop_back();
        const BvhNode& n = w.nodes()[i];
        // Testing at the pop rather than at the push lets hits found in the meantime shorten the
        // range and discard more boxes.
        if (!box_passes(n, o, inv, best)) continue;
        // A count of 0 marks an inner node: its left child is the next node and `first` is the
        // index of its right child. The right child is pushed first so that the left is popped
        // first, which visits leaves in the sequence of order() and keeps the tie rule the same as
        // in scan_hit.
        if (n.count == 0) {
            stack.push_back(n.first);
            stack.push_back(i + 1);
            continue;
        }
        for (std::uint32_t k = n.first; k < n.first + n.count; ++k) {
            const std::uint32_t f = w.order()[k];
            const Face& face = w.faces()[f];
            const double nd = dot(face.normal, d);
            if (std::fabs(nd) < 1e-15) continue;
            const double t = dot(face.normal, face.origin - o) / nd;
            if (!(1e-9 < t && t < best)) continue;
            const V3 rel = (o + d * t) - face.origin;
            if (!face.contains(dot(rel, face.u), dot(rel, face.v))) continue;
            best = t;
            out = Hit{f, t};
        }
    }
    return out;
}

// Needs no leaf order, since one crossing settles the answer whichever face supplies it. What
// counts as a crossing at the segment's ends is left to Face::crossed_by.
bool scan_blocked(const World& w, V3 p, V3 q) {
    for (const Face& f : w.faces()) {
        if (f.crossed_by(p, q)) return true;
    }
    return false;
}

Face floor_square(double z, double x0 = 0.0, double size = 1.0) {
    return rect_face(FaceKind::Floor, {x0, 0, z}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, size, size);
}

TEST(World, EmptyWorldHitsNothingAndBlocksNothing) {
    const World w({});
    EXPECT_TRUE(w.nodes().empty());
    EXPECT_FALSE(w.hit({0, 0, 0}, {0, 0, 1}, kInf).has_value());
    EXPECT_FALSE(w.blocked({0, 0, -1}, {0, 0, 1}));
}

TEST(World, FourFacesMakeOneLeafAndFiveMakeTwo) {
    std::vector<Face> four;
    for (int i = 0; i < 4; ++i) four.push_back(floor_square(i));
    const World w4(four);
    ASSERT_EQ(w4.nodes().size(), 1u);
    EXPECT_EQ(w4.nodes()[0].count, 4u);

    four.push_back(floor_square(4));
    const World w5(std::move(four));
    // Five faces split by halving the count, 5 / 2 = 2 on the left and 3 on the right, giving a
    // root and two leaves. In the root `first` is a node index, here the right child at 2; in the
    // right leaf it is a position in order(), also 2 because the left leaf takes positions 0 and
    // 1.
    ASSERT_EQ(w5.nodes().size(), 3u);
    EXPECT_EQ(w5.nodes()[0].count, 0u);
    EXPECT_EQ(w5.nodes()[0].first, 2u);
    EXPECT_EQ(w5.nodes()[1].count, 2u);
    EXPECT_EQ(w5.nodes()[2].count, 3u);
    EXPECT_EQ(w5.nodes()[2].first, 2u);
}

TEST(World, FacesWithEqualCentresAreOrderedByIndex) {
    std::vector<Face> faces;
    for (int i = 0; i < 9; ++i) faces.push_back(floor_square(1.0));
    // Equal centres give the sort nothing to go by, so the face index must decide; otherwise the
    // order, and with it the winner of a tie, would be arbitrary.
    const World w(std::move(faces));
    const std::vector<std::uint32_t> expected{0, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(w.order(), expected);
    // Nine copies of one face: the earliest in leaf order keeps the hit.
    const auto h = w.hit({0.5, 0.5, 3}, {0, 0, -1}, kInf);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->face, 0u);
    EXPECT_EQ(h->t, 2.0);
}

TEST(World, SplitsAlongTheAxisOfWidestCentreSpread) {
    std::vector<Face> faces;
    // Centres spread 4 m along y and 0 along x: the split sorts by y, reversing the list.
    for (int i = 0; i < 5; ++i) faces.push_back(rect_face(FaceKind::Floor, {0, 4.0 - i, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.5, 0.5));
    const World w(std::move(faces));
    const std::vector<std::uint32_t> expected{4, 3, 2, 1, 0};
    EXPECT_EQ(w.order(), expected);
}

TEST(World, RayStartingOnAFaceReportsTheNextFace) {
    // The ray below starts in the plane of face 0, whose t of 0 is under the 1e-9 limit, so the
    // answer is face 1, 2 m further on.
    const World w({floor_square(0.0), floor_square(2.0)});
    const auto h = w.hit({0.5, 0.5, 0.0}, {0, 0, 1}, kInf);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->face, 1u);
    EXPECT_EQ(h->t, 2.0);
    EXPECT_FALSE(w.hit({0.5, 0.5, 0.0}, {0, 0, 1}, 2.0).has_value());  // t must stay below t_max
}

TEST(World, RayInsideAFacePlaneNeverHitsIt) {
    const World w({floor_square(0.0)});
    EXPECT_FALSE(w.hit({-1, 0.5, 0.0}, {1, 0, 0}, kInf).has_value());
    // Here the direction's component along the normal is 1e-16, under the 1e-15 cut-off, so the
    // ray counts as parallel although it is not exactly so.
    EXPECT_FALSE(w.hit({-1, 0.5, 1e-20}, {1, 0, 1e-16}, kInf).has_value());
}

TEST(World, AxisParallelRayOutsideTheBoxMissesWhateverElse) {
    const World w({floor_square(0.0)});
    // The direction is zero along x and y, so those axes are decided by the origin alone: x = 2
    // lies outside the square's 0 to 1.
    EXPECT_FALSE(w.hit({2, 0.5, 1}, {0, 0, -1}, kInf).has_value());
    EXPECT_TRUE(w.hit({0.5, 0.5, 1}, {0, 0, -1}, kInf).has_value());
}

// hit() ignores which way the normal points; only hit_facing() tells front from back.
TEST(World, EitherSideOfAFaceCounts) {
    const World w({floor_square(1.0)});
    EXPECT_TRUE(w.hit({0.5, 0.5, 0}, {0, 0, 1}, kInf).has_value());
    EXPECT_TRUE(w.hit({0.5, 0.5, 2}, {0, 0, -1}, kInf).has_value());
}

TEST(World, SegmentEndingOnAFaceIsNotBlocked) {
    const World w({floor_square(1.0)});
    // The square lies at z = 1. A segment running through to z = 2 is blocked, while one that ends
    // exactly on the plane, one that stops short of it and one that passes beside the square are
    // not.
    EXPECT_TRUE(w.blocked({0.5, 0.5, 0}, {0.5, 0.5, 2}));
    EXPECT_FALSE(w.blocked({0.5, 0.5, 0}, {0.5, 0.5, 1}));
    EXPECT_FALSE(w.blocked({0.5, 0.5, 0}, {0.5, 0.5, 0.5}));
    EXPECT_FALSE(w.blocked({2, 0.5, 0}, {2, 0.5, 2}));
}

TEST(World, NodeBoxesAreTheirFacesBoxesWidened) {
    const World w(testing::furnished_room(40, 8));
    // Walks the tree with the range [lo, hi) of order() that each node should cover, recomputing
    // the box from the faces themselves. The lambda receives itself as `self` because it cannot
    // otherwise name itself to recurse.
    const auto check = [&](auto&& self, std::uint32_t node, std::uint32_t lo, std::uint32_t hi) -> void {
        V3 mn{kInf, kInf, kInf}, mx{-kInf, -kInf, -kInf};
        for (std::uint32_t k = lo; k < hi; ++k) {
            const Face& f = w.faces()[w.order()[k]];
            mn = {std::min(mn.x, f.min.x), std::min(mn.y, f.min.y), std::min(mn.z, f.min.z)};
            mx = {std::max(mx.x, f.max.x), std::max(mx.y, f.max.y), std::max(mx.z, f.max.z)};
        }
        const BvhNode& n = w.nodes()[node];
        // The margin of 1e-9 on each side is compared exactly, so a change to the widening in
        // World has to be made here too.
        EXPECT_EQ(n.min, (V3{mn.x - 1e-9, mn.y - 1e-9, mn.z - 1e-9}));
        EXPECT_EQ(n.max, (V3{mx.x + 1e-9, mx.y + 1e-9, mx.z + 1e-9}));
        if (n.count > 0) {
            EXPECT_EQ(n.first, lo);
            EXPECT_EQ(n.count, hi - lo);
            return;
        }
        // Must round as the builder does: a range of 5 gives 2 faces to the left and 3 to the
        // right. Any other split would shift every range below it.
        const std::uint32_t mid = lo + (hi - lo) / 2;
        self(self, node + 1, lo, mid);
        self(self, n.first, mid, hi);
    };
    check(check, 0, 0, static_cast<std::uint32_t>(w.faces().size()));
}

TEST(World, DepthStaysNearLogOfFaceCount) {
    for (std::size_t n : {1u, 4u, 5u, 9u, 100u, 1000u, 5000u}) {
        SCOPED_TRACE(n);
        std::vector<Face> faces;
        for (std::size_t i = 0; i < n; ++i) faces.push_back(floor_square(0.001 * static_cast<double>(i)));
        const World w(std::move(faces));
        // Halving the count bounds the depth: for 5000 faces log2 is about 12.3, so at most 13 + 1
        // = 14 levels, and for a single face 1.
        const double bound = std::ceil(std::log2(static_cast<double>(n))) + 1;
        EXPECT_LE(bvh::depth(w.nodes()), bound);
        EXPECT_LE(w.nodes().size(), 2 * n);
    }
}

TEST(World, HitAndBlockedMatchBruteForceInAFurnishedRoom) {
    const World w(testing::furnished_room(160, 42));
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<double> ux(0, testing::kRoomX), uy(0, testing::kRoomY), uz(0, testing::kRoomZ);
    std::normal_distribution<double> g;
    std::uniform_int_distribution<int> pick(0, 5);
    std::size_t hits = 0, ties = 0, blocks = 0;
    for (int i = 0; i < 8000; ++i) {
        V3 o{ux(rng), uy(rng), uz(rng)};
        V3 d{g(rng), g(rng), g(rng)};
        // About two thirds of the draws are bent towards a special case, such as an origin on a
        // face, zero direction components or coordinates on the 0.1 m grid of the furniture; the
        // rest stay general.
        switch (pick(rng)) {
            case 0: o.z = 0.0; break;                                   // starts on the floor
            case 1: d = {0, 0, d.z < 0 ? -1.0 : 1.0}; break;            // vertical: ties with box bottoms
            case 2: d = {d.x, 0, 0}; break;                              // two zero components
            case 3: o = {std::round(o.x * 10) / 10, std::round(o.y * 10) / 10, o.z}; break;  // on box edges
            default: break;
        }
        // The direction is not normalised, so this bound counts in multiples of its length, not in
        // metres. A number is drawn only when i is not a multiple of 3, so altering the condition
        // changes every later ray.
        const double t_max = (i % 3 == 0) ? kInf : 2.0 * uz(rng);
        SCOPED_TRACE(i);
        const auto got = w.hit(o, d, t_max);
        const auto want = scan_hit(w, o, d, t_max);
        ASSERT_EQ(got.has_value(), want.has_value());
        // Checks the reference walk against the scan as well, which shows that the stored nodes
        // and boxes lose no hit even under the simplest traversal.
        ASSERT_EQ(walk_hit(w, o, d, t_max), want);
        if (got) {
            ++hits;
            ASSERT_EQ(got->face, want->face);
            // Comparing bit patterns demands the very same double, so a query that computes t by
            // differently rounded arithmetic fails here.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(got->t), std::bit_cast<std::uint64_t>(want->t));
            // Count rays where another face is hit at the very same t.
            for (std::size_t f = 0; f < w.faces().size(); ++f) {
                if (f == got->face) continue;
                const Face& face = w.faces()[f];
                const double nd = dot(face.normal, d);
                if (std::fabs(nd) < 1e-15 || dot(face.normal, face.origin - o) / nd != got->t) continue;
                const V3 rel = (o + d * got->t) - face.origin;
                if (face.contains(dot(rel, face.u), dot(rel, face.v))) {
                    ++ties;
                    break;
                }
            }
        }
        // Every fourth segment ends exactly on the floor plane, which must not count as a
        // crossing.
        const V3 q{ux(rng), uy(rng), (i % 4 == 0) ? 0.0 : uz(rng)};
        const bool b = w.blocked(o, q);
        ASSERT_EQ(b, scan_blocked(w, o, q));
        blocks += b;
    }
    // Lower limits rather than exact counts, because the standard distributions may yield
    // different sequences in different standard libraries.
    EXPECT_GT(hits, 4000u);
    EXPECT_GT(ties, 40u);  // the tie rule is exercised
    EXPECT_GT(blocks, 400u);
}

TEST(World, ConcurrentQueriesAgreeWithSequentialOnes) {
    const World w(testing::furnished_room(60, 3));
    constexpr std::size_t n = 4096;
    std::vector<std::optional<Hit>> seq(n), par(n);
    auto ray = [](std::size_t i) {
        const double a = 0.001 * static_cast<double>(i);
        // The x and y parts always form a unit vector, so no direction is zero. The rays start at
        // the middle of the room.
        return std::pair<V3, V3>{{6.0, 4.5, 1.5}, {std::cos(a * 7), std::sin(a * 7), std::cos(a * 3)}};
    };
    for (std::size_t i = 0; i < n; ++i) {
        const auto [o, d] = ray(i);
        seq[i] = w.hit(o, d, kInf);
    }
    // Each index writes only its own element of `par`, so the tasks need no lock. The world is
    // shared and only read.
    base::parallel_for(n, [&](std::size_t i) {
        const auto [o, d] = ray(i);
        par[i] = w.hit(o, d, kInf);
    });
    EXPECT_EQ(seq, par);
}

// Rays and segments against brute force over many random draws, plus rays aimed exactly at the
// faces' corner and edge coordinates, where the even-odd rule decides without tolerance.
void expect_matches_brute_force(const World& w, std::uint64_t seed, int draws, const std::vector<V3>& targets) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> ux(-0.5, testing::kRoomX + 0.5), uy(-0.5, testing::kRoomY + 0.5),
        uz(-0.5, testing::kRoomZ + 0.5);
    std::normal_distribution<double> g;
    // With no targets the range is 0 to 0, since size() - 1 would wrap round to a huge value. The
    // draw is then never used.
    std::uniform_int_distribution<std::size_t> pick(0, targets.empty() ? 0 : targets.size() - 1);
    for (int i = 0; i < draws; ++i) {
        const V3 o{ux(rng), uy(rng), uz(rng)};
        V3 d{g(rng), g(rng), g(rng)};
        V3 q{ux(rng), uy(rng), uz(rng)};
        if (!targets.empty() && i % 2 == 0) {
            q = targets[pick(rng)];
            // Makes the target lie at t = 1, inside the 1.5 bound used below for some of the rays.
            // Draws with i % 4 == 2 leave q on the target, testing a segment that ends there.
            d = q - o;
            if (i % 4 == 0) q = o + d * 2.0;  // through the edge point rather than ending on it
        } else if (!targets.empty() && i % 4 == 1) {
            // Along an axis onto the point: the hit's in-plane coordinates come out exact.
            const V3 target = targets[pick(rng)];
            // Successive draws of this kind cycle through the axes: i = 1 uses x, 5 uses y and 9
            // uses z.
            const V3 axis = (i / 4) % 3 == 0 ? V3{1, 0, 0} : ((i / 4) % 3 == 1 ? V3{0, 1, 0} : V3{0, 0, 1});
            // The start lies 0.375 m on one side of the target and q 0.625 m on the other, both
            // exact binary fractions, so the segment passes through the point. This q is used
            // again below with the random origin o.
            const V3 start = target + axis * 0.375;
            q = target - axis * 0.625;
            d = axis * -1.0;
            SCOPED_TRACE("axis");
            const auto want = scan_hit(w, start, d, kInf);
            // A fatal assertion leaves only this helper, which must return void for it to compile;
            // the calling test carries on with its next statement.
            ASSERT_EQ(w.hit(start, d, kInf), want);
            ASSERT_EQ(w.blocked(start, q), scan_blocked(w, start, q));
        }
        SCOPED_TRACE(i);
        const double t_max = (i % 3 == 0) ? 1.5 : kInf;
        const auto want = scan_hit(w, o, d, t_max);
        const auto got = w.hit(o, d, t_max);
        ASSERT_EQ(got.has_value(), want.has_value());
        if (got) {
            ASSERT_EQ(got->face, want->face);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(got->t), std::bit_cast<std::uint64_t>(want->t));
        }
        ASSERT_EQ(w.blocked(o, q), scan_blocked(w, o, q));
    }
}

TEST(World, RectanglesInEveryVertexOrderFollowTheEvenOddRuleOnTheirEdges) {
    // The same 1 m × 0.5 m rectangles with their corners listed from each start and in both
    // turning senses, in planes facing each axis, and the corner coordinates as targets.
    std::vector<Face> faces;
    std::vector<V3> targets;
    const std::vector<geom::P2> corners{{0, 0}, {1, 0}, {1, 0.5}, {0, 0.5}};
    // Each row holds u, v and n as a cyclic shift of the axes, so the normals point along z, x and
    // y in turn.
    const V3 axes[3][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};
    for (int plane = 0; plane < 3; ++plane) {
        for (int start = 0; start < 4; ++start) {
            for (int sense = 0; sense < 2; ++sense) {
                std::vector<geom::P2> outline;
                // For the reversed sense the added 4 keeps the index from going negative: start 1
                // gives corners 1, 0, 3, 2.
                for (int k = 0; k < 4; ++k) outline.push_back(corners[(sense == 0 ? start + k : start + 4 - k) % 4]);
                // Ranges from 0.3 to 3.1 in steps of 0.4, so that the eight rectangles of a plane
                // do not lie on top of each other.
                const double at = 0.4 * (start * 2 + sense) + 0.3;
                const V3 origin{1.0 + at + plane, 1.0 + at, 0.5 + 0.2 * plane};
                const auto& [u, v, n] = axes[plane];
                faces.push_back(Face::make(FaceKind::Furniture, 0, {origin, u, v, n}, outline, {}));
                for (const geom::P2& c : corners) {
                    targets.push_back(faces.back().at(c.x, c.y));
                    // Besides the corner itself, this and the next target are the middles of the
                    // edges that meet there: 0.25 is half the height and 0.5 half the width.
                    targets.push_back(faces.back().at(c.x, 0.25));
                    targets.push_back(faces.back().at(0.5, c.y));
                }
            }
        }
    }
    // Degenerate rectangles: no width, or no height.
    faces.push_back(Face::make(FaceKind::Floor, 0, {{2, 2, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 0}, {0, 0}, {0, 1}, {0, 1}}, {}));
    faces.push_back(Face::make(FaceKind::Floor, 0, {{3, 2, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 0}, {1, 0}, {1, 0}, {0, 0}}, {}));
    // Middles of the two collapsed rectangles, so aimed rays go straight at faces without area.
    targets.push_back({2, 2.5, 1});
    targets.push_back({3.5, 2, 1});
    const World w(std::move(faces));
    expect_matches_brute_force(w, 17, 6000, targets);
}

TEST(World, FacesWithHolesAndGeneralOutlinesMatchBruteForce) {
    std::vector<Face> faces = testing::furnished_room(30, 5);
    std::vector<V3> targets;
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> at(0.5, 8.0), turn(0.0, 6.28);
    for (int i = 0; i < 40; ++i) {
        // Tilted frames, triangles, L shapes, squares with a hole, and a square with an empty hole.
        const double a = turn(rng), b = turn(rng);
        // u is a level unit vector at heading a, v is a unit vector at right angles to it tilted
        // by b, and n is their cross product, so the three form a proper frame for any draw.
        const V3 u{std::cos(a), std::sin(a), 0};
        const V3 v{-std::sin(a) * std::cos(b), std::cos(a) * std::cos(b), std::sin(b)};
        const V3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const V3 origin{at(rng), at(rng) * 0.9, at(rng) * 0.3};
        std::vector<geom::P2> outline;
        std::vector<std::vector<geom::P2>> holes;
        switch (i % 4) {
            case 0: outline = {{0, 0}, {1, 0}, {0.3, 0.8}}; break;
            case 1: outline = {{0, 0}, {1, 0}, {1, 0.4}, {0.4, 0.4}, {0.4, 1}, {0, 1}}; break;
            case 2: outline = {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, holes = {{{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}}}; break;
            default: outline = {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, holes = {{}}; break;
        }
        faces.push_back(Face::make(FaceKind::Fixed, 0, {origin, u, v, n}, outline, holes));
        // Aims at the corners of the first hole as well as the outline's. When there are no holes
        // the outline is listed twice, which only makes its corners likelier targets.
        for (const auto& ring : {outline, holes.empty() ? outline : holes[0]})
            for (const geom::P2& c : ring) targets.push_back(faces.back().at(c.x, c.y));
    }
    // Faces without outline points are never hit.
    faces.push_back(Face::make(FaceKind::Fixed, 0, {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {}, {}));
    const World w(std::move(faces));
    expect_matches_brute_force(w, 23, 6000, targets);
}

TEST(World, LargeWorldMatchesBruteForce) {
    // Over six thousand faces: the hierarchies are built in parallel pieces.
    const World w(testing::furnished_room(1000, 77));
    // Without targets all rays are random. Few are drawn because every one is also scanned against
    // 6 + 6 x 1000 = 6006 faces.
    expect_matches_brute_force(w, 31, 600, {});
    const World again(testing::furnished_room(1000, 77));
    // A second build from the same faces must give the same order and nodes, so the result may not
    // depend on how the parallel pieces were scheduled.
    EXPECT_EQ(again.order(), w.order());
    ASSERT_EQ(again.nodes().size(), w.nodes().size());
    for (std::size_t i = 0; i < w.nodes().size(); ++i) {
        EXPECT_EQ(again.nodes()[i].min, w.nodes()[i].min);
        EXPECT_EQ(again.nodes()[i].first, w.nodes()[i].first);
    }
}

TEST(World, ManyCoincidentFacesKeepTheTieRule) {
    std::vector<Face> faces;
    // Far more equal faces than one leaf holds, so the tie must be settled between leaves and not
    // just within one.
    for (int i = 0; i < 300; ++i) faces.push_back(floor_square(1.0));
    faces.push_back(floor_square(0.5));
    const World w(std::move(faces));
    const auto down = w.hit({0.5, 0.5, 3}, {0, 0, -1}, kInf);
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(*down, scan_hit(w, {0.5, 0.5, 3}, {0, 0, -1}, kInf));
    EXPECT_EQ(down->t, 2.0);
    const auto up = w.hit({0.5, 0.5, 0}, {0, 0, 1}, kInf);
    ASSERT_TRUE(up.has_value());
    // From below, the single square at z = 0.5, added last as index 300, comes before the whole
    // stack at z = 1.
    EXPECT_EQ(up->face, 300u);
    EXPECT_TRUE(w.blocked({0.5, 0.5, 0.75}, {0.5, 0.5, 2}));
}

// The photon tracer's rule by brute force: the nearest hit (leaf order among equal t), unless
// front faces lie within 1e-9 of it; then the earliest of those in leaf order.
std::optional<Hit> scan_facing(const World& w, V3 o, V3 d, double t_max) {
    // The plain nearest hit fixes the window, whichever way its face is turned. No hit here means
    // there is no facing hit either.
    const auto nearest = scan_hit(w, o, d, t_max);
    if (!nearest) return std::nullopt;
    for (const std::uint32_t f : w.order()) {
        const Face& face = w.faces()[f];
        const double nd = dot(face.normal, d);
        // A negative product means the normal points against the ray, that is, the ray meets the
        // front.
        if (!(nd < 0.0) || std::fabs(nd) < 1e-15) continue;
        const double t = dot(face.normal, face.origin - o) / nd;
        if (!(1e-9 < t && t < t_max && t <= nearest->t + 1e-9)) continue;
        const V3 rel = (o + d * t) - face.origin;
        // The first match in leaf order is returned even if a later front face in the window has a
        // smaller t.
        if (face.contains(dot(rel, face.u), dot(rel, face.v))) return Hit{f, t};
    }
    return nearest;
}

// Two rooms side by side sharing a wall of no thickness at x = 4: room A's wall face (normal −x)
// and room B's (normal +x) lie in one plane.
TEST(World, FacingHitTakesTheFrontOfCoincidentFaces) {
    // The two faces share origin and axes and differ only in the normal, which is passed
    // separately and not derived from u and v.
    const Face a_side = rect_face(FaceKind::Wall, {4, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, 4, 3);
    const Face b_side = rect_face(FaceKind::Wall, {4, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 4, 3);
    // Both list orders are tried so that a right answer cannot come from the tie rule alone.
    for (const bool a_first : {true, false}) {
        SCOPED_TRACE(a_first);
        const World w(a_first ? std::vector<Face>{a_side, b_side} : std::vector<Face>{b_side, a_side});
        const std::size_t a = a_first ? 0 : 1;
        const std::size_t b = 1 - a;
        // From room A towards B the face turned to A is met; from B the one turned to B.
        const auto from_a = w.hit_facing({2, 1, 1}, {1, 0, 0}, kInf);
        ASSERT_TRUE(from_a.has_value());
        EXPECT_EQ(from_a->face, a);
        EXPECT_EQ(from_a->t, 2.0);
        const auto from_b = w.hit_facing({6, 1, 1}, {-1, 0, 0}, kInf);
        ASSERT_TRUE(from_b.has_value());
        EXPECT_EQ(from_b->face, b);
        // The plain query keeps its leaf-order tie rule, whichever side that is.
        EXPECT_EQ(w.hit({2, 1, 1}, {1, 0, 0}, kInf), scan_hit(w, {2, 1, 1}, {1, 0, 0}, kInf));
    }
}

TEST(World, FacingHitWindowIsOneNanometre) {
    struct Row {
        double front_offset;  // where the front face lies beyond the back face, metres
        bool front_wins;
    };
    // The ray starts at z = 3 and meets the back face at t = 2 and the front one at 2 plus the
    // offset. Offsets up to 0.9e-9 fall inside the window and 2e-9 falls outside. With -1e-3 the
    // front face is simply the nearer one.
    for (const Row row : {Row{0.0, true}, Row{5e-10, true}, Row{0.9e-9, true}, Row{2e-9, false}, Row{1e-3, false},
                          Row{-1e-3, true}}) {
        SCOPED_TRACE(row.front_offset);
        const Face back = rect_face(FaceKind::Floor, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 1, 1);
        const Face front = rect_face(FaceKind::Floor, {0, 0, 1 - row.front_offset}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 1);
        const World w({back, front});
        const auto got = w.hit_facing({0.5, 0.5, 3}, {0, 0, -1}, kInf);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->face, row.front_wins ? 1u : 0u);
        EXPECT_EQ(got->t, row.front_wins ? 2.0 + row.front_offset : 2.0);
        // A bound that ends before the front face leaves the back face.
        if (row.front_offset > 0.0) {
            // The bound equals the front face's own t, which the strict comparison excludes even
            // when that face lies within the window.
            const auto short_ray = w.hit_facing({0.5, 0.5, 3}, {0, 0, -1}, 2.0 + row.front_offset);
            ASSERT_TRUE(short_ray.has_value());
            EXPECT_EQ(short_ray->face, 0u);
        }
    }
    EXPECT_FALSE(World({floor_square(1.0)}).hit_facing({0.5, 0.5, 3}, {0, 0, 1}, kInf).has_value());
}

TEST(World, FacingHitMatchesBruteForce) {
    // A furnished room (stacked and touching boxes give coincident faces back to back), and a
    // crowd of coincident squares of both orientations, more than the query keeps in view.
    std::vector<Face> crowd;
    for (int i = 0; i < 30; ++i) {
        // Three layers at 0, 4e-10 and 8e-10 above z = 1, all within 1e-9 of one another, so every
        // face is a candidate whichever layer is met first.
        const double z = 1.0 + (i % 3) * 4e-10;
        crowd.push_back(rect_face(FaceKind::Floor, {0, 0, z}, {1, 0, 0}, {0, 1, 0}, {0, 0, (i % 2) ? 1.0 : -1.0}, 1, 1));
    }
    crowd.push_back(floor_square(0.5));
    const World crowded(std::move(crowd));
    for (const V3 d : {V3{0, 0, -1}, V3{0.1, 0.05, -1}, V3{0, 0, 1}}) {
        // Downward rays start above the crowd. The upward one starts at 0.7, between the single
        // square at 0.5 and the crowd, and so meets the crowd from below.
        const V3 o = d.z < 0 ? V3{0.4, 0.4, 3} : V3{0.4, 0.4, 0.7};
        EXPECT_EQ(crowded.hit_facing(o, d, kInf), scan_facing(crowded, o, d, kInf));
    }

    const World w(testing::furnished_room(160, 42));
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> ux(0, testing::kRoomX), uy(0, testing::kRoomY), uz(0, testing::kRoomZ);
    std::normal_distribution<double> g;
    std::size_t changed = 0;
    for (int i = 0; i < 6000; ++i) {
        V3 o{ux(rng), uy(rng), uz(rng)};
        V3 d{g(rng), g(rng), g(rng)};
        if (i % 3 == 0) d = {0, 0, d.z < 0 ? -1.0 : 1.0};  // meets stacked boxes' tops and bottoms
        if (i % 5 == 0) o = {std::round(o.x * 10) / 10, std::round(o.y * 10) / 10, o.z};
        const double t_max = (i % 4 == 0) ? 1.5 : kInf;
        SCOPED_TRACE(i);
        const auto got = w.hit_facing(o, d, t_max);
        ASSERT_EQ(got, scan_facing(w, o, d, t_max));
        // Counts rays whose facing answer differs from the plain one. The plain result can be
        // dereferenced because a facing hit exists only where there is a nearest hit.
        changed += got && *got != *w.hit(o, d, t_max);
    }
    EXPECT_GT(changed, 0u);  // some rays do meet coincident faces
}

TEST(World, WorldOfEmptyFacesHitsNothing) {
    // Unlike the empty world this one does hold a face, and the ray meets its plane at t = 1, but
    // an outline without points contains nothing.
    const World w({Face::make(FaceKind::Floor, 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {}, {})});
    EXPECT_FALSE(w.hit({0, 0, 1}, {0, 0, -1}, kInf).has_value());
    EXPECT_FALSE(w.blocked({0, 0, 1}, {0, 0, -1}));
}

}  // namespace
}  // namespace oreth::world
