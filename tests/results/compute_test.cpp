/*
 * Tests the solve from a finished SpaceModel up to the complete result. The limits on patches and
 * receivers are checked first, then reflectances, direct light, energy balance, the geometry
 * cache, maintained and display light, and finally compute_space on a lit office. Expected numbers
 * come from closed formulas, from conservation of light or from a second run. A cache hit needs
 * the same GeometryCache in both calls, so tests that must compute afresh create a new one.
 */
#include "results/compute.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include <tbb/global_control.h>

#include "photometry/table.h"
#include "results/json.h"
#include "space/model.h"
#include "support/space_requests.h"

namespace oreth::results::compute {
namespace {

using geom::P2;
using geom::V3;

space::SpaceModel model_of(const space::SpaceRequest& r) {
    auto m = space::SpaceModel::from_request(r);
    // Records the failure with its message but does not stop, since a fatal assertion cannot
    // return from a function with a result.
    EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error().message);
    return std::move(m).value();
}

// A point light of `cd` candela in every direction at `at`.
direct::Emitter bulb(V3 at, double cd) {
    auto t = photometry::IntensityTable::make(photometry::Symmetry::Rotational, {0.0}, {0.0, 90.0, 180.0},
                                              {100.0, 100.0, 100.0});
    direct::Emitter e;
    e.table = std::make_shared<const photometry::IntensityTable>(std::move(t).value());
    // Divides by the table's own value, so the light has `cd` candela whatever level the table was
    // written with: 1000 / 100 = 10.
    e.scale = cd / e.table->sample(0.0, 0.0);
    e.shape = direct::Point{at, direct::Frame{}};
    e.id = "bulb";
    return e;
}

// A 4 x 3 x 2.8 m box with a 1000 cd bulb under the ceiling, 0.5 m grid, 0.6 m patches.
space::SpaceModel box_with_bulb(bool interreflections) {
    space::SpaceRequest r = test::office();
    r.outline = test::rect_mm(0, 0, 4000, 3000);
    r.ceiling_height_mm = 2800;
    r.settings.grid_mm = 500;
    r.settings.patch_mm = 600;
    r.settings.interreflections = interreflections;
    space::SpaceModel m = model_of(r);
    // Centred in plan and 0.1 m below the ceiling. It is added after the model is built, so it is
    // an emitter without an entry among the request's lights.
    m.emitters.push_back(bulb(V3{2.0, 1.5, 2.7}, 1000.0));
    return m;
}

TEST(PatchSize, FollowsRoomSizeWithinItsBounds) {
    struct Case {
        double w, d, h, s;
    };
    // The small room ends at 0.25 m and the huge one at 5 m, while the 10 m room gets a size in
    // between.
    for (const Case& c : {Case{10, 10, 3, 0.8}, Case{1, 1, 2.5, 0.25}, Case{200, 200, 3, 5.0}}) {
        SCOPED_TRACE(c.w);
        const auto o = geom::Outline::make({P2{0, 0}, P2{c.w, 0}, P2{c.w, c.d}, P2{0, c.d}});
        EXPECT_NEAR(patch_size(o, c.h, std::nullopt), c.s, 1e-12);
    }
    const auto o = geom::Outline::make({P2{0, 0}, P2{10, 0}, P2{10, 10}, P2{0, 10}});
    // A size given by the caller is used as it is, in place of the 0.8 m this room would get.
    EXPECT_DOUBLE_EQ(patch_size(o, 3.0, 0.3), 0.3);
}

TEST(Limits, FiveThousandPatchesPassAndOneMoreFails) {
    // The limit itself is still allowed. The error names the setting to change, so both its field
    // and its text are checked.
    EXPECT_TRUE(check_patches(5000).ok());
    auto bad = check_patches(5001);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().kind, space::InputErrorKind::Range);
    EXPECT_EQ(bad.error().field, "settings.patchMm");
    EXPECT_EQ(bad.error().message, "5001 patches (at most 5000); use larger patches");
}

TEST(Limits, ReceiversTimesPatchesAtTwentyFiveMillionPass) {
    // 5000 × 5000 is exactly 25 000 000, so the largest permitted patch count still allows 5000
    // receivers.
    EXPECT_TRUE(check_receivers(5000, 5000).ok());
    EXPECT_TRUE(check_receivers(25000000, 1).ok());
    auto bad = check_receivers(25000001, 1);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().field, "settings.gridMm");
    EXPECT_EQ(bad.error().message,
              "25000001 points \u00d7 1 patches is too many for interreflections; use a coarser grid");
    // 2^63 × 4 is 2^65, which is 0 in 64 bits; a check on the plain product would let it through.
    EXPECT_FALSE(check_receivers(std::uint64_t{1} << 63, 4).ok());  // the product wraps in 64 bits
}

TEST(Limits, TooManyPatchesFailBeforeMeshing) {
    space::SpaceRequest r = test::office();
    r.outline = test::rect_mm(0, 0, 20000, 20000);
    // 0.1 m patches on a 20 × 20 m floor make 200 × 200 = 40 000 on that face alone.
    r.settings.patch_mm = 100;
    const space::SpaceModel m = model_of(r);
    EXPECT_GT(patch_count(m.room.faces, 0.1), 5000u);
    radiosity::cache::GeometryCache cache;
    auto s = solve_space(m, cache);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().field, "settings.patchMm");
    // The count is taken from the faces, before a mesh exists, so the failed solve leaves nothing
    // in the cache.
    EXPECT_EQ(cache.size(), 0u);
}

TEST(Limits, ReceiverLimitAppliesOnlyWithInterreflections) {
    space::SpaceRequest r = test::office();
    r.outline = test::rect_mm(0, 0, 20000, 20000);
    r.settings.grid_mm = 40;  // 250 000 work-plane cells
    // Patches of 1 m keep their number within its limit, so only the product can fail: floor and
    // ceiling give 800 patches, and 800 × 250 000 is 200 million.
    r.settings.patch_mm = 1000;
    radiosity::cache::GeometryCache cache;
    auto on = solve_space(model_of(r), cache);
    ASSERT_FALSE(on.ok());
    EXPECT_EQ(on.error().field, "settings.gridMm");
    EXPECT_NE(on.error().message.find("patches is too many for interreflections"), std::string::npos);
    // Without interreflections no receiver is paired with a patch, so the same grid is accepted.
    r.settings.interreflections = false;
    auto off = solve_space(model_of(r), cache);
    ASSERT_TRUE(off.ok());
    EXPECT_EQ(off->light.total.size(), off->points.receivers.size());
}

TEST(Reflectances, ByFaceKindAndApertureReflectsNothing) {
    space::SpaceRequest r = test::office();
    // Only wall 0 has a value of its own; the walls left empty fall back to the common 0.5.
    r.reflectance.per_wall = std::vector<std::optional<double>>{0.1, std::nullopt, std::nullopt, std::nullopt};
    r.apertures.push_back(space::ApertureDto{1, 1000, 2000, 900, 2100});
    const space::SpaceModel m = model_of(r);
    const radiosity::mesh::Mesh mesh = radiosity::mesh::mesh_faces(m.room.faces, 0.5);
    const std::vector<double> rho = reflectances(m, mesh.patches);
    // Shows that the mesh really has an aperture patch. Without one the loop would pass and never
    // test that case.
    bool saw_aperture = false;
    for (std::size_t i = 0; i < rho.size(); ++i) {
        const auto& p = mesh.patches[i];
        // The starting value serves the face kinds that the switch does not name.
        double want = 0.5;
        switch (p.kind) {
            case room::FaceKind::Floor: want = 0.2; break;
            case room::FaceKind::Ceiling: want = 0.7; break;
            case room::FaceKind::Wall: want = p.index == 0 ? 0.1 : 0.5; break;
            case room::FaceKind::Aperture: want = 0.0; saw_aperture = true; break;
            default: break;
        }
        EXPECT_DOUBLE_EQ(rho[i], want) << i;
    }
    EXPECT_TRUE(saw_aperture);
}

TEST(SolveSpace, DirectLightAtReceiversFollowsInverseSquareCosineLaw) {
    const space::SpaceModel m = box_with_bulb(false);
    radiosity::cache::GeometryCache cache;
    auto s = solve_space(m, cache);
    ASSERT_TRUE(s.ok()) << s.error().message;
    const auto cells = s->points.work_plane.points();
    // 4 × 3 m in 0.5 m cells gives 8 × 6 = 48, none of them masked.
    ASSERT_EQ(cells.size(), 48u);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // E = I · cos θ / r², with cos θ = d.z / r because the work plane faces up. A cell 2 m
        // straight below the bulb would get 1000 / 4 = 250 lx.
        const V3 d = V3{2.0, 1.5, 2.7} - cells[i];
        const double r2 = geom::dot(d, d);
        const double want = 1000.0 * (d.z / std::sqrt(r2)) / r2;
        EXPECT_NEAR(s->light.total[i], want, want * 1e-12) << i;
    }
    EXPECT_FALSE(s->cache_hit);
    EXPECT_FALSE(s->light.interreflection.has_value());
    EXPECT_FALSE(s->light.exact.has_value());
    for (double r : s->light.reflected) EXPECT_EQ(r, 0.0);
    EXPECT_EQ(s->light.reflected.size(), s->points.receivers.size());
    // With no reflected light, the total on a patch is its direct light, bit for bit.
    EXPECT_EQ(s->light.patch, s->direct);
    // No geometry was cached, so the patches are held by the solve itself.
    EXPECT_TRUE(std::holds_alternative<Own>(s->patches));
    EXPECT_EQ(cache.size(), 0u);
}

TEST(SolveSpace, AbsorbedPlusEscapedLightEqualsDirectLightOnSurfaces) {
    for (bool window : {false, true}) {
        SCOPED_TRACE(window);
        space::SpaceRequest r = test::office();
        r.outline = test::rect_mm(0, 0, 4000, 3000);
        r.ceiling_height_mm = 2800;
        r.settings.grid_mm = 500;
        r.settings.patch_mm = 600;
        // Converges well below the 1e-6 that the balance allows, with enough iterations to get
        // there.
        r.settings.tolerance = 1e-9;
        r.settings.max_iterations = 10000;
        if (window) r.apertures.push_back(space::ApertureDto{0, 500, 3500, 800, 2200});
        space::SpaceModel m = model_of(r);
        m.emitters.push_back(bulb(V3{2.0, 1.5, 2.7}, 1000.0));
        radiosity::cache::GeometryCache cache;
        auto s = solve_space(m, cache);
        ASSERT_TRUE(s.ok()) << s.error().message;
        ASSERT_TRUE(s->light.interreflection.has_value());
        EXPECT_TRUE(s->light.interreflection->converged);
        const auto patches = patch_list(s->patches);
        // Adding to -0.0 leaves every number as it is, even another -0.0, so it is the neutral
        // start for a sum. Without a window escaped_lm stays -0.0, which is not greater than 0.
        double direct_lm = -0.0, absorbed_lm = -0.0, escaped_lm = -0.0;
        for (std::size_t i = 0; i < patches.size(); ++i) {
            const double lm = patches[i].area * s->light.patch[i];
            direct_lm += patches[i].area * s->direct[i];
            // An aperture lets all its light out; other patches absorb the share 1 - rho and
            // reflect the rest back into the balance.
            if (patches[i].kind == room::FaceKind::Aperture) escaped_lm += lm;
            else absorbed_lm += (1.0 - s->rho[i]) * lm;
        }
        // Form factors that do not sum exactly to one gain or lose light, so the bound grows with
        // the row error the solve reports.
        EXPECT_NEAR(absorbed_lm + escaped_lm, direct_lm,
                    direct_lm * (s->light.interreflection->form_factor_row_error + 1e-6));
        EXPECT_GT(direct_lm, 0.9 * 4.0 * M_PI * 1000.0);  // nearly all of the bulb's 4π · 1000 lm
        EXPECT_EQ(escaped_lm > 0.0, window);
        // In a lit room with reflecting surfaces, some reflected light must reach each receiver.
        for (std::size_t i = 0; i < s->light.total.size(); ++i) EXPECT_GT(s->light.reflected[i], 0.0) << i;
    }
}

TEST(SolveSpace, SecondIdenticalSolveHitsTheCacheWithTheSameNumbers) {
    const space::SpaceModel m = box_with_bulb(true);
    radiosity::cache::GeometryCache cache;
    auto a = solve_space(m, cache);
    ASSERT_TRUE(a.ok());
    EXPECT_FALSE(a->cache_hit);
    EXPECT_EQ(cache.size(), 1u);
    auto b = solve_space(m, cache);
    ASSERT_TRUE(b.ok());
    // The second solve finds the stored geometry, so the cache does not grow, and the light must
    // equal the first run's exactly, without a tolerance.
    EXPECT_TRUE(b->cache_hit);
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(a->light.total, b->light.total);
    EXPECT_EQ(a->light.patch, b->light.patch);
    EXPECT_EQ(a->direct, b->direct);
}

TEST(SolveSpace, MaintainedExactWithoutInterreflectionsIsLampFactorTimesDirect) {
    space::SpaceModel m = box_with_bulb(false);
    m.settings.maintenance = space::Maintenance{0.9, 0.95, 0.9, 0.8};
    radiosity::cache::GeometryCache cache;
    auto s = solve_space(m, cache);
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s->light.exact.has_value());
    // The rsmf of 0.8 is left out on purpose: it affects reflected light only, and there is none
    // here. The factor is 0.9 × 0.95 × 0.9 = 0.7695.
    const double lamp = (0.9 * 0.95) * 0.9;
    ASSERT_EQ(s->light.exact->values.size(), s->light.total.size());
    for (std::size_t i = 0; i < s->light.total.size(); ++i)
        EXPECT_DOUBLE_EQ(s->light.exact->values[i], lamp * s->light.total[i]);
}

TEST(SolveSpace, MaintainedExactSolveLowersOnlyTheReflectedPart) {
    space::SpaceModel m = box_with_bulb(true);
    m.settings.maintenance = space::Maintenance{1.0, 1.0, 1.0, 0.5};
    radiosity::cache::GeometryCache cache;
    auto s = solve_space(m, cache);
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s->light.exact.has_value());
    for (std::size_t i = 0; i < s->light.total.size(); ++i) {
        // With lamp parts of 1 the direct light is unchanged and forms the lower bound. Darker
        // surfaces still reflect something, so the exact value lies strictly between direct and
        // total.
        const double direct = s->light.total[i] - s->light.reflected[i];
        EXPECT_LT(s->light.exact->values[i], s->light.total[i]) << i;
        EXPECT_GT(s->light.exact->values[i], direct) << i;
    }
}

TEST(SolveSpace, DisplayWithoutInterreflectionsIsTheDirectLight) {
    space::SpaceModel m = box_with_bulb(false);
    m.settings.display = 0.25;
    radiosity::cache::GeometryCache cache;
    auto s = solve_space(m, cache);
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s->points.display.has_value());
    const auto cells = s->points.display->grid.points();
    ASSERT_EQ(s->light.display.size(), cells.size());
    // An empty grid would let the comparison loop below pass without checking a cell.
    ASSERT_FALSE(cells.empty());
    for (std::size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(s->light.display[i], display::values(m, cells[i])) << i;
}

TEST(SolveSpace, DisplayAddsInterpolatedReflectedLight) {
    space::SpaceModel m = box_with_bulb(true);
    m.settings.display = 0.25;
    radiosity::cache::GeometryCache cache;
    auto s = solve_space(m, cache);
    ASSERT_TRUE(s.ok());
    const auto cells = s->points.display->grid.points();
    ASSERT_EQ(s->light.display.size(), cells.size());
    // Strictly greater than the direct light at the same cell, so the interpolated reflected part
    // is really added.
    for (std::size_t i = 0; i < cells.size(); ++i)
        EXPECT_GT(s->light.display[i], display::values(m, cells[i])) << i;
}

TEST(SolveSpace, ResultsDoNotDependOnThreadCount) {
    const space::SpaceModel m = box_with_bulb(true);
    std::vector<double> one, many;
    {
        // The limit holds while this object lives, so it ends with the block and the second run
        // may use more threads.
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 1);
        // Each run has its own cache. With a shared one the second run would reuse the geometry of
        // the first, and its own parallel computation would not be tested.
        radiosity::cache::GeometryCache cache;
        auto s = solve_space(m, cache);
        ASSERT_TRUE(s.ok());
        one = s->light.total;
        // Patch light is appended to the receiver light so that one comparison covers both.
        one.insert(one.end(), s->light.patch.begin(), s->light.patch.end());
    }
    radiosity::cache::GeometryCache cache;
    auto s = solve_space(m, cache);
    ASSERT_TRUE(s.ok());
    many = s->light.total;
    many.insert(many.end(), s->light.patch.begin(), s->light.patch.end());
    ASSERT_EQ(one.size(), many.size());
    // Compares the bytes, which is stricter than ==: 0.0 and -0.0 would already differ.
    EXPECT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(double)), 0);
}

}  // namespace
}  // namespace oreth::results::compute

namespace oreth::results::compute {
namespace {

// The 6 x 4 m office with two 600 x 600 mm panels, a wall band, glare and maintenance factors.
space::SpaceRequest lit_office(bool interreflections) {
    space::SpaceRequest r = test::office();
    r.settings.grid_mm = 500;
    r.settings.patch_mm = 600;
    r.settings.interreflections = interreflections;
    r.settings.glare = true;
    r.settings.wall_band = space::WallBandDto{500, 2500};
    // Only the third part is below 1, and rsmf stays 1, so the maintained light drops through the
    // lamp factor alone.
    r.settings.maintenance = space::MaintenanceDto{1.0, 1.0, 0.8, 1.0};
    for (double x : {2000.0, 4000.0}) {
        space::LightDto l;
        // The panel at x = 2000 becomes A, the one at 4000 becomes B.
        l.id = x < 3000 ? "A" : "B";
        l.shape.value = space::ShapeRect{600, 600};
        l.position = space::PointMm{x, 2000};
        l.mounting_height_mm = 2950;
        l.dimming = 1.0;
        l.lumens = 3000;
        l.photometry.value = space::PhotometryDto::Generic{photometry::GenericProfile::Lambertian, 120.0};
        r.lights.push_back(std::move(l));
    }
    return r;
}

TEST(ComputeSpace, LitOfficeGivesAFiniteResultAndTheCacheFlag) {
    const space::SpaceModel m = model_of(lit_office(true));
    radiosity::cache::GeometryCache cache;
    auto a = compute_space(m, cache);
    ASSERT_TRUE(a.ok()) << a.error().message;
    EXPECT_FALSE(a->cache_hit);
    ASSERT_TRUE(a->result.interreflection.has_value());
    ASSERT_TRUE(a->result.glare.has_value());
    // The glare setting alone places these four observers; the request names none here.
    EXPECT_EQ(a->result.glare->observers.size(), 4u);
    EXPECT_TRUE(a->result.glare->ugr.has_value());
    EXPECT_TRUE(a->result.wall_band.has_value());
    EXPECT_TRUE(a->result.maintained_exact.has_value());
    EXPECT_GT(a->result.work_plane.stats.initial.avg, 0.0);
    // The same model and cache again: the flag must now report the hit, and the values on the work
    // plane must not change.
    auto b = compute_space(m, cache);
    ASSERT_TRUE(b.ok());
    EXPECT_TRUE(b->cache_hit);
    EXPECT_EQ(a->result.work_plane.initial, b->result.work_plane.initial);
}

TEST(ComputeSpace, ResultTextDoesNotDependOnThreadCount) {
    const space::SpaceModel m = model_of(lit_office(true));
    std::string one;
    {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 1);
        radiosity::cache::GeometryCache cache;
        auto c = compute_space(m, cache);
        ASSERT_TRUE(c.ok());
        // Comparing the JSON text covers the entire written result at once, not just the light
        // values.
        one = to_json(c->result);
    }
    radiosity::cache::GeometryCache cache;
    auto c = compute_space(m, cache);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(to_json(c->result), one);
}

TEST(ComputeSpace, WithoutInterreflectionsEveryObserverSeesADarkBackground) {
    const space::SpaceModel m = model_of(lit_office(false));
    radiosity::cache::GeometryCache cache;
    auto c = compute_space(m, cache);
    ASSERT_TRUE(c.ok()) << c.error().message;
    EXPECT_FALSE(c->cache_hit);
    EXPECT_FALSE(c->result.interreflection.has_value());
    ASSERT_TRUE(c->result.glare.has_value());
    // UGR divides by the background luminance, which comes from reflected light. With none, no
    // observer gets a value and the room has no UGR.
    EXPECT_FALSE(c->result.glare->ugr.has_value());
    ASSERT_FALSE(c->result.glare->observers.empty());
    for (const auto& o : c->result.glare->observers) {
        EXPECT_EQ(o.reason, GlareReason::DarkBackground);
        // The observers do see the panels, so the missing value is due to the dark background and
        // not to a lack of sources.
        EXPECT_GT(o.sources, 0u);
    }
}

}  // namespace
}  // namespace oreth::results::compute
