/*
 * Tests two polygon clippers: clip_front keeps the part of a 3D polygon in front of a plane given
 * by a point and a normal, and clip_rect keeps the part of a 2D polygon within an axis-aligned
 * box. clip_front writes into a vector owned by the caller and replaces what was there, so the
 * tests reuse one vector across calls. Expected corners and areas are small exact numbers,
 * compared without tolerance for the most part.
 */
#include "geom/clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace oreth::geom {
namespace {

TEST(ClipFront, KeepsTheFrontPartOfATriangle) {
    const std::vector<V3> tri{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    std::vector<V3> out{{9, 9, 9}};
    // The plane x = 1 faces +x and cuts off (0, 0, 0). The two crossings are (1, 0, 0) and (1, 1,
    // 0), in the order of the triangle's edges, and the old (9, 9, 9) must be gone.
    clip_front(tri, {1, 0, 0}, {1, 0, 0}, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], (V3{1, 0, 0}));
    EXPECT_EQ(out[1], (V3{2, 0, 0}));
    EXPECT_EQ(out[2], (V3{1, 1, 0}));
}

TEST(ClipFront, TriangleOnThePlaneStaysAndOneBehindVanishes) {
    const std::vector<V3> tri{{0, 0, 1}, {2, 0, 1}, {0, 2, 1}};
    std::vector<V3> out;
    clip_front(tri, {0, 0, 1}, {0, 0, 1}, out);
    EXPECT_EQ(out, tri);
    clip_front(tri, {0, 0, 2}, {0, 0, 1}, out);
    EXPECT_TRUE(out.empty());
    clip_front({}, {0, 0, 0}, {0, 0, 1}, out);
    EXPECT_TRUE(out.empty());
}

TEST(ClipFront, NotANumberSideCountsAsOutside) {
    const std::vector<V3> tri{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    std::vector<V3> out;
    // A not-a-number normal makes every side value not-a-number, and ordered comparisons with that
    // are false, so no point passes as being in front.
    clip_front(tri, {0, 0, 0}, {std::nan(""), 0, 0}, out);
    EXPECT_TRUE(out.empty());
}

double area(const std::vector<P2>& p) { return std::fabs(signed_area(p)); }

TEST(ClipRect, BoxInsideThePolygonComesBackInItsWinding) {
    const std::vector<P2> big{{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
    const std::vector<P2> ccw = clip_rect(big, 0, 0, 1, 2);
    ASSERT_EQ(ccw.size(), 4u);
    EXPECT_EQ(area(ccw), 2.0);
    EXPECT_GT(signed_area(ccw), 0.0);
    for (const P2& p : ccw) {
        EXPECT_TRUE(p.x == 0.0 || p.x == 1.0);
        EXPECT_TRUE(p.y == 0.0 || p.y == 2.0);
    }
    // The same box cut from the reversed polygon must come back reversed, although its corners are
    // the box's own.
    const std::vector<P2> cw = clip_rect(std::vector<P2>(big.rbegin(), big.rend()), 0, 0, 1, 2);
    EXPECT_LT(signed_area(cw), 0.0);
    EXPECT_EQ(area(cw), 2.0);
}

TEST(ClipRect, CutsAreasAsTheOverlapOfBoxes) {
    struct Case {
        double x0, y0, x1, y1, area;
    };
    const std::vector<P2> sq{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // In the third case the box is taller than the square, so only its width counts: 0.5 by 1
    // gives 0.5.
    for (const Case& c : {Case{0.5, 0.5, 2, 2, 0.25}, Case{-1, -1, 2, 2, 1.0}, Case{0.25, -1, 0.75, 2, 0.5},
                          Case{2, 2, 3, 3, 0.0}}) {
        SCOPED_TRACE(c.x0);
        EXPECT_DOUBLE_EQ(area(clip_rect(sq, c.x0, c.y0, c.x1, c.y1)), c.area);
    }
    EXPECT_TRUE(clip_rect(sq, 2, 2, 3, 3).empty());
    EXPECT_TRUE(clip_rect({}, 0, 0, 1, 1).empty());
}

}  // namespace
}  // namespace oreth::geom
