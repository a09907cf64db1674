/*
 * Checks how per_light reuses light between runs through a Memo. Each test builds point emitters
 * with bulb and hands them with a memo to run, which counts the computations and adds up the
 * stored light times the scale it is given. The memo outlives a single run, so a second run over
 * the same positions shows by its count whether the keys were found. That count and memo.size()
 * together tell reuse, skipping and emptying apart.
 */
#include "floor/per_light.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "floor/geometry.h"

namespace oreth::floor::geometry {
namespace {

using geom::V3;

::oreth::direct::Emitter bulb(double x, double scale) {
    ::oreth::direct::Emitter e;
    e.shape = ::oreth::direct::Point{{x, 1.0, 2.0}, {}};
    e.scale = scale;
    return e;
}

// Runs per_light over the emitters with a computation that counts its calls and gives
// (x + k) × scale at element k, and returns the summed light.
struct Walked {
    std::vector<double> sum;
    std::size_t computed = 0;
};
Walked run(const Memo& memo, const std::vector<::oreth::direct::Emitter>& emitters, std::size_t n = 4) {
    std::vector<direct::Reach> reaches;
    // The reach keeps the address of e, so the loop must bind by reference; a copy would leave the
    // pointer dangling after its iteration.
    for (const auto& e : emitters) reaches.push_back(direct::Reach{{}, {}, &e, 0});
    Walked out;
    out.sum.assign(n, 0.0);
    per_light(
        memo, reaches,
        [&](const direct::Reach& r) {
            ++out.computed;
            const auto& p = std::get<::oreth::direct::Point>(r.emitter->shape);
            std::vector<double> v(n);
            for (std::size_t k = 0; k < n; ++k) v[k] = (p.centre.x + static_cast<double>(k)) * r.emitter->scale / 3.0;
            return v;
        },
        [&](std::size_t, std::span<const double> stored, double s) {
            for (std::size_t k = 0; k < stored.size(); ++k) out.sum[k] += stored[k] * s;
        });
    return out;
}

TEST(PerLight, ALumensOnlyChangeFindsEveryKeyAndScalesTheStoredLight) {
    const Memo memo;
    const std::vector<::oreth::direct::Emitter> first{bulb(1.0, 0.7), bulb(2.0, 1.3)};
    const Walked a = run(memo, first);
    EXPECT_EQ(a.computed, 2u);
    EXPECT_EQ(memo.size(), 2u);

    const Walked again = run(memo, first);
    EXPECT_EQ(again.computed, 0u);
    EXPECT_EQ(std::memcmp(a.sum.data(), again.sum.data(), a.sum.size() * sizeof(double)), 0);

    const std::vector<::oreth::direct::Emitter> doubled{bulb(1.0, 1.4), bulb(2.0, 2.6)};
    const Walked b = run(memo, doubled);
    EXPECT_EQ(b.computed, 0u);
    // Doubling 0.7 and 1.3 is exact in binary, so the sums are compared for equality without a
    // tolerance.
    for (std::size_t k = 0; k < a.sum.size(); ++k) EXPECT_EQ(b.sum[k], 2.0 * a.sum[k]);
}

TEST(PerLight, ScaleZeroIsNeitherComputedNorStored) {
    const Memo memo;
    const Walked a = run(memo, {bulb(1.0, 0.0), bulb(2.0, 1.0)});
    EXPECT_EQ(a.computed, 1u);
    EXPECT_EQ(memo.size(), 1u);
    // Only the second bulb contributes: (2 + 0) × 1 / 3.
    EXPECT_DOUBLE_EQ(a.sum[0], 2.0 / 3.0);
}

TEST(PerLight, AMemoPastItsEntryLimitIsEmptiedForTheNewLights) {
    const Memo memo;
    std::vector<::oreth::direct::Emitter> old;
    for (int i = 0; i < 1000; ++i) old.push_back(bulb(10.0 + i, 1.0));
    (void)run(memo, old, 1);
    ASSERT_EQ(memo.size(), 1000u);
    std::vector<::oreth::direct::Emitter> fresh;
    // Centres run from -10 down to -39 and share none with the old 10 to 1009, so all 30 are
    // computed and the size ends at 30, not 1030.
    for (int i = 0; i < 30; ++i) fresh.push_back(bulb(-10.0 - i, 1.0));
    const Walked r = run(memo, fresh, 1);
    EXPECT_EQ(r.computed, 30u);
    EXPECT_EQ(memo.size(), 30u);
    EXPECT_EQ(run(memo, fresh, 1).computed, 0u);
}

}  // namespace
}  // namespace oreth::floor::geometry
