/*
 * Runs the adapter on small floors and checks which furniture and fixed items reach the space
 * request, under what names and values, and which notes they leave. Tests start from base_request,
 * add items with piece or item, and call run again after changing an option, so later results
 * build on the earlier state of the same request. An inner space named "store" shows that things
 * standing in it do not count as standing in S1.
 */
#include "document/fixed.h"

#include <gtest/gtest.h>

#include "document/doc_builders.h"

namespace oreth::document {
namespace {

using namespace test;

space::Result<Adapted> run(const DocRequest& r) { return to_space_request(r); }

// Rotation and size are the same for all pieces, so whether one is taken depends on its position
// and space id.
DocFurniture piece(std::string id, double x, double y, std::optional<std::string> space_id = std::nullopt) {
    DocFurniture p;
    p.id = std::move(id);
    p.space_id = std::move(space_id);
    p.position = mm(x, y);
    p.rotation_deg = 15;
    p.size = DocSize{1600, 800, 720};
    return p;
}

TEST(AdapterFurniture, TakesPiecesByTheirSpaceOrWhereTheyStand) {
    DocRequest r = base_request();
    floor0(r).spaces.push_back(space_of("store", rect(2000, 2000, 5000, 4000)));
    auto& f = floor0(r).furniture;
    f.push_back(piece("in", 1000, 1000));
    // A space id decides before position does: this piece stands inside S1 but names another
    // space, so it is left out, while the next one names S1 and is taken even at x = 50000.
    f.push_back(piece("other-space", 1000, 1000, "S2"));
    f.push_back(piece("mine-outside", 50000, 1000, "S1"));
    f.push_back(piece("in-store", 3000, 3000));
    f.push_back(piece("outside", -1, 1000));
    // A position that is not a number lies in no space, so the piece is dropped without an error.
    f.push_back(piece("nan", NAN, 1000));
    f.push_back(piece("mounted", 6000, 6000));
    f.back().mount_mm = 750;
    f.push_back(piece("floor-mounted", 6000, 6000));
    f.back().mount_mm = 0;

    auto none = run(r);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none->request.furniture, std::nullopt);
    EXPECT_TRUE(none->furniture_labels.empty());

    // The first value is the reflectance for the whole block, and the list sets single pieces by
    // id. An id that matches no piece, such as "absent", has no effect.
    r.options.furniture = FurnitureOption{0.45, {{"mounted", 0.8}, {"absent", 0.1}}};
    auto a = run(r);
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(a->request.furniture);
    EXPECT_EQ(a->request.furniture->reflectance, 0.45);
    const auto& items = a->request.furniture->items;
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], (space::BoxDto{"in", mm(1000, 1000), 15, {1600, 800, 720}, std::nullopt, std::nullopt}));
    EXPECT_EQ(items[1].id, "mine-outside");
    EXPECT_EQ(items[2], (space::BoxDto{"mounted", mm(6000, 6000), 15, {1600, 800, 720}, 750.0, 0.8}));
    // A mount height of 0 means standing on the floor and is passed on as no height.
    EXPECT_EQ(items[3].mount_mm, std::nullopt);
    // Labels keep each piece's index in the document, not its place among those taken, so the four
    // taken are numbered 0, 2, 6 and 7.
    EXPECT_EQ(a->furniture_labels, (std::vector<std::string>{"doc.floors[0].furniture[0]", "doc.floors[0].furniture[2]",
                                                             "doc.floors[0].furniture[6]", "doc.floors[0].furniture[7]"}));

    // With nothing taken the block is still there.
    floor0(r).furniture.clear();
    auto empty = run(r);
    ASSERT_TRUE(empty.ok());
    // An empty block differs from no block: asking for furniture gives one even when there is
    // nothing to put in it.
    EXPECT_EQ(empty->request.furniture, (space::FurnitureDto{0.45, {}}));
}

// The order of arguments differs from the record's, where the outline and height come before the
// label.
DocFixedItem item(std::string id, std::optional<std::string> kind, std::optional<std::string> label,
                  std::vector<space::PointMm> outline, std::optional<double> height) {
    return DocFixedItem{std::move(id), std::move(kind), std::move(outline), height, std::move(label)};
}

TEST(AdapterFixedItems, ItemsCentredInTheSpaceWithTheirNames) {
    DocRequest r = base_request();
    floor0(r).spaces.push_back(space_of("store", rect(2000, 2000, 5000, 4000)));
    floor0(r).spaces[0].reflectance.walls = 0.55;
    auto& items = floor0(r).plan.fixed_items;
    items.push_back(item("fx1", "kitchen", "Counter", rect(100, 100, 700, 700), 900));
    items.push_back(item("fx2", "kitchen", std::nullopt, rect(1000, 100, 1700, 700), 900));
    items.push_back(item("fx3", std::nullopt, std::nullopt, rect(2000, 100, 2700, 700), 900));
    items.push_back(item("fx4", "shelf", std::nullopt, rect(3000, 100, 3700, 700), std::nullopt));   // note
    items.push_back(item("fx5", std::nullopt, std::nullopt, rect(-3000, 100, -2000, 700), std::nullopt));  // outside
    items.push_back(item("fx6", std::nullopt, std::nullopt, {mm(100, 100), mm(200, 200)}, 900));  // two corners
    items.push_back(item("fx7", std::nullopt, std::nullopt, rect(2500, 2500, 3000, 3000), 900));  // in the store
    items.push_back(item("fx8", std::nullopt, "Bench", rect(4000, 100, 4700, 700), 0));           // note
    // One corner is far outside, but the centre is at x = (-9000 + 9000 + 9000) / 3 = 3000 and y
    // of about 167, inside S1, so the item is taken.
    items.push_back(item("fx9", std::nullopt, std::nullopt, {mm(-9000, 100), mm(9000, 100), mm(9000, 300)}, 500));  // centre in
    auto a = run(r);
    ASSERT_TRUE(a.ok());
    const auto& fixed = a->request.fixed_items;
    ASSERT_EQ(fixed.size(), 4u);
    // The name is the label, or else the kind, followed by the id in brackets; with neither, it is
    // the bare id. Reflectance falls back to the space's walls, 0.55 here.
    EXPECT_EQ(fixed[0], (space::FixedDto{"fx1", "Counter (fx1)", rect(100, 100, 700, 700), 900, std::nullopt, 0.55}));
    EXPECT_EQ(fixed[1].name, "kitchen (fx2)");
    EXPECT_EQ(fixed[2].name, "fx3");
    EXPECT_EQ(fixed[3].id, "fx9");
    // A height of 0 counts as missing. The item outside, fx5, has no height either but leaves no
    // note, and the items with two corners or in the store are dropped silently too.
    EXPECT_EQ(a->notes, (std::vector<std::string>{"store: no plan wall runs along it; its walls taken as 150 mm",
                                                  "shelf (fx4): a fixed item without a height; left out",
                                                  "Bench (fx8): a fixed item without a height; left out"}));

    r.options.fixed_items.reflectance = 0.3;
    auto b = run(r);
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(b->request.fixed_items[0].reflectance, 0.3);
    // Leaving fixed items out also removes their notes, while the note about the store's walls
    // stays.
    r.options.fixed_items.include = false;
    auto c = run(r);
    ASSERT_TRUE(c.ok());
    EXPECT_TRUE(c->request.fixed_items.empty());
    EXPECT_EQ(c->notes, (std::vector<std::string>{"store: no plan wall runs along it; its walls taken as 150 mm"}));
}

TEST(AdapterNotes, InnerRoomAndColumnNotesComeBeforeFixedItemNotes) {
    DocRequest r = base_request();
    // Items are added in the reverse of the expected order of notes, so the result cannot come
    // from the order in which they were added.
    floor0(r).plan.fixed_items.push_back(item("fx", std::nullopt, std::nullopt, rect(100, 100, 700, 700), std::nullopt));
    floor0(r).spaces.push_back(space_of("store", rect(2000, 2000, 5000, 4000)));
    floor0(r).plan.columns.push_back(DocColumn{"c", {mm(10, 10), mm(20, 10)}});
    auto a = run(r);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(a->notes, (std::vector<std::string>{
                            "doc.floors[0].plan.columns[0]: not a polygon with numbers for corners; left out",
                            "store: no plan wall runs along it; its walls taken as 150 mm",
                            "fx: a fixed item without a height; left out"}));
}

}  // namespace
}  // namespace oreth::document
