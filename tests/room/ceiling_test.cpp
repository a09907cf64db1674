/*
 * Builds small rooms with Room::build and checks the ceiling faces that come out: the plain
 * ceiling, the false ceiling at the soffit, the raised ceilings in its openings, and the risers
 * that close the step between the two heights. The specs start from a 6 m by 4 m outline 3 m high
 * and gain a drop, solids or pockets. A cove pocket takes its stretch of the opening's edge away
 * from the risers, so the tests measure what is left. Faces are found by kind and height, or by
 * position counted from the end of the face list.
 */
#include "room/ceiling.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "room/build.h"
#include "support/room_builders.h"

namespace oreth::room {
namespace {

using geom::P2;
using test::rect;
using test::room_of;

// The risers that close the step from the soffit up to the ceiling.
std::vector<const Face*> step_risers(const Room& room) {
    // The pointers refer into room.faces, so the room must outlive them and its face list must
    // stay unchanged.
    std::vector<const Face*> out;
    // The exact height match also leaves out a cove's lip riser, which rises from the soffit but
    // stops at the lip, 2.7 against a ceiling of 3.0.
    for (const Face& f : room.faces)
        if (f.kind == FaceKind::Riser && f.min.z == room.soffit && f.max.z == room.ceiling) out.push_back(&f);
    return out;
}

// Recovers plan length from area, which works because the risers passed in are rectangles of the
// same height: 0.75 m² at 0.5 m high is 1.5 m.
double total_width(const std::vector<const Face*>& faces, double height) {
    double a = 0.0;
    for (const Face* f : faces) a += f->area / height;
    return a;
}

Pocket pocket(std::size_t light, std::size_t opening, std::optional<Stretch> stretch) {
    Pocket p;
    // Room::build reports this name as the error's field, which lets the rejection table tell
    // which pocket was refused.
    p.name = "lights[" + std::to_string(light) + "]";
    p.opening = opening;
    p.stretch = stretch;
    p.depth = 0.2;
    p.base = 2.6;
    p.lip = 2.7;
    return p;
}

TEST(Ceilings, PlainCeilingHasTheSolidsAsHoles) {
    RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
    s.solids.push_back(test::solid(rect(1, 1, 1.5, 1.5)));
    auto r = Room::build(s);
    ASSERT_TRUE(r.ok());
    const Face& c = r->faces.back();
    EXPECT_EQ(c.kind, FaceKind::Ceiling);
    EXPECT_EQ(c.origin.z, 3.0);
    EXPECT_EQ(c.normal, (geom::V3{0, 0, -1}));
    EXPECT_EQ(c.holes, (std::vector<std::vector<P2>>{rect(1, 1, 1.5, 1.5)}));
    EXPECT_FALSE(c.occluder);
    std::size_t ceilings = 0;
    for (const Face& f : r->faces) ceilings += f.kind == FaceKind::Ceiling ? 1 : 0;
    EXPECT_EQ(ceilings, 1u);
}

TEST(Ceilings, FalseCeilingOccludesAndRaisedCeilingsDoNot) {
    RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
    s.drop = Drop{{rect(1, 1, 3, 3)}, 0.5};
    s.solids.push_back(test::solid(rect(4, 1, 4.5, 1.5)));
    s.solids.push_back(test::solid_into(rect(1.5, 1.5, 2, 2), 0));
    auto r = Room::build(s);
    ASSERT_TRUE(r.ok());
    // The list ends with the false ceiling, the raised ceiling and four risers, hence the offsets
    // 6 and 5.
    const Face& low = r->faces[r->faces.size() - 6];
    const Face& high = r->faces[r->faces.size() - 5];
    EXPECT_EQ(low.kind, FaceKind::Ceiling);
    EXPECT_EQ(low.origin.z, 2.5);
    EXPECT_TRUE(low.occluder);
    // Openings come before solids in the hole list; the solid that rises into opening 0 cuts the
    // raised ceiling instead.
    EXPECT_EQ(low.holes, (std::vector<std::vector<P2>>{rect(1, 1, 3, 3), rect(4, 1, 4.5, 1.5)}));
    EXPECT_EQ(high.kind, FaceKind::Ceiling);
    EXPECT_EQ(high.origin.z, 3.0);
    EXPECT_FALSE(high.occluder);
    EXPECT_EQ(high.outline, rect(1, 1, 3, 3));
    EXPECT_EQ(high.holes, (std::vector<std::vector<P2>>{rect(1.5, 1.5, 2, 2)}));
    EXPECT_FALSE(high.grade.has_value());
    EXPECT_EQ(step_risers(*r).size(), 4u);
}

TEST(Ceilings, RisersFaceIntoTheOpeningAndStopAtWallsAndSolids) {
    RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
    s.drop = Drop{{rect(4, 1, 6, 3)}, 0.5};                      // its edge x = 6 runs along wall 1
    s.solids.push_back(test::solid(rect(4.5, 0.5, 5.0, 1.5)));   // stands across the edge y = 1
    auto r = Room::build(s);
    ASSERT_TRUE(r.ok());
    const auto risers = step_risers(*r);
    ASSERT_EQ(risers.size(), 4u);  // y = 1 in two pieces, y = 3, x = 4
    // The solid covers x = 4.5 to 5 of the edge y = 1, which leaves 0.5 + 1 = 1.5 m there.
    EXPECT_NEAR(total_width(risers, 0.5), 1.5 + 2.0 + 2.0, 1e-12);
    for (const Face* f : risers) {
        EXPECT_TRUE(f->occluder);
        const geom::V3 mid = (f->min + f->max) * 0.5;
        // (5, 2) is the opening's centre; reusing mid.z keeps the vector level.
        const geom::V3 inward = geom::V3{5.0, 2.0, mid.z} - mid;
        EXPECT_GT(geom::dot(f->normal, inward), 0.0);
    }
}

TEST(Ceilings, CovesTakeTheirStretchesFromTheRisers) {
    // The opening's perimeter is 8 m; stretches are metres along it from (1, 1).
    RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
    s.drop = Drop{{rect(1, 1, 3, 3)}, 0.5};
    s.pockets.push_back(pocket(0, 0, Stretch{1.0, 3.0}));
    s.pockets.push_back(pocket(1, 0, Stretch{3.0, 5.0}));
    auto r = Room::build(s);
    ASSERT_TRUE(r.ok()) << r.error().message;
    const auto risers = step_risers(*r);
    EXPECT_EQ(risers.size(), 3u);  // the free stretch (5, 9) passes two corners
    EXPECT_NEAR(total_width(risers, 0.5), 4.0, 1e-12);
    for (const Face& f : r->faces) {
        if (f.kind == FaceKind::Ceiling && f.origin.z == 3.0) {
            EXPECT_EQ(f.grade, std::optional<double>(0.025));
        }
    }
}

TEST(Ceilings, AWholeRingCoveLeavesNoRisers) {
    RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
    s.drop = Drop{{rect(1, 1, 3, 3)}, 0.5};
    s.pockets.push_back(pocket(0, 0, std::nullopt));
    auto r = Room::build(s);
    ASSERT_TRUE(r.ok());
    // A pocket without a stretch occupies the opening's whole perimeter.
    EXPECT_TRUE(step_risers(*r).empty());
}

TEST(Ceilings, RejectCovesSharingAStretch) {
    const std::string same = "this cove runs along the same stretch of a ceiling opening as another cove";
    struct Case {
        std::string what;
        std::vector<Pocket> pockets;
        std::string field;
    };
    // The refused pocket is the one that runs into the start of the other, whatever the list
    // order. With a perimeter of 8 m, [6, 9.5] wraps to end at 1.5 and so enters [1, 3].
    const std::vector<Case> cases{
        {"end to end", {pocket(0, 0, Stretch{1, 3}), pocket(1, 0, Stretch{3, 5})}, ""},
        {"overlapping", {pocket(0, 0, Stretch{1, 3}), pocket(1, 0, Stretch{2.5, 5})}, "lights[0]"},
        {"listed the other way", {pocket(0, 0, Stretch{2.5, 5}), pocket(1, 0, Stretch{1, 3})}, "lights[1]"},
        {"wrapping into the first", {pocket(0, 0, Stretch{1, 3}), pocket(1, 0, Stretch{6, 9.5})}, "lights[1]"},
        {"whole ring beside another", {pocket(0, 0, Stretch{1, 3}), pocket(1, 0, std::nullopt)}, "lights[1]"},
        {"on different openings", {pocket(0, 0, std::nullopt), pocket(1, 1, std::nullopt)}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
        s.drop = Drop{{rect(1, 1, 3, 3), rect(4, 1, 5, 2)}, 0.5};
        s.pockets = c.pockets;
        auto r = Room::build(s);
        if (c.field.empty()) {
            EXPECT_TRUE(r.ok()) << r.error().field << ": " << r.error().message;
            continue;
        }
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().kind, base::InputErrorKind::Geometry);
        EXPECT_EQ(r.error().field, c.field);
        EXPECT_EQ(r.error().message, same);
    }
}

TEST(Ceilings, StandsUnderPicksSolidsByTheirTop) {
    const std::vector<Solid> solids{test::solid(rect(0, 0, 1, 1)), test::solid_into(rect(2, 2, 3, 3), 1),
                                    test::solid(rect(4, 4, 5, 5))};
    // Index 0 selects solids that enter no opening; index k + 1 selects those that rise into
    // opening k.
    EXPECT_EQ(stands_under(solids, 0), (std::vector<std::vector<P2>>{rect(0, 0, 1, 1), rect(4, 4, 5, 5)}));
    EXPECT_EQ(stands_under(solids, 2), (std::vector<std::vector<P2>>{rect(2, 2, 3, 3)}));
    EXPECT_TRUE(stands_under(solids, 1).empty());
}

}  // namespace
}  // namespace oreth::room
