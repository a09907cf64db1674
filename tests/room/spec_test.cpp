/*
 * Checks the height at which a lowered ceiling lies and how far up a solid reaches, depending on
 * whether its top is the false ceiling or an opening in it.
 */
#include "room/spec.h"

#include <gtest/gtest.h>

namespace oreth::room {
namespace {

RoomSpec box_room() {
    RoomSpec s;
    s.outline = Outline::make({{0, 0}, {4, 0}, {4, 3}, {0, 3}});
    s.ceiling = 2.8;
    return s;
}

TEST(RoomSpec, SoffitIsTheCeilingWithoutAFalseCeiling) {
    RoomSpec s = box_room();
    EXPECT_EQ(s.soffit(), 2.8);
    for (const Top top : {Top{Top::Kind::FalseCeiling, 0}, Top{Top::Kind::Opening, 0}})
        EXPECT_EQ(s.solid_top(Solid{top, {{1, 1}, {2, 1}, {2, 2}}, 0}), 2.8);
}

TEST(RoomSpec, SolidsReachTheSoffitOrTheCeilingOfTheirOpening) {
    RoomSpec s = box_room();
    s.drop = Drop{{{{1, 1}, {3, 1}, {3, 2}, {1, 2}}}, 0.3};
    EXPECT_DOUBLE_EQ(s.soffit(), 2.5);
    // Exact equality ties the soffit to this very subtraction, so that heights derived from it can
    // be compared without a tolerance.
    EXPECT_EQ(s.soffit(), 2.8 - 0.3);
    EXPECT_EQ(s.solid_top(Solid{Top{Top::Kind::FalseCeiling, 0}, {}, 4}), 2.8 - 0.3);
    EXPECT_EQ(s.solid_top(Solid{Top{Top::Kind::Opening, 0}, {}, 4}), 2.8);
}

}  // namespace
}  // namespace oreth::room
