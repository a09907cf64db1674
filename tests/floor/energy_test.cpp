/*
 * Checks the light balance of a floor and the guard against non-finite figures. floor_energy sums
 * emitted flux over the emitters of the spaces, and incident, escaped and absorbed flux over
 * parallel arrays indexed by floor patch, which therefore need equal lengths. check_figures passes
 * a finite result and otherwise names the place of the bad value.
 */
#include "floor/energy.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "direct/emitter.h"

namespace oreth::floor::energy {
namespace {

using room::FaceKind;

::oreth::direct::Emitter point_of(double scale) {
    ::oreth::direct::Emitter e;
    e.shape = ::oreth::direct::Point{};
    e.scale = scale;
    return e;
}

::oreth::direct::Emitter path_of(double scale, std::vector<double> lengths) {
    ::oreth::direct::Path path;
    for (double l : lengths) {
        ::oreth::direct::Segment s;
        s.length = l;
        path.segments.push_back(s);
    }
    ::oreth::direct::Emitter e;
    e.shape = path;
    e.scale = scale;
    return e;
}

TEST(FloorEnergy, SumsEmittersOfEverySpaceAndSplitsEscapedFromAbsorbed) {
    std::vector<space::SpaceModel> spaces(2);
    spaces[0].emitters.push_back(point_of(3.0));             // 3000 lm
    spaces[1].emitters.push_back(path_of(0.5, {1.5, 2.5}));  // 500 lm/m over 4 m
    const std::vector<FaceKind> kinds{FaceKind::Floor, FaceKind::Aperture, FaceKind::Portal, FaceKind::Wall};
    const std::vector<double> area{2.0, 1.0, 0.5, 4.0};
    const std::vector<double> rho{0.2, 0.0, 0.5, 0.5};
    const std::vector<double> e{100.0, 10.0, 20.0, 50.0};
    // Only the aperture lets light escape, 1.0 x 30. The portal patch counts as a surface: it
    // receives 0.5 x 20 = 10 lm and absorbs half of 0.5 x 40 = 20 lm.
    const std::vector<double> b{150.0, 30.0, 40.0, 80.0};
    const results::EnergyResult r = floor_energy(spaces, kinds, area, rho, e, b);
    EXPECT_DOUBLE_EQ(r.emitted_lm, 3000.0 + 2000.0);
    EXPECT_DOUBLE_EQ(r.direct_on_surfaces_lm, 200.0 + 10.0 + 10.0 + 200.0);
    EXPECT_DOUBLE_EQ(r.escaped_lm, 30.0);
    EXPECT_DOUBLE_EQ(r.absorbed_lm, 300.0 * 0.8 + 20.0 * 0.5 + 320.0 * 0.5);
    EXPECT_EQ(reveal_patches(kinds), 1u);
}

TEST(FloorEnergy, DirectFromOtherSpacesCountsOnlyTheKeptPatches) {
    const std::vector<double> area{1.0, 2.0, 3.0};
    const std::vector<double> e{10.0, 20.0, 30.0};
    const std::vector<double> own{10.0, 5.0, 0.0};
    const std::vector<std::size_t> kept{1, 2};
    // The space's own direct light is subtracted first: patch 1 gives 2 x (20 - 5) = 30 and patch
    // 2 gives 3 x 30 = 90, while patch 0 is not kept and adds nothing.
    EXPECT_DOUBLE_EQ(direct_lm(kept, area, e, own), 2.0 * 15.0 + 3.0 * 30.0);
    EXPECT_EQ(direct_lm({}, area, e, own), 0.0);
}

TEST(FloorEnergy, NonFiniteFiguresAreNumericErrorsWithTheirPlace) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    types::FloorComputed f;
    f.spaces.resize(2);
    EXPECT_TRUE(check_figures(f).ok());

    f.energy.absorbed_lm = nan;
    auto a = check_figures(f);
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.error().kind, base::InputErrorKind::Numeric);
    EXPECT_EQ(a.error().status(), 500);
    EXPECT_EQ(a.error().field, "floor.energy");
    EXPECT_EQ(a.error().message, "value 2 is not finite");

    // The first figure is made finite again so that the space's infinity is the only one left to
    // report.
    f.energy.absorbed_lm = 0.0;
    f.spaces[1].reflected_lm = std::numeric_limits<double>::infinity();
    auto b = check_figures(f);
    ASSERT_FALSE(b.ok());
    EXPECT_EQ(b.error().field, "spaces[1].fromOtherSpaces");
    EXPECT_EQ(b.error().message, "value 1 is not finite");
}

}  // namespace
}  // namespace oreth::floor::energy
