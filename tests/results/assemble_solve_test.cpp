/*
 * Checks assembled results that come from real solves. A request becomes a SpaceModel, solve_space
 * yields points, patches, reflectances and light, and assemble turns these into a SpaceResult.
 * Most tests use box(), a closed room with a single bulb, and compare the result with sums over
 * the same solve or with ratios that must hold. The last test runs compute_space on an office with
 * a panel and a pillar, and follows the slots inside the pillar from NaN in the result to null in
 * the JSON text.
 */
#include "results/assemble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "photometry/table.h"
#include "results/compute.h"
#include "results/finite.h"
#include "results/json.h"
#include "space/model.h"
#include "support/space_requests.h"

namespace oreth::results {
namespace {

using geom::V3;

// A point light of `cd` candela in every direction at `at`.
direct::Emitter bulb(V3 at, double cd) {
    // Three equal values are enough for a uniform light. The 100 itself has no effect, because the
    // scale below divides it out again.
    auto t = photometry::IntensityTable::make(photometry::Symmetry::Rotational, {0.0}, {0.0, 90.0, 180.0},
                                              {100.0, 100.0, 100.0});
    direct::Emitter e;
    e.table = std::make_shared<const photometry::IntensityTable>(std::move(t).value());
    // Reads the table back, so e.table must be set first. A sample of 100 and cd = 1000 give a
    // scale of 10.
    e.scale = cd / e.table->sample(0.0, 0.0);
    e.shape = direct::Point{at, direct::Frame{}};
    e.id = "bulb";
    return e;
}

// A 4 × 3 × 2.8 m closed box with a 1000 cd bulb under the ceiling, 0.5 m grid, 0.6 m patches.
space::SpaceModel box(space::SettingsDto settings) {
    // The work plane, grid and patch size of the settings passed in are overwritten, and so is the
    // single maintenance factor; a test chooses the remaining fields, such as the tolerance or the
    // wall band.
    space::SpaceRequest r = test::office();
    r.outline = test::rect_mm(0, 0, 4000, 3000);
    r.ceiling_height_mm = 2800;
    settings.work_plane_mm = 800;
    settings.maintenance_factor = 0.8;
    // With the four parts given, the single factor becomes their product, so the two agree: 0.9 ×
    // 1.0 × 0.9 × 1.0 gives 0.81 in place of 0.8.
    if (const auto& f = settings.maintenance) settings.maintenance_factor = f->llmf * f->lsf * f->lmf * f->rsmf;
    settings.grid_mm = 500;
    settings.patch_mm = 600;
    r.settings = settings;
    auto m = space::SpaceModel::from_request(r);
    // ASSERT_TRUE returns without a value and cannot be used in a function that returns one, so a
    // failure is recorded here and the code goes on.
    EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error().message);
    space::SpaceModel model = std::move(m).value();
    // The bulb joins the finished model as an emitter and does not pass through the request's list
    // of lights.
    model.emitters.push_back(bulb(V3{2.0, 1.5, 2.7}, 1000.0));
    return model;
}

SpaceResult assembled(const space::SpaceModel& model, radiosity::cache::GeometryCache& cache) {
    auto solved = compute::solve_space(model, cache);
    EXPECT_TRUE(solved.ok()) << (solved.ok() ? "" : solved.error().message);
    const compute::Solved& s = *solved;
    // `solved` lives until assemble has returned, and the result is handed back by value, so a
    // caller needs to keep only the model and the cache.
    return assemble::assemble(model, s.points, compute::patch_list(s.patches), s.rho, s.direct, s.light);
}

TEST(AssembleSolved, AbsorbedPlusEscapedEqualsDirectOnSurfacesAtConvergence) {
    space::SettingsDto settings;
    // The balance below holds only as closely as the solve has converged, hence a tolerance far
    // under its 1e-8 bound and a high iteration limit to reach it.
    settings.tolerance = 1e-12;
    settings.max_iterations = 5000;
    const space::SpaceModel model = box(settings);
    radiosity::cache::GeometryCache cache;
    const SpaceResult r = assembled(model, cache);
    ASSERT_TRUE(r.interreflection);
    EXPECT_TRUE(r.interreflection->converged);
    const EnergyResult& e = r.energy;
    // Without this, a room with no light at all would meet the balance as 0 = 0.
    EXPECT_GT(e.direct_on_surfaces_lm, 0.0);
    // A closed box: whatever reaches a surface is absorbed there at last (the balanced rows
    // sum to one, so only the solve's tolerance is left).
    EXPECT_EQ(e.escaped_lm, 0.0);
    EXPECT_NEAR(e.absorbed_lm + e.escaped_lm, e.direct_on_surfaces_lm, 1e-8 * e.direct_on_surfaces_lm);
    EXPECT_TRUE(finite::check_finite(r).ok());
}

TEST(AssembleSolved, InterreflectionsOffAbsorbThePatchesDirectLight) {
    space::SettingsDto settings;
    settings.interreflections = false;
    const space::SpaceModel model = box(settings);
    radiosity::cache::GeometryCache cache;
    auto solved = compute::solve_space(model, cache);
    ASSERT_TRUE(solved.ok());
    const auto patches = compute::patch_list(solved->patches);
    const SpaceResult r =
        assemble::assemble(model, solved->points, patches, solved->rho, solved->direct, solved->light);
    EXPECT_FALSE(r.interreflection);
    double absorbed = 0.0;
    // With interreflections off, the light on a patch is its direct light, and the share 1 - rho
    // of it is absorbed. The sum is compared exactly, so the order of factors and patches matters:
    // regrouping them can change the last bit.
    for (std::size_t i = 0; i < patches.size(); ++i)
        absorbed += patches[i].area * solved->direct[i] * (1.0 - solved->rho[i]);
    EXPECT_EQ(r.energy.absorbed_lm, absorbed);
    const double floor_avg = assemble::average(patches, solved->direct,
                                               [](const radiosity::patch::Patch& p) { return p.kind == room::FaceKind::Floor; });
    EXPECT_EQ(r.surfaces.floor.initial, floor_avg);
}

TEST(AssembleSolved, RsmfOneGivesLampFactorTimesTheTotals) {
    space::SettingsDto settings;
    // The last part is rsmf. At 1 the surfaces stay as bright as when new, so the exact maintained
    // light differs from the initial light only by the lamp factor.
    settings.maintenance = space::MaintenanceDto{0.9, 1.0, 0.9, 1.0};
    const space::SpaceModel model = box(settings);
    radiosity::cache::GeometryCache cache;
    const SpaceResult r = assembled(model, cache);
    ASSERT_TRUE(r.maintained_exact);
    const ExactMaintained& m = *r.maintained_exact;
    const double lamp = (0.9 * 1.0) * 0.9;
    EXPECT_EQ(m.lamp_factor, lamp);
    ASSERT_EQ(m.work_plane.values.size(), r.work_plane.initial.size());
    for (std::size_t i = 0; i < m.work_plane.values.size(); ++i) {
        SCOPED_TRACE(i);
        // Both sides must be empty in the same cells; this stops the test before an empty optional
        // could be dereferenced below.
        ASSERT_EQ(m.work_plane.values[i].has_value(), r.work_plane.initial[i].has_value());
        if (m.work_plane.values[i]) {
            EXPECT_EQ(*m.work_plane.values[i], lamp * *r.work_plane.initial[i]);
        }
    }
    // The surface averages get a relative tolerance because scaling the light before or after a
    // weighted sum can round differently.
    EXPECT_NEAR(m.surfaces.floor, lamp * r.surfaces.floor.initial, 1e-9 * r.surfaces.floor.initial);
    EXPECT_NEAR(m.surfaces.walls, lamp * r.surfaces.walls.initial, 1e-9 * r.surfaces.walls.initial);
    EXPECT_NEAR(m.surfaces.ceiling, lamp * r.surfaces.ceiling.initial, 1e-9 * r.surfaces.ceiling.initial);
    EXPECT_EQ(r.maintenance.rsmf, 1.0);
}

TEST(AssembleSolved, DarkerSurfacesLowerOnlyTheReflectedPart) {
    space::SettingsDto settings;
    // The first three parts are 1, so the lamp factor is 1 and the drop in the average can come
    // only from rsmf = 0.5.
    settings.maintenance = space::MaintenanceDto{1.0, 1.0, 1.0, 0.5};
    const space::SpaceModel model = box(settings);
    radiosity::cache::GeometryCache cache;
    const SpaceResult r = assembled(model, cache);
    ASSERT_TRUE(r.maintained_exact);
    EXPECT_LT(r.maintained_exact->work_plane.stats.avg, r.work_plane.stats.initial.avg);
    EXPECT_EQ(r.maintained_exact->rsmf, 0.5);
}

TEST(AssembleSolved, WallBandAndPointsOfARealLayout) {
    space::SettingsDto settings;
    settings.wall_band = space::WallBandDto{1000.0, 2000.0};
    const space::SpaceModel model = box(settings);
    radiosity::cache::GeometryCache cache;
    const SpaceResult r = assembled(model, cache);
    ASSERT_TRUE(r.wall_band);
    ASSERT_EQ(r.wall_band->walls.size(), 4u);
    std::size_t positions = 0;
    for (const BandWall& w : r.wall_band->walls) {
        EXPECT_EQ(w.initial.size(), w.ns * w.nz);
        for (const double v : w.initial) EXPECT_TRUE(std::isfinite(v));
        positions += w.initial.size();
    }
    // No obstacle stands in this room, so the statistics count all slots of the four walls.
    EXPECT_EQ(r.wall_band->stats.initial.points, positions);
    EXPECT_EQ(r.wall_band->bottom_mm, 1000.0);
    EXPECT_EQ(r.wall_band->top_mm, 2000.0);
    EXPECT_TRUE(finite::check_finite(r).ok());
}

// The 6 × 4 m office with one panel, a 600 × 600 mm pillar in the corner at the origin, a wall
// band and two explicit points, the first inside the pillar.
space::SpaceRequest office_with_pillar() {
    space::SpaceRequest r = test::office();
    r.settings.grid_mm = 500;
    r.settings.patch_mm = 600;
    r.settings.wall_band = space::WallBandDto{1000, 2000};
    space::LightDto l;
    l.id = "P";
    l.shape.value = space::ShapeRect{600, 600};
    l.position = space::PointMm{3000, 2000};
    l.mounting_height_mm = 2950;
    l.dimming = 1.0;
    l.lumens = 3000;
    l.watts = 30;
    l.photometry.value = space::PhotometryDto::Generic{photometry::GenericProfile::Lambertian, 120.0};
    r.lights.push_back(std::move(l));
    r.obstacles.push_back(test::obstacle_mm(test::rect_mm(0, 0, 600, 600), "pillar"));
    // In millimetres: (300, 300) lies within the 600 mm square of the pillar, (3000, 2000)
    // directly below the panel.
    r.points = {space::PointDto{300, 300, 800}, space::PointDto{3000, 2000, 800}};
    return r;
}

TEST(AssembleSolved, PillarSlotsStayNullAndPassTheFinitenessCheck) {
    auto m = space::SpaceModel::from_request(office_with_pillar());
    ASSERT_TRUE(m.ok()) << m.error().field << ": " << m.error().message;
    radiosity::cache::GeometryCache cache;
    auto c = compute::compute_space(*m, cache);
    ASSERT_TRUE(c.ok()) << c.error().field << ": " << c.error().message;
    const SpaceResult& r = c->result;

    ASSERT_TRUE(r.wall_band);
    // The pillar covers the corner where wall 0 begins, so the first slot has no receiver. The
    // loop checks both directions: NaN in the slots inside the solid, and in no other.
    const BandWall& wall0 = r.wall_band->walls[0];
    ASSERT_FALSE(wall0.in_solid.empty());
    EXPECT_TRUE(wall0.in_solid[0]);
    EXPECT_TRUE(std::isnan(wall0.initial[0]));
    for (std::size_t k = 0; k < wall0.initial.size(); ++k)
        EXPECT_EQ(std::isnan(wall0.initial[k]), static_cast<bool>(wall0.in_solid[k]));
    ASSERT_TRUE(r.points);
    EXPECT_TRUE(std::isnan(r.points->initial[0]));
    EXPECT_GT(r.points->initial[1], 0.0);

    // The pillar's footprint is taken off the floor: 6 × 4 = 24 m² less 0.6 × 0.6 = 0.36 m² leaves
    // 23.64 m².
    EXPECT_NEAR(r.power.floor_area_m2, 24.0 - 0.36, 1e-12);
    EXPECT_EQ(r.power.installed_w, 30.0);
    ASSERT_TRUE(r.power.lpd_w_per_m2);
    EXPECT_EQ(*r.power.lpd_w_per_m2, 30.0 / r.power.floor_area_m2);

    // Rounds a copy, so `r` keeps its full precision. JSON has no NaN, which is why the slots
    // inside the pillar are expected as null.
    const std::string text = to_json(SpaceResult(r).rounded());
    EXPECT_NE(text.find(R"("walls":[{"wall":0,"ns":)"), std::string::npos);
    EXPECT_NE(text.find(R"("initial":[null,)"), std::string::npos);
    EXPECT_NE(text.find(R"("points":{"initial":[null,)"), std::string::npos);
    // A part that the result does not hold must leave no key in the text, not a key with null.
    EXPECT_EQ(text.find(R"("maintainedExact")"), std::string::npos);
    EXPECT_EQ(text.find(R"("glare")"), std::string::npos);
    EXPECT_EQ(text.find(R"("display")"), std::string::npos);
    EXPECT_NE(text.find(R"("lights":[{"id":"P","photometry":"generic","shape":"rect","lumens":3000.0}])"),
              std::string::npos);
}

}  // namespace
}  // namespace oreth::results
