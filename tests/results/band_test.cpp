/*
 * Checks how build_band cuts walls into receiver positions between a bottom and a top height. A
 * wall gets ns pieces along its length and nz rows, stored row by row from the bottom. A position
 * inside a solid keeps its slot in in_solid but gets no receiver, so points can be shorter than ns
 * × nz.
 */
#include "results/band.h"

#include <gtest/gtest.h>

#include "geom/outline.h"

namespace oreth::results::band {
namespace {

using geom::P2;

TEST(Band, PositionsSitAtPieceCentresFacingIntoTheRoom) {
    for (bool ccw : {true, false}) {
        SCOPED_TRACE(ccw);
        std::vector<P2> pts{P2{0, 0}, P2{4, 0}, P2{4, 3}, P2{0, 3}};
        // The same room traced clockwise. Its first wall is now the 3 m side, and the normals must
        // still point inwards.
        if (!ccw) pts = {P2{0, 0}, P2{0, 3}, P2{4, 3}, P2{4, 0}};
        const auto bands = build_band(geom::Outline::make(pts), {}, 0.5, 2.5, 1.0);
        ASSERT_EQ(bands.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(bands[i].wall, i);
            EXPECT_EQ(bands[i].nz, 2u);
            EXPECT_EQ(bands[i].points.size(), bands[i].ns * 2);
            for (const Receiver& r : bands[i].points) {
                // one step along the inward normal from the wall stays inside the 4 x 3 room
                const double x = r.point.x + 0.5 * r.normal.x, y = r.point.y + 0.5 * r.normal.y;
                EXPECT_TRUE(x > 0 && x < 4 && y > 0 && y < 3);
                EXPECT_DOUBLE_EQ(r.normal.z, 0.0);
            }
        }
        const WallBand& first = bands[0];
        EXPECT_EQ(first.ns, ccw ? 4u : 3u);
        // heights 1.0 and 2.0: row 0 first, then row 1
        EXPECT_DOUBLE_EQ(first.points[0].point.z, 1.0);
        EXPECT_DOUBLE_EQ(first.points[first.ns].point.z, 2.0);
    }
    const auto ccw_bands =
        build_band(geom::Outline::make({P2{0, 0}, P2{4, 0}, P2{4, 3}, P2{0, 3}}), {}, 0.5, 2.5, 1.0);
    const Receiver& r = ccw_bands[0].points[1];
    EXPECT_DOUBLE_EQ(r.point.x, 1.5);
    EXPECT_DOUBLE_EQ(r.point.y, 0.0);
    EXPECT_DOUBLE_EQ(r.normal.x, 0.0);
    EXPECT_DOUBLE_EQ(r.normal.y, 1.0);
}

TEST(Band, PositionInSolidHasNoReceiverButKeepsItsSlot) {
    const auto outline = geom::Outline::make({P2{0, 0}, P2{4, 0}, P2{4, 3}, P2{0, 3}});
    // a pillar against the first wall over 1 < x < 2
    const InSolid pillar = [](double x, double y) { return x > 1.0 && x < 2.0 && y < 0.5; };
    const auto bands = build_band(outline, pillar, 0.0, 3.0, 1.0);
    const WallBand& w = bands[0];
    ASSERT_EQ(w.ns, 4u);
    ASSERT_EQ(w.nz, 3u);
    ASSERT_EQ(w.in_solid.size(), 12u);
    // Piece 1 has its centre at x = 1.5, inside the pillar, in all three rows: slots 1, 5 and 9 of
    // 12. That leaves the 9 receivers below.
    for (std::size_t k = 0; k < 12; ++k) EXPECT_EQ(w.in_solid[k], k % 4 == 1) << k;
    EXPECT_EQ(w.points.size(), 9u);
    // Also 9, but for another reason: this wall is 3 m long, so 3 pieces × 3 rows, none blocked.
    EXPECT_EQ(bands[1].points.size(), 9u);
}

}  // namespace
}  // namespace oreth::results::band
