/*
 * Checks that a computed result holding NaN or infinity is turned into a numeric error that names
 * the part and the position of the bad value. The tests start from finite_result, spoil one or
 * more values and compare the error through expect_numeric. The first bad value in checking order
 * is the one reported. Positions count from 0 within the named part and skip absent values and
 * positions flagged as inside a solid, so the expected numbers depend on what the fixture holds.
 */
#include "results/finite.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace oreth::results {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Three present values per series, so initial values take positions 0 to 2 and maintained ones 3
// to 5. The statistics agree with the values: 1, 2, 3 give average 2, u0 = 1 / 2 and ud = 1 / 3.
GridResult grid3() {
    GridResult g;
    g.nx = 3;
    g.ny = 1;
    g.initial = {1.0, 2.0, 3.0};
    g.maintained = {0.8, 1.6, 2.4};
    g.stats = {{3, 2.0, 1.0, 3.0, 0.5, 1.0 / 3.0}, {3, 1.6, 0.8, 2.4, 0.5, 1.0 / 3.0}};
    return g;
}

// The base result must pass the check as it stands. Its NaNs sit only where the matching solid
// flag is true: the first two positions of wall 1 and the first point. Changing a flag or a length
// here shifts the positions the tests expect.
SpaceResult finite_result() {
    SpaceResult r;
    r.work_plane = grid3();
    r.floor = grid3();
    BandResult band;
    band.walls.push_back(BandWall{0, 2, 1, {1.0, 2.0}, {0.8, 1.6}, {false, false}});
    band.walls.push_back(BandWall{1, 3, 1, {kNaN, kNaN, 4.0}, {kNaN, kNaN, 3.2}, {true, true, false}});
    band.stats = grid3().stats;
    r.wall_band = band;
    r.surfaces.per_wall = {{1.0, 0.8}, {2.0, 1.6}};
    r.interreflection = InterreflectionResult{4, 500.0, 3, 1e-7, true, 1e-4};
    r.points = PointsResult{{kNaN, 7.0}, {kNaN, 5.6}, {true, false}};
    return r;
}

void expect_numeric(const SpaceResult& r, const std::string& field, const std::string& message) {
    const auto c = finite::check_finite(r);
    // A fatal assertion leaves this helper at once, so error() is not read from a result that
    // succeeded.
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.error().kind, space::InputErrorKind::Numeric);
    EXPECT_EQ(c.error().status(), 500);
    EXPECT_EQ(c.error().code(), "numeric");
    EXPECT_EQ(c.error().field, field);
    EXPECT_EQ(c.error().message, message);
}

TEST(CheckFinite, AcceptsFiniteResultWithNaNOnlyInsideSolids) {
    EXPECT_TRUE(finite::check_finite(finite_result()).ok());
}

TEST(CheckFinite, NamesThePositionOfTheThirdPresentGridValue) {
    SpaceResult r = finite_result();
    r.work_plane.initial[2] = kInf;
    expect_numeric(r, "workPlane", "value 2 is not finite");
}

TEST(CheckFinite, CountsPresentValuesOnlyAndMaintainedAfterInitial) {
    SpaceResult r = finite_result();
    // Only the middle cell is present, so its initial value is position 0 and its maintained value
    // position 1.
    r.floor.initial = {std::nullopt, 1.0, std::nullopt};
    r.floor.maintained = {std::nullopt, kNaN, std::nullopt};
    expect_numeric(r, "floor", "value 1 is not finite");
}

TEST(CheckFinite, StatisticsPositions) {
    struct Case {
        void (*spoil)(Series<Stats>&);
        const char* message;
    };
    // Average, minimum and maximum come first, initial at 0 to 2 and maintained at 3 to 5. The
    // uniformities follow: initial u0 and ud at 6 and 7, maintained at 8 and 9.
    const Case cases[] = {
        {[](Series<Stats>& s) { s.initial.avg = kNaN; }, "value 0 is not finite"},
        {[](Series<Stats>& s) { s.initial.max = kInf; }, "value 2 is not finite"},
        {[](Series<Stats>& s) { s.maintained.min = -kInf; }, "value 4 is not finite"},
        {[](Series<Stats>& s) { s.initial.ud = kInf; }, "value 7 is not finite"},
        // Without the initial u0 every later uniformity moves up by one.
        {[](Series<Stats>& s) { s.initial.u0.reset(); s.maintained.ud = kNaN; }, "value 8 is not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SpaceResult r = finite_result();
        c.spoil(r.work_plane.stats);
        expect_numeric(r, "workPlane.stats", c.message);
    }
}

// Faults pile up in the same result, from the last grid back to an earlier one. A new fault is
// reported only because its part is checked before those already spoiled.
TEST(CheckFinite, GridsInOrderWorkPlaneFloorActivityDisplay) {
    SpaceResult r = finite_result();
    r.activity_area = grid3();
    r.display = grid3();
    r.display->initial[0] = kNaN;
    expect_numeric(r, "display", "value 0 is not finite");
    r.activity_area->stats.maintained.avg = kNaN;
    expect_numeric(r, "activityArea.stats", "value 3 is not finite");
    r.floor.maintained[0] = kInf;
    expect_numeric(r, "floor", "value 3 is not finite");
}

TEST(CheckFinite, WallInfiniteAfterPillarPositionsCountsFromItsFirstRealValue) {
    SpaceResult r = finite_result();
    // The two solid positions ahead of this value take no number, so index 2 is reported as value
    // 0.
    r.wall_band->walls[1].initial[2] = kInf;
    expect_numeric(r, "wallBand.walls[1]", "value 0 is not finite");
}

TEST(CheckFinite, WallBandStatisticsComeBeforeTheWalls) {
    SpaceResult r = finite_result();
    r.wall_band->walls[0].initial[0] = kInf;
    r.wall_band->stats.initial.min = kNaN;
    expect_numeric(r, "wallBand.stats", "value 1 is not finite");
}

TEST(CheckFinite, WallBandNaNOutsideASolidFails) {
    // A NaN the computation produced must not pass as a position inside a solid.
    SpaceResult r = finite_result();
    // Wall 0 has two initial values and no solid positions, so the second maintained value is 2 +
    // 1 = 3.
    r.wall_band->walls[0].maintained[1] = kNaN;
    expect_numeric(r, "wallBand.walls[0]", "value 3 is not finite");
}

TEST(CheckFinite, PointNaNOutsideASolidFails) {
    SpaceResult r = finite_result();
    r.points->initial[1] = kNaN;
    expect_numeric(r, "points", "value 0 is not finite");
}

TEST(CheckFinite, PointInfiniteCountsAfterSkippedSolidPoints) {
    SpaceResult r = finite_result();
    // Point 0 is skipped in both series: the initial value of point 1 is position 0 and its
    // maintained value position 1.
    r.points->maintained[1] = -kInf;
    expect_numeric(r, "points", "value 1 is not finite");
}

TEST(CheckFinite, SurfacesPerWallPositions) {
    SpaceResult r = finite_result();
    // Three initial and maintained pairs, with the ceiling last, fill positions 0 to 5. Wall 0
    // takes 6 and 7, which puts the maintained value of wall 1 at 9.
    r.surfaces.per_wall[1].maintained = kInf;
    expect_numeric(r, "surfaces", "value 9 is not finite");
    r.surfaces.ceiling.initial = kNaN;
    expect_numeric(r, "surfaces", "value 4 is not finite");
}

TEST(CheckFinite, EnergyPowerAndInterreflectionPositions) {
    {
        SpaceResult r = finite_result();
        r.energy.escaped_lm = kNaN;
        expect_numeric(r, "energy", "value 3 is not finite");
    }
    {
        SpaceResult r = finite_result();
        r.power.lpd_w_per_m2 = kInf;
        expect_numeric(r, "power", "value 2 is not finite");
    }
    {
        SpaceResult r = finite_result();
        r.interreflection->form_factor_row_error = kNaN;
        expect_numeric(r, "interreflection", "value 1 is not finite");
    }
}

// The spoiled values lie in parts the check passes over, so a success here says nothing about
// those parts being finite.
TEST(CheckFinite, LeavesMaintenanceExactGlareAndLightsUnexamined) {
    SpaceResult r = finite_result();
    r.maintenance.factor = kNaN;
    r.maintained_exact = ExactMaintained{};
    r.maintained_exact->lamp_factor = kInf;
    r.glare = GlareResult{};
    r.glare->ugr = kNaN;
    space::LightReport l;
    l.lumens = kInf;
    r.lights = {l};
    EXPECT_TRUE(finite::check_finite(r).ok());
}

}  // namespace
}  // namespace oreth::results
