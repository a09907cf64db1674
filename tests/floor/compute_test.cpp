/*
 * Runs whole floors through compute_floor and holds the results against something known: the same
 * room computed undivided, the single-space computation, the energy balance, or a second run.
 * Helpers write rooms as millimetre requests and turn them into models, while portals are given
 * directly in metres, so each opening is written twice and both forms must agree. Every test makes
 * its own cache, and those that look at cache_hit, the exchange matrix or the memos rely on an
 * earlier call having filled it. The remaining tests cover refused input and non-finite results.
 */
#include "floor/compute.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <tbb/global_control.h>

#include "floor/geometry.h"
#include "floor/sparse.h"
#include "floor/spec.h"
#include "radiosity/cache.h"
#include "results/compute.h"
#include "space/model.h"
#include "support/space_requests.h"

namespace oreth::floor::compute {
namespace {

using geom::P2;

// The model is taken even after a failed EXPECT, so the message with the field and the reason is
// what tells a badly written request from a failing computation.
space::SpaceModel model_of(const space::SpaceRequest& r) {
    auto m = space::SpaceModel::from_request(r);
    EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error().field + ": " + m.error().message);
    return std::move(m).value();
}

// A Lambertian point light of `lm` lumens under a 3 m ceiling at plan point (x, y), mm.
space::LightDto lambertian_mm(double x, double y, double lm, std::string id) {
    return test::lambertian_point_mm(x, y, 3000, lm, std::move(id));
}

// A room over [x0, x1] x [0, 5000] mm, 3 m high, rho 0.7 / 0.5 / 0.2, 0.5 m grid without border
// and 0.5 m patches.
space::SpaceRequest room_mm(double x0, double x1, bool interreflections) {
    space::SpaceRequest r = test::office();
    r.outline = test::rect_mm(x0, 0, x1, 5000);
    r.settings.grid_mm = 500;
    // With no border, 5 m gives 10 cells and 10 m gives 20, all centred at 0.25, 0.75 and so on
    // from the wall. The halves' cells therefore lie exactly on cells of the whole room, which
    // cell_at needs.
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
    // The values are from, to, sill, head, space index and edge index. They repeat the apertures
    // above in metres: 0 to 5000 mm becomes 0.0 to 5.0.
    p.a = spec::PortalSide{0.0, 5.0, 0.0, 3.0, 0, 1};
    p.b = spec::PortalSide{0.0, 5.0, 0.0, 3.0, 1, 3};
    s.floor.portals.push_back(p);
    return s;
}

// The work-plane value of the cell whose centre is (x, y) metres.
double cell_at(const results::GridResult& g, double x, double y) {
    // Cells are stored row by row, and origin_mm is the centre of the first one. With nx = 10 and
    // 500 mm spacing, i = 44 is column 4, row 4, so its centre is 250 + 4 * 500 = 2250 mm both
    // ways. Cells without a value are passed over as if they were not there.
    for (std::size_t i = 0; i < g.initial.size(); ++i) {
        const double cx = (g.origin_mm.x + static_cast<double>(i % g.nx) * g.spacing_mm.x) / 1000.0;
        const double cy = (g.origin_mm.y + static_cast<double>(i / g.nx) * g.spacing_mm.y) / 1000.0;
        if (std::abs(cx - x) < 1e-6 && std::abs(cy - y) < 1e-6 && g.initial[i]) return *g.initial[i];
    }
    // ADD_FAILURE marks the test as failed but does not leave the function, so a value still has
    // to be returned.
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
            // The whole room's value is the reference and the divisor, so it must not be 0. That
            // holds in the split room, where both lights reach every cell.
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
    // Without reflections a cell only sums light that arrives straight from the sources, and an
    // open portal takes nothing away. Only rounding may separate the two results, hence 1e-9.
    EXPECT_LT(largest_cell_difference(whole->result.work_plane, *f), 1e-9);
    // The value fits two terms of 3000 / pi * h^2 / d^4 with the cell h = 2.2 m below the lights:
    // 187.49 from the light overhead, where d^2 = 4.965, and 4.39 through the portal from the
    // other one, where d^2 = 32.465.
    EXPECT_NEAR(cell_at(f->spaces[0].result.work_plane, 2.25, 2.25), 191.88, 191.88 * 0.002);
    EXPECT_FALSE(f->interreflection.has_value());
    for (const types::FloorSpace& sp : f->spaces) {
        // direct_lm is the light that enters a space through its portals straight from sources
        // elsewhere. A Lambertian light sends 0.13396 of its flux through a 5 x 3 m opening 2.5 m
        // to its side, about 401.9 of 3000 lm, and by symmetry both halves receive the same.
        EXPECT_NEAR(sp.direct_lm, 3000.0 * 0.13396, 401.9 * 0.002);
        EXPECT_EQ(sp.reflected_lm, 0.0);
        EXPECT_FALSE(sp.result.interreflection.has_value());
    }
    // The two spaces touch, so the portal has no depth and there are no reveal faces to mesh.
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
    // The reflected part comes from an iterative solution over patches, so the agreement is looser
    // than the 1e-9 of direct light alone.
    EXPECT_LT(largest_cell_difference(whole->result.work_plane, *f), 1e-3);
    // Both halves have the same number of cells, so the plain mean of their averages is the
    // average over the whole floor.
    const double avg = (f->spaces[0].result.work_plane.stats.initial.avg + f->spaces[1].result.work_plane.stats.initial.avg) / 2.0;
    EXPECT_NEAR(avg, whole->result.work_plane.stats.initial.avg, whole->result.work_plane.stats.initial.avg * 5e-4);
    ASSERT_TRUE(f->interreflection.has_value());
    for (const types::FloorSpace& sp : f->spaces) {
        EXPECT_NEAR(sp.direct_lm, 401.9, 401.9 * 0.002);
        EXPECT_GT(sp.reflected_lm, 0.0);
        ASSERT_TRUE(sp.result.interreflection.has_value());
        // The floor is solved as one system, so each space reports the patch count of the whole
        // floor and not its own share.
        EXPECT_EQ(sp.result.interreflection->patches, f->interreflection->patches);
    }
}

// Two rooms sharing the wall x = 4 m with a 0.9 x 2.1 m door in it and no other opening; the
// lights only in the first.
spec::FloorModel door_rooms(bool interreflections) {
    space::SpaceRequest a = test::office();
    a.outline = test::rect_mm(0, 0, 4000, 3000);
    a.settings.grid_mm = 500;
    a.settings.patch_mm = 500;
    a.settings.interreflections = interreflections;
    // The energy tests allow 100 times this tolerance. Loosening it here would make their balance
    // checks fail or force wider bounds.
    a.settings.tolerance = 1e-7;
    a.apertures.push_back({1, 1000, 1900, 0, 2100});  // edge (4, 0) -> (4, 3)
    a.lights = {lambertian_mm(2000, 1500, 3000, "A1"), lambertian_mm(3500, 1000, 2000, "A2")};
    // The copy keeps A's grid, patch size, tolerance and interreflection setting. Its opening has
    // to be replaced and its lights removed, or B would have A's door on the wrong wall and light
    // of its own.
    space::SpaceRequest b = a;
    b.outline = test::rect_mm(4000, 0, 8000, 3000);
    b.apertures = {{3, 1100, 2000, 0, 2100}};  // edge (4, 3) -> (4, 0)
    b.lights.clear();
    spec::FloorModel f;
    f.spaces.push_back(model_of(a));
    f.spaces.push_back(model_of(b));
    spec::PortalSpec p;
    p.a = spec::PortalSide{1.0, 1.9, 0.0, 2.1, 0, 1};
    // Edge 3 starts at y = 3, so 1.1 to 2.0 along it is y = 1.9 down to 1.0, the same hole as side
    // a.
    p.b = spec::PortalSide{1.1, 2.0, 0.0, 2.1, 1, 3};
    f.portals.push_back(p);
    return f;
}

TEST(ComputeFloor, AFloorWithoutSpacesFailsBeforeAnythingIsComputed) {
    geometry::FloorCache cache(8);
    auto f = compute_floor(spec::FloorModel{}, cache);
    ASSERT_FALSE(f.ok());
    EXPECT_EQ(f.error().kind, base::InputErrorKind::NotFound);
    EXPECT_EQ(f.error().field, "floorId");
    EXPECT_EQ(f.error().message, "the floor has no spaces");
    EXPECT_EQ(cache.size(), 0u);
}

TEST(ComputeFloor, DefaultPatchSizeStaysWithinAQuarterAndThreeTenthsOfAMetre) {
    struct Case {
        double w, d, h;
        std::optional<double> given;
        double s;
    };
    // Without a given size the result is held between 0.25 and 0.3: the large room ends at the
    // upper bound and the small one at the lower. A given size is used as it is, even outside that
    // range, as 1.0 and 0.1 show.
    for (const Case& c : {Case{30, 20, 3, {}, 0.3}, Case{2, 2, 2.5, {}, 0.25}, Case{30, 20, 3, 1.0, 1.0},
                          Case{4, 3, 2.8, 0.1, 0.1}}) {
        SCOPED_TRACE(c.w);
        const auto o = geom::Outline::make({P2{0, 0}, P2{c.w, 0}, P2{c.w, c.d}, P2{0, c.d}});
        EXPECT_EQ(patch_size(o, c.h, c.given), c.s);
    }
}

TEST(ComputeFloor, AnOversizedFloorIsRefusedBeforeItIsMeshed) {
    space::SpaceRequest r = test::office();
    r.outline = test::rect_mm(0, 0, 30000, 20000);
    // At 0.1 m the floor surface alone would need 300 * 200 = 60000 patches against the 5000
    // allowed. The empty cache at the end shows that no geometry was stored on the way to the
    // error.
    r.settings.patch_mm = 100;
    spec::FloorModel f;
    f.spaces.push_back(model_of(r));
    geometry::FloorCache cache(8);
    auto out = compute_floor(f, cache);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().kind, base::InputErrorKind::Range);
    EXPECT_EQ(out.error().field, "options.patchMm");
    EXPECT_NE(out.error().message.find("patches (at most 5000)"), std::string::npos) << out.error().message;
    EXPECT_EQ(cache.size(), 0u);
}

// Compares two numbers within 1e-5 relative or 1e-6 absolute.
void near(double a, double b, const char* what) {
    EXPECT_NEAR(a, b, std::max(1e-6, 1e-5 * std::abs(b))) << what;
}

void near_grid(const results::GridResult& a, const results::GridResult& b, const char* what) {
    // A failed ASSERT ends this helper only; the calling test goes on to the next grid.
    ASSERT_EQ(a.initial.size(), b.initial.size()) << what;
    for (std::size_t i = 0; i < a.initial.size(); ++i) {
        // Both grids must leave out the same cells. This check also makes it valid to read b's
        // cell once a's has a value.
        ASSERT_EQ(a.initial[i].has_value(), b.initial[i].has_value()) << what << " " << i;
        if (a.initial[i]) near(*a.initial[i], *b.initial[i], what);
    }
}

// With one space and no portals the floor path must give what compute_space gives. The request
// switches on glare, the wall band, maintenance and the display grid so that these optional
// results exist on both sides and can be compared.
TEST(ComputeFloor, OneSpaceFloorIsTheSpaceComputedAlone) {
    space::SpaceRequest r = test::office();
    r.settings.grid_mm = 500;
    r.settings.patch_mm = 600;
    r.settings.glare = true;
    r.settings.wall_band = space::WallBandDto{500, 2500};
    // 0.72 is the product of the four parts on the next line, 1.0 * 1.0 * 0.8 * 0.9.
    r.settings.maintenance_factor = 0.72;
    r.settings.maintenance = space::MaintenanceDto{1.0, 1.0, 0.8, 0.9};
    r.settings.display_mm = 250;
    // No portal covers this opening, so light is lost through it and the comparison of escaped
    // light has something to compare.
    r.apertures.push_back({0, 1000, 2500, 900, 2200});
    r.lights = {lambertian_mm(2000, 2000, 3000, "A"), lambertian_mm(4000, 2000, 3000, "B")};
    spec::FloorModel f;
    f.spaces.push_back(model_of(r));

    radiosity::cache::GeometryCache gc;
    auto alone = results::compute::compute_space(f.spaces[0], gc);
    ASSERT_TRUE(alone.ok()) << alone.error().message;
    geometry::FloorCache cache(8);
    auto floor = compute_floor(f, cache);
    ASSERT_TRUE(floor.ok()) << floor.error().field << ": " << floor.error().message;
    const results::SpaceResult& a = alone->result;
    const results::SpaceResult& b = floor->spaces[0].result;

    near_grid(b.work_plane, a.work_plane, "work plane");
    near_grid(b.floor, a.floor, "floor");
    ASSERT_TRUE(a.display && b.display);
    near_grid(*b.display, *a.display, "display");
    near(b.surfaces.floor.initial, a.surfaces.floor.initial, "floor surface");
    near(b.surfaces.walls.initial, a.surfaces.walls.initial, "walls");
    near(b.surfaces.ceiling.initial, a.surfaces.ceiling.initial, "ceiling");
    near(b.energy.emitted_lm, a.energy.emitted_lm, "emitted");
    near(b.energy.direct_on_surfaces_lm, a.energy.direct_on_surfaces_lm, "on surfaces");
    near(b.energy.absorbed_lm, a.energy.absorbed_lm, "absorbed");
    near(b.energy.escaped_lm, a.energy.escaped_lm, "escaped");
    ASSERT_TRUE(a.wall_band && b.wall_band);
    for (std::size_t w = 0; w < a.wall_band->walls.size(); ++w)
        for (std::size_t i = 0; i < a.wall_band->walls[w].initial.size(); ++i)
            near(b.wall_band->walls[w].initial[i], a.wall_band->walls[w].initial[i], "band");
    ASSERT_TRUE(a.maintained_exact && b.maintained_exact);
    for (std::size_t i = 0; i < a.maintained_exact->work_plane.values.size(); ++i)
        if (a.maintained_exact->work_plane.values[i]) {
            near(*b.maintained_exact->work_plane.values[i], *a.maintained_exact->work_plane.values[i], "exact");
        }
    ASSERT_TRUE(a.glare && b.glare && a.glare->ugr && b.glare->ugr);
    near(*b.glare->ugr, *a.glare->ugr, "ugr");
    ASSERT_TRUE(a.interreflection && b.interreflection);
    EXPECT_EQ(b.interreflection->patches, a.interreflection->patches);
    EXPECT_EQ(b.interreflection->patch_size_mm, a.interreflection->patch_size_mm);
    // Subtracting the smaller count from the larger keeps an unsigned difference from wrapping.
    // One step of difference is allowed because rounding can tip the stopping test.
    EXPECT_LE(std::max(a.interreflection->iterations, b.interreflection->iterations) -
                  std::min(a.interreflection->iterations, b.interreflection->iterations),
              1u);
    // Both figures count light that comes in through portals, and this floor has none, so they are
    // exactly 0.
    EXPECT_EQ(floor->spaces[0].direct_lm, 0.0);
    EXPECT_EQ(floor->spaces[0].reflected_lm, 0.0);
    near(floor->energy.absorbed_lm, a.energy.absorbed_lm, "floor absorbed");
}

TEST(ComputeFloor, ClosedFloorKeepsItsEnergyAndTheExchangeIsReciprocal) {
    const spec::FloorModel f = door_rooms(true);
    geometry::FloorCache cache(8);
    // This call fills the cache and compute_floor below hits it, so the matrix and exitances read
    // here belong to the same geometry as the results they are checked against.
    auto solved = solve_floor(f, cache);
    ASSERT_TRUE(solved.ok()) << solved.error().message;
    auto out = compute_floor(f, cache);
    ASSERT_TRUE(out.ok()) << out.error().message;
    EXPECT_TRUE(out->cache_hit);
    const results::EnergyResult& en = out->energy;
    // The only opening in either room is the door, and a portal covers it, so there is no way out.
    EXPECT_EQ(en.escaped_lm, 0.0);
    // The bound is 100 times the solver tolerance, 1e-5 relative: about 0.05 lm for the 5000 lm of
    // the two lights. The next check allows 1e-3, about 5 lm, for the light summed up on the
    // patches against the light emitted.
    EXPECT_NEAR(en.absorbed_lm + en.escaped_lm, en.direct_on_surfaces_lm, en.direct_on_surfaces_lm * 100 * 1e-7);
    EXPECT_NEAR(en.direct_on_surfaces_lm, en.emitted_lm, en.emitted_lm * 1e-3);
    EXPECT_EQ(out->spaces[0].direct_lm, 0.0);
    EXPECT_GT(out->spaces[1].direct_lm, 0.0);

    // What A sends to B: Σ over A's patches c and B's patches g of A_c x_c F_cg.
    const geometry::FloorGeometry& g = *solved->geometry;
    double sent = 0.0;
    for (std::size_t c = 0; c < g.mesh.owner.size(); ++c) {
        if (g.mesh.owner[c].first != 0) continue;
        // Rows hold only the stored entries, so columns[t] gives the receiving patch of values[t].
        // Adding those owned by space 1 gives the share of patch c's light that goes to B.
        const sparse::RowView row = g.matrix.row(c);
        double to_b = 0.0;
        for (std::size_t t = 0; t < row.columns.size(); ++t)
            if (g.mesh.owner[row.columns[t]].first == 1) to_b += row.values[t];
        sent += g.mesh.area[c] * solved->exitance[c] * to_b;
    }
    EXPECT_GT(sent, 0.0);
    // The sum is made from the sender's side, over A's rows, and has to equal what B reports as
    // received.
    EXPECT_NEAR(out->spaces[1].reflected_lm, sent, sent * 1e-9);
}

TEST(ComputeFloor, ResultsDoNotDependOnThePoolAndScaleExactlyWithTheLumens) {
    const spec::FloorModel f = door_rooms(true);
    std::vector<types::FloorComputed> runs;
    for (const int threads : {1, 2, 8}) {
        // The limit lasts as long as this object lives, one pass of the loop. The cache is new in
        // each pass too, so the geometry is built again under that thread count instead of being
        // taken from the run before.
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        geometry::FloorCache cache(8);
        auto out = compute_floor(f, cache);
        ASSERT_TRUE(out.ok());
        runs.push_back(std::move(out).value());
    }
    for (std::size_t r = 1; r < runs.size(); ++r) {
        SCOPED_TRACE(r);
        for (std::size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(runs[r].spaces[k].result.work_plane.initial, runs[0].spaces[k].result.work_plane.initial);
            // memcmp asks for identical bits, which is stricter than ==, since 0.0 == -0.0 holds
            // although their bits differ.
            EXPECT_EQ(std::memcmp(&runs[r].spaces[k].reflected_lm, &runs[0].spaces[k].reflected_lm, sizeof(double)), 0);
            EXPECT_EQ(std::memcmp(&runs[r].spaces[k].direct_lm, &runs[0].spaces[k].direct_lm, sizeof(double)), 0);
        }
        // The whole record is compared as raw bytes, so EnergyResult has to stay a plain block of
        // numbers without padding or pointers.
        EXPECT_EQ(std::memcmp(&runs[r].energy, &runs[0].energy, sizeof(results::EnergyResult)), 0);
    }

    geometry::FloorCache cache(8);
    auto once = compute_floor(f, cache);
    ASSERT_TRUE(once.ok());
    spec::FloorModel twice = f;
    // Multiplying by 2 only changes the exponent of a double, so no new rounding appears and each
    // result that is linear in the lumens must double exactly. A factor such as 3 would need a
    // tolerance.
    for (space::SpaceModel& s : twice.spaces)
        for (::oreth::direct::Emitter& e : s.emitters) e.scale *= 2.0;
    auto warm = compute_floor(twice, cache);
    ASSERT_TRUE(warm.ok());
    // The emitters' scale is not part of the geometry key, so the brighter floor finds the
    // geometry of the first run.
    EXPECT_TRUE(warm->cache_hit);
    for (std::size_t k = 0; k < 2; ++k) {
        const results::GridResult& a = once->spaces[k].result.work_plane;
        const results::GridResult& b = warm->spaces[k].result.work_plane;
        for (std::size_t i = 0; i < a.initial.size(); ++i)
            if (a.initial[i]) {
                EXPECT_EQ(*b.initial[i], 2.0 * *a.initial[i]);
            }
        EXPECT_EQ(warm->spaces[k].direct_lm, 2.0 * once->spaces[k].direct_lm);
        EXPECT_EQ(warm->spaces[k].reflected_lm, 2.0 * once->spaces[k].reflected_lm);
        EXPECT_EQ(warm->spaces[k].result.energy.direct_on_surfaces_lm,
                  2.0 * once->spaces[k].result.energy.direct_on_surfaces_lm);
    }
    EXPECT_EQ(warm->energy.absorbed_lm, 2.0 * once->energy.absorbed_lm);
    EXPECT_EQ(warm->energy.emitted_lm, 2.0 * once->energy.emitted_lm);
    // Both runs used one memo entry per light and kind.
    auto again = solve_floor(twice, cache);
    ASSERT_TRUE(again.ok());
    // A has two lights. A count of 2 and not 4 shows that the memo keys leave the scale out as
    // well: the doubled lights reuse the stored lists.
    EXPECT_EQ(again->geometry->patch_memo.size(), 2u);
    EXPECT_EQ(again->geometry->point_memo.size(), 2u);
}

TEST(ComputeFloor, InterreflectionsOffLeaveOnlyDirectLightThroughTheDoor) {
    const spec::FloorModel f = door_rooms(false);
    geometry::FloorCache cache(8);
    auto out = compute_floor(f, cache);
    ASSERT_TRUE(out.ok()) << out.error().message;
    EXPECT_FALSE(out->interreflection.has_value());
    EXPECT_EQ(out->spaces[0].direct_lm, 0.0);
    EXPECT_GT(out->spaces[1].direct_lm, 0.0);
    for (const types::FloorSpace& s : out->spaces) {
        EXPECT_EQ(s.reflected_lm, 0.0);
        EXPECT_FALSE(s.result.interreflection.has_value());
    }
    // Light through the door reaches the work plane of the second room near the door only.
    const results::GridResult& b = out->spaces[1].result.work_plane;
    EXPECT_GT(b.stats.initial.max, 0.0);
    EXPECT_EQ(b.stats.initial.min, 0.0);
}

TEST(ComputeFloor, ANonFiniteValueInTheSecondSpaceFailsTheWholeFloor) {
    spec::FloorModel f = door_rooms(false);
    f.portals.clear();
    // B has no lights of its own and borrows A's. Only its copy gets the infinite scale, so A's
    // values stay finite, yet the call returns an error and not half a floor.
    f.spaces[1].emitters = f.spaces[0].emitters;
    f.spaces[1].emitters[0].scale = std::numeric_limits<double>::infinity();
    geometry::FloorCache cache(8);
    auto out = compute_floor(f, cache);
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.error().kind, base::InputErrorKind::Numeric);
    EXPECT_EQ(out.error().status(), 500);
    // rfind with position 0 tests for a prefix, so the field may go on after workPlane.
    EXPECT_EQ(out.error().field.rfind("workPlane", 0), 0u) << out.error().field;
}

TEST(ComputeFloor, ADoorThroughAThickWallIsAPassageWhoseFacesTakePart) {
    spec::FloorModel f = door_rooms(true);
    space::SpaceRequest b = test::office();
    // B now starts at x = 4.2 and leaves a 0.2 m gap. It moves only in x, so the portal from
    // door_rooms, measured along the edges, still matches both openings.
    b.outline = test::rect_mm(4200, 0, 8200, 3000);
    b.settings.grid_mm = 500;
    b.settings.patch_mm = 500;
    b.settings.tolerance = 1e-7;
    b.apertures = {{3, 1100, 2000, 0, 2100}};
    f.spaces[1] = model_of(b);
    geometry::FloorCache cache(8);
    auto out = compute_floor(f, cache);
    ASSERT_TRUE(out.ok()) << out.error().field << ": " << out.error().message;
    // The gap becomes a passage between the rooms, and its faces are meshed and take part in the
    // exchange.
    EXPECT_GT(out->reveal_patches, 0u);
    EXPECT_GT(out->spaces[1].direct_lm, 0.0);
    EXPECT_GT(out->spaces[1].reflected_lm, 0.0);
    const results::EnergyResult& en = out->energy;
    EXPECT_NEAR(en.absorbed_lm + en.escaped_lm, en.direct_on_surfaces_lm, en.direct_on_surfaces_lm * 100 * 1e-7);
    EXPECT_NEAR(en.direct_on_surfaces_lm, en.emitted_lm, en.emitted_lm * 1e-3);
    // The passage's patches belong to no space: the spaces' own energy records leave them out.
    const double spaces_direct =
        out->spaces[0].result.energy.direct_on_surfaces_lm + out->spaces[1].result.energy.direct_on_surfaces_lm;
    EXPECT_LT(spaces_direct, en.direct_on_surfaces_lm);
}

}  // namespace
}  // namespace oreth::floor::compute
