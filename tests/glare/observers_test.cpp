/*
 * Checks where glare observers are placed in a room and when they are left out. Each test alters
 * the office request, turns it into a space model through model_of and inspects the list that
 * observers returns. An eye stands 0.5 m in from the middle of a wall, 1.2 m up, looking into the
 * room. Eyes that do not fit, or are covered, are dropped.
 */
#include "glare/observers.h"

#include <gtest/gtest.h>

#include "space/model.h"
#include "support/space_requests.h"

namespace oreth::glare::observers {
namespace {

using geom::V3;

space::SpaceModel model_of(const space::SpaceRequest& r) {
    auto m = space::SpaceModel::from_request(r);
    // EXPECT rather than ASSERT, because ASSERT's bare return does not compile in a function that
    // returns a value.
    EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error().message);
    return std::move(m).value();
}

TEST(Observers, OnePerWallHalfAMetreInFromItsMiddle) {
    space::SpaceRequest r = test::office();
    r.outline = test::rect_mm(0, 0, 10000, 5000);
    const auto obs = observers(model_of(r));
    ASSERT_EQ(obs.size(), 4u);
    struct Case {
        V3 eye, view;
    };
    // Listed in wall order, since obs[i].wall must equal i. The views are unit vectors pointing
    // away from the wall.
    const Case want[4] = {{V3{5, 0.5, 1.2}, V3{0, 1, 0}},
                          {V3{9.5, 2.5, 1.2}, V3{-1, 0, 0}},
                          {V3{5, 4.5, 1.2}, V3{0, -1, 0}},
                          {V3{0.5, 2.5, 1.2}, V3{1, 0, 0}}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(obs[i].wall, i);
        EXPECT_NEAR(obs[i].eye.x, want[i].eye.x, 1e-12);
        EXPECT_NEAR(obs[i].eye.y, want[i].eye.y, 1e-12);
        EXPECT_DOUBLE_EQ(obs[i].eye.z, 1.2);
        EXPECT_NEAR(obs[i].view.x, want[i].view.x, 1e-12);
        EXPECT_NEAR(obs[i].view.y, want[i].view.y, 1e-12);
        EXPECT_DOUBLE_EQ(obs[i].view.z, 0.0);
    }
}

TEST(Observers, NarrowCorridorHasNone) {
    space::SpaceRequest r = test::office();
    r.outline = test::rect_mm(0, 0, 4000, 400);
    // Half a metre in from a long wall is already past the opposite one, 0.4 m away. The short
    // walls' eyes, at y = 0.2, are within the outline but are expected to be dropped too.
    EXPECT_TRUE(observers(model_of(r)).empty());
}

TEST(Observers, EyeInsideFurnitureIsDropped) {
    space::SpaceRequest r = test::office();  // 6 x 4 m
    space::FurnitureDto f;
    f.reflectance = 0.5;
    f.items.push_back(test::box_mm(3000, 500, 1000, 600, 1500));  // over the first wall's eye
    r.furniture = f;
    const auto obs = observers(model_of(r));
    ASSERT_EQ(obs.size(), 3u);
    // Observers keep the index of their wall, so a dropped one leaves a gap instead of renumbering
    // the rest.
    EXPECT_EQ(obs[0].wall, 1u);
}

}  // namespace
}  // namespace oreth::glare::observers

namespace oreth::glare::observers {
namespace {

TEST(Observers, LowFalseCeilingHidesEyesOutsideARaisedOpening) {
    space::SpaceRequest r = test::office();  // 6 x 4 m, 3 m high
    space::DropDto drop;
    drop.mm = 1900;  // the false ceiling's underside at 1.1 m
    drop.openings.push_back(test::rect_mm(2000, 200, 4000, 1500));  // over the first wall's eye (3, 0.5)
    r.ceiling_drop = drop;
    // Keeps the work plane below the lowered ceiling at 1100 mm.
    r.settings.work_plane_mm = 700;
    const auto obs = observers(model_of(r));
    // The eyes at 1.2 m are above the 1.1 m underside, so just the one under the raised opening
    // remains.
    ASSERT_EQ(obs.size(), 1u);
    EXPECT_EQ(obs[0].wall, 0u);
}

}  // namespace
}  // namespace oreth::glare::observers
