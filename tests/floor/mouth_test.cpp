#include "floor/mouth.h"

#include <cstddef>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "floor/pairs.h"

namespace oreth::floor::mouth {
namespace {

// The mouth of the plane y = 1, 1 m wide from x = 0, 0 … 2 m high, facing +y.
MouthGeo door(double y = 1.0, double x = 0.0, double width = 1.0) {
    MouthGeo m;
    m.bottom = 0.0;
    m.top = 2.0;
    m.origin = {x, y, 0.0};
    m.u = {1.0, 0.0, 0.0};
    m.normal = {0.0, 1.0, 0.0};
    m.width = width;
    return m;
}

TEST(Mouth, PassesSegmentsThroughItsRectangle) {
    struct Case {
        const char* name;
        std::vector<V3> a;
        std::vector<V3> b;
        bool passes;
    };
    const std::vector<Case> cases{
        {"square through", {{0, 0, 1}}, {{0, 2, 1}}, true},
        {"beside it", {{-0.5, 0, 1}}, {{-0.5, 2, 1}}, false},
        {"within the slack", {{-5e-7, 0, 1}}, {{-5e-7, 2, 1}}, true},
        {"past the far side", {{1.1, 0, 1}}, {{1.1, 2, 1}}, false},
        {"over the head", {{0.5, 0, 2.5}}, {{0.5, 2, 2.5}}, false},
        {"rising through", {{0.5, 0, 1.5}}, {{0.5, 2, 3}}, false},
        {"both in front", {{0.5, 1.5, 1}}, {{0.5, 3, 1}, {-9, 9, 9}}, false},
        {"both behind", {{0.5, 0.5, 1}}, {{0.5, -3, 1}}, false},
        {"a straddles", {{50, 0, 1}, {50, 2, 1}}, {{50, 3, 1}}, true},
        {"b straddles", {{50, 0, 1}}, {{50, 0, 1}, {50, 2, 1}}, true},
        {"a in the plane, b in front", {{0.5, 1, 1}, {5, 1, 1}}, {{0.5, 3, 1}}, false},
        {"a in the plane, b behind", {{0.5, 1, 1}}, {{0.5, 0, 1}}, false},
        {"a in the plane, b straddles", {{0.5, 1, 1}}, {{50, 0, 1}, {50, 2, 1}}, true},
        // Crossings at (w -1, h 2.25) and (w 1, h -0.25): neither inside, their box meets it.
        {"crossings around it", {{-1, 0, 1}}, {{-1, 2, 3.5}, {3, 2, -1.5}}, true},
        {"empty a", {}, {{0, 2, 1}}, false},
        {"empty b", {{0, 0, 1}}, {}, false},
        {"both empty", {}, {}, false},
    };
    const MouthGeo m = door();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m.passes(c.a, c.b), c.passes);
        EXPECT_EQ(m.passes(c.b, c.a), c.passes);
    }
}

TEST(Mouth, PassesAgreesWithThePlainRule) {
    // Random point sets on either side of a door, now and then in its plane or across it, many
    // near its edges and its slack, some longer than the front points kept aside.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> coord(-1.0, 3.0);
    std::uniform_real_distribution<double> depth(0.0, 2.0);
    std::uniform_int_distribution<int> pick(0, 5);
    const double edges[] = {0.0, 1.0, 2.0, -1e-6, 1.0 + 1e-6, 2.0 + 1e-6};
    const auto across = [&] { return pick(rng) == 0 ? edges[pick(rng)] + (pick(rng) - 2.5) * 1e-7 : coord(rng); };
    const auto set = [&](std::size_t n) {
        const double sign = pick(rng) < 3 ? 1.0 : -1.0;
        std::vector<V3> out;
        for (std::size_t k = 0; k < n; ++k) {
            const int r = pick(rng);
            const double y = r == 0 && pick(rng) == 0 ? 1.0 : 1.0 + (r == 1 && pick(rng) == 0 ? -sign : sign) * depth(rng);
            out.push_back(V3{across(), y, across()});
        }
        return out;
    };
    std::uniform_int_distribution<std::size_t> size(0, 20);  // past the 16 points kept on the stack, too
    const MouthGeo m = door();
    std::size_t yes = 0;
    for (int c = 0; c < 20000; ++c) {
        const std::vector<V3> a = set(size(rng));
        const std::vector<V3> b = set(size(rng));
        const bool want = m.passes_plain(a, b);
        yes += want ? 1 : 0;
        ASSERT_EQ(m.passes(a, b), want) << "case " << c;
        ASSERT_EQ(m.passes(b, a), m.passes_plain(b, a)) << "case " << c;
        ASSERT_EQ(m.passes(m.measure(a), b), want) << "case " << c;
        ASSERT_EQ(m.passes(m.measure(b), a), m.passes_plain(b, a)) << "case " << c;
        ASSERT_EQ(m.passes(m.measure(a), m.measure(b)), want) << "case " << c;
    }
    // Both answers are well represented.
    EXPECT_GT(yes, 1000u);
    EXPECT_LT(yes, 19000u);
}

TEST(Mouth, ThroughNeedsEveryMouthOfOnePath) {
    // Mouth 1 lies 10 m to the side; mouth 2 is wide open at y = 1.5.
    const std::vector<MouthGeo> mouths{door(), door(1.5, 10.0), door(1.5, -50.0, 100.0)};
    const std::vector<V3> a{{0.5, 0, 1}};
    const std::vector<V3> b{{0.5, 2, 1}};
    EXPECT_FALSE(pairs::through(mouths, {}, a, b));
    EXPECT_FALSE(pairs::through(mouths, std::vector<zones::Path>{{0, 1}}, a, b));
    EXPECT_TRUE(pairs::through(mouths, std::vector<zones::Path>{{0, 1}, {0, 2}}, a, b));
    EXPECT_TRUE(pairs::through(mouths, std::vector<zones::Path>{{2, 0}}, a, b));
    // A mouth index past the list never passes.
    EXPECT_FALSE(pairs::through(mouths, std::vector<zones::Path>{{0, 7}}, a, b));
}

TEST(Mouth, OfSideFacesOutOfItsSpace) {
    const spec::PortalSide side{1.0, 1.9, 0.0, 2.1, 0, 1};
    const geom::Outline ccw = geom::Outline::make({{0, 0}, {4, 0}, {4, 3}, {0, 3}});
    const MouthGeo m = of_side(ccw, side);
    EXPECT_EQ(m.origin, (V3{4, 1, 0}));
    EXPECT_EQ(m.u, (V3{0, 1, 0}));
    EXPECT_EQ(m.normal, (V3{1, 0, 0}));
    EXPECT_NEAR(m.width, 0.9, 1e-15);
    // The same wall drawn the other way round the outline.
    const geom::Outline cw = geom::Outline::make({{0, 0}, {0, 3}, {4, 3}, {4, 0}});
    const spec::PortalSide back{1.1, 2.0, 0.0, 2.1, 0, 2};
    const MouthGeo n = of_side(cw, back);
    EXPECT_EQ(n.u, (V3{0, -1, 0}));
    EXPECT_EQ(n.normal, (V3{1, 0, 0}));
    EXPECT_NEAR(n.origin.y, 1.9, 1e-15);
}

}  // namespace
}  // namespace oreth::floor::mouth
