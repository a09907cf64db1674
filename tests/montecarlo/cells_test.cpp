#include "montecarlo/cells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace oreth::montecarlo {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Grid 0: 4 × 3 cells of 0.5 m from (1, 2), cell (1, 1) unmasked. Grid 1: 2 × 2 cells of 1 m
// from (1, 2) as well, covering grid 0's first cells, all masked.
GridSet two_grids() {
    std::vector<bool> m0(12, true);
    m0[1 + 4 * 1] = false;
    return GridSet({GridSpec{1.0, 2.0, 0.5, 0.5, 4, 3, 0.8}, GridSpec{1.0, 2.0, 1.0, 1.0, 2, 2, 0.8}},
                   {m0, std::vector<bool>(4, true)});
}

TEST(GridSet, IndexFindsTheFirstMaskedCellUnderThePoint) {
    const GridSet s = two_grids();
    EXPECT_EQ(s.count(), 16u);
    EXPECT_EQ(s.offsets(), (std::vector<std::size_t>{0, 12, 16}));
    struct Case {
        double x, y;
        std::optional<std::size_t> cell;
    };
    const double nan = std::nan("");
    for (const Case& c : {
             Case{1.0, 2.0, 0},                  // fx = 0 exactly: the first cell
             Case{1.49, 2.0, 0},
             Case{1.5, 2.0, 1},
             Case{2.99, 3.49, 11},
             Case{1.7, 2.7, 12 + 0},             // masked-out cell (1, 1) of grid 0: grid 1's cell (0, 0)
             Case{3.0, 2.2, std::nullopt},       // fx = nx for grid 0, beyond grid 1 too
             Case{2.5, 3.6, 12 + 1 + 2 * 1},     // beyond grid 0's rows: grid 1 (1, 1)
             Case{0.999, 2.5, std::nullopt},
             Case{1.5, 1.999, std::nullopt},
             Case{nan, 2.5, std::nullopt},
             Case{1.5, nan, std::nullopt},
             Case{kInf, 2.5, std::nullopt},
             Case{-kInf, 2.5, std::nullopt},
             Case{1.5, kInf, std::nullopt},
             Case{1e300, 2.5, std::nullopt},
             Case{-1e300, 2.5, std::nullopt},
             Case{1.5, 1e300, std::nullopt},
             Case{1.5, -1e300, std::nullopt},
         }) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(s.index(c.x, c.y), c.cell);
    }
}

TEST(GridSet, DegenerateGridsAndShortMasksCountNothingThere) {
    // A zero or not-a-number cell size gives infinite or not-a-number fractions: no cell.
    const GridSet s({GridSpec{0, 0, 0.0, 1.0, 2, 2, 0}, GridSpec{0, 0, std::nan(""), 1.0, 2, 2, 0},
                     GridSpec{0, 0, 1.0, 1.0, 2, 2, 0}},
                    {std::vector<bool>(4, true), std::vector<bool>(4, true), {true}});
    EXPECT_EQ(s.count(), 12u);
    EXPECT_EQ(s.index(0.5, 0.5), std::optional<std::size_t>(8));
    EXPECT_EQ(s.index(1.5, 0.5), std::nullopt);  // beyond the short mask: unmasked
    EXPECT_EQ(GridSet({}, {}).index(0, 0), std::nullopt);
    EXPECT_EQ(GridSet({}, {}).count(), 0u);
}

TEST(GridSet, GridOfCellIsTheLastGridStartingAtOrBeforeIt) {
    const GridSet s({GridSpec{0, 0, 1, 1, 3, 2, 0}, GridSpec{0, 0, 1, 1, 0, 0, 0}, GridSpec{0, 0, 1, 1, 2, 2, 0}}, {});
    EXPECT_EQ(s.grid_of(0), 0u);
    EXPECT_EQ(s.grid_of(5), 0u);
    EXPECT_EQ(s.grid_of(6), 2u);  // the empty grid 1 starts there too, but grid 2 is the last
    EXPECT_EQ(s.grid_of(9), 2u);
}

}  // namespace
}  // namespace oreth::montecarlo
