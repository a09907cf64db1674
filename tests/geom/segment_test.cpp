/*
 * Checks how outside_of cuts a segment into the pieces that lie outside a set of polygons. A table
 * of segments is compared piece by piece, in order from a to b, within a rounding tolerance. A
 * second test demands bit-exact outer ends, which the tolerance in the first would not notice.
 */
#include "geom/segment.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace oreth::geom {
namespace {

using Pieces = std::vector<std::pair<P2, P2>>;

const std::vector<P2> unit_square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};

TEST(OutsideOf, CutsSegmentsAgainstPolygons) {
    struct Case {
        std::string name;
        std::vector<std::vector<P2>> polys;
        P2 a, b;
        Pieces pieces;
    };
    // A stretch along an edge is removed like one inside, and touching a vertex splits the segment
    // into two pieces that share that point. A zero-length segment survives when there are no
    // polygons, but gives no piece against a polygon, even from outside it at (3, 3).
    const std::vector<Case> cases{
        {"no polygons", {}, {0, 0}, {5, 5}, {{{0, 0}, {5, 5}}}},
        {"no polygons, zero length", {}, {2, 2}, {2, 2}, {{{2, 2}, {2, 2}}}},
        {"zero length against a polygon", {unit_square}, {3, 3}, {3, 3}, {}},
        {"crosses the square", {unit_square}, {-1, 0.5}, {2, 0.5}, {{{-1, 0.5}, {0, 0.5}}, {{1, 0.5}, {2, 0.5}}}},
        {"runs along an edge", {unit_square}, {-1, 0}, {2, 0}, {{{-1, 0}, {0, 0}}, {{1, 0}, {2, 0}}}},
        {"wholly inside", {unit_square}, {0.2, 0.2}, {0.8, 0.8}, {}},
        {"wholly outside", {unit_square}, {2, 0}, {2, 1}, {{{2, 0}, {2, 1}}}},
        {"touches a vertex", {{{0, 0}, {1, 1}, {0, 2}, {-1, 1}}}, {-1, 0}, {1, 0}, {{{-1, 0}, {0, 0}}, {{0, 0}, {1, 0}}}},
        {"an empty polygon rejects nothing", {{}}, {0, 0}, {1, 0}, {{{0, 0}, {1, 0}}}},
        {"two squares", {unit_square, {{2, 0}, {3, 0}, {3, 1}, {2, 1}}}, {-1, 0.5}, {4, 0.5},
         {{{-1, 0.5}, {0, 0.5}}, {{1, 0.5}, {2, 0.5}}, {{3, 0.5}, {4, 0.5}}}},
        {"ends inside", {unit_square}, {-1, 0.5}, {0.5, 0.5}, {{{-1, 0.5}, {0, 0.5}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pieces got = outside_of(c.polys, c.a, c.b);
        // Stops the test on a wrong count, since the loop indexes c.pieces by got's size.
        ASSERT_EQ(got.size(), c.pieces.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first.x, c.pieces[i].first.x, 1e-15);
            EXPECT_NEAR(got[i].first.y, c.pieces[i].first.y, 1e-15);
            EXPECT_NEAR(got[i].second.x, c.pieces[i].second.x, 1e-15);
            EXPECT_NEAR(got[i].second.y, c.pieces[i].second.y, 1e-15);
        }
    }
}

TEST(OutsideOf, EndsAreTheExactSegmentEnds) {
    const P2 a{-0.3, 0.1};
    const P2 b{1.7, 0.9};
    const Pieces got = outside_of(std::vector<std::vector<P2>>{unit_square}, a, b);
    ASSERT_EQ(got.size(), 2u);
    // Compared with ==: an end recomputed as a + t(b - a) could differ from the input in its last
    // bit.
    EXPECT_EQ(got.front().first, a);
    EXPECT_EQ(got.back().second, b);
}

}  // namespace
}  // namespace oreth::geom
