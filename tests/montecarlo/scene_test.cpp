/*
 * Checks how a `Scene` pairs each face of its world with a surface: an albedo, an optional coat
 * and an opening flag, all found by the face's position. Scenes come from a bare face list, from
 * one space with its reflectances, or from a floor whose spaces are joined by portals. The tests
 * compare surfaces face by face, then shoot rays and look up the surface of the face hit, which
 * ties the geometry to the optics.
 */
#include "montecarlo/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "floor/spec.h"
#include "space/model.h"
#include "support/floor_rooms.h"
#include "support/radiosity_rooms.h"
#include "support/room_builders.h"
#include "support/world_scene.h"

namespace oreth::montecarlo {
namespace {

using room::FaceKind;

// A unit square at height z. The index is set afterwards because `testing::rect_face` is not given
// one; callers vary z so that no two squares coincide.
room::Face face(FaceKind kind, std::size_t index, double z) {
    room::Face f = testing::rect_face(kind, {0, 0, z}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.0, 1.0);
    f.index = index;
    return f;
}

// A per-item value wins over the value of its group. Wall 1 has its own 0.3, while wall 0 (a null
// entry) and wall 7 (past the end of the list) fall back to 0.5. Furniture past its list takes the
// furniture value, but fixed items past theirs take the walls' value, as solids and portals do.
// Risers and coves follow the ceiling.
TEST(Scene, AlbedoFollowsTheFaceKindAndIndex) {
    space::SpaceModel m;
    m.reflectance.floor = 0.2;
    m.reflectance.ceiling = 0.8;
    m.reflectance.walls = 0.5;
    m.reflectance.per_wall = {std::nullopt, 0.3, std::nullopt};
    m.reflectance.furniture = 0.45;
    m.reflectance.furniture_items = {0.6};
    m.reflectance.fixed_items = {0.35};
    struct Case {
        FaceKind kind;
        std::size_t index;
        double albedo;
    };
    const std::vector<Case> cases{
        {FaceKind::Floor, 0, 0.2},     {FaceKind::Ceiling, 0, 0.8},  {FaceKind::Riser, 0, 0.8},
        {FaceKind::Cove, 3, 0.8},      {FaceKind::Wall, 0, 0.5},     {FaceKind::Wall, 1, 0.3},
        {FaceKind::Wall, 2, 0.5},      {FaceKind::Wall, 7, 0.5},     {FaceKind::Aperture, 1, 0.0},
        {FaceKind::Furniture, 0, 0.6}, {FaceKind::Furniture, 1, 0.45}, {FaceKind::Solid, 0, 0.5},
        {FaceKind::Fixed, 0, 0.35},    {FaceKind::Fixed, 1, 0.5},    {FaceKind::Portal, 0, 0.5},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) m.room.faces.push_back(face(cases[i].kind, cases[i].index, 0.1 * i));
    const Scene s = Scene::of_space(m, Coats{});
    ASSERT_EQ(s.surfaces().size(), cases.size());
    ASSERT_EQ(s.world().faces().size(), cases.size());
    // Surface i must belong to face i: a hit reports a face index, and that index is used to look
    // up the surface.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.surface(i).albedo, cases[i].albedo);
        EXPECT_EQ(s.surface(i).opening, cases[i].kind == FaceKind::Aperture);
        EXPECT_FALSE(s.surface(i).coat);
        EXPECT_EQ(s.world().faces()[i].kind, cases[i].kind);
    }

    // Without a furniture block, a box past the per-box list reflects nothing.
    m.reflectance.furniture.reset();
    // Surface 10 is the entry {Furniture, 1} of `cases`; inserting a case before it shifts this
    // number.
    EXPECT_EQ(Scene::of_space(m, Coats{}).surface(10).albedo, 0.0);
}

TEST(Scene, CoatsGoByKindWithTheWallsCoatOnSolidsAndPortals) {
    const Coat floor{0.04, 1.5}, walls{0.25, 1.4}, ceiling{0.09, 2.0};
    std::vector<room::Face> faces;
    // One face per kind, in enum order, so that k is both the face's position and its kind. Each
    // `want` list below needs an entry for every kind, in the same order.
    for (std::size_t k = 0; k < room::face_kind_count; ++k) faces.push_back(face(static_cast<FaceKind>(k), 0, 0.1 * k));
    struct Case {
        Coats coats;
        std::vector<std::optional<Coat>> want;  // by kind
    };
    const auto n = std::nullopt;
    // A missing floor or ceiling coat stays missing and does not fall back to the walls' coat, as
    // the second case shows. Risers and coves share the ceiling's albedo but not its coat.
    for (const Case& c : {
             Case{Coats{floor, walls, ceiling}, {floor, ceiling, walls, n, n, n, n, walls, n, walls}},
             Case{Coats{n, walls, n}, {n, n, walls, n, n, n, n, walls, n, walls}},
             Case{Coats{}, {n, n, n, n, n, n, n, n, n, n}},
         }) {
        const Scene s(faces, std::vector<double>(faces.size(), 0.5), c.coats);
        for (std::size_t k = 0; k < faces.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(s.surface(k).coat, c.want[k]);
            EXPECT_EQ(s.surface(k).opening, k == 5);
        }
    }
}

TEST(Scene, BuiltRoomKeepsFaceOrderAndOpensItsWindows) {
    room::RoomSpec spec = test::room_of(test::rect(0, 0, 4, 3), 2.8);
    spec.apertures.push_back(test::aperture(0, 1, 0.5, 2.0, 0.8, 2.0));
    space::SpaceModel m;
    m.room = test::build_room(spec);
    m.reflectance.floor = 0.2;
    m.reflectance.ceiling = 0.7;
    m.reflectance.walls = 0.5;
    // The coats are given in the order floor, walls, ceiling and share one type, so position alone
    // makes this the walls' coat.
    const Scene s = Scene::of_space(m, Coats{std::nullopt, Coat{0.01, 1.5}, std::nullopt});
    ASSERT_EQ(s.world().faces().size(), m.room.faces.size());
    std::size_t openings = 0;
    for (std::size_t i = 0; i < m.room.faces.size(); ++i) {
        const room::Face& f = m.room.faces[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(s.world().faces()[i].kind, f.kind);
        EXPECT_EQ(s.world().faces()[i].outline, f.outline);
        if (f.kind == FaceKind::Aperture) {
            ++openings;
            EXPECT_TRUE(s.surface(i).opening);
            EXPECT_EQ(s.surface(i).albedo, 0.0);
            EXPECT_FALSE(s.surface(i).coat);
        }
        if (f.kind == FaceKind::Wall) {
            EXPECT_TRUE(s.surface(i).coat);
        }
    }
    EXPECT_EQ(openings, 1u);
    // A ray through the window hits the aperture face.
    auto hit = s.world().hit({2.0, 1.5, 1.4}, {1.0, 0.0, 0.0}, 100.0);
    // The ray reaches the wall x = 4 at y = 1.5 and z = 1.4, inside the window's 0.5 to 2.0 m
    // along the wall and 0.8 to 2.0 m in height.
    ASSERT_TRUE(hit);
    EXPECT_TRUE(s.surface(hit->face).opening);
}

}  // namespace
}  // namespace oreth::montecarlo

namespace oreth::montecarlo {
namespace {

std::size_t count_kind(const std::vector<room::Face>& faces, room::FaceKind kind) {
    return static_cast<std::size_t>(
        std::count_if(faces.begin(), faces.end(), [kind](const room::Face& f) { return f.kind == kind; }));
}

// `bx` is where space B begins. At 4.0 the two door mouths coincide; at 4.2 the gap between them
// has to be lined with faces, or photons could slip out between the rooms.
TEST(Scene, FloorSceneDropsOnlyThePortalApertures) {
    for (double bx : {4.0, 4.2}) {  // mouths in one plane, and a passage through a 0.2 m wall
        SCOPED_TRACE(bx);
        floor::spec::FloorModel f = test::door_floor(bx);
        // A window of space A to the outside, in its wall 0.
        f.spaces[0] = test::space_of(test::rect(0, 0, 4, 3), 3.0, {{1, 1.0, 1.9, 0.0, 2.1}, {0, 1.0, 2.0, 1.0, 2.0}});
        const std::size_t room_faces = f.spaces[0].room.faces.size() + f.spaces[1].room.faces.size();
        auto s = Scene::of_floor(f, Coats{std::nullopt, Coat{0.04, 1.5}, std::nullopt});
        ASSERT_TRUE(s.ok()) << s.error().message;
        const std::vector<room::Face>& faces = s->world().faces();
        const std::size_t passage = bx > 4.0 ? 4 : 0;
        // The door is an aperture in both rooms, hence the 2 taken away; the 0.2 m passage adds 4
        // portal faces. The window belongs to no portal, so it is the one aperture left.
        EXPECT_EQ(faces.size(), room_faces - 2 + passage);
        EXPECT_EQ(count_kind(faces, FaceKind::Aperture), 1u);
        EXPECT_EQ(count_kind(faces, FaceKind::Portal), passage);
        for (std::size_t i = 0; i < faces.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(s->surface(i).opening, faces[i].kind == FaceKind::Aperture);
            if (faces[i].kind == FaceKind::Wall || faces[i].kind == FaceKind::Portal) {
                EXPECT_TRUE(s->surface(i).coat);
            }
        }
        // Space B's walls reflect 0.6, A's 0.5: the albedo follows each zone.
        auto hit_b = s->world().hit({4.5, 1.5, 1.0}, {1.0, 0.0, 0.0}, 100.0);
        // The start x = 4.5 lies inside B for both values of `bx`.
        ASSERT_TRUE(hit_b);
        EXPECT_EQ(s->surface(hit_b->face).albedo, 0.6);
        // Through the door from A a photon reaches B's far wall.
        auto through = s->world().hit({2.0, 1.45, 1.0}, {1.0, 0.0, 0.0}, 100.0);
        ASSERT_TRUE(through);
        // B's far wall stands at x = bx + 4, so from x = 2 the distance is 6.0 or 6.2 m. A door
        // aperture left in the scene would stop the ray at x = 4, after 2 m.
        EXPECT_NEAR(through->t, bx + 4.0 - 2.0, 1e-9);
        // Out of the window of A: the aperture face, an opening.
        auto out = s->world().hit({1.5, 1.5, 1.5}, {0.0, -1.0, 0.0}, 100.0);
        ASSERT_TRUE(out);
        // The ray meets y = 0 at x = 1.5, z = 1.5, the middle of the window.
        EXPECT_TRUE(s->surface(out->face).opening);
    }
}

TEST(Scene, FloorLayoutFailureComesBackUnchanged) {
    floor::spec::FloorModel f = test::door_floor();
    // Space 7 does not exist on this floor. The error must name the portal at fault and keep its
    // kind, so a caller sees what the layout step reported.
    f.portals[0].b.space = 7;
    auto s = Scene::of_floor(f, Coats{});
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().field, "portals[0]");
    EXPECT_EQ(s.error().kind, base::InputErrorKind::NotFound);
}

}  // namespace
}  // namespace oreth::montecarlo
