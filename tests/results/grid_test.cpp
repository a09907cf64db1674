/*
 * Checks how a room outline is cut into a calculation grid: cell count, cell size, centres and the
 * mask of usable cells. build_grid takes the outline, a blocked test, a height, a spacing and a
 * border. The border shrinks the extent, the extent and spacing give the counts, and centres that
 * lie outside, too near an edge or in a blocked place are masked out. A grid that is too large or
 * has no usable cell comes back as an error naming the setting concerned. Cells are stored row by
 * row, so cell (ix, iy) is at ix + nx * iy.
 */
#include "results/grid.h"

#include <gtest/gtest.h>

#include <vector>

#include "geom/outline.h"

namespace oreth::results::grid {
namespace {

using geom::P2;

geom::Outline box(double w, double h) { return geom::Outline::make({P2{0, 0}, P2{w, 0}, P2{w, h}, P2{0, h}}); }

// The L-shaped room: a 4 m square without its upper right 2 m quarter.
geom::Outline ell() {
    return geom::Outline::make({P2{0, 0}, P2{4, 0}, P2{4, 2}, P2{2, 2}, P2{2, 4}, P2{0, 4}});
}

// Blocks nothing, which leaves the outline and the border as the only reasons for a masked cell.
const Blocked kOpen = [](double, double) { return false; };

TEST(Grid, DefaultSpacingOfTenByFiveRoomGivesOneMetreCells) {
    // In these tests a spacing of 0.0 goes with false and yields the default spacing, while a
    // given spacing goes with true.
    auto g = build_grid(box(10, 5), false, kOpen, 0.8, 0.0, 0.0);
    ASSERT_TRUE(g.ok());
    EXPECT_EQ(g->nx, 10u);  // an extent of exactly 10 m at 1 m stays at 10 cells
    EXPECT_EQ(g->ny, 5u);
    EXPECT_DOUBLE_EQ(g->spacing, 1.0);
    EXPECT_DOUBLE_EQ(g->cell.x, 1.0);
    EXPECT_DOUBLE_EQ(g->cell.y, 1.0);
    EXPECT_DOUBLE_EQ(g->first.x, 0.5);
    EXPECT_DOUBLE_EQ(g->first.y, 0.5);
    EXPECT_EQ(g->usable(), 50u);
    const auto pts = g->points();
    ASSERT_EQ(pts.size(), 50u);
    EXPECT_DOUBLE_EQ(pts[11].x, 1.5);  // row by row: cell 11 is (1, 1)
    EXPECT_DOUBLE_EQ(pts[11].y, 1.5);
    EXPECT_DOUBLE_EQ(pts[11].z, 0.8);
}

TEST(Grid, DefaultSpacingFollowsFivePowerOfDecades) {
    struct Case {
        double extent, spacing;
    };
    // The spacing is 0.2 × 5^log10(extent), so ten times the extent gives five times the spacing.
    // At 1000 that would be 0.2 × 125 = 25, and the expected 10 shows the upper cap.
    for (const Case& c : {Case{1.0, 0.2}, Case{10.0, 1.0}, Case{100.0, 5.0}, Case{1000.0, 10.0}}) {
        SCOPED_TRACE(c.extent);
        EXPECT_NEAR(default_spacing(c.extent), c.spacing, 1e-12);
    }
}

TEST(Grid, CellSizeIsExtentOverCount) {
    auto g = build_grid(box(10, 5), true, kOpen, 0.8, 0.3, 0.0);
    ASSERT_TRUE(g.ok());
    EXPECT_EQ(g->nx, 34u);  // ceil(33.33…)
    EXPECT_EQ(g->ny, 17u);
    EXPECT_DOUBLE_EQ(g->cell.x, 10.0 / 34.0);
    EXPECT_DOUBLE_EQ(g->cell.y, 5.0 / 17.0);
    // The requested spacing is kept as given, although rounding the count up makes the real cells
    // smaller: 10 / 34 is about 0.294.
    EXPECT_DOUBLE_EQ(g->spacing, 0.3);
}

TEST(Grid, RejectsMoreThanQuarterMillionCells) {
    // 501 × 500 is 250500 and fails, while 500 × 500 meets the limit exactly and is still
    // accepted.
    auto bad = build_grid(box(501, 500), true, kOpen, 0.8, 1.0, 0.0);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().kind, space::InputErrorKind::Range);
    EXPECT_EQ(bad.error().field, "settings.gridMm");
    EXPECT_EQ(bad.error().message, "501 \u00d7 500 points is too many (at most 250000)");
    auto good = build_grid(box(500, 500), true, kOpen, 0.8, 1.0, 0.0);
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good->mask.size(), 250000u);
}

TEST(Grid, CountsThatOverflowAreRejectedNotWrapped) {
    // Each side needs about 1e17 cells, and their product of 1e34 does not fit in 64 bits. A
    // wrapped product could land below the limit and let the grid through.
    auto bad = build_grid(box(1e5, 1e5), true, kOpen, 0.8, 1e-12, 0.0);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().field, "settings.gridMm");
}

TEST(Grid, BorderThatLeavesNothingFails) {
    // A border of 0.5 m on both sides uses up the whole 1 m extent.
    auto g = build_grid(box(1, 1), false, kOpen, 0.8, 0.0, 0.5);
    ASSERT_FALSE(g.ok());
    EXPECT_EQ(g.error().field, "settings.borderMm");
    EXPECT_EQ(g.error().message, "the border leaves no work-plane area");
}

TEST(Grid, EveryCellBlockedFails) {
    // The extent is fine here and cells exist, but the mask ends up empty, which has its own
    // message under the same field.
    auto g = build_grid(box(2, 2), false, [](double, double) { return true; }, 0.8, 0.0, 0.0);
    ASSERT_FALSE(g.ok());
    EXPECT_EQ(g.error().field, "settings.borderMm");
    EXPECT_EQ(g.error().message, "no calculation point falls inside the space");
}

TEST(Grid, MasksCellsOutsideTheOutline) {
    // 0.5 m cells over the L: centres at 0.25 … 3.75; the upper right quarter is outside.
    auto g = build_grid(ell(), true, kOpen, 0.8, 0.5, 0.0);
    ASSERT_TRUE(g.ok());
    ASSERT_EQ(g->nx, 8u);
    ASSERT_EQ(g->ny, 8u);
    // 64 cells less the 4 × 4 in the missing quarter.
    EXPECT_EQ(g->usable(), 48u);
    EXPECT_TRUE(g->mask[3 + 8 * 3]);    // (1.75, 1.75)
    EXPECT_FALSE(g->mask[4 + 8 * 4]);   // (2.25, 2.25)
    EXPECT_TRUE(g->mask[4 + 8 * 3]);    // (2.25, 1.75)
    EXPECT_TRUE(g->mask[3 + 8 * 4]);    // (1.75, 2.25)
}

TEST(Grid, BorderKeepsOnlyCellsFarEnoughFromEveryEdge) {
    // lo 0.3, extent 3.4 at 0.34 m: ten cells a side, centres 0.47, 0.81, …, 3.53. Column 4 is at
    // x = 1.83, 0.17 m from the inner wall x = 2 above y = 2.
    auto g = build_grid(ell(), true, kOpen, 0.8, 0.34, 0.3);
    ASSERT_TRUE(g.ok());
    // The mask lookups below use 10 as the row length, so they are only valid if this holds.
    ASSERT_EQ(g->nx, 10u);
    struct Case {
        std::size_t ix, iy;
        bool usable;
    };
    // The last case needs the inside test: (2.51, 2.51) is 0.51 m from the nearest edge, so the
    // distance alone would let it pass.
    for (const Case& c : {Case{4, 5, false},   // (1.83, 2.17): 0.17 m from x = 2
                          Case{4, 4, false},   // (1.83, 1.83): 0.24 m from the corner (2, 2)
                          Case{3, 5, true},    // (1.49, 2.17): 0.51 m from x = 2
                          Case{3, 4, true},    // (1.49, 1.83): 0.54 m from the corner
                          Case{5, 4, false},   // (2.17, 1.83): 0.17 m from y = 2
                          Case{5, 3, true},    // (2.17, 1.49)
                          Case{0, 0, true},    // (0.47, 0.47)
                          Case{6, 6, false}}) {  // outside
        SCOPED_TRACE(testing::Message() << c.ix << "," << c.iy);
        EXPECT_EQ(g->mask[c.ix + 10 * c.iy], c.usable);
    }
    EXPECT_DOUBLE_EQ(g->border, 0.3);
}

TEST(Grid, BlockedTestMasksCells) {
    // The blocked test sees cell centres: (0.5, 0.5) is blocked and its neighbours at 1.5 are not.
    auto g = build_grid(box(4, 4), true, [](double x, double y) { return x < 1.0 && y < 1.0; }, 0.8, 1.0, 0.0);
    ASSERT_TRUE(g.ok());
    EXPECT_FALSE(g->mask[0]);
    EXPECT_EQ(g->usable(), 15u);
}

// The corners run clockwise, unlike those of box and ell, because the inside test must not depend
// on the direction. The point (1, 3) is 1 m from both x = 0 and x = 2.
TEST(Grid, EvenOddInsideTestOverClockwiseOutline) {
    const std::vector<P2> cw{P2{0, 0}, P2{0, 4}, P2{2, 4}, P2{2, 2}, P2{4, 2}, P2{4, 0}};
    EXPECT_TRUE(inside(cw, 1.0, 3.0));
    EXPECT_FALSE(inside(cw, 3.0, 3.0));
    EXPECT_TRUE(inside(cw, 3.0, 1.0));
    EXPECT_NEAR(edge_distance(cw, 1.0, 3.0), 1.0, 1e-15);
}

}  // namespace
}  // namespace oreth::results::grid
