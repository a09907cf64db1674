#include "floor/sight.h"

#include <cstddef>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "floor/zones.h"
#include "radiosity/mesh.h"
#include "support/floor_rooms.h"

namespace oreth::floor::sight {
namespace {

// Every segment between the two sets: the restricted sight answers as the whole world does.
void expect_same(const world::World& world, Sight& sight, const std::vector<V3>& from, const std::vector<V3>& to,
                 std::size_t& blocked, std::size_t& open) {
    sight.reset(world, from, to);
    for (std::size_t a = 0; a < from.size(); ++a) {
        for (std::size_t b = 0; b < to.size(); ++b) {
            const bool want = world.blocked(from[a], to[b]);
            ASSERT_EQ(sight.blocked(a, b), want) << from[a].x << " " << from[a].y << " " << from[a].z << " -> "
                                                 << to[b].x << " " << to[b].y << " " << to[b].z;
            (want ? blocked : open) += 1;
        }
    }
}

TEST(Sight, AnswersAsTheWholeWorld) {
    for (const double bx : {4.0, 4.2}) {
        SCOPED_TRACE(bx);
        const zones::Layout layout = std::move(zones::layout(test::door_floor(bx))).value();
        const world::World& world = layout.world;
        Sight sight;
        std::size_t blocked = 0, open = 0;
        // Patch corners and points just in front of them (on the walls' planes, at the door's
        // edges and across them), zone against zone, each set its own box.
        std::vector<std::vector<V3>> sets;
        for (const zones::Zone& z : layout.zones) {
            const radiosity::mesh::Mesh m = radiosity::mesh::mesh_faces(z.faces, 0.45);
            for (const radiosity::mesh::Patch& p : m.patches) {
                std::vector<V3> s = p.polygon;
                for (const V3& c : p.polygon) s.push_back(c + p.normal * 1e-6);
                s.push_back(p.centroid + p.normal * 1e-6);
                sets.push_back(std::move(s));
            }
        }
        for (std::size_t i = 0; i < sets.size(); i += 3)
            for (std::size_t j = 1; j < sets.size(); j += 5) expect_same(world, sight, sets[i], sets[j], blocked, open);
        // Random sets over the two rooms and around them, small and spread or tight.
        std::mt19937_64 rng(11);
        std::uniform_real_distribution<double> x(-0.5, bx + 4.5), y(-0.5, 3.5), z(-0.5, 3.5), near(-0.3, 0.3);
        std::uniform_int_distribution<int> count(1, 12);
        for (int k = 0; k < 400; ++k) {
            std::vector<V3> a, b;
            const V3 ca{x(rng), y(rng), z(rng)}, cb{x(rng), y(rng), z(rng)};
            const bool tight = k % 2 == 0;
            for (int n = count(rng); n > 0; --n)
                a.push_back(tight ? ca + V3{near(rng), near(rng), near(rng)} : V3{x(rng), y(rng), z(rng)});
            for (int n = count(rng); n > 0; --n)
                b.push_back(tight ? cb + V3{near(rng), near(rng), near(rng)} : V3{x(rng), y(rng), z(rng)});
            expect_same(world, sight, a, b, blocked, open);
        }
        EXPECT_GT(blocked, 1000u);
        EXPECT_GT(open, 1000u);
        // Between two points of one room nothing can block.
        const std::vector<V3> a{{1, 1, 1}}, b{{3, 2, 2}};
        sight.reset(world, a, b);
        EXPECT_EQ(sight.faces(), 0u);
        EXPECT_FALSE(sight.blocked(0, 0));
    }
}

}  // namespace
}  // namespace oreth::floor::sight
