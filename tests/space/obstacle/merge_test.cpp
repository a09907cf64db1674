#include "space/obstacle/merge.h"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "support/room_builders.h"

namespace oreth::space::obstacle {
namespace {

using geom::P2;
using geom::boolean::BoolOp;

/// A random star-shaped polygon of n points around (cx, cy), either orientation.
std::vector<P2> star(std::mt19937_64& rng, double cx, double cy, double r, int n, bool cw) {
    std::uniform_real_distribution<double> radius(0.4 * r, r);
    std::vector<P2> out;
    for (int k = 0; k < n; ++k) {
        const double a = 2.0 * 3.141592653589793 * k / n;
        const double q = radius(rng);
        out.push_back(P2{cx + q * std::cos(a), cy + q * std::sin(a)});
    }
    if (cw) std::reverse(out.begin(), out.end());
    return out;
}

// The box test must never change an answer: compare with the full operation on pairs that lie
// apart, close, touching and overlapping, for all three operations.
TEST(MergeCombine, GivesExactlyTheFullOperationsAnswer) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> offset(-3.0, 3.0);
    int apart = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const auto a = star(rng, 0.0, 0.0, 1.0, 3 + trial % 9, trial % 2 == 0);
        const auto b = star(rng, offset(rng), offset(rng) * 0.5, 0.8, 3 + trial % 7, trial % 3 == 0);
        for (const BoolOp op : {BoolOp::Union, BoolOp::Intersection, BoolOp::Difference}) {
            SCOPED_TRACE(trial);
            const auto full = geom::boolean::combine(a, b, op);
            const auto boxed = merge::combine(a, b, op);
            EXPECT_EQ(full, boxed);
        }
        double ax = -1e9, bx = 1e9;
        for (const P2 p : a) ax = std::fmax(ax, p.x);
        for (const P2 p : b) bx = std::fmin(bx, p.x);
        apart += ax < bx;
    }
    EXPECT_GT(apart, 30);  // the cheap path was taken often enough to mean something
}

TEST(MergeCombine, MatchesOnDegenerateAndBarelySeparatedInputs) {
    const auto square = test::rect(0, 0, 1, 1);
    const std::vector<std::vector<P2>> others = {
        test::rect(1.000002, 0, 2, 1),                             // 2 µm apart
        test::rect(1, 0, 2, 1),                                    // sharing an edge
        test::rect(3, 3, 3.0000001, 3.0000001),                    // collapses on the grid
        {{3, 3}, {4, 3}, {5, 3}, {4, 4}, {3, 4}, {4, 3.5}, {3, 3}},  // repeated points, far away
    };
    for (std::size_t i = 0; i < others.size(); ++i) {
        for (const BoolOp op : {BoolOp::Union, BoolOp::Intersection, BoolOp::Difference}) {
            SCOPED_TRACE(i);
            EXPECT_EQ(geom::boolean::combine(square, others[i], op), merge::combine(square, others[i], op));
            EXPECT_EQ(geom::boolean::combine(others[i], square, op), merge::combine(others[i], square, op));
        }
    }
}

TEST(Crosses, CountsOnlyProperCrossings) {
    EXPECT_TRUE(merge::crosses({0, 0}, {2, 2}, {0, 2}, {2, 0}));
    EXPECT_FALSE(merge::crosses({0, 0}, {1, 1}, {1, 1}, {2, 0}));   // touching at an end
    EXPECT_FALSE(merge::crosses({0, 0}, {2, 0}, {1, 0}, {3, 0}));   // collinear overlap
    EXPECT_FALSE(merge::crosses({0, 0}, {1, 0}, {2, -1}, {2, 1}));  // apart
}

TEST(Clip, KeepsAPolygonWellInsideAndCutsOneAcrossTheBoundary) {
    const auto outline = geom::Outline::make(test::rect(0, 0, 6, 4));
    const auto inside = test::rect(1, 1, 2, 2);
    auto kept = merge::clip(inside, outline);
    ASSERT_TRUE(kept.has_value());
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ((*kept)[0], inside);

    auto cut = merge::clip(test::rect(5, 1, 7, 2), outline);
    ASSERT_EQ(cut->size(), 1u);
    EXPECT_NEAR(merge::area_of(std::vector<geom::boolean::Ring>{(*cut)[0]}), 1.0, 1e-12);
    EXPECT_TRUE(merge::clip(test::rect(7, 1, 8, 2), outline)->empty());

    // Inside every vertex, but crossing the notch of an L-shaped room: cut into two.
    const auto ell = geom::Outline::make({{0, 0}, {4, 0}, {4, 4}, {3, 4}, {3, 1}, {1, 1}, {1, 4}, {0, 4}});
    auto across = merge::clip(test::rect(0.5, 3, 3.5, 3.5), ell);
    ASSERT_TRUE(across.has_value());
    EXPECT_EQ(across->size(), 2u);
}

}  // namespace
}  // namespace oreth::space::obstacle
