#include "montecarlo/floor_mc.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <string>
#include <vector>

#include "floor/compute.h"
#include "floor/geometry.h"
#include "results/round.h"
#include "support/space_requests.h"

namespace oreth::montecarlo {
namespace {

// A Lambertian point light of `lm` lumens under the 3 m ceiling at plan point (x, y), mm.
space::LightDto downlight_mm(double x, double y, double lm, std::string id) {
    return test::lambertian_point_mm(x, y, 2900, lm, std::move(id));
}

space::SpaceModel model_of(const space::SpaceRequest& r) {
    auto m = space::SpaceModel::from_request(r);
    EXPECT_TRUE(m.ok()) << m.error().message;
    return std::move(m).value();
}

// Two 4 × 4 m spaces side by side sharing the wall x = 4 m, a wall of no thickness, with a door
// (y from 1.5 to 2.5 m, up to 2.1 m) and the portal through it. Space 0 is [4, 8] × [0, 4] and
// dark unless `both`; space 1 is [0, 4] × [0, 4] with a 3000 lm light. Space 0's faces come first
// in the floor's scene, so where the two wall faces coincide the plain nearest hit is space 0's
// face, whose back faces space 1.
floor::spec::FloorModel two_rooms(bool both = false) {
    space::SpaceRequest right = test::office();
    right.outline = test::rect_mm(4000, 0, 8000, 4000);
    right.settings.grid_mm = 500;
    right.settings.patch_mm = 500;
    right.apertures.push_back({3, 1500, 2500, 0, 2100});  // edge 3 runs from (4, 4) to (4, 0)
    if (both) right.lights = {downlight_mm(6000, 2000, 1000, "R")};
    space::SpaceRequest left = test::office();
    left.outline = test::rect_mm(0, 0, 4000, 4000);
    left.settings.grid_mm = 500;
    left.settings.patch_mm = 500;
    left.apertures.push_back({1, 1500, 2500, 0, 2100});  // edge 1 runs from (4, 0) to (4, 4)
    left.lights = {downlight_mm(2000, 2000, 3000, "L")};
    floor::spec::FloorModel f;
    f.spaces.push_back(model_of(right));
    f.spaces.push_back(model_of(left));
    floor::spec::PortalSpec p;
    p.id = "door";
    p.kind = "door";
    p.a = floor::spec::PortalSide{1.5, 2.5, 0.0, 2.1, 0, 3};
    p.b = floor::spec::PortalSide{1.5, 2.5, 0.0, 2.1, 1, 1};
    f.portals.push_back(p);
    return f;
}

floor::types::FloorComputed computed(const floor::spec::FloorModel& f) {
    floor::geometry::FloorCache cache(8);
    auto c = floor::compute::compute_floor(f, cache);
    EXPECT_TRUE(c.ok()) << c.error().message;
    return std::move(c).value();
}

MonteCarloDto dto(std::uint64_t photons, std::uint64_t batches, DirectMode direct) {
    MonteCarloDto d;
    d.photons = photons;
    d.batches = batches;
    d.direct = direct;
    return d;
}

TEST(FloorMc, OneRunOverTheWholeFloorWithOneGridPerSpace) {
    const floor::spec::FloorModel f = two_rooms();
    const floor::types::FloorComputed c = computed(f);
    const auto out = floor_mc(f, c, dto(200'000, 4, DirectMode::Traced));
    ASSERT_TRUE(out.ok()) << out.error().message;
    ASSERT_EQ(out->grids.size(), 2u);
    EXPECT_EQ(out->photons, 200'000u);
    EXPECT_EQ(out->emitted_lm, 3000.0);
    // Nothing slips between the coincident wall faces, and nothing leaves the closed floor.
    EXPECT_LE(out->lost_lm, 1e-4 * out->emitted_lm);
    EXPECT_EQ(out->escaped_lm, 0.0);
    // The dark space is lit through the door; its grid is the dark space's own.
    EXPECT_GT(out->grids[0].eavg_mc, 0.0);
    EXPECT_LT(out->grids[0].eavg_mc, 0.5 * out->grids[1].eavg_mc);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const results::GridResult& g = c.spaces[i].result.work_plane;
        const McGrid& m = out->grids[i];
        ASSERT_EQ(m.mean.size(), g.initial.size());
        // Rounded for output like the space's own values.
        EXPECT_EQ(m.radiosity, results::SpaceResult(c.spaces[i].result).rounded().work_plane.initial);
        EXPECT_EQ(m.eavg_mc, results::round::to2(m.eavg_mc));
        // Photons and the floor solve agree on both sides of the door.
        EXPECT_NEAR(m.eavg_mc, m.eavg_radiosity, 0.05 * m.eavg_radiosity + 0.5);
    }
}

TEST(FloorMc, EveryLightOfTheFloorCountsAndRunsDoNotDependOnThreads) {
    const floor::spec::FloorModel f = two_rooms(true);
    const floor::types::FloorComputed c = computed(f);
    for (const DirectMode mode : {DirectMode::Traced, DirectMode::Exact}) {
        SCOPED_TRACE(static_cast<int>(mode));
        std::vector<McOutcome> outs;
        for (const int threads : {1, 2, 8}) {
            const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
            auto out = floor_mc(f, c, dto(20'000, 2, mode));
            ASSERT_TRUE(out.ok());
            outs.push_back(std::move(out).value());
        }
        EXPECT_EQ(outs[0], outs[1]);
        EXPECT_EQ(outs[0], outs[2]);
        EXPECT_EQ(outs[0].emitted_lm, 4000.0);
        EXPECT_EQ(outs[0].direct, mode);
    }
}

TEST(FloorMc, ReportsOptionAndLayoutErrors) {
    const floor::spec::FloorModel f = two_rooms();
    const floor::types::FloorComputed c = computed(f);
    const auto photons = floor_mc(f, c, dto(5, 1, DirectMode::Exact));
    ASSERT_FALSE(photons.ok());
    EXPECT_EQ(photons.error().field, "options.montecarlo.photons");
    floor::spec::FloorModel bad = f;
    bad.portals[0].b.space = 7;
    const auto layout = floor_mc(bad, c, dto(10'000, 2, DirectMode::Exact));
    ASSERT_FALSE(layout.ok());
    EXPECT_EQ(layout.error().field.rfind("portals[0]", 0), 0u) << layout.error().field;
}

}  // namespace
}  // namespace oreth::montecarlo
