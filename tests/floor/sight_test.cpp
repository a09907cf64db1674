#include "floor/sight.h"

#include <cmath>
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
        // Level segments through the door's wall exactly at, just inside and just outside its
        // hole's edges (A's door: y 1 … 1.9, z 0 … 2.1; B's: y 1.1 … 2), where the rectangle
        // bounds and the even-odd count must agree to the last bit.
        std::vector<double> ys, zs;
        for (const double e : {1.0, 1.1, 1.9, 2.0}) ys.insert(ys.end(), {std::nextafter(e, 0.0), e, std::nextafter(e, 9.0)});
        for (const double e : {0.0, 2.1, 3.0}) zs.insert(zs.end(), {std::nextafter(e, -1.0), e, std::nextafter(e, 9.0)});
        std::vector<V3> left, right;
        for (const double yy : ys)
            for (const double zz : zs) {
                left.push_back(V3{3.5, yy, zz});
                right.push_back(V3{bx + 0.5, yy, zz});
            }
        sight.reset(world, left, right);
        for (std::size_t k = 0; k < left.size(); ++k) {
            const bool want = world.blocked(left[k], right[k]);
            ASSERT_EQ(sight.blocked(k, k), want) << left[k].y << " " << left[k].z;
            (want ? blocked : open) += 1;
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


TEST(Sight, FacesBetweenHullsKeepEverySegmentsAnswer) {
    // Random hulls (a few corners each, some on face planes) and points inside them, some on
    // their corners: the faces chosen for the hulls answer every segment as the world does.
    for (const double bx : {4.0, 4.2}) {
        SCOPED_TRACE(bx);
        const zones::Layout layout = std::move(zones::layout(test::door_floor(bx))).value();
        const world::World& world = layout.world;
        std::mt19937_64 rng(5);
        std::uniform_real_distribution<double> x(-0.5, bx + 4.5), y(-0.5, 3.5), z(-0.5, 3.5), unit(0.0, 1.0);
        std::uniform_int_distribution<int> count(1, 5);
        const double planes[] = {0.0, 3.0, 4.0, bx, 1.0, 2.1};
        std::uniform_int_distribution<int> plane(0, 5);
        const auto corner = [&] {
            V3 p{x(rng), y(rng), z(rng)};
            const int r = plane(rng);
            if (r == 0) p.z = planes[plane(rng)];
            if (r == 1) p.x = planes[plane(rng)];
            if (r == 2) p.y = planes[plane(rng)];
            return p;
        };
        const auto inside = [&](const std::vector<V3>& hull, std::size_t n) {
            std::vector<V3> out;
            for (std::size_t k = 0; k < n; ++k) {
                if (k % 4 == 0) {
                    out.push_back(hull[k % hull.size()]);
                    continue;
                }
                std::vector<double> w(hull.size());
                double total = 0.0;
                for (double& v : w) total += v = unit(rng);
                V3 p{0, 0, 0};
                for (std::size_t c = 0; c < hull.size(); ++c) p = p + hull[c] * (w[c] / total);
                out.push_back(p);
            }
            return out;
        };
        Sight whole, chosen;
        std::size_t blocked = 0, fewer = 0;
        for (int k = 0; k < 1500; ++k) {
            std::vector<V3> ha, hb;
            for (int n = count(rng); n > 0; --n) ha.push_back(corner());
            for (int n = count(rng); n > 0; --n) hb.push_back(corner());
            const std::vector<Blocker> faces = between(world, ha, hb);
            fewer += faces.size() < world.faces().size() ? 1 : 0;
            const std::vector<V3> a = inside(ha, 6), b = inside(hb, 6);
            chosen.reset(faces, a, b);
            for (std::size_t i = 0; i < a.size(); ++i) {
                for (std::size_t j = 0; j < b.size(); ++j) {
                    const bool want = world.blocked(a[i], b[j]);
                    ASSERT_EQ(chosen.blocked(i, j), want) << k << " " << i << " " << j;
                    blocked += want ? 1 : 0;
                }
            }
        }
        EXPECT_GT(blocked, 5000u);
        EXPECT_GT(fewer, 500u);
    }
}

}  // namespace
}  // namespace oreth::floor::sight
