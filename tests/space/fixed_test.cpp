/*
 * Checks how fixed items, given in millimetres, become prisms in metres inside one shared room.
 * Items are snapped to walls, dropped, absorbed, joined or cut depending on position, height and
 * list order, and notes record what was left out or changed. Numbers out of range fail the whole
 * call instead. The tests read the resulting prisms, the notes and the list of excluded boxes.
 */
#include "space/fixed.h"

#include <cmath>

#include <gtest/gtest.h>

#include "space/obstacle/shape.h"
#include "support/room_builders.h"
#include "support/space_requests.h"

namespace oreth::space {
namespace {

using geom::P2;
using test::fixed_mm;
using test::rect_mm;

// The room spans x from 0 to 6 m and y from 0 to 4 m, so an item starting at x = 7000 mm lies
// outside it.
const geom::Outline kOffice = geom::Outline::make(test::rect(0, 0, 6, 4));

Result<fixed::FixedItems> run(const std::vector<FixedDto>& items, const std::vector<oreth::room::Solid>& solids = {},
                              const std::vector<oreth::room::BoxItem>& boxes = {}) {
    return fixed::fixed_items(items, kOffice, solids, boxes);
}

// An empty outline gives 1e9, which no coordinate in these tests reaches.
double min_x(const std::vector<P2>& poly) {
    double m = 1e9;
    for (const P2 p : poly) m = std::fmin(m, p.x);
    return m;
}

// A gap of 50 mm to the wall at x = 0 closes completely, while one of 80 mm stays as 0.08 m. The
// comparison is exact, so a snapped edge must lie on the wall itself.
TEST(FixedItems, SnapsOntoAWallWithinSeventyFiveMillimetres) {
    auto near = run({fixed_mm(rect_mm(50, 1000, 650, 2000), 900)});
    ASSERT_TRUE(near.ok());
    ASSERT_EQ(near->prisms.size(), 1u);
    EXPECT_EQ(min_x(near->prisms[0].outline), 0.0);
    auto far = run({fixed_mm(rect_mm(80, 1000, 680, 2000), 900)});
    EXPECT_EQ(min_x(far->prisms[0].outline), 0.08);
}

TEST(FixedItems, NamesItemsAndPrismsByPosition) {
    // The first item is dropped, yet the second keeps its place in the request. Notes for unnamed
    // items count from 1, prism names from 0. The final 100 raises the second item, so it reaches
    // from 0.1 m to 1.0 m.
    auto r = run({fixed_mm(rect_mm(7000, 0, 8000, 600), 900), fixed_mm(rect_mm(1000, 1000, 2000, 1600), 900, {}, 100)});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->notes, std::vector<std::string>{"fixed item 1: outside the space; left out"});
    ASSERT_EQ(r->prisms.size(), 1u);
    EXPECT_EQ(r->prisms[0].name, "fixedItems[1]");
    EXPECT_EQ(r->prisms[0].bottom, 0.1);
    EXPECT_EQ(r->prisms[0].top, 0.1 + 0.9);
    // Reflectances run parallel to the kept prisms, so the dropped item adds none; 0.5 is what
    // this item gets without setting one.
    EXPECT_EQ(r->reflectances, std::vector<double>{0.5});
    FixedDto by_id = fixed_mm(rect_mm(7000, 0, 8000, 600), 900);
    by_id.id = "k-2";
    EXPECT_EQ(run({by_id})->notes, std::vector<std::string>{"k-2: outside the space; left out"});
}

TEST(FixedItems, LeavesOutUnusableOutlinesAndItemsInSolids) {
    // The edge from (2000, 1000) to (1000, 2000) meets the closing edge at (1750, 1250), so the
    // outline crosses itself. That gives a note, not an error.
    auto spike = run({fixed_mm({{1000, 1000}, {2000, 1000}, {2000, 1000}, {1000, 2000}, {2500, 1500}}, 900, "shelf")});
    EXPECT_EQ(spike->notes, std::vector<std::string>{"shelf: not a usable outline (no area, or crossing itself); left out"});
    EXPECT_EQ(run({fixed_mm({{1000, 1000}, {2000, 1000}}, 900, "shelf")})->notes,
              std::vector<std::string>{"shelf: not a usable outline (no area, or crossing itself); left out"});

    oreth::room::Solid pillar;
    // The pillar starts at x = 1.95 m and the desk ends at 2.0 m. An overlap of 0.05 by 0.5 m is
    // enough to drop the whole desk rather than trim it.
    pillar.outline = test::rect(1.95, 1.0, 2.5, 1.5);
    auto in_solid = run({fixed_mm(rect_mm(1000, 1000, 2000, 1600), 900, "desk")}, {pillar});
    EXPECT_TRUE(in_solid->prisms.empty());
    EXPECT_EQ(in_solid->notes, std::vector<std::string>{"desk: stands in a pillar or an inner room; left out"});
}

TEST(FixedItems, TakesAnItemMostlyInsideALargerOneAsPartOfIt) {
    // The cupboard is taller, but it lies wholly within the larger counter listed before it, so it
    // is absorbed and leaves no prism of its own.
    auto r = run({fixed_mm(rect_mm(1000, 1000, 3000, 1600), 900, "counter"), fixed_mm(rect_mm(1050, 1000, 1550, 1500), 2000, "cupboard")});
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->prisms.size(), 1u);
    EXPECT_EQ(r->prisms[0].name, "fixedItems[0]");
    EXPECT_EQ(r->notes, std::vector<std::string>{"cupboard: inside counter, taken as part of it"});
}

// Pairs are taken in list order: a taller item listed first cuts a larger one it stands in
// before the larger one gets the chance to take it in.
TEST(FixedItems, CutsWhenTheTallerItemComesFirst) {
    // The same two rectangles as in the test above, in the opposite order.
    auto r = run({fixed_mm(rect_mm(1050, 1000, 1550, 1500), 2000, "cupboard"), fixed_mm(rect_mm(1000, 1000, 3000, 1600), 900, "counter")});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->notes, std::vector<std::string>{"counter: cut where cupboard stands"});
}

TEST(FixedItems, JoinsItemsOfOneHeightAndCutsTheLowerUnderTheTaller) {
    // Heights of 900 and 950 mm count as one height, so the touching items merge. The second
    // covers 0.9 m² against 0.6 m², and the merged prism takes its name as well as its top.
    auto joined = run({fixed_mm(rect_mm(1000, 1000, 2000, 1600), 900, "a"), fixed_mm(rect_mm(2000, 1000, 3500, 1600), 950, "b")});
    ASSERT_TRUE(joined.ok());
    ASSERT_EQ(joined->prisms.size(), 1u);
    EXPECT_EQ(joined->notes, std::vector<std::string>{"a and b joined into one"});
    EXPECT_NEAR(obstacle::shape::area(joined->prisms[0].outline), 2.5 * 0.6, 1e-9);
    EXPECT_EQ(joined->prisms[0].top, 950 * 0.001);  // the larger one's heights
    EXPECT_EQ(joined->prisms[0].name, "fixedItems[1]");

    // A difference of 150 mm is too much to join. The taller item stays whole and comes first; the
    // lower one loses the strip from x = 1.8 to 2.0 m, leaving 0.8 by 0.6 m.
    auto cut = run({fixed_mm(rect_mm(1000, 1000, 2000, 1600), 900, "a"), fixed_mm(rect_mm(1800, 1000, 3000, 1600), 1050, "b")});
    ASSERT_TRUE(cut.ok());
    EXPECT_EQ(cut->notes, std::vector<std::string>{"a: cut where b stands"});
    ASSERT_EQ(cut->prisms.size(), 2u);
    EXPECT_EQ(cut->prisms[0].name, "fixedItems[1]");
    EXPECT_EQ(cut->prisms[1].name, "fixedItems[0]");
    EXPECT_NEAR(obstacle::shape::area(cut->prisms[1].outline), 0.8 * 0.6, 1e-9);

    // Side by side with different heights and no overlap: nothing changes.
    auto side = run({fixed_mm(rect_mm(1000, 1000, 2000, 1600), 900), fixed_mm(rect_mm(2000, 1000, 3000, 1600), 1050)});
    EXPECT_EQ(side->prisms.size(), 2u);
    EXPECT_TRUE(side->notes.empty());
}

TEST(FixedItems, DoesNotCutForAnOverlapOfATenthOfASquareMillimetre) {
    // 1 µm x 0.1 m of overlap: 1e-7 m².
    auto r = run({fixed_mm(rect_mm(1000, 1000, 2000, 1600), 100, "plinth"), fixed_mm(rect_mm(1999.999, 1000, 2999.999, 1100), 2000)});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->prisms.size(), 2u);
    EXPECT_TRUE(r->notes.empty());
}

TEST(FixedItems, LeavesOutBoxesStandingInAnItemButNotOnIt) {
    // The first box starts at 0.9 m, exactly the counter's top, and stays. The second starts at
    // the floor and overlaps the counter by 0.6 by 0.1 m, so it goes. The third also starts at the
    // floor, but its last argument exempts it.
    const std::vector<oreth::room::BoxItem> boxes{
        test::box(0, 1.2, 1.1, 1.6, 1.5, 0.9, 1.2),  // a box on the counter's top
        test::box(1, 1.8, 1.5, 2.4, 2.0, 0.0, 0.7),  // a table pushed into the counter
        test::box(2, 1.2, 1.1, 1.6, 1.5, 0.0, 0.02, true),  // a mat under it
    };
    auto r = run({fixed_mm(rect_mm(1000, 1000, 3000, 1600), 900, "counter")}, {}, boxes);
    ASSERT_TRUE(r.ok());
    // Excluded boxes are reported by index.
    EXPECT_EQ(r->excluded, std::vector<std::size_t>{1});
    EXPECT_EQ(r->notes, std::vector<std::string>{"furniture.items[1]: stands in counter; left out"});
}

TEST(FixedItems, RejectsNumbersOutOfRangeAtTheirField) {
    struct Case {
        FixedDto item;
        const char* field;
        const char* message;
    };
    // Starts from a valid item and changes one value, so a failure can only come from that value.
    auto with = [](auto change) {
        FixedDto f = fixed_mm(rect_mm(1000, 1000, 2000, 1600), 900);
        change(f);
        return f;
    };
    const Case cases[] = {
        {with([](FixedDto& f) { f.reflectance = 0.96; }), "fixedItems[0].reflectance", "0.96 (must be 0\u20130.95)"},
        {with([](FixedDto& f) { f.height_mm = 0; }), "fixedItems[0].heightMm", "0 (must be > 0)"},
        {with([](FixedDto& f) { f.mount_mm = 100001; }), "fixedItems[0].mountMm", "100001 (must be 0\u2013100000)"},
        {with([](FixedDto& f) { f.outline[2].y = 2e8; }), "fixedItems[0].outline[2]", "coordinates must be finite and within \u00b11e8 mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // An item outside the room goes first, proving that the error path counts positions in the
        // request and not among the items kept.
        auto r = run({fixed_mm(rect_mm(7000, 0, 8000, 600), 900), c.item});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind.tag(), InputErrorKind::Range);
        std::string field = c.field;
        // The text before the index, "fixedItems[", is 11 characters long, so position 11 holds
        // the digit 0, which becomes 1.
        field.replace(11, 1, "1");
        EXPECT_EQ(r.error().field, field);
        EXPECT_EQ(r.error().message, c.message);
    }
}

}  // namespace
}  // namespace oreth::space
