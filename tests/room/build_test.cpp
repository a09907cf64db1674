#include "room/build.h"

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/room_builders.h"

namespace oreth::room {
namespace {

using geom::P2;
using geom::V3;
using test::box;
using test::rect;
using test::room_of;

struct Closure {
    V3 area_normal;  // sum of area * normal
    double moment;   // sum of area * (normal . origin)
};

Closure closure(const Room& room) {
    Closure c{V3{0, 0, 0}, 0.0};
    for (const Face& f : room.faces) {
        c.area_normal = c.area_normal + f.normal * f.area;
        c.moment += f.area * geom::dot(f.normal, f.origin);
    }
    return c;
}

std::vector<FaceKind> kinds(const Room& room) {
    std::vector<FaceKind> k;
    for (const Face& f : room.faces) k.push_back(f.kind);
    return k;
}

Room built(const RoomSpec& spec) {
    auto r = Room::build(spec);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().field + ": " + r.error().message);
    return std::move(r).value();
}

// Faces point into the room, so for the closed surface around the room's air the divergence
// theorem gives sum(A n) = 0 and sum(A n . x0) = -3 V.
TEST(RoomBuild, EnclosesTheAirOfAFurnishedRoom) {
    RoomSpec spec = room_of(rect(0, 0, 6, 4), 3.0);
    spec.apertures.push_back(test::aperture(0, 0, 1.0, 2.5, 0.9, 2.1));   // window
    spec.apertures.push_back(test::aperture(1, 2, 0.5, 1.4, 0.0, 2.1));   // door down to the floor
    spec.boxes.push_back(box(0, 5.5, 1.0, 6.0, 2.0, 0.0, 0.8));           // flush on wall 1: 0.4 m3
    spec.prisms.push_back(test::prism(0, rect(2.0, 2.5, 2.5, 3.0), 0.5, 1.5));  // floating: 0.25 m3
    spec.solids.push_back(test::solid(rect(0.0, 3.6, 0.4, 4.0)));         // pillar in a corner: 0.48 m3
    spec.solids.push_back(test::solid(rect(3.0, 1.0, 4.0, 2.0)));         // two solids sharing x = 4: 6 m3
    spec.solids.push_back(test::solid(rect(4.0, 1.0, 5.0, 2.0)));
    const Room room = built(spec);

    const double volume = 6.0 * 4.0 * 3.0 - 0.4 - 0.25 - 0.48 - 6.0;
    const Closure c = closure(room);
    EXPECT_NEAR(c.area_normal.x, 0.0, 1e-9);
    EXPECT_NEAR(c.area_normal.y, 0.0, 1e-9);
    EXPECT_NEAR(c.area_normal.z, 0.0, 1e-9);
    EXPECT_NEAR(c.moment, -3.0 * volume, 1e-9);
}

TEST(RoomBuild, EnclosesTheAirUnderAFalseCeilingWithRaisedOpenings) {
    RoomSpec spec = room_of(rect(0, 0, 6, 4), 3.0);
    spec.drop = Drop{{rect(1, 1, 3, 3), rect(4, 1, 6, 3)}, 0.5};  // the second opening runs along wall 1
    spec.solids.push_back(test::solid_into(rect(1.8, 1.8, 2.2, 2.2), 0));
    spec.solids.push_back(test::solid(rect(3.5, 0.0, 4.5, 0.5)));  // against wall 0, up to the soffit
    const Room room = built(spec);

    const double volume = 6.0 * 4.0 * 2.5 + 2 * (2.0 * 2.0 * 0.5) - 0.4 * 0.4 * 3.0 - 1.0 * 0.5 * 2.5;
    const Closure c = closure(room);
    EXPECT_NEAR(c.area_normal.x, 0.0, 1e-9);
    EXPECT_NEAR(c.area_normal.y, 0.0, 1e-9);
    EXPECT_NEAR(c.area_normal.z, 0.0, 1e-9);
    EXPECT_NEAR(c.moment, -3.0 * volume, 1e-9);
}

// A cove pocket 0.2 m deep with its floor at 2.6 m and its lip at 2.7 m.
Pocket cove(std::size_t opening, std::optional<Stretch> stretch) {
    Pocket p;
    p.name = "lights[0]";
    p.opening = opening;
    p.stretch = stretch;
    p.depth = 0.2;
    p.base = 2.6;
    p.lip = 2.7;
    return p;
}

// The air of a pocket whose offset lines are perimeter(x) = p0 + growth * x long at x metres out
// from the opening's edge, below the ceiling `high`: above the lip's flat top to 13 mm, above
// the chamfer dropping 2 mm to 15 mm, then above the pocket floor. Simpson's rule is exact for
// these quadratic integrands.
double pocket_air(const Pocket& p, double high, double p0, double growth) {
    auto simpson = [&](double x0, double x1, auto height) {
        auto f = [&](double x) { return height(x) * (p0 + growth * x); };
        return (x1 - x0) / 6.0 * (f(x0) + 4.0 * f((x0 + x1) / 2.0) + f(x1));
    };
    return simpson(0.0, 0.013, [&](double) { return high - p.lip; }) +
           simpson(0.013, 0.015, [&](double x) { return high - p.lip + (x - 0.013); }) +
           simpson(0.015, p.depth, [&](double) { return high - p.base; });
}

TEST(RoomBuild, EnclosesTheAirOfAClosedCovePocket) {
    struct Case {
        std::string what;
        std::vector<P2> opening;
    };
    const std::vector<P2> ccw = rect(1, 1, 3, 3);
    const std::vector<P2> cw(ccw.rbegin(), ccw.rend());
    for (const Case& c : {Case{"counter-clockwise opening", ccw}, Case{"clockwise opening", cw}}) {
        SCOPED_TRACE(c.what);
        RoomSpec spec = room_of(rect(0, 0, 6, 4), 3.0);
        spec.drop = Drop{{c.opening}, 0.5};
        spec.pockets.push_back(cove(0, std::nullopt));
        const Room room = built(spec);

        // The offset square at x metres out has the perimeter 8 + 8x.
        const double volume = 6.0 * 4.0 * 2.5 + 2.0 * 2.0 * 0.5 + pocket_air(spec.pockets[0], 3.0, 8.0, 8.0);
        const Closure cl = closure(room);
        EXPECT_NEAR(cl.area_normal.x, 0.0, 1e-9);
        EXPECT_NEAR(cl.area_normal.y, 0.0, 1e-9);
        EXPECT_NEAR(cl.area_normal.z, 0.0, 1e-9);
        EXPECT_NEAR(cl.moment, -3.0 * volume, 1e-9);
    }
}

TEST(RoomBuild, EnclosesTheAirOfAnOpenCovePocketButTheCapsChamferCorners) {
    // The cove runs from (2, 1) round the corner (3, 1) to (3, 2); risers close the rest.
    RoomSpec spec = room_of(rect(0, 0, 6, 4), 3.0);
    spec.drop = Drop{{rect(1, 1, 3, 3)}, 0.5};
    spec.pockets.push_back(cove(0, Stretch{1.0, 3.0}));
    const Room room = built(spec);

    // Each end cap turns square at the lip's outer top corner, so it leaves open the air above
    // the chamfer: a triangle of legs 2 mm (2e-6 m2). The start cap faces +x in the plane x = 2,
    // the end cap -y in the plane y = 2, so the missing pieces take 2e-6 from x, add 2e-6 to y
    // and leave the moment unchanged.
    const double triangle = 0.5 * 0.002 * 0.002;
    const double volume = 6.0 * 4.0 * 2.5 + 2.0 * 2.0 * 0.5 + pocket_air(spec.pockets[0], 3.0, 2.0, 2.0);
    const Closure cl = closure(room);
    EXPECT_NEAR(cl.area_normal.x, -triangle, 1e-12);
    EXPECT_NEAR(cl.area_normal.y, triangle, 1e-12);
    EXPECT_NEAR(cl.area_normal.z, 0.0, 1e-12);
    EXPECT_NEAR(cl.moment, -3.0 * volume, 1e-9);
}

TEST(RoomBuild, AppendsFacesInTheFixedOrder) {
    using K = FaceKind;
    struct Case {
        std::string what;
        RoomSpec spec;
        std::vector<FaceKind> kinds;
    };
    const std::vector<K> plain{K::Floor, K::Wall, K::Wall, K::Wall, K::Wall, K::Ceiling};
    std::vector<Case> cases;
    cases.push_back({"empty room", room_of(rect(0, 0, 4, 3), 2.8), plain});
    {
        RoomSpec s = room_of(rect(0, 0, 4, 3), 2.8);
        s.boxes.push_back(box(0, 1, 1, 2, 2, 0.0, 0.75));
        cases.push_back({"standing box", s,
                         {K::Floor, K::Furniture, K::Furniture, K::Furniture, K::Furniture, K::Furniture, K::Wall,
                          K::Wall, K::Wall, K::Wall, K::Ceiling}});
    }
    {
        RoomSpec s = room_of(rect(0, 0, 4, 3), 2.8);
        s.boxes.push_back(box(0, 1, 1, 2, 2, 2.0, 2.4));  // a raised box has a bottom too
        cases.push_back({"raised box", s,
                         {K::Floor, K::Furniture, K::Furniture, K::Furniture, K::Furniture, K::Furniture,
                          K::Furniture, K::Wall, K::Wall, K::Wall, K::Wall, K::Ceiling}});
    }
    {
        RoomSpec s = room_of(rect(0, 0, 4, 3), 2.8);
        s.boxes.push_back(box(0, 1, 1, 2, 2, 0.0, 0.01, true));
        cases.push_back({"rug", s, {K::Floor, K::Furniture, K::Wall, K::Wall, K::Wall, K::Wall, K::Ceiling}});
    }
    {
        RoomSpec s = room_of(rect(0, 0, 4, 3), 2.8);
        s.apertures.push_back(test::aperture(0, 1, 0.5, 1.5, 0.8, 2.0));
        cases.push_back({"window", s, {K::Floor, K::Wall, K::Wall, K::Aperture, K::Wall, K::Wall, K::Ceiling}});
    }
    {
        RoomSpec s = room_of(rect(0, 0, 4, 3), 2.8);
        s.prisms.push_back(test::prism(0, {P2{1, 1}, P2{2, 1}, P2{1.5, 2}}, 0.0, 1.0));
        s.solids.push_back(test::solid(rect(3, 2, 3.5, 2.5)));
        cases.push_back({"fixed item and pillar", s,
                         {K::Floor, K::Fixed, K::Fixed, K::Fixed, K::Fixed, K::Solid, K::Solid, K::Solid, K::Solid,
                          K::Wall, K::Wall, K::Wall, K::Wall, K::Ceiling}});
    }
    {
        RoomSpec s = room_of(rect(0, 0, 4, 3), 2.8);
        s.drop = Drop{{rect(1, 1, 2, 2)}, 0.3};
        cases.push_back({"raised opening", s,
                         {K::Floor, K::Wall, K::Wall, K::Wall, K::Wall, K::Ceiling, K::Ceiling, K::Riser, K::Riser,
                          K::Riser, K::Riser}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Room room = built(c.spec);
        EXPECT_EQ(kinds(room), c.kinds);
    }
}

TEST(RoomBuild, NumbersItemFacesByTheirListPosition) {
    RoomSpec s = room_of(rect(0, 0, 4, 3), 2.8);
    s.boxes.push_back(box(0, 0.2, 0.2, 0.4, 0.4, 0.0, 0.5));
    s.boxes.push_back(box(1, 1, 1, 2, 2, 0.0, 0.75));
    s.excluded = {0};
    const Room room = built(s);
    ASSERT_EQ(room.faces.size(), 11u);
    for (std::size_t i = 1; i <= 5; ++i) {
        EXPECT_EQ(room.faces[i].kind, FaceKind::Furniture);
        EXPECT_EQ(room.faces[i].index, 1u);
    }
    ASSERT_EQ(room.boxes.size(), 1u);  // the excluded box blocks nothing
    EXPECT_EQ(room.boxes[0].top, 0.75);
    EXPECT_EQ(room.faces[0].holes.size(), 1u);
}

TEST(RoomBuild, FinishesWithFlagsHeightsAndCopies) {
    RoomSpec s = room_of(rect(0, 0, 4, 3), 2.8);
    s.drop = Drop{{rect(1, 1, 2, 2)}, 0.3};
    s.boxes.push_back(box(0, 3, 2, 3.5, 2.5, 0.0, 0.75));
    const Room room = built(s);
    EXPECT_EQ(room.ceiling, 2.8);
    EXPECT_EQ(room.soffit, 2.8 - 0.3);
    EXPECT_EQ(room.openings, s.drop->openings);
    EXPECT_EQ(room.outline.points, s.outline.points);
    EXPECT_EQ(room.key, key(s));
    EXPECT_TRUE(room.strips.empty());
    for (const Face& f : room.faces) EXPECT_EQ(f.holed, !f.holes.empty());
    EXPECT_TRUE(room.faces[0].holed);  // the box's footprint
    std::vector<std::size_t> ids;
    for (std::size_t i = 0; i < room.faces.size(); ++i)
        if (room.faces[i].occluder) ids.push_back(i);
    EXPECT_EQ(room.occluders.ids, ids);
}

TEST(RoomKey, OfAPlainRoomIsElevenWords) {
    const RoomSpec s = room_of(rect(0, 0, 5, 4), 3.0);
    const std::vector<std::uint64_t> k = key(s);
    auto b = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    const std::vector<std::uint64_t> want{4, 0x4008000000000000ULL, 4, b(0), b(0), b(5), b(0), b(5), b(4), b(0), b(4)};
    EXPECT_EQ(k, want);
}

TEST(RoomKey, HasTheWordsOfEveryGroupInOrder) {
    RoomSpec s = room_of(rect(0, 0, 5, 4), 3.0);
    s.drop = Drop{{rect(1, 1, 2, 2)}, 0.4};
    Pocket p;
    p.name = "lights[0]";
    p.opening = 0;
    p.depth = 0.2;
    p.base = 2.7;
    p.lip = 2.8;
    s.pockets.push_back(p);
    s.apertures.push_back(test::aperture(0, 1, 0.5, 1.5, 0.8, 2.0));
    s.boxes.push_back(box(0, 3, 3, 4, 3.5, 0.0, 0.7));
    s.prisms.push_back(test::prism(0, {P2{3, 1}, P2{4, 1}, P2{3.5, 2}}, 0.0, 1.0));
    s.solids.push_back(test::solid_into(rect(1.2, 1.2, 1.4, 1.4), 0));
    s.excluded = {0};
    const std::vector<std::uint64_t> k = key(s);
    auto b = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    ASSERT_EQ(k.size(), 11u + (3 + 9) + 7 + 6 + 13 + (4 + 6) + (3 + 8) + 2);
    std::size_t at = 11;
    EXPECT_EQ(k[at], 1u);
    EXPECT_EQ(k[at + 1], b(0.4));
    EXPECT_EQ(k[at + 2], 1u);
    EXPECT_EQ(k[at + 3], 4u);
    at += 12;
    const std::vector<std::uint64_t> pocket{2, 0, 0x7FF8000000000000ULL, 0x7FF8000000000000ULL, b(0.2), b(2.7), b(2.8)};
    EXPECT_EQ(std::vector<std::uint64_t>(k.begin() + at, k.begin() + at + 7), pocket);
    at += 7;
    const std::vector<std::uint64_t> ap{3, 1, b(0.5), b(1.5), b(0.8), b(2.0)};
    EXPECT_EQ(std::vector<std::uint64_t>(k.begin() + at, k.begin() + at + 6), ap);
    at += 6;
    EXPECT_EQ(k[at], 4u);
    EXPECT_EQ(k[at + 1], b(0.7));
    EXPECT_EQ(k[at + 2], b(0.0));
    EXPECT_EQ(k[at + 3], 0u);
    EXPECT_EQ(k[at + 4], 4u);
    at += 13;
    EXPECT_EQ(k[at], 7u);
    EXPECT_EQ(k[at + 3], 3u);
    at += 10;
    EXPECT_EQ(k[at], 5u);
    EXPECT_EQ(k[at + 1], 1u);  // reaches into opening 0
    EXPECT_EQ(k[at + 2], 4u);
    at += 11;
    EXPECT_EQ(k[at], 6u);
    EXPECT_EQ(k[at + 1], 0u);
}

TEST(RoomKey, IgnoresNamesButNotOrderOrSignOfZero) {
    RoomSpec a = room_of(rect(0, 0, 5, 4), 3.0);
    a.boxes.push_back(box(0, 1, 1, 2, 2, 0.0, 0.7));
    a.boxes.push_back(box(1, 3, 1, 4, 2, 0.0, 0.9));
    RoomSpec renamed = a;
    renamed.boxes[0].name = "something else";
    EXPECT_EQ(key(a), key(renamed));
    RoomSpec swapped = a;
    std::swap(swapped.boxes[0], swapped.boxes[1]);
    EXPECT_NE(key(a), key(swapped));
    RoomSpec negative_zero = a;
    negative_zero.boxes[0].bottom = -0.0;
    EXPECT_NE(key(a), key(negative_zero));
}

}  // namespace
}  // namespace oreth::room
