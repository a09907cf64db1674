#include "floor/direct.h"

#include <gtest/gtest.h>

#include "radiosity/cache.h"

namespace oreth::floor::direct {
namespace {

using geom::V3;

::oreth::direct::Emitter with_shape(::oreth::direct::Shape shape, double scale = 1.0) {
    ::oreth::direct::Emitter e;
    e.shape = std::move(shape);
    e.scale = scale;
    return e;
}

::oreth::direct::Path path(std::vector<std::pair<V3, V3>> ends) {
    ::oreth::direct::Path p;
    for (const auto& [a, b] : ends) {
        ::oreth::direct::Segment s;
        s.start = a;
        s.end = b;
        s.length = geom::len(b - a);
        p.segments.push_back(s);
    }
    return p;
}

TEST(Reach, BoxCornersDropOnlyARepeatOfTheCornerKeptBefore) {
    struct Case {
        const char* name;
        ::oreth::direct::Shape shape;
        std::size_t corners;
    };
    const Case cases[] = {
        {"point", ::oreth::direct::Point{{1, 2, 3}, {}}, 1},
        {"rect is a cube", ::oreth::direct::Rect{{1, 2, 3}, {}, 0.6, 0.6}, 8},
        {"disk is a cube", ::oreth::direct::Disk{{1, 2, 3}, {}, 0.3}, 8},
        {"line along x", path({{{0, 1, 2}, {3, 1, 2}}}), 2},
        {"flat path", path({{{0, 0, 2}, {3, 4, 2}}}), 4},
        {"vertical line repeats its ends", path({{{1, 1, 0}, {1, 1, 2}}}), 8},
        {"box path", path({{{0, 0, 1}, {3, 4, 2}}}), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<V3> k = corners(with_shape(c.shape));
        ASSERT_EQ(k.size(), c.corners);
        const ::oreth::direct::Box b = with_shape(c.shape).bounds();
        EXPECT_EQ(k.front(), b.min);
        EXPECT_EQ(k.back(), b.max);
    }
    // x outermost, then y, then z, minimum first.
    const std::vector<V3> box = corners(with_shape(path({{{0, 0, 1}, {3, 4, 2}}})));
    EXPECT_EQ(box[1], (V3{0, 0, 2}));
    EXPECT_EQ(box[2], (V3{0, 4, 1}));
    EXPECT_EQ(box[4], (V3{3, 0, 1}));
}

TEST(Reach, LightKeyIsTheSpaceThenTheEmitterWithoutItsScale) {
    const ::oreth::direct::Emitter a = with_shape(::oreth::direct::Point{{1, 2, 3}, {}}, 2.0);
    const ::oreth::direct::Emitter b = with_shape(::oreth::direct::Point{{1, 2, 3}, {}}, 5.0);
    const ::oreth::direct::Emitter c = with_shape(::oreth::direct::Point{{1, 2, 3.5}, {}}, 2.0);
    const Reach ra{{}, {}, &a, 1};
    const std::vector<std::uint64_t> key = light_key(ra);
    ASSERT_EQ(key.size(), radiosity::cache::memo_key(a).size() + 1);
    EXPECT_EQ(key[0], 1u);
    EXPECT_EQ(key[4], 0u);  // the scale word
    EXPECT_EQ(light_key(Reach{{}, {}, &b, 1}), key);
    EXPECT_NE(light_key(Reach{{}, {}, &b, 2}), key);
    EXPECT_NE(light_key(Reach{{}, {}, &c, 1}), key);
}

}  // namespace
}  // namespace oreth::floor::direct
