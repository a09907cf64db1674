/*
 * Tests the assembly step without a solve: hand-written points, patches, reflectances and light go
 * in, so the expected numbers can be worked out on paper. pillar_room(), layout(), patches() and
 * light() form one matching set. light().total lists the receivers in the order work plane, floor,
 * wall band, explicit points, while light().patch, kRho and kDirect follow patches() index by
 * index, so a change to one of them needs the same change in the others. Tests usually take this
 * set, alter one thing and check what it does to the result.
 */
#include "results/assemble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "results/finite.h"
#include "space/model.h"
#include "support/room_builders.h"

namespace oreth::results {
namespace {

using radiosity::patch::Patch;
using room::FaceKind;

// The solved light as the space solve hands it over.
struct TestLight {
    // One value for each patch, in the order of the patch list.
    std::vector<double> patch;
    // One value for each receiver, the groups one after another. Masked cells and positions inside
    // a solid have no entry, so the consumer has to skip them without taking a value.
    std::vector<double> total;
    // The reflected share of `total`, kept at the same length.
    std::vector<double> reflected;
    // Values for the open cells of the fine display grid. They are a list of their own and take
    // nothing from `total`.
    std::vector<double> display;
    // Left empty, the result has no maintained_exact.
    std::optional<ExactLight> exact;
    std::optional<InterreflectionResult> interreflection;
};

// For wall patches the index selects the entry in per_wall; the areas are the weights of the
// averages and the energy sums.
Patch patch(FaceKind kind, std::size_t index, double area) {
    Patch p;
    p.kind = kind;
    p.index = index;
    p.area = area;
    return p;
}

// nx must not be zero and must divide the mask's length, because ny is derived from the two.
grid::Grid grid_of(std::vector<bool> mask, std::size_t nx, double height) {
    grid::Grid g;
    g.mask = std::move(mask);
    g.nx = nx;
    // Uses g.mask, since the parameter has been moved from by now. Three cells with nx = 3 give ny
    // = 1.
    g.ny = g.mask.size() / nx;
    // These fractions are exact in binary, so the millimetre values can be compared with
    // EXPECT_EQ, and x differs from y so that swapped axes would show.
    g.first = {0.5, 0.25};
    g.cell = {1.0, 0.5};
    g.height = height;
    g.spacing = 1.0;
    g.border = 0.125;
    return g;
}

// Carries no intensity table: the energy sum needs only the scale and the shape, and counts a
// point of scale 1 as 1000 lm.
direct::Emitter point_emitter(double scale) {
    direct::Emitter e;
    e.shape = direct::Point{};
    e.scale = scale;
    return e;
}

// The scale applies per metre, so the emitted light grows with the summed length of the segments.
direct::Emitter path_emitter(double scale, std::vector<double> lengths) {
    direct::Path path;
    for (const double l : lengths) {
        direct::Segment s;
        s.length = l;
        path.segments.push_back(s);
    }
    direct::Emitter e;
    e.shape = path;
    e.scale = scale;
    return e;
}

// A 10 m × 10 m room, 3 m high, with a 2 m × 2 m pillar in the middle.
space::SpaceModel pillar_room() {
    room::RoomSpec spec = test::room_of(test::rect(0, 0, 10, 10), 3.0);
    spec.solids.push_back(test::solid(test::rect(4, 4, 6, 6)));
    auto built = room::Room::build(spec);
    EXPECT_TRUE(built.ok());
    space::SpaceModel m{std::move(built).value(), {}, {}, {}, {}, {}, {}, 0.0, 0};
    // Only the single factor is set here. Tests that need the four parts fill in
    // settings.maintenance themselves.
    m.settings.maintenance_factor = 0.8;
    // Metres in the model; the result reports the same limits as 1000 and 2000 mm.
    m.settings.wall_band = std::pair{1.0, 2.0};
    m.emitters = {path_emitter(0.5, {1.0, 1.0}), point_emitter(1.0)};
    space::LightReport a;
    a.id = "A";
    a.photometry = "generic";
    a.shape = "line";
    a.lumens = 500.0;
    space::LightReport b = a;
    b.id = "B";
    b.shape = "point";
    b.lumens = 1000.0;
    m.reports = {a, b};
    // Matches point_in_solid in layout(): (5, 5) lies inside the pillar, which spans 4 to 6 on
    // both axes, and (1, 1) is clear of it.
    m.points = {{5.0, 5.0, 0.8}, {1.0, 1.0, 0.8}};
    m.notes = {"n1", "n2"};
    // Over 96 m² of free floor this makes 0.5 W/m².
    m.installed_w = 48.0;
    m.lights_without_watts = 0;
    return m;
}

// Work plane 3 × 1 with the middle cell masked off, one floor cell, a wall band of two walls
// whose first position lies in the pillar, two explicit points of which the first was dropped.
points::Points layout() {
    points::Points p;
    p.work_plane = grid_of({true, false, true}, 3, 0.8);
    p.floor = grid_of({true}, 1, 0.0);
    band::WallBand w0;
    w0.wall = 0;
    w0.ns = 2;
    w0.nz = 1;
    // Two slots but one receiver: in_solid has an entry for each position, points only for the
    // free ones. Assembly must put the single value into slot 1, not slot 0.
    w0.in_solid = {true, false};
    w0.points = {band::Receiver{}};
    band::WallBand w1;
    w1.wall = 1;
    w1.ns = 1;
    w1.nz = 1;
    w1.in_solid = {false};
    w1.points = {band::Receiver{}};
    p.band = std::vector{w0, w1};
    p.point_in_solid = {true, false};
    return p;
}

std::vector<Patch> patches() {
    // The two floor patches differ in area, so a plain mean would not pass for the weighted one.
    // Riser, aperture and cove are there to show which groups leave them out.
    return {patch(FaceKind::Floor, 0, 2.0),   patch(FaceKind::Floor, 0, 1.0), patch(FaceKind::Wall, 0, 1.0),
            patch(FaceKind::Solid, 0, 1.0),   patch(FaceKind::Ceiling, 0, 4.0), patch(FaceKind::Riser, 0, 1.0),
            patch(FaceKind::Aperture, 0, 1.0), patch(FaceKind::Cove, 0, 2.0)};
}

TestLight light() {
    TestLight l;
    // The values are all different, so one that lands in the wrong group or is shifted by one slot
    // gives a visible mismatch.
    l.patch = {100.0, 400.0, 50.0, 150.0, 25.0, 1000.0, 80.0, 7.0};
    //          wp0    wp2    floor  band w0  band w1  point
    l.total = {500.0, 300.0, 200.0, 120.0, 60.0, 321.0};
    l.reflected.assign(l.total.size(), 0.0);
    return l;
}

// The aperture's entry is 0, so if it were counted as an absorbing surface its full 80 lm would be
// added to the absorbed light.
const std::vector<double> kRho{0.2, 0.2, 0.5, 0.5, 0.8, 0.8, 0.0, 0.8};
const std::vector<double> kDirect{90.0, 350.0, 40.0, 100.0, 20.0, 900.0, 70.0, 5.0};

TEST(GridResult, MaskedCellsTakeValuesInOrderAndLengthsInMillimetres) {
    // One entry for each open cell, not for each cell of the mask: 10 goes to cell 0, 30 to cell
    // 2, and cells 1 and 3 stay empty.
    const std::vector<double> values{10.0, 30.0};
    const GridResult g = assemble::grid_result(grid_of({true, false, true, false}, 2, 0.75), values, 0.5);
    EXPECT_EQ(g.height_mm, 750.0);
    EXPECT_EQ(g.border_mm, 125.0);
    EXPECT_EQ(g.origin_mm.x, 500.0);
    EXPECT_EQ(g.origin_mm.y, 250.0);
    EXPECT_EQ(g.spacing_mm.x, 1000.0);
    EXPECT_EQ(g.spacing_mm.y, 500.0);
    EXPECT_EQ(g.nx, 2u);
    EXPECT_EQ(g.ny, 2u);
    EXPECT_EQ(g.initial, (std::vector<std::optional<double>>{10.0, std::nullopt, 30.0, std::nullopt}));
    EXPECT_EQ(g.maintained, (std::vector<std::optional<double>>{5.0, std::nullopt, 15.0, std::nullopt}));
    // The fields are count, average, minimum, maximum, min/avg and min/max: (10 + 30) / 2 = 20, 10
    // / 20 = 0.5 and 10 / 30. Halving all values below leaves both ratios as they are.
    EXPECT_EQ(g.stats.initial, (Stats{2, 20.0, 10.0, 30.0, 0.5, 1.0 / 3.0}));
    EXPECT_EQ(g.stats.maintained, (Stats{2, 10.0, 5.0, 15.0, 0.5, 1.0 / 3.0}));
}

TEST(GridResult, UniformFiveHundredWithFactorPointEight) {
    const std::vector<double> values{500.0, 500.0, 500.0};
    const GridResult g = assemble::grid_result(grid_of({true, true, true}, 3, 0.8), values, 0.8);
    EXPECT_EQ(g.stats.initial, (Stats{3, 500.0, 500.0, 500.0, 1.0, 1.0}));
    EXPECT_EQ(g.stats.maintained, (Stats{3, 400.0, 400.0, 400.0, 1.0, 1.0}));
}

TEST(Assemble, CutsTheReceiverGroupsInOrder) {
    const space::SpaceModel model = pillar_room();
    const auto ps = patches();
    const SpaceResult r = assemble::assemble(model, layout(), ps, kRho, kDirect, light());
    EXPECT_EQ(r.work_plane.initial, (std::vector<std::optional<double>>{500.0, std::nullopt, 300.0}));
    // Averaged over the two open cells, (500 + 300) / 2; the masked cell is no zero.
    EXPECT_EQ(r.work_plane.stats.initial.avg, 400.0);
    EXPECT_EQ(r.floor.initial, (std::vector<std::optional<double>>{200.0}));
    EXPECT_FALSE(r.activity_area);
    EXPECT_FALSE(r.display);

    ASSERT_TRUE(r.wall_band);
    const BandResult& band = *r.wall_band;
    EXPECT_EQ(band.bottom_mm, 1000.0);
    EXPECT_EQ(band.top_mm, 2000.0);
    ASSERT_EQ(band.walls.size(), 2u);
    // The slot in the pillar is NaN and takes no value from the list, so 120 belongs to the next
    // slot and 60 to the second wall.
    EXPECT_TRUE(std::isnan(band.walls[0].initial[0]));
    EXPECT_TRUE(std::isnan(band.walls[0].maintained[0]));
    EXPECT_EQ(band.walls[0].initial[1], 120.0);
    EXPECT_EQ(band.walls[0].maintained[1], 120.0 * 0.8);
    EXPECT_EQ(band.walls[1].initial, (std::vector<double>{60.0}));
    EXPECT_EQ(band.stats.initial, (Stats{2, 90.0, 60.0, 120.0, 60.0 / 90.0, 0.5}));  // the pillar slot stays out

    ASSERT_TRUE(r.points);
    EXPECT_TRUE(std::isnan(r.points->initial[0]));
    EXPECT_EQ(r.points->initial[1], 321.0);
    EXPECT_EQ(r.points->maintained[1], 321.0 * 0.8);

    EXPECT_EQ(r.notes, model.notes);
    ASSERT_EQ(r.lights.size(), 2u);
    EXPECT_EQ(r.lights[1].id, "B");
    // The check accepts NaN in slots that are marked as inside a solid, so this layout passes.
    EXPECT_TRUE(finite::check_finite(r).ok());
}

TEST(Assemble, BandWithoutSettingsOrWithoutPointsIsAbsent) {
    space::SpaceModel model = pillar_room();
    // layout() still holds its band points, so the missing setting alone is what removes the wall
    // band.
    model.settings.wall_band.reset();
    const auto ps = patches();
    EXPECT_FALSE(assemble::assemble(model, layout(), ps, kRho, kDirect, light()).wall_band);
}

TEST(Assemble, ValuesThatRunOutBecomeNaNAndFailTheFinitenessCheck) {
    const space::SpaceModel model = pillar_room();
    const auto ps = patches();
    TestLight l = light();
    l.total.resize(4);  // the second wall-band value and the point are missing
    const SpaceResult r = assemble::assemble(model, layout(), ps, kRho, kDirect, l);
    // This slot is not marked as inside a solid, so its NaN is an error. The explicit point lacks
    // a value too, but the failure reported is the wall band's, with the wall in the field and the
    // slot in the message.
    EXPECT_TRUE(std::isnan(r.wall_band->walls[1].initial[0]));
    const auto c = finite::check_finite(r);
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.error().field, "wallBand.walls[1]");
    EXPECT_EQ(c.error().message, "value 0 is not finite");
}

TEST(Assemble, SurfaceGroupsByFaceKind) {
    const space::SpaceModel model = pillar_room();
    const auto ps = patches();
    const SpaceResult r = assemble::assemble(model, layout(), ps, kRho, kDirect, light());
    // Weighted by area: (200 + 400) / 3 = 200, where the plain mean of 100 and 400 would be 250.
    EXPECT_EQ(r.surfaces.floor.initial, (2.0 * 100.0 + 1.0 * 400.0) / 3.0);
    EXPECT_EQ(r.surfaces.floor.maintained, r.surfaces.floor.initial * 0.8);
    EXPECT_EQ(r.surfaces.walls.initial, (50.0 + 150.0) / 2.0);  // walls and solids
    EXPECT_EQ(r.surfaces.ceiling.initial, 25.0);                // risers and coves left out
    ASSERT_EQ(r.surfaces.per_wall.size(), 4u);
    // The solid patch has index 0 as well, yet it counts only in the joint walls average:
    // per_wall[0] is 50, not 100.
    EXPECT_EQ(r.surfaces.per_wall[0], (Series<double>{50.0, 50.0 * 0.8}));
    // These walls have no patches; their average is 0 and not the NaN that 0 / 0 would give.
    for (std::size_t w = 1; w < 4; ++w) EXPECT_EQ(r.surfaces.per_wall[w], (Series<double>{0.0, 0.0}));
}

TEST(Assemble, EnergyCountsAperturesOnlyAsEscaped) {
    const space::SpaceModel model = pillar_room();
    const auto ps = patches();
    const SpaceResult r = assemble::assemble(model, layout(), ps, kRho, kDirect, light());
    const TestLight l = light();
    double absorbed = 0.0;
    for (std::size_t i = 0; i < ps.size(); ++i)
        if (ps[i].kind != FaceKind::Aperture) absorbed += ps[i].area * l.patch[i] * (1.0 - kRho[i]);
    EXPECT_EQ(r.energy.absorbed_lm, absorbed);
    // The aperture's 1 m² times 80: all light that reaches it leaves the room.
    EXPECT_EQ(r.energy.escaped_lm, 80.0);
    // The path: 0.5 × 1000 × (1 + 1) = 1000; the point: 1000.
    EXPECT_EQ(r.energy.emitted_lm, 2000.0);
    // Direct light is summed over all patches, the aperture included, which gives 1730 lm.
    double on = 0.0;
    for (std::size_t i = 0; i < ps.size(); ++i) on += ps[i].area * kDirect[i];
    EXPECT_EQ(r.energy.direct_on_surfaces_lm, on);
}

TEST(Assemble, AbsorbedPlusEscapedEqualsDirectAtConvergence) {
    // Two equal parallel plates that see only each other (F12 = F21 = 1) and a window
    // seeing plate 1 with the same factor from its side: B1 = E1 + ρ2 B2, B2 = E2 + ρ1 B1 solved
    // exactly; every lumen that reaches a surface is absorbed there in the end.
    const double rho1 = 0.5, rho2 = 0.25, e1 = 100.0, e2 = 40.0;
    // Putting the second equation into the first gives B1 = 110 / 0.875 ≈ 125.71 and then B2 ≈
    // 102.86. With 2 m² each, the plates absorb 125.71 + 154.29 = 280 lm, the same as the direct 2
    // × 100 + 2 × 40.
    const double b1 = (e1 + rho2 * e2) / (1.0 - rho1 * rho2);
    const double b2 = e2 + rho1 * b1;
    const std::vector<Patch> ps{patch(FaceKind::Floor, 0, 2.0), patch(FaceKind::Ceiling, 0, 2.0)};
    TestLight l;
    l.patch = {b1, b2};
    const std::vector<double> rho{rho1, rho2};
    const std::vector<double> direct{e1, e2};
    const EnergyResult e = assemble::energy(pillar_room(), ps, rho, l.patch, direct);
    EXPECT_NEAR(e.absorbed_lm + e.escaped_lm, e.direct_on_surfaces_lm, 1e-9);
    EXPECT_EQ(e.direct_on_surfaces_lm, 2.0 * e1 + 2.0 * e2);
}

TEST(Assemble, PillarReducesFloorAreaAndDensityNeedsEveryLightsWatts) {
    space::SpaceModel model = pillar_room();
    PowerResult p = assemble::power(model);
    // 10 × 10 m less the 2 × 2 m pillar.
    EXPECT_EQ(p.floor_area_m2, 96.0);
    EXPECT_EQ(p.installed_w, 48.0);
    EXPECT_EQ(p.lpd_w_per_m2, 48.0 / 96.0);
    // One light of unknown power makes the installed sum incomplete, so the density is left empty
    // rather than reported too low.
    model.lights_without_watts = 1;
    p = assemble::power(model);
    EXPECT_FALSE(p.lpd_w_per_m2);
    EXPECT_EQ(p.lights_without_watts, 1u);
}

TEST(Assemble, MaintenancePartsPresentTogether) {
    space::SpaceModel model = pillar_room();
    MaintenanceResult m = assemble::maintenance(model.settings);
    EXPECT_EQ(m.factor, 0.8);
    // With the single factor alone, none of the four parts may appear; below, all of them do.
    EXPECT_FALSE(m.llmf || m.lsf || m.lmf || m.rsmf);
    model.settings.maintenance = space::Maintenance{0.9, 1.0, 0.9, 0.95};
    m = assemble::maintenance(model.settings);
    EXPECT_EQ(m.llmf, 0.9);
    EXPECT_EQ(m.lsf, 1.0);
    EXPECT_EQ(m.lmf, 0.9);
    EXPECT_EQ(m.rsmf, 0.95);
}

TEST(Assemble, RsmfOneGivesLampFactorTimesTheTotals) {
    space::SpaceModel model = pillar_room();
    model.settings.maintenance = space::Maintenance{0.9, 1.0, 0.9, 1.0};
    const auto ps = patches();
    TestLight l = light();
    // With rsmf 1 the second solve equals the first: reflected and patch totals are the same.
    std::vector<double> direct_at(l.total.size()), reflected(l.total.size());
    for (std::size_t i = 0; i < l.total.size(); ++i) {
        reflected[i] = 0.25 * l.total[i];
        direct_at[i] = l.total[i] - reflected[i];
        // The total is rebuilt from its two parts, so both the initial and the exact light start
        // from the same doubles and can be compared without a tolerance.
        l.total[i] = direct_at[i] + reflected[i];
    }
    l.reflected = reflected;
    l.exact = ExactLight::make(*model.settings.maintenance, direct_at, reflected, l.patch);
    const SpaceResult r = assemble::assemble(model, layout(), ps, kRho, kDirect, l);
    ASSERT_TRUE(r.maintained_exact);
    const ExactMaintained& m = *r.maintained_exact;
    const double lamp = (0.9 * 1.0) * 0.9;
    EXPECT_EQ(m.lamp_factor, lamp);
    EXPECT_EQ(m.rsmf, 1.0);
    // total[1] belongs to the third cell, because the masked middle one takes no value.
    EXPECT_EQ(m.work_plane.values, (std::vector<std::optional<double>>{lamp * l.total[0], std::nullopt, lamp * l.total[1]}));
    EXPECT_EQ(m.floor.values, (std::vector<std::optional<double>>{lamp * l.total[2]}));
    EXPECT_FALSE(m.activity_area);
    EXPECT_NEAR(m.surfaces.floor, lamp * r.surfaces.floor.initial, 1e-12);
    EXPECT_NEAR(m.surfaces.walls, lamp * r.surfaces.walls.initial, 1e-12);
    EXPECT_NEAR(m.surfaces.ceiling, lamp * r.surfaces.ceiling.initial, 1e-12);
}

TEST(Assemble, WithoutExactLightThereIsNoMaintainedExact) {
    const auto ps = patches();
    EXPECT_FALSE(assemble::assemble(pillar_room(), layout(), ps, kRho, kDirect, light()).maintained_exact);
}

TEST(Assemble, InterreflectionSummaryCopied) {
    const auto ps = patches();
    TestLight l = light();
    // The twelve iterations and the row error of 2e-4 are the fields read back below.
    l.interreflection = InterreflectionResult{8, 800.0, 12, 1e-7, true, 2e-4};
    const SpaceResult r = assemble::assemble(pillar_room(), layout(), ps, kRho, kDirect, l);
    ASSERT_TRUE(r.interreflection);
    EXPECT_EQ(r.interreflection->iterations, 12u);
    EXPECT_EQ(r.interreflection->form_factor_row_error, 2e-4);
}

TEST(Assemble, ActivityAndDisplayGridsTakeTheirOwnValues) {
    points::Points p = layout();
    p.activity = grid_of({true, true}, 2, 0.8);
    // The first grid is the fine one shown in the result, the second the coarse one. Coarse cells
    // are receivers and so take a place in `total`, here the 11.
    p.display = display::Display{grid_of({false, true}, 2, 0.8), grid_of({true}, 1, 0.8)};
    TestLight l = light();
    // wp 2, floor 1, band 2, activity 2, coarse 1, then the point.
    l.total = {500.0, 300.0, 200.0, 120.0, 60.0, 7.0, 9.0, 11.0, 321.0};
    l.reflected.assign(l.total.size(), 0.0);
    l.display = {42.0};
    const auto ps = patches();
    const SpaceResult r = assemble::assemble(pillar_room(), p, ps, kRho, kDirect, l);
    ASSERT_TRUE(r.activity_area);
    EXPECT_EQ(r.activity_area->initial, (std::vector<std::optional<double>>{7.0, 9.0}));
    ASSERT_TRUE(r.display);
    EXPECT_EQ(r.display->initial, (std::vector<std::optional<double>>{std::nullopt, 42.0}));
    // The point still gets its own value, which shows that the coarse display value before it was
    // skipped and not handed to the points.
    EXPECT_EQ(r.points->initial[1], 321.0);
}

TEST(Assemble, GlareOnlyWhenTheSettingsAskForIt) {
    space::SpaceModel model = pillar_room();
    const auto ps = patches();
    EXPECT_FALSE(assemble::assemble(model, layout(), ps, kRho, kDirect, light()).glare);
    // Only this flag changes between the two calls, so it alone brings the glare part into the
    // result.
    model.settings.glare = true;
    const SpaceResult r = assemble::assemble(model, layout(), ps, kRho, kDirect, light());
    ASSERT_TRUE(r.glare);
    EXPECT_TRUE(r.glare->observers.empty());  // the layout placed no observer
    EXPECT_FALSE(r.glare->ugr);
    EXPECT_EQ(r.glare->eye_height_mm, 1200.0);
}

}  // namespace
}  // namespace oreth::results
