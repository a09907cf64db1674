#include "floor/compute.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <tbb/global_control.h>

#include "floor/geometry.h"
#include "floor/spec.h"
#include "radiosity/cache.h"
#include "results/compute.h"
#include "space/model.h"
#include "support/space_requests.h"

namespace oreth::floor::compute {
namespace {

using geom::P2;

space::SpaceModel model_of(const space::SpaceRequest& r) {
    auto m = space::SpaceModel::from_request(r);
    EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error().field + ": " + m.error().message);
    return std::move(m).value();
}

// A Lambertian point light of `lm` lumens under a 3 m ceiling at plan point (x, y), mm.
space::LightDto lambertian_mm(double x, double y, double lm, std::string id) {
    space::LightDto l;
    l.id = std::move(id);
    l.shape.value = space::ShapeDto::Point{};
    l.position = space::PointMm{x, y};
    l.mounting_height_mm = 3000;
    l.dimming = 1.0;
    l.lumens = lm;
    l.photometry.value = space::PhotometryDto::Generic{photometry::GenericProfile::Lambertian, 120.0};
    return l;
}

// A room over [x0, x1] x [0, 5000] mm, 3 m high, rho 0.7 / 0.5 / 0.2, 0.5 m grid without border
// and 0.5 m patches.
space::SpaceRequest room_mm(double x0, double x1, bool interreflections) {
    space::SpaceRequest r = test::office();
    r.outline = test::rect_mm(x0, 0, x1, 5000);
    r.settings.grid_mm = 500;
    r.settings.border_mm = 0;
    r.settings.patch_mm = 500;
    r.settings.interreflections = interreflections;
    return r;
}

// The 10 x 5 m room, and the same room as two 5 x 5 m spaces joined by an open portal over the
// whole shared wall; one 3000 lm light in the middle of each half.
struct Split {
    space::SpaceModel whole;
    spec::FloorModel floor;
};

Split split(bool interreflections) {
    Split s;
    space::SpaceRequest whole = room_mm(0, 10000, interreflections);
    whole.lights = {lambertian_mm(2500, 2500, 3000, "A"), lambertian_mm(7500, 2500, 3000, "B")};
    s.whole = model_of(whole);

    space::SpaceRequest a = room_mm(0, 5000, interreflections);
    a.apertures.push_back({1, 0, 5000, 0, 3000});  // the wall x = 5 m, from (5, 0)
    a.lights = {lambertian_mm(2500, 2500, 3000, "A")};
    space::SpaceRequest b = room_mm(5000, 10000, interreflections);
    b.apertures.push_back({3, 0, 5000, 0, 3000});  // the wall x = 5 m, from (5, 5)
    b.lights = {lambertian_mm(7500, 2500, 3000, "B")};
    s.floor.spaces.push_back(model_of(a));
    s.floor.spaces.push_back(model_of(b));
    spec::PortalSpec p;
    p.id = "open";
    p.kind = "open";
    p.a = spec::PortalSide{0.0, 5.0, 0.0, 3.0, 0, 1};
    p.b = spec::PortalSide{0.0, 5.0, 0.0, 3.0, 1, 3};
    s.floor.portals.push_back(p);
    return s;
}

// The work-plane value of the cell whose centre is (x, y) metres.
double cell_at(const results::GridResult& g, double x, double y) {
    for (std::size_t i = 0; i < g.initial.size(); ++i) {
        const double cx = (g.origin_mm.x + static_cast<double>(i % g.nx) * g.spacing_mm.x) / 1000.0;
        const double cy = (g.origin_mm.y + static_cast<double>(i / g.nx) * g.spacing_mm.y) / 1000.0;
        if (std::abs(cx - x) < 1e-6 && std::abs(cy - y) < 1e-6 && g.initial[i]) return *g.initial[i];
    }
    ADD_FAILURE() << "no cell at " << x << ", " << y;
    return 0.0;
}

// Compares every work-plane cell of the floor's spaces with the whole room's cell at the same
// place; returns the largest relative difference.
double largest_cell_difference(const results::GridResult& whole, const types::FloorComputed& f) {
    double worst = 0.0;
    for (const types::FloorSpace& s : f.spaces) {
        const results::GridResult& g = s.result.work_plane;
        for (std::size_t i = 0; i < g.initial.size(); ++i) {
            if (!g.initial[i]) continue;
            const double x = (g.origin_mm.x + static_cast<double>(i % g.nx) * g.spacing_mm.x) / 1000.0;
            const double y = (g.origin_mm.y + static_cast<double>(i / g.nx) * g.spacing_mm.y) / 1000.0;
            const double w = cell_at(whole, x, y);
            worst = std::max(worst, std::abs(*g.initial[i] - w) / w);
        }
    }
    return worst;
}

TEST(ComputeFloor, SplitRoomWithoutInterreflectionsEqualsTheWholeRoom) {
    const Split s = split(false);
    radiosity::cache::GeometryCache gc;
    auto whole = results::compute::compute_space(s.whole, gc);
    ASSERT_TRUE(whole.ok()) << whole.error().message;
    geometry::FloorCache cache(8);
    auto f = compute_floor(s.floor, cache);
    ASSERT_TRUE(f.ok()) << f.error().field << ": " << f.error().message;
    ASSERT_EQ(f->spaces.size(), 2u);
    EXPECT_LT(largest_cell_difference(whole->result.work_plane, *f), 1e-9);
    EXPECT_NEAR(cell_at(f->spaces[0].result.work_plane, 2.25, 2.25), 191.88, 191.88 * 0.002);
    EXPECT_FALSE(f->interreflection.has_value());
    for (const types::FloorSpace& sp : f->spaces) {
        EXPECT_NEAR(sp.direct_lm, 3000.0 * 0.13396, 401.9 * 0.002);
        EXPECT_EQ(sp.reflected_lm, 0.0);
        EXPECT_FALSE(sp.result.interreflection.has_value());
    }
    EXPECT_EQ(f->reveal_patches, 0u);
}

TEST(ComputeFloor, SplitRoomWithInterreflectionsMatchesTheWholeRoom) {
    const Split s = split(true);
    radiosity::cache::GeometryCache gc;
    auto whole = results::compute::compute_space(s.whole, gc);
    ASSERT_TRUE(whole.ok()) << whole.error().message;
    geometry::FloorCache cache(8);
    auto f = compute_floor(s.floor, cache);
    ASSERT_TRUE(f.ok()) << f.error().field << ": " << f.error().message;
    EXPECT_LT(largest_cell_difference(whole->result.work_plane, *f), 1e-3);
    const double avg = (f->spaces[0].result.work_plane.stats.initial.avg + f->spaces[1].result.work_plane.stats.initial.avg) / 2.0;
    EXPECT_NEAR(avg, whole->result.work_plane.stats.initial.avg, whole->result.work_plane.stats.initial.avg * 5e-4);
    ASSERT_TRUE(f->interreflection.has_value());
    for (const types::FloorSpace& sp : f->spaces) {
        EXPECT_NEAR(sp.direct_lm, 401.9, 401.9 * 0.002);
        EXPECT_GT(sp.reflected_lm, 0.0);
        ASSERT_TRUE(sp.result.interreflection.has_value());
        EXPECT_EQ(sp.result.interreflection->patches, f->interreflection->patches);
    }
}

}  // namespace
}  // namespace oreth::floor::compute
