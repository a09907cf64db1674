#include "room/solid.h"

#include <vector>

#include <gtest/gtest.h>

#include "room/build.h"
#include "support/room_builders.h"

namespace oreth::room {
namespace {

using geom::P2;
using test::rect;
using test::room_of;

std::vector<const Face*> solid_faces(const Room& room) {
    std::vector<const Face*> out;
    for (const Face& f : room.faces)
        if (f.kind == FaceKind::Solid) out.push_back(&f);
    return out;
}

TEST(Solids, ReachTheSoffitOrUpIntoTheirOpening) {
    RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
    s.drop = Drop{{rect(1, 1, 3, 3)}, 0.5};
    // Reaches into the opening but stands across its edge x = 3: the side facing the opening
    // goes up to the ceiling, the others stop at the soffit.
    s.solids.push_back(test::solid_into(rect(2.5, 1.5, 3.5, 2.5), 0));
    s.solids.push_back(test::solid(rect(4, 1.5, 4.5, 2)));
    auto r = Room::build(s);
    ASSERT_TRUE(r.ok());
    const auto faces = solid_faces(*r);
    ASSERT_EQ(faces.size(), 8u);
    // Sides of solid 0 in outline order: y = 1.5 (faces -y), x = 3.5, y = 2.5, x = 2.5 (faces into the opening).
    const std::vector<double> tops{2.5, 2.5, 2.5, 3.0, 2.5, 2.5, 2.5, 2.5};
    for (std::size_t i = 0; i < faces.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(faces[i]->index, i < 4 ? 0u : 1u);
        EXPECT_EQ(faces[i]->max.z, tops[i]);
        EXPECT_EQ(faces[i]->min.z, 0.0);
        EXPECT_TRUE(faces[i]->occluder);
    }
    EXPECT_EQ(faces[3]->normal, (geom::V3{-1, 0, 0}));
}

TEST(Solids, ReachTheCeilingWithoutAFalseCeilingWhateverTheirTop) {
    RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
    s.solids.push_back(test::solid_into(rect(1, 1, 2, 2), 3));
    auto r = Room::build(s);
    ASSERT_TRUE(r.ok());
    for (const Face* f : solid_faces(*r)) EXPECT_EQ(f->max.z, 3.0);
    EXPECT_EQ(top_code(s.solids[0]), 4u);
    EXPECT_EQ(top_code(test::solid(rect(1, 1, 2, 2))), 0u);
}

TEST(Solids, AgainstAWallCutItUpToTheirHeight) {
    RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
    s.drop = Drop{{rect(3, 2, 5, 3)}, 0.5};
    s.solids.push_back(test::solid(rect(1, 0, 1.5, 0.5)));  // against wall 0, under the soffit
    auto r = Room::build(s);
    ASSERT_TRUE(r.ok());
    const Face& wall = r->faces[1 + 3];
    ASSERT_EQ(wall.kind, FaceKind::Wall);
    ASSERT_EQ(wall.index, 0u);
    EXPECT_EQ(wall.holes, (std::vector<std::vector<P2>>{{P2{1, 0}, P2{1.5, 0}, P2{1.5, 2.5}, P2{1, 2.5}}}));
}

TEST(Solids, SharedEdgesAndWallSidesGetNoFaces) {
    RoomSpec s = room_of(rect(0, 0, 6, 4), 3.0);
    s.solids.push_back(test::solid(rect(1, 1, 2, 2)));
    s.solids.push_back(test::solid(rect(2, 1.0 + 5e-8, 3, 2)));  // the shared edge within 1e-7
    s.solids.push_back(test::solid(rect(0, 3, 6, 4)));           // along the whole of wall 2
    auto r = Room::build(s);
    ASSERT_TRUE(r.ok());
    const auto faces = solid_faces(*r);
    // 3 + 3 for the pair, and for the strip along wall 2 only its inner side y = 3 (its ends lie on walls 1 and 3).
    ASSERT_EQ(faces.size(), 7u);
    EXPECT_EQ(faces[6]->index, 2u);
    EXPECT_EQ(faces[6]->normal, (geom::V3{0, -1, 0}));
}

}  // namespace
}  // namespace oreth::room
