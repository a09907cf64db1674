/*
 * Checks how installed wattage is summed when lights and emitters are paired by index: strip watts
 * count per metre of path, a point light's watts count once, and a negative value is refused with
 * the field that holds it.
 */
#include "space/power.h"

#include <gtest/gtest.h>

namespace oreth::space {
namespace {

using geom::V3;

LightDto line_light(std::optional<double> watts, std::optional<double> width_mm = {}) {
    LightDto l;
    ShapeDto::Line line;
    line.width_mm = width_mm;
    l.shape.value = line;
    l.watts = watts;
    return l;
}

direct::Emitter strips(int copies) {
    direct::PathShape path;
    for (int c = 0; c < copies; ++c) {
        const double y = 0.01 * c;
        path.segments.push_back(direct::Segment{V3{0, y, 2.5}, V3{1, y, 2.5}, 1.0, {}});
        path.segments.push_back(direct::Segment{V3{1, y, 2.5}, V3{2, y, 2.5}, 1.0, {}});
    }
    direct::Emitter e;
    e.shape = path;
    return e;
}

TEST(Installed, CountsWattsPerLightAndPerMetreOfStrip) {
    LightDto point;
    point.watts = 35;
    const std::vector<LightDto> lights{line_light(10), line_light(10, 20), point, line_light({})};
    const std::vector<direct::Emitter> emitters{strips(1), strips(2), direct::Emitter{}, strips(1)};
    // By index: 10 W per metre over 2 m gives 20; the 20 mm wide strip has two parallel copies, 4
    // m of path, yet must still give 20; the point adds 35; the last light has no watts and is
    // just counted.
    auto r = power::installed(lights, emitters);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->watts, 20.0 + 20.0 + 35.0);
    EXPECT_EQ(r->without_watts, 1u);
    // Without emitters nothing is summed, not even the point light's 35.
    EXPECT_EQ(power::installed(lights, {})->watts, 0.0);
}

TEST(Installed, RejectsNegativeWatts) {
    auto r = power::installed({line_light(5), line_light(-1)}, {strips(1), strips(1)});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().field, "lights[1].watts");
    EXPECT_EQ(r.error().message, "-1 (must be 0\u20131000000)");
}

}  // namespace
}  // namespace oreth::space
