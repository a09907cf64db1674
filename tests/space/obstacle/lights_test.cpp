/*
 * Checks which lights are reported as standing in a solid. Helpers build point and path emitters
 * and a room with one pillar. The expected messages follow input order, and a room without solids
 * gives none.
 */
#include "space/obstacle/lights.h"

#include <gtest/gtest.h>

#include "support/room_builders.h"

namespace oreth::space::obstacle {
namespace {

using geom::V3;

direct::Emitter point_at(double x, double y) {
    direct::Emitter e;
    e.shape = direct::PointShape{V3{x, y, 2.5}, {}};
    return e;
}

// Joins neighbouring points, so n points give n - 1 segments; testing i + 1 < size keeps an empty
// list from wrapping the unsigned index.
direct::Emitter line_through(std::vector<V3> points) {
    direct::PathShape path;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        path.segments.push_back(direct::Segment{points[i], points[i + 1], geom::len(points[i + 1] - points[i]), {}});
    }
    direct::Emitter e;
    e.shape = path;
    return e;
}

oreth::room::Room room_with_pillar() {
    auto spec = test::room_of(test::rect(0, 0, 6, 4), 3.0);
    oreth::room::Solid pillar;
    pillar.outline = test::rect(2, 1, 3, 2);
    spec.solids.push_back(pillar);
    auto room = oreth::room::Room::build(spec);
    EXPECT_TRUE(room.ok());
    return std::move(room).value();
}

TEST(InSolids, NotesLightsWhollyOrPartlyInsideAPillar) {
    const auto room = room_with_pillar();
    // The pillar spans x 2 to 3 and y 1 to 2; the last path leaves it at x = 3, with 0.5 m of its
    // 2 m inside.
    const std::vector<direct::Emitter> emitters{
        point_at(2.5, 1.5),
        point_at(4.5, 1.5),
        line_through({{2.2, 1.5, 2.5}, {2.8, 1.5, 2.5}, {2.8, 1.8, 2.5}}),
        line_through({{2.5, 1.5, 2.5}, {4.5, 1.5, 2.5}}),
    };
    // The clear light at index 1 gives no line, yet later lights keep their input index.
    EXPECT_EQ(lights::in_solids(room, emitters),
              (std::vector<std::string>{"lights[0]: stands inside a pillar or an inner room; its light is blocked",
                                        "lights[2]: stands inside a pillar or an inner room; its light is blocked",
                                        "lights[3]: part of it stands inside a pillar or an inner room; that part is blocked"}));
}

TEST(InSolids, SaysNothingWithoutSolids) {
    auto room = oreth::room::Room::build(test::room_of(test::rect(0, 0, 6, 4), 3.0));
    ASSERT_TRUE(room.ok());
    EXPECT_TRUE(lights::in_solids(*room, {point_at(2.5, 1.5)}).empty());
}

}  // namespace
}  // namespace oreth::space::obstacle
