/*
 * Checks photon tracing of a reference office against the deterministic solution for the same
 * room. office_model builds the room at a chosen grid spacing and computed solves it; the solved
 * work plane is then handed to the photon run, which reports its own estimate beside the radiosity
 * values. Tests go either through space_mc, which validates raw options and returns a rounded
 * grid, or straight through on_work_planes, which returns the unrounded outcome.
 */
#include "montecarlo/space_mc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "montecarlo/outcome.h"
#include "montecarlo/scene.h"
#include "radiosity/cache.h"
#include "results/compute.h"
#include "results/round.h"
#include "support/reference_office.h"

namespace oreth::montecarlo {
namespace {

// The instrumented build checks memory; it traces fewer photons, which weakens none of the checks
// (the standard errors grow with the spread).
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kScale = 4;
#else
constexpr std::uint64_t kScale = 1;
#endif

// The spacing sets both the cost and the number of samples: halving it gives about four times as
// many cells. No test here compares glare, so it is switched off. EXPECT is used because ASSERT
// needs a function returning void.
space::SpaceModel office_model(double grid_mm) {
    space::SpaceRequest r = oreth::test::office(10000, 5000, std::nullopt);
    r.settings.grid_mm = grid_mm;
    r.settings.glare = false;
    auto m = space::SpaceModel::from_request(r);
    EXPECT_TRUE(m.ok());
    return std::move(m).value();
}

// The cache is local, so each call solves the room afresh and shares nothing with other tests.
results::SpaceResult computed(const space::SpaceModel& m) {
    radiosity::cache::GeometryCache cache;
    auto c = results::compute::compute_space(m, cache);
    EXPECT_TRUE(c.ok());
    return std::move(c)->result;
}

TEST(SpaceMc, ChecksTheOptionsFirstWithTheCallersPrefix) {
    const space::SpaceModel m = office_model(1000);
    const results::GridResult g;  // never reached
    MonteCarloDto dto;
    // One batch is just below the lower limit of 2, while the other options keep their defaults,
    // so the error must name this field. The prefix is joined to the field name with a dot.
    dto.batches = 1;
    for (const char* prefix : {"montecarlo", "options.montecarlo"}) {
        const auto r = space_mc(m, g, dto, prefix);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().field, std::string(prefix) + ".batches");
        EXPECT_EQ(r.error().message, "1 (must be 2–64)");
    }
}

TEST(SpaceMc, RoundsTheGridSoThatRadiosityEqualsTheWrittenInitialValues) {
    const space::SpaceModel m = office_model(1000);
    const results::SpaceResult result = computed(m);
    MonteCarloDto dto;
    dto.photons = 20'000;
    dto.batches = 4;
    const auto r = space_mc(m, result.work_plane, dto, "montecarlo");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->photons, 20'000u);
    EXPECT_EQ(r->direct, DirectMode::Exact);
    EXPECT_EQ(r->emitted_lm, result.energy.emitted_lm);
    // rounded() works on a copy, because the unrounded result is needed again for the raw run
    // below.
    const results::SpaceResult written = results::SpaceResult(result).rounded();
    EXPECT_EQ(r->work_plane.radiosity, written.work_plane.initial);
    for (std::size_t c = 0; c < r->work_plane.mean.size(); ++c) {
        ASSERT_TRUE(r->work_plane.mean[c].has_value());
        // A value that equals its own rounding has already been rounded. Means go through to2 and
        // standard errors through to3.
        EXPECT_EQ(*r->work_plane.mean[c], results::round::to2(*r->work_plane.mean[c]));
        EXPECT_EQ(*r->work_plane.standard_error[c], results::round::to3(*r->work_plane.standard_error[c]));
    }
    // The same run unrounded, through the outcome.
    const McOptions o = dto.checked("montecarlo").value();
    const Scene scene = Scene::of_space(m, Coats::of(o));
    const std::reference_wrapper<const results::GridResult> grids[] = {std::cref(result.work_plane)};
    // Both runs use the same options, seed included, so they must agree exactly and no tolerance
    // is given.
    const McOutcome raw = on_work_planes(scene, m.emitters, grids, o.direct, o);
    EXPECT_EQ(r->work_plane, raw.grids[0].rounded());
    EXPECT_EQ(r->escaped_lm, raw.escaped_lm);
    EXPECT_EQ(r->lost_lm, raw.lost_lm);
}

// The standard errors say how far runs with other seeds stray: over 20 seeds the spread of each
// cell's means matches the root mean square of its standard errors.
TEST(SpaceMc, StandardErrorsMatchTheSpreadOverSeeds) {
    const space::SpaceModel m = office_model(500);
    const results::SpaceResult result = computed(m);
    McOptions o;
    o.photons = 200'000 / kScale;
    o.direct = DirectMode::Traced;
    // The scene does not depend on the seed, so one scene serves all 20 runs.
    const Scene scene = Scene::of_space(m, Coats::of(o));
    const std::reference_wrapper<const results::GridResult> grids[] = {std::cref(result.work_plane)};
    const std::size_t cells = result.work_plane.initial.size();
    std::vector<std::vector<double>> means(cells), errors(cells);
    constexpr int kSeeds = 20;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        o.seed = static_cast<std::uint64_t>(seed);
        const McOutcome out = on_work_planes(scene, m.emitters, grids, o.direct, o);
        for (std::size_t c = 0; c < cells; ++c) {
            // A cell may have no mean. Its lists then stay shorter than kSeeds and the cell is
            // left out of the statistics below.
            if (!out.grids[0].mean[c]) continue;
            means[c].push_back(*out.grids[0].mean[c]);
            errors[c].push_back(*out.grids[0].standard_error[c]);
        }
    }
    std::size_t counted = 0, honest = 0;
    double pooled_var = 0.0, pooled_se2 = 0.0;
    for (std::size_t c = 0; c < cells; ++c) {
        if (means[c].size() != kSeeds) continue;
        double mean = 0.0;
        for (const double x : means[c]) mean += x / kSeeds;
        double var = 0.0, se2 = 0.0;
        // The mean comes from the same 20 values, so the sum is divided by 19 to keep the variance
        // unbiased.
        for (const double x : means[c]) var += (x - mean) * (x - mean) / (kSeeds - 1);
        for (const double e : errors[c]) se2 += e * e / kSeeds;
        ++counted;
        // A ratio of 1 means the reported error equals the observed spread. A spread estimated
        // from 20 runs is itself uncertain by about 1 / sqrt(2 * 19) = 16 %, hence the wide band
        // from 0.7 to 1.4 for a single cell.
        const double ratio = std::sqrt(var / se2);
        honest += ratio >= 0.7 && ratio <= 1.4;
        pooled_var += var;
        pooled_se2 += se2;
    }
    ASSERT_GT(counted, 100u);
    EXPECT_GE(static_cast<double>(honest), 0.9 * static_cast<double>(counted));
    // Pooling over more than 100 cells averages that uncertainty down, so the band can narrow to
    // 0.9 to 1.1. This catches a small bias shared by many cells that the check per cell would let
    // through.
    const double pooled = std::sqrt(pooled_var / pooled_se2);
    EXPECT_GT(pooled, 0.9);
    EXPECT_LT(pooled, 1.1);
}

// An independent check of the deterministic engine: photons and radiosity agree on the
// reference office.
TEST(SpaceMc, ExactModeAgreesWithTheRadiositySolution) {
    const space::SpaceModel m = office_model(250);
    const results::SpaceResult result = computed(m);
    McOptions o;
    o.photons = 4'000'000 / kScale;
    const Scene scene = Scene::of_space(m, Coats::of(o));
    const std::reference_wrapper<const results::GridResult> grids[] = {std::cref(result.work_plane)};
    const McOutcome out = on_work_planes(scene, m.emitters, grids, o.direct, o);
    const McGrid& g = out.grids[0];
    EXPECT_NEAR(g.eavg_mc, g.eavg_radiosity, 0.02 * g.eavg_radiosity);
    std::size_t cells = 0, close = 0;
    for (std::size_t c = 0; c < g.mean.size(); ++c) {
        if (!g.mean[c] || !g.radiosity[c]) continue;
        ++cells;
        // The allowance is three standard errors for noise plus 2 % for differences between the
        // methods. With a radiosity value of 500 and a standard error of 5 it is 15 + 10 = 25. The
        // standard error must be present wherever the mean is.
        close += std::fabs(*g.mean[c] - *g.radiosity[c]) <= 3 * *g.standard_error[c] + 0.02 * *g.radiosity[c];
    }
    ASSERT_GT(cells, 500u);
    EXPECT_GE(static_cast<double>(close), 0.95 * static_cast<double>(cells));
    RecordProperty("eavgMc", std::to_string(g.eavg_mc));
    RecordProperty("eavgRadiosity", std::to_string(g.eavg_radiosity));
}

}  // namespace
}  // namespace oreth::montecarlo
