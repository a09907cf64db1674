/*
 * Tests the basic 2D and 3D vector functions, signed_area, segment_foot, the two tests for simple
 * polygons, and any_holds_all. is_simple uses a pruned search and is_simple_all_pairs tries every
 * pair of edges; a table fixes the right answers for both, and the slower one then judges the
 * faster on thousands of generated polygons. Disagreement is accepted in a single case, nearly
 * collinear edges far apart, which has its own test. any_holds_all takes points in millimetres
 * against candidate polygons in metres.
 */
#include "geom/poly2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace oreth::geom {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

TEST(Vectors, FollowTheirAlgebra) {
    EXPECT_EQ(cross(P2{1, 0}, P2{0, 1}), 1.0);
    EXPECT_EQ(cross(P2{0, 1}, P2{1, 0}), -1.0);
    EXPECT_EQ(dot(P2{3, 4}, P2{-4, 3}), 0.0);
    EXPECT_EQ(len(P2{3, 4}), 5.0);
    EXPECT_EQ((P2{1, 2} + P2{3, 4} - P2{1, 1}), (P2{3, 5}));
    EXPECT_EQ((P2{1, 2} * 2.0), (P2{2, 4}));
    EXPECT_EQ(cross(V3{1, 0, 0}, V3{0, 1, 0}), (V3{0, 0, 1}));
    EXPECT_EQ(cross(V3{0, 1, 0}, V3{0, 0, 1}), (V3{1, 0, 0}));
    EXPECT_EQ(len(V3{2, 3, 6}), 7.0);
    EXPECT_EQ(unit(V3{0, 0, -4}), (V3{0, 0, -1}));
    // A zero vector has no direction and comes back unchanged; dividing by its length would give
    // not-a-number.
    EXPECT_EQ(unit(V3{}), (V3{}));
}

TEST(SignedArea, IsTheShoelaceSum) {
    EXPECT_EQ(signed_area(std::vector<P2>{{0, 0}, {2, 0}, {2, 3}}), 3.0);
    EXPECT_EQ(signed_area(std::vector<P2>{{0, 0}, {2, 3}, {2, 0}}), -3.0);
    // The empty sum is negative zero. It equals 0.0 in every comparison, so only the sign bit can
    // show a change in how the sum starts.
    EXPECT_TRUE(std::signbit(signed_area({})));
}

TEST(SegmentFoot, ClampsToTheSegmentAndTreatsZeroLengthAsItsStart) {
    const SegmentFoot mid = segment_foot({0.5, 2}, {0, 0}, {1, 0});
    EXPECT_EQ(mid.t, 0.5);
    EXPECT_EQ(mid.distance, 2.0);
    // The point projects to t = 4, past the end, and is clamped to t = 1. The distance is then
    // measured from (1, 0): 3 across and 4 up give 5.
    const SegmentFoot past = segment_foot({4, 4}, {0, 0}, {1, 0});
    EXPECT_EQ(past.t, 1.0);
    EXPECT_EQ(past.distance, 5.0);
    const SegmentFoot zero = segment_foot({3, 4}, {0, 0}, {0, 0});
    EXPECT_EQ(zero.t, 0.0);
    EXPECT_EQ(zero.distance, 5.0);
}

struct SimpleCase {
    std::string name;
    std::vector<P2> points;
    bool simple;
};

// Touching counts as not simple, whether at a repeated point, a vertex on another edge or an
// overlap along a line, while a straight angle is allowed. Two distinct points fail because their
// two edges cover each other; with one point or none there is nothing to cross.
std::vector<SimpleCase> simple_cases() {
    return {
        {"empty", {}, true},
        {"one point", {{1, 1}}, true},
        {"two distinct points", {{0, 0}, {1, 0}}, false},
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, true},
        {"unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
        {"clockwise L", {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}}, true},
        {"straight angle", {{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
        {"bow-tie", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, false},
        {"repeated closing point", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, false},
        {"fold-back spike", {{0, 0}, {2, 0}, {1, 0}, {1, 1}}, false},
        {"figure-eight touch", {{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}}, false},
        {"vertex on another edge", {{0, 0}, {4, 0}, {4, 3}, {2, 0}, {0, 3}}, false},
        {"collinear edges end to end", {{0, 0}, {1, 0}, {1.5, 1}, {1, 0}, {2, 0}, {2, -1}, {0, -1}}, false},
        {"collinear edges apart", {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 0}, {3, 0}, {3, 2}, {0, 2}}, true},
        {"overlapping collinear edges", {{0, 0}, {3, 0}, {3, 1}, {2, 1}, {2, 0}, {1, 0}, {1, 1}, {0, 1}}, false},
    };
}

TEST(IsSimple, AnswersTheTableOfShapes) {
    for (const SimpleCase& c : simple_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_simple(c.points), c.simple);
        EXPECT_EQ(is_simple_all_pairs(c.points), c.simple);
    }
}

/// A star-shaped polygon of n points around the origin: simple by construction.
std::vector<P2> star(std::mt19937_64& rng, std::size_t n, double grid) {
    std::uniform_real_distribution<double> radius(0.5, 1.5);
    std::vector<double> angles(n);
    std::uniform_real_distribution<double> turn(0.0, 2.0 * std::numbers::pi);
    for (double& a : angles) a = turn(rng);
    std::sort(angles.begin(), angles.end());
    std::vector<P2> p;
    for (double a : angles) {
        const double r = radius(rng);
        P2 q{r * std::cos(a), r * std::sin(a)};
        // Rounding to a coarse grid makes points coincide and edges line up or touch, cases that
        // freely drawn coordinates would hardly ever produce.
        if (grid > 0.0) q = {std::round(q.x / grid) * grid, std::round(q.y / grid) * grid};
        p.push_back(q);
    }
    return p;
}

/// A comb: many teeth whose bases lie on one line, rich in collinear edges far apart.
std::vector<P2> comb(std::size_t teeth, double gap) {
    // Tooth k stands on y = 0 from x = k to k + 1 - gap, and the next begins at k + 1. With gap 0
    // the foot of one tooth meets the start of the next, so the outline touches itself. The result
    // has 4 * teeth + 3 points.
    std::vector<P2> p{{0, -1}};
    for (std::size_t k = 0; k < teeth; ++k) {
        const double x = static_cast<double>(k);
        p.push_back({x, 0});
        p.push_back({x, 1});
        p.push_back({x + 1 - gap, 1});
        p.push_back({x + 1 - gap, 0});
    }
    p.push_back({static_cast<double>(teeth), 0});
    p.push_back({static_cast<double>(teeth), -1});
    return p;
}

TEST(IsSimple, PrunedSearchAgreesWithEveryPairOnRandomPolygons) {
    std::mt19937_64 rng(20240611);
    std::uniform_int_distribution<std::size_t> count(3, 120);
    std::size_t simple = 0;
    std::size_t total = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::size_t n = count(rng);
        // Three grids here and four kinds of disturbance below share no common factor, so every
        // pairing turns up within twelve rounds.
        const double grid = round % 3 == 0 ? 0.0 : (round % 3 == 1 ? 0.05 : 0.25);
        std::vector<P2> p = star(rng, n, grid);
        // Disturb some polygons: swap two points, or copy one point onto another.
        std::uniform_int_distribution<std::size_t> pick(0, n - 1);
        // Both picks may be the same index, which leaves the polygon as it was. That does no harm,
        // because the expected answer is worked out afterwards from the final points.
        if (round % 4 == 1) std::swap(p[pick(rng)], p[pick(rng)]);
        if (round % 4 == 2) p[pick(rng)] = p[pick(rng)];
        const bool expected = is_simple_all_pairs(p);
        ASSERT_EQ(is_simple(p), expected) << "round " << round << " n " << n;
        simple += expected ? 1 : 0;
        ++total;
    }
    // Both answers occur often enough for the comparison to mean something.
    EXPECT_GT(simple, total / 10);
    // Of 3000 rounds, more than 300 and fewer than 2700 must be simple; a test that gave one
    // answer throughout could otherwise pass.
    EXPECT_LT(simple, total - total / 10);
}

TEST(IsSimple, PrunedSearchAgreesOnCombsAndTheirTouches) {
    for (double gap : {0.5, 0.1, 1e-6, 0.0}) {
        SCOPED_TRACE(gap);
        std::vector<P2> p = comb(40, gap);
        EXPECT_EQ(is_simple(p), is_simple_all_pairs(p));
        EXPECT_EQ(is_simple(p), gap > 0.0);
        // A tooth tip pushed down onto the base line of its neighbour's gap.
        p[10].y = 0.0;
        EXPECT_EQ(is_simple(p), is_simple_all_pairs(p));
    }
}

// Two edges a metre apart on one line, the second tilted by 9e-11 m: every-pair testing lets the
// orientation dead band join them (a vertex "on" the other edge's line, each way) although they
// neither cross nor touch. The pruned search never pairs edges that far apart and keeps the
// polygon simple.
TEST(IsSimple, DoesNotJoinNearlyCollinearEdgesFarApart) {
    std::vector<P2> p{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 0}, {3, 9e-11}, {3, 2}};
    // Adds 39 points along y = 2, from x = 2.925 down to 0.075, for 46 in all. The closing edge
    // then runs from the last of them to (0, 0), clear of the two edges under test.
    for (int k = 1; k < 40; ++k) p.push_back({3.0 - 3.0 * k / 40.0, 2});
    EXPECT_TRUE(is_simple(p));
    EXPECT_FALSE(is_simple_all_pairs(p));
    // Without the tilt both edges lie exactly on y = 0, one over x from 0 to 1 and the other from
    // 2 to 3. Collinear edges that are apart do not touch, and both searches agree on that.
    p[5].y = 0.0;
    EXPECT_TRUE(is_simple(p));
    EXPECT_TRUE(is_simple_all_pairs(p));
}

// Whether such a polygon is simple has no obvious answer, so the test asks only that both
// functions say the same. Not-a-number and infinity are tried in turn at the same point.
TEST(IsSimple, NotFiniteCoordinatesTakeTheDirectSearch) {
    std::mt19937_64 rng(7);
    std::vector<P2> p = star(rng, 50, 0.0);
    p[3].x = std::nan("");
    EXPECT_EQ(is_simple(p), is_simple_all_pairs(p));
    p[3].x = inf;
    EXPECT_EQ(is_simple(p), is_simple_all_pairs(p));
}

TEST(AnyHoldsAll, TakesTheFirstCandidateHoldingEveryPointInMillimetres) {
    const std::vector<std::vector<P2>> cands{
        {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
        {},
        {{0, 0}, {3, 0}, {3, 3}, {0, 3}},
        {{0, 0}, {5, 0}, {5, 5}, {0, 5}},
    };
    struct Case {
        std::string name;
        std::vector<P2> points_mm;
        std::size_t start;
        bool found;
        std::size_t cursor;
    };
    // On success the cursor stands one past the candidate found, so the next call carries on from
    // there; on failure it stands at the end, 4. The empty candidate at index 1 holds no point and
    // is passed over, yet it is accepted when there are no points to hold. A point half a
    // millimetre outside still counts as held, one two millimetres outside does not.
    const std::vector<Case> cases{
        {"inside the first", {{500, 500}}, 0, true, 1},
        {"half a millimetre outside the first", {{500, -0.5}}, 0, true, 1},
        {"two millimetres below every candidate", {{500, -2}}, 0, false, 4},
        {"two millimetres right of the first", {{1002, 500}}, 0, true, 3},
        {"needs the third", {{500, 500}, {2500, 2500}}, 0, true, 3},
        {"needs the fourth", {{4000, 4000}}, 0, true, 4},
        {"held by none", {{9000, 9000}}, 0, false, 4},
        {"resumes after the cursor", {{500, 500}}, 1, true, 3},
        {"infinite coordinate", {{inf, 500}}, 0, false, 4},
        {"not a number", {{std::nan(""), 500}}, 0, false, 4},
        {"no points takes the first remaining", {}, 1, true, 2},
        {"no points and no candidates left", {}, 4, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t cursor = c.start;
        EXPECT_EQ(any_holds_all(cands, cursor, c.points_mm), c.found);
        EXPECT_EQ(cursor, c.cursor);
    }
    // The form without a cursor searches from the first candidate, and with no candidates the
    // answer is false.
    EXPECT_FALSE(any_holds_all({}, std::vector<P2>{{0, 0}}));
    EXPECT_TRUE(any_holds_all(cands, std::vector<P2>{{4000, 4000}}));
}

}  // namespace
}  // namespace oreth::geom
