/*
 * Tests how a floor of a project document is split into one request per space and a list of
 * portals between spaces. Small builders make a floor, a test changes a few fields, and
 * floor_parts returns spaces, portals and meta, or an error naming a document field. Portals come
 * from two sources: openings cut into plan walls, and stretches where two outlines meet, which
 * shared_edges finds. Spaces are referred to by index, so the order in which a test pushes them
 * fixes the indices it expects. The model() and floor_model calls go one step further, to the
 * built floor model and its errors.
 */
#include "document/floor_parts.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc_builders.h"

namespace oreth::document {
namespace {

using test::light_at;
using test::mm;
using test::rect;
using test::space_of;
using test::wall;

// The sill is fixed at 0, so openings built here start at floor level. Leaving out kind keeps it
// unset, which the portal then reports as "opening".
DocOpening opening(std::string id, std::string wall_id, double offset, double width, double head,
                   std::optional<std::string> kind = std::nullopt) {
    DocOpening o;
    o.id = std::move(id);
    o.wall_id = std::move(wall_id);
    o.kind = std::move(kind);
    o.offset_mm = offset;
    o.width_mm = width;
    o.sill_mm = 0;
    o.head_mm = head;
    return o;
}

/// Floor "F1" with no spaces yet, one generic fixture "G".
FloorRequest empty_floor() {
    FloorRequest r;
    // ErrorsInTheirOrder swaps this schema for another to get the doc.schema error, so the other
    // tests depend on this one being accepted.
    r.doc.schema = "tolvanes.project/1";
    r.doc.version = 3;
    r.doc.settings = DocSettings{800, 0.8, std::nullopt};
    r.doc.fixtures.push_back(test::generic_fixture("G", photometry::GenericProfile::CosinePower, 60, 1000));
    DocFloor f;
    f.id = "F1";
    r.doc.floors.push_back(std::move(f));
    // Must equal the id of the floor pushed above: the floor is looked up by id, and a miss ends
    // in not_found.
    r.floor_id = "F1";
    return r;
}

/// Two 5 x 4 m rooms "A" and "B" either side of a 200 mm wall "W" (centre line x = 5100) with
/// door "D" (900 mm wide, 1500 mm from the wall's end "a") and a light in "A".
FloorRequest door_pair() {
    FloorRequest r = empty_floor();
    // The reference stays valid because no floor is added after it is taken; growing the vector
    // could move the floor.
    DocFloor& f = r.doc.floors[0];
    f.spaces.push_back(space_of("A", rect(0, 0, 5000, 4000)));
    f.spaces.push_back(space_of("B", rect(5200, 0, 10200, 4000)));
    // The wall reaches 100 mm to each side of x = 5100, so its faces fall on x = 5000 and x =
    // 5200, exactly the facing edges of the two rooms.
    f.plan.walls.push_back(wall("W", mm(5100, 0), mm(5100, 4000), 200));
    f.plan.openings.push_back(opening("D", "W", 1500, 900, 2100));
    f.lights.push_back(light_at("L1", "G", 2500, 2000));
    return r;
}

TEST(FloorParts, DoorBetweenTwoRoomsMakesOnePortalFromEachRoomsOwnAperture) {
    auto parts = floor_parts(door_pair());
    // ASSERT rather than EXPECT, because the lines below dereference parts and must not run on an
    // error result.
    ASSERT_TRUE(parts) << parts.error().message;
    ASSERT_EQ(parts->portals.size(), 1u);
    const floor::spec::PortalSpec& p = parts->portals[0];
    EXPECT_EQ(p.id, "D");
    EXPECT_EQ(p.kind, "opening");
    ASSERT_EQ(parts->spaces[0].request.apertures.size(), 1u);
    ASSERT_EQ(parts->spaces[1].request.apertures.size(), 1u);
    // Portal sides are in metres and apertures in millimetres, hence the factor 0.001. Comparing
    // with the aperture itself shows that both describe the same stretch along that room's own
    // edge.
    for (const auto& [side, s] : {std::pair{p.a, std::size_t{0}}, std::pair{p.b, std::size_t{1}}}) {
        SCOPED_TRACE(s);
        const space::ApertureDto& a = parts->spaces[s].request.apertures[0];
        EXPECT_EQ(side.space, s);
        EXPECT_EQ(side.edge, a.edge);
        EXPECT_DOUBLE_EQ(side.from, a.from_mm * 0.001);
        EXPECT_DOUBLE_EQ(side.to, a.to_mm * 0.001);
        EXPECT_DOUBLE_EQ(side.sill, 0.0);
        EXPECT_DOUBLE_EQ(side.head, 2.1);
        EXPECT_NEAR(side.to - side.from, 0.9, 1e-12);
    }
    // Room A's edge 1 runs up x = 5000 from y = 0; room B's edge 3 runs down x = 5200 from y = 4000.
    EXPECT_EQ(p.a.edge, 1u);
    // The door covers y = 1500 to 2400, and this edge is measured from y = 0, so it starts at 1.5
    // m.
    EXPECT_NEAR(p.a.from, 1.5, 1e-12);
    EXPECT_EQ(p.b.edge, 3u);
    // Measured down from y = 4000, the door's near end is its top at y = 2400: 4000 - 2400 = 1600
    // mm. Reusing room A's 1.5 would put the door 100 mm too high.
    EXPECT_NEAR(p.b.from, 1.6, 1e-12);

    const FloorMeta& m = parts->meta;
    EXPECT_EQ(m.floor_id, "F1");
    EXPECT_EQ(m.version, 3u);
    EXPECT_EQ(m.space_ids, (std::vector<std::string>{"A", "B"}));
    // One list per space, in the order of space_ids; "B" keeps an empty list so that the indices
    // still match.
    EXPECT_EQ(m.light_ids, (std::vector<std::vector<std::string>>{{"L1"}, {}}));
    ASSERT_EQ(m.portals.size(), 1u);
    EXPECT_EQ(m.portals[0], (PortalDto{"D", "opening", {"A", "B"}}));
}

TEST(FloorParts, OpeningKindClosedListAndOuterDoors) {
    {
        FloorRequest r = door_pair();
        r.doc.floors[0].plan.openings[0].kind = "door";
        auto parts = floor_parts(std::move(r));
        ASSERT_TRUE(parts);
        ASSERT_EQ(parts->meta.portals.size(), 1u);
        EXPECT_EQ(parts->meta.portals[0].kind, "door");
    }
    {
        SCOPED_TRACE("closed");
        FloorRequest r = door_pair();
        // "X" names no opening on this floor and is passed over without an error. Closing "D"
        // removes the portal, while both rooms keep their aperture.
        r.options.closed = {"X", "D"};
        auto parts = floor_parts(std::move(r));
        ASSERT_TRUE(parts);
        EXPECT_TRUE(parts->portals.empty());
        EXPECT_EQ(parts->spaces[0].request.apertures.size(), 1u);
        EXPECT_EQ(parts->spaces[1].request.apertures.size(), 1u);
    }
    {
        SCOPED_TRACE("outer wall");
        FloorRequest r = door_pair();
        DocFloor& f = r.doc.floors[0];
        f.plan.walls.push_back(wall("S", mm(0, -100), mm(10200, -100), 200));
        // The opening covers x = 1000 to 2000 in the wall below the rooms, where it meets room A
        // but not room B, which starts at x = 5200. One aperture has nothing to join, so no portal
        // appears.
        f.plan.openings[0] = opening("E", "S", 1000, 1000, 2100);
        auto parts = floor_parts(std::move(r));
        ASSERT_TRUE(parts);
        EXPECT_TRUE(parts->portals.empty());
        EXPECT_EQ(parts->spaces[0].request.apertures.size(), 1u);
        EXPECT_TRUE(parts->spaces[1].request.apertures.empty());
    }
    {
        SCOPED_TRACE("one opening over both rooms' outer walls: three apertures, no portal");
        FloorRequest r = door_pair();
        DocFloor& f = r.doc.floors[0];
        f.spaces.push_back(space_of("C", rect(10400, 0, 12000, 4000)));
        f.plan.walls.push_back(wall("S", mm(0, -100), mm(12000, -100), 200));
        // The opening spans x = 4000 to 11000: it meets A up to 5000, B from 5200 to 10200 and C
        // from 10400. A portal has just two sides, so three apertures do not make one.
        f.plan.openings[0] = opening("E", "S", 4000, 7000, 2100);
        auto parts = floor_parts(std::move(r));
        ASSERT_TRUE(parts);
        EXPECT_TRUE(parts->portals.empty());
    }
}

/// Spaces "A" (ceiling 3000 with a 300 mm drop) and "B" (ceiling 2800) drawn edge to edge.
FloorRequest open_pair() {
    FloorRequest r = empty_floor();
    DocFloor& f = r.doc.floors[0];
    f.spaces.push_back(space_of("A", rect(0, 0, 4000, 4000)));
    // A's clear height is 3000 - 300 = 2700, below B's 2800 although A has the higher ceiling. A
    // join that compared ceiling heights without the drop would end at 2800.
    f.spaces.back().ceiling.drop = DocDrop{300, {}};
    f.spaces.push_back(space_of("B", rect(4000, 0, 8000, 4000)));
    f.spaces.back().ceiling.height_mm = 2800;
    return r;
}

TEST(FloorParts, SpacesDrawnEdgeToEdgeJoinOpenPlanUpToTheLowerClearHeight) {
    auto parts = floor_parts(open_pair());
    ASSERT_TRUE(parts) << parts.error().message;
    ASSERT_EQ(parts->portals.size(), 1u);
    const floor::spec::PortalSpec& p = parts->portals[0];
    EXPECT_EQ(p.id, "A|B");
    EXPECT_EQ(p.kind, "open-plan");
    ASSERT_EQ(parts->spaces[0].request.apertures.size(), 1u);
    ASSERT_EQ(parts->spaces[1].request.apertures.size(), 1u);
    // A's edge 1 runs up x = 4000 and B's edge 3 runs down it, so 0 to 4000 is the full length in
    // both. B's aperture also stops at 2700, though B alone would allow 2800.
    EXPECT_EQ(parts->spaces[0].request.apertures[0], (space::ApertureDto{1, 0, 4000, 0, 2700}));
    EXPECT_EQ(parts->spaces[1].request.apertures[0], (space::ApertureDto{3, 0, 4000, 0, 2700}));
    // These apertures come from the outlines and not from a drawn opening, so they add nothing to
    // the label and opening lists.
    EXPECT_TRUE(parts->spaces[0].aperture_labels.empty());
    EXPECT_TRUE(parts->spaces[0].aperture_openings.empty());
    EXPECT_DOUBLE_EQ(p.a.head, 2.7);
    EXPECT_DOUBLE_EQ(p.b.to, 4.0);
    EXPECT_EQ(p.a.space, 0u);
    EXPECT_EQ(p.b.space, 1u);
    EXPECT_EQ(parts->meta.portals[0], (PortalDto{"A|B", "open-plan", {"A", "B"}}));
}

TEST(FloorParts, OpenPlanJoinNeedsParallelCloseOverlappingEdgesWithTheSpacesOnEitherSide) {
    struct Case {
        const char* name;
        std::vector<space::PointMm> b;
        std::size_t joins;
    };
    // The turned row leans its edge by 1000 * s = 17.45 mm over 1000 mm. That is closer than the
    // 20 mm gap that still joins, so the angle is what rules the row out.
    const double s = 0.0174524064372835;  // sin 1°
    // The rows fence in the limits: a gap of 20 mm joins and 30 mm does not, an overlap of 1 mm is
    // too short and 1.5 mm is enough. A room drawn inside "A" shares the lines x = 4000 and y =
    // 4000 with it, but both interiors lie on the same side, so nothing joins. The clockwise rows
    // show that the result does not depend on the direction in which an outline is drawn.
    const std::vector<Case> cases = {
        {"gap of 20 mm", rect(4020, 0, 8000, 4000), 1},
        {"gap of 30 mm", rect(4030, 0, 8000, 4000), 0},
        {"turned by 1 degree", {mm(4000, 0), mm(8000, 0), mm(8000, 4000), mm(4000 + 1000 * s, 1000)}, 0},
        {"touching at a corner", rect(4000, 4000, 8000, 8000), 0},
        {"overlap of 1 mm", rect(4000, 3999, 8000, 8000), 0},
        {"overlap of 1.5 mm", rect(4000, 3998.5, 8000, 8000), 1},
        {"clockwise neighbour", {mm(4000, 0), mm(4000, 4000), mm(8000, 4000), mm(8000, 0)}, 1},
        {"room drawn inside along two outer walls", rect(2000, 2000, 4000, 4000), 0},
        {"clockwise room drawn inside", {mm(2000, 2000), mm(2000, 4000), mm(4000, 4000), mm(4000, 2000)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FloorRequest r = empty_floor();
        r.doc.floors[0].spaces.push_back(space_of("A", rect(0, 0, 4000, 4000)));
        r.doc.floors[0].spaces.push_back(space_of("B", c.b));
        EXPECT_EQ(shared_edges(r.doc.floors[0].spaces).size(), c.joins);
        EXPECT_EQ(shared_edges(r.doc.floors[0].spaces, Lookup::plain).size(), c.joins);
    }
}

TEST(FloorParts, ThickWallBetweenTwoOutlinesLeavesTheDoorAsTheOnlyPortal) {
    FloorRequest r = door_pair();
    // The gap is far past the 30 mm at which a join already fails, so the outlines add no "A|B"
    // portal beside the door.
    r.doc.floors[0].spaces[1].outline = rect(5150, 0, 10200, 4000);  // 150 mm apart
    r.doc.floors[0].plan.walls[0] = wall("W", mm(5075, 0), mm(5075, 4000), 150);
    auto parts = floor_parts(std::move(r));
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->portals.size(), 1u);
    EXPECT_EQ(parts->portals[0].id, "D");
}

TEST(FloorParts, OneStretchPerNeighbourAndOpeningsBeforeJoins) {
    // "H" runs along the tops of "A" and "B"; "A" and "B" also meet each other, and a door in a
    // plan wall between "A" and "B" ("W" at x = 4000, thin) also joins them.
    FloorRequest r = empty_floor();
    DocFloor& f = r.doc.floors[0];
    f.spaces.push_back(space_of("A", rect(0, 0, 4000, 4000)));
    f.spaces.push_back(space_of("B", rect(4000, 0, 8000, 4000)));
    f.spaces.push_back(space_of("H", rect(0, 4000, 8000, 6000)));
    // The wall's faces lie 5 mm inside each room instead of on the outlines, and the door must
    // still give both rooms an aperture.
    f.plan.walls.push_back(wall("W", mm(4000, 0), mm(4000, 4000), 10));
    f.plan.openings.push_back(opening("D", "W", 500, 900, 2000));
    auto parts = floor_parts(std::move(r));
    ASSERT_TRUE(parts) << parts.error().message;
    std::vector<std::string> ids;
    for (const auto& p : parts->portals) ids.push_back(p.id);
    // After the opening, the joins follow the index pairs of their spaces: (0,1), (0,2), (1,2).
    // The door does not suppress the join "A|B" along the same edge.
    EXPECT_EQ(ids, (std::vector<std::string>{"D", "A|B", "A|H", "B|H"}));
    EXPECT_EQ(parts->spaces[2].request.apertures.size(), 2u);  // one per neighbour stretch
    const auto& h = parts->spaces[2].request.apertures;
    EXPECT_EQ(h[0].edge, 0u);
    // H's edge 0 runs from x = 0 to 8000; "A" meets its first half and "B" its second, so each
    // half can serve its own portal.
    EXPECT_DOUBLE_EQ(h[0].from_mm, 0);
    EXPECT_DOUBLE_EQ(h[0].to_mm, 4000);
    EXPECT_DOUBLE_EQ(h[1].from_mm, 4000);
    EXPECT_DOUBLE_EQ(h[1].to_mm, 8000);
    // The door's apertures come first in A and B, the open-plan ones after them.
    ASSERT_EQ(parts->spaces[0].request.apertures.size(), 3u);
    // The three apertures are the door, the join with "B" and the join with "H". The door alone
    // has a label, which works because labels line up with the leading apertures.
    EXPECT_EQ(parts->spaces[0].aperture_labels.size(), 1u);
}

TEST(FloorParts, LightOnASharedBoundaryShinesFromTheFirstSpaceOnly) {
    FloorRequest r = open_pair();
    DocFloor& f = r.doc.floors[0];
    f.lights.push_back(light_at("L0", "G", 6000, 2000));
    // At x = 4000.5 the light is 0.5 mm outside "A" and 0.5 mm inside "B", yet the earlier space
    // takes it. If both took it, its light would count twice on the floor.
    f.lights.push_back(light_at("Ledge", "G", 4000.5, 2000));  // within 1 mm of both outlines
    f.lights.push_back(light_at("L2", "G", 1000, 1000));
    auto parts = floor_parts(std::move(r));
    ASSERT_TRUE(parts);
    const Adapted& a = parts->spaces[0];
    const Adapted& b = parts->spaces[1];
    EXPECT_EQ(a.light_ids, (std::vector<std::string>{"Ledge", "L2"}));
    // Labels keep the index from the floor's own light list, not the position within the space:
    // "L2" is second in "A" but lights[2] in the document.
    EXPECT_EQ(a.light_labels, (std::vector<std::string>{"doc.floors[0].lights[1]", "doc.floors[0].lights[2]"}));
    EXPECT_EQ(a.request.lights.size(), 2u);
    EXPECT_EQ(b.light_ids, (std::vector<std::string>{"L0"}));
    EXPECT_EQ(b.light_labels, (std::vector<std::string>{"doc.floors[0].lights[0]"}));
    ASSERT_EQ(b.request.lights.size(), 1u);
    EXPECT_EQ(b.request.lights[0].id, "L0");
    EXPECT_EQ(parts->meta.light_ids, (std::vector<std::vector<std::string>>{{"Ledge", "L2"}, {"L0"}}));
}

TEST(FloorParts, ErrorsInTheirOrder) {
    {
        SCOPED_TRACE("no floor, even with another schema");
        FloorRequest r = door_pair();
        r.doc.schema = "other/1";
        // Schema and floor id are both wrong here, so the error shows which is looked at first.
        r.floor_id = "F9";
        auto parts = floor_parts(std::move(r));
        ASSERT_FALSE(parts);
        EXPECT_EQ(parts.error(), space::InputError::not_found("floorId", "no floor 'F9'"));
    }
    {
        SCOPED_TRACE("repeated space id before the schema");
        FloorRequest r = door_pair();
        r.doc.schema = "other/1";
        r.doc.floors[0].spaces.push_back(space_of("C", rect(0, 5000, 1000, 6000)));
        r.doc.floors[0].spaces.push_back(space_of("A", rect(0, 7000, 1000, 8000)));
        // Index 3 repeats "A" and index 4 repeats "C". The first repeat met in list order is
        // reported, together with the earlier holder of that id.
        r.doc.floors[0].spaces.push_back(space_of("C", rect(0, 9000, 1000, 9500)));
        auto parts = floor_parts(std::move(r));
        ASSERT_FALSE(parts);
        EXPECT_EQ(parts.error(),
                  space::InputError::unsupported("doc.floors[0].spaces[3].id",
                                                 "the space id 'A' is already used by doc.floors[0].spaces[0]"));
    }
    {
        SCOPED_TRACE("schema at the first space");
        FloorRequest r = door_pair();
        r.doc.schema = "other/1";
        auto parts = floor_parts(std::move(r));
        ASSERT_FALSE(parts);
        EXPECT_EQ(parts.error().field, "doc.schema");
    }
    {
        SCOPED_TRACE("no spaces is not an error here");
        FloorRequest r = empty_floor();
        auto parts = floor_parts(std::move(r));
        ASSERT_TRUE(parts);
        EXPECT_TRUE(parts->spaces.empty());
        EXPECT_TRUE(parts->meta.space_ids.empty());
    }
}

TEST(FloorParts, ModelRelabelsTheFirstFailingSpace) {
    {
        FloorRequest r = door_pair();
        // floor_parts lets this value through and model() refuses it, so success of the first step
        // does not mean that the values are in range.
        r.doc.floors[0].spaces[1].reflectance.walls = 1.5;
        auto parts = floor_parts(std::move(r));
        ASSERT_TRUE(parts);
        auto model = parts->model();
        ASSERT_FALSE(model);
        // With start position 0, rfind can match at the very beginning or not at all, which makes
        // this a prefix test.
        EXPECT_EQ(model.error().field.rfind("doc.floors[0].spaces[1].reflectance", 0), 0u) << model.error().field;
    }
    {
        FloorRequest r = door_pair();
        // The options belong to the whole floor, so this error keeps its options path and is not
        // relabelled with a space.
        r.options.border_mm = -5;
        auto model = floor_model(std::move(r));
        ASSERT_FALSE(model);
        EXPECT_EQ(model.error().field, "options.borderMm");
    }
    {
        FloorRequest r = door_pair();
        auto model = floor_model(std::move(r));
        ASSERT_TRUE(model) << model.error().field << ": " << model.error().message;
        EXPECT_EQ(model->first.spaces.size(), 2u);
        ASSERT_EQ(model->first.portals.size(), 1u);
        EXPECT_EQ(model->first.portals[0].id, "D");
        EXPECT_EQ(model->second.space_ids, (std::vector<std::string>{"A", "B"}));
    }
}

TEST(FloorParts, IndexedJoinSearchFindsWhatThePlainSearchFinds) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> cell(0, 7), size(1, 3), jitter(-30, 30), flip(0, 3);
    std::size_t joins = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::vector<DocSpace> spaces;
        // Between 6 and 25 rooms per round. Corners sit near a 2000 mm grid so that many edges
        // almost coincide, and the jitter spreads the gaps to both sides of the join limit.
        const int n = 6 + round % 20;
        for (int k = 0; k < n; ++k) {
            const double x = cell(rng) * 2000.0 + jitter(rng), y = cell(rng) * 2000.0 + jitter(rng);
            const double w = size(rng) * 2000.0 + jitter(rng), h = size(rng) * 2000.0 + jitter(rng);
            std::vector<space::PointMm> o = rect(x, y, x + w, y + h);
            if (flip(rng) == 0) std::reverse(o.begin(), o.end());
            // In an outline that was not reversed, this splits the bottom edge in two. In a
            // reversed one, the point lands between the top corners and cuts a V down to the
            // bottom.
            if (flip(rng) == 0) o.insert(o.begin() + 1, mm(x + w / 2 + jitter(rng) / 10.0, y));
            std::string id = "S";
            id += std::to_string(k);
            spaces.push_back(space_of(std::move(id), std::move(o)));
        }
        // NaN compares false with everything, which can upset an index built on coordinates; both
        // searches must still agree.
        if (round == 0) spaces[1].outline[2].x = NAN;
        const std::vector<SharedEdge> plain = shared_edges(spaces, Lookup::plain);
        // Comparing whole vectors also holds the default search to the plain one's order.
        EXPECT_EQ(shared_edges(spaces), plain);
        joins += plain.size();
    }
    // Two empty results would be equal too, so this makes sure that the rounds really produced
    // joins.
    EXPECT_GT(joins, 20u);
}

}  // namespace
}  // namespace oreth::document
