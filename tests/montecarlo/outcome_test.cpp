#include "montecarlo/outcome.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "montecarlo/mc_rooms.h"

namespace oreth::montecarlo {
namespace {

using test::box_room;
using test::isotropic;
using test::kPi;
using test::rect_solid_angle;
using test::Window;
using geom::V3;

McOptions options(std::uint64_t photons, std::size_t batches, DirectMode direct, std::uint64_t seed = 1) {
    McOptions o;
    o.photons = photons;
    o.batches = batches;
    o.direct = direct;
    o.seed = seed;
    return o;
}

Scene scene_of(std::vector<room::Face> faces, double albedo) {
    std::vector<double> rho(faces.size(), albedo);
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (faces[i].kind == room::FaceKind::Aperture) rho[i] = 0.0;
    return Scene(std::move(faces), rho, Coats{});
}

McOutcome run_on(const Scene& scene, const std::vector<direct::Emitter>& emitters, const results::GridResult& g,
                 const McOptions& o, const base::Cancel& cancel = {}) {
    const std::reference_wrapper<const results::GridResult> grids[] = {std::cref(g)};
    return on_work_planes(scene, emitters, grids, o.direct, o, cancel);
}

// A black 4 × 3 × 2.5 m room with a 2 × 1 m window in the wall y = 0, an isotropic 10 000 lm
// point at (2, 1.5, 2) and a 6 × 4 grid of 0.5 m cells over [0.5, 3.5] × [0.5, 2.5] at 0.8 m.
struct BlackRoom {
    static constexpr double kLumens = 10'000.0;
    Scene scene = scene_of(box_room(4, 3, 2.5, Window{1, 3, 1, 2}), 0.0);
    std::vector<direct::Emitter> lights{isotropic({2, 1.5, 2}, kLumens)};
    results::GridResult grid = test::grid(0.5, 0.5, 0.5, 6, 4, 0.8, 100.0);
};

TEST(OnWorkPlanes, BlackRoomMatchesTheSolidAnglesOfGridAndWindow) {
    const BlackRoom room;
    const std::uint64_t photons = 400'000;
    const McOutcome traced = run_on(room.scene, room.lights, room.grid, options(photons, 8, DirectMode::Traced));
    const McOutcome exact = run_on(room.scene, room.lights, room.grid, options(photons, 8, DirectMode::Exact));
    EXPECT_EQ(traced.photons, photons);
    EXPECT_EQ(traced.emitted_lm, BlackRoom::kLumens);
    const double n = static_cast<double>(photons);
    const double phi = BlackRoom::kLumens;

    // The grid: its rectangle is 1.2 m below the light, [−1.5, 1.5] × [−1, 1] about its foot.
    const double p_grid = rect_solid_angle(-1.5, 1.5, -1.0, 1.0, 1.2) / (4 * kPi);
    const double area = 3.0 * 2.0;
    const double want_eavg = phi * p_grid / area;
    const double se_eavg = phi * std::sqrt(p_grid * (1 - p_grid) / n) / area;
    ASSERT_EQ(traced.grids.size(), 1u);
    EXPECT_NEAR(traced.grids[0].eavg_mc, want_eavg, 3 * se_eavg);
    // The window: 1.5 m away in the wall, x in [−1, 1] and z in [−1, 0] about the light.
    const double p_window = rect_solid_angle(-1.0, 1.0, -1.0, 0.0, 1.5) / (4 * kPi);
    EXPECT_NEAR(traced.escaped_lm, phi * p_window, 3 * phi * std::sqrt(p_window * (1 - p_window) / n));
    EXPECT_LE(traced.lost_lm, 1e-4 * phi);
    // The same photons in both modes.
    EXPECT_EQ(exact.escaped_lm, traced.escaped_lm);
    EXPECT_EQ(exact.lost_lm, traced.lost_lm);

    // Exact mode: nothing is reflected, so each mean is the direct light of its 16 sub-points
    // (the inverse-square law), with no error.
    const McGrid& g = exact.grids[0];
    ASSERT_EQ(g.mean.size(), 24u);
    const double intensity = phi / (4 * kPi);
    for (std::size_t c = 0; c < 24; ++c) {
        SCOPED_TRACE(c);
        const double ix = static_cast<double>(c % 6), iy = static_cast<double>(c / 6);
        double want = 0.0;
        for (int k = 0; k < 16; ++k) {
            const double x = 0.5 + 0.5 * (ix + ((k % 4) + 0.5) / 4) - 2.0;
            const double y = 0.5 + 0.5 * (iy + ((k / 4) + 0.5) / 4) - 1.5;
            const double r2 = x * x + y * y + 1.2 * 1.2;
            want += intensity * 1.2 / (r2 * std::sqrt(r2));
        }
        ASSERT_TRUE(g.mean[c].has_value());
        EXPECT_NEAR(*g.mean[c], want / 16, 1e-9 * want);
        EXPECT_EQ(g.standard_error[c], 0.0);
        EXPECT_EQ(g.radiosity[c], 100.0);
    }
    EXPECT_EQ(g.eavg_radiosity, 100.0);
}

TEST(OnWorkPlanes, CountsOnlyDownwardCrossingsAndTellsLostFromEscaped) {
    // Upward-only light above the plane, downward light below it: no cell ever counts.
    const auto table_of = [](double lo, double hi) {
        auto t = photometry::IntensityTable::make(photometry::Symmetry::Rotational, {0.0}, {0.0, lo, hi, 180.0},
                                                  {0.0, 0.0, 1.0, 1.0});
        return std::make_shared<const photometry::IntensityTable>(std::move(t).value());
    };
    // The frame's axis points down: gamma above 90 is upward light.
    const direct::Emitter up{direct::Point{{2, 1.5, 1.5}, direct::Frame{}}, "up", table_of(90.0, 91.0), 1.0};
    const direct::Emitter low{direct::Point{{2, 1.5, 0.5}, direct::Frame{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}, "low",
                              table_of(90.0, 91.0), 1.0};
    const Scene black = scene_of(box_room(4, 3, 2.5), 0.0);
    const results::GridResult g = test::grid(0, 0, 0.5, 8, 6, 0.8);
    for (const auto& light : {up, low}) {
        SCOPED_TRACE(light.id);
        const McOutcome out = run_on(black, {light}, g, options(20'000, 4, DirectMode::Traced));
        for (const auto& m : out.grids[0].mean) EXPECT_EQ(m, 0.0);
        EXPECT_EQ(out.escaped_lm, 0.0);
        EXPECT_EQ(out.lost_lm, 0.0);
    }

    // Without a ceiling, the light going up flies off and is lost: the open top subtends the
    // solid angle of the 4 × 3 m rectangle 0.5 m above the light.
    std::vector<room::Face> open = box_room(4, 3, 2.5);
    open.erase(open.begin() + 1);
    const McOutcome roofless = run_on(scene_of(open, 0.0), {isotropic({2, 1.5, 2}, 1000)}, g,
                                      options(200'000, 4, DirectMode::Traced));
    const double p = rect_solid_angle(-2, 2, -1.5, 1.5, 0.5) / (4 * kPi);
    EXPECT_NEAR(roofless.lost_lm, 1000 * p, 3 * 1000 * std::sqrt(p * (1 - p) / 200'000));

    // A light outside the room meets the walls from behind, or nothing: all its flux is lost.
    const McOutcome outside = run_on(black, {isotropic({-1, 1.5, 1}, 1000)}, g, options(20'000, 2, DirectMode::Traced));
    EXPECT_NEAR(outside.lost_lm, 1000.0, 1e-9);
    EXPECT_EQ(outside.escaped_lm, 0.0);
}

TEST(OnWorkPlanes, DarkRoomTracesNothing) {
    const Scene s = scene_of(box_room(4, 3, 2.5), 0.5);
    const results::GridResult g = test::grid(0, 0, 0.5, 8, 6, 0.8, 12.0);
    for (const DirectMode mode : {DirectMode::Traced, DirectMode::Exact}) {
        const McOutcome out = run_on(s, {isotropic({2, 1.5, 2}, 0.0)}, g, options(10'000, 16, mode));
        EXPECT_EQ(out.photons, 10'000u);
        EXPECT_EQ(out.emitted_lm, 0.0);
        EXPECT_EQ(out.escaped_lm, 0.0);
        EXPECT_EQ(out.lost_lm, 0.0);
        for (std::size_t c = 0; c < g.initial.size(); ++c) {
            EXPECT_EQ(out.grids[0].mean[c], 0.0);
            EXPECT_EQ(out.grids[0].standard_error[c], 0.0);
        }
        EXPECT_EQ(out.grids[0].eavg_radiosity, 12.0);
    }
}

TEST(OnWorkPlanes, CellsOutsideTheMaskAreNullEverywhere) {
    const Scene s = scene_of(box_room(4, 3, 2.5), 0.5);
    std::vector<bool> mask(48, true);
    mask[0] = mask[47] = false;
    const results::GridResult g = test::grid(0, 0, 0.5, 8, 6, 0.8, 10.0, mask);
    const McOutcome out = run_on(s, {isotropic({2, 1.5, 2}, 1000)}, g, options(20'000, 4, DirectMode::Exact));
    for (const std::size_t c : {0u, 47u}) {
        EXPECT_FALSE(out.grids[0].mean[c].has_value());
        EXPECT_FALSE(out.grids[0].standard_error[c].has_value());
        EXPECT_FALSE(out.grids[0].radiosity[c].has_value());
    }
    EXPECT_TRUE(out.grids[0].mean[1].has_value());
    double sum = 0.0;
    for (std::size_t c = 1; c < 47; ++c) sum += *out.grids[0].mean[c];
    EXPECT_DOUBLE_EQ(out.grids[0].eavg_mc, sum / 46);

    // A grid without a masked cell: every entry null, both averages 0.
    const results::GridResult none = test::grid(0, 0, 0.5, 8, 6, 0.8, 10.0, std::vector<bool>(48, false));
    const McOutcome empty = run_on(s, {isotropic({2, 1.5, 2}, 1000)}, none, options(10'000, 2, DirectMode::Exact));
    for (std::size_t c = 0; c < 48; ++c) EXPECT_FALSE(empty.grids[0].mean[c].has_value());
    EXPECT_EQ(empty.grids[0].eavg_mc, 0.0);
    EXPECT_EQ(empty.grids[0].eavg_radiosity, 0.0);
}

TEST(OnWorkPlanes, SameOptionsGiveTheSameOutcomeOnAnyThreadCount) {
    const Scene s = scene_of(box_room(4, 3, 2.5, Window{1, 3, 1, 2}), 0.6);
    const std::vector<direct::Emitter> lights{isotropic({1, 1, 2}, 2000), isotropic({3, 2, 2.2}, 1000)};
    // Two grids over the same plane: the second counts where the first has no cell.
    const results::GridResult a = test::grid(0, 0, 0.5, 4, 6, 0.8, 1.0);
    const results::GridResult b = test::grid(0, 0, 0.25, 16, 12, 0.8, 2.0);
    const std::reference_wrapper<const results::GridResult> grids[] = {std::cref(a), std::cref(b)};
    for (const DirectMode mode : {DirectMode::Traced, DirectMode::Exact}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const McOptions o = options(30'000, 3, mode);
        std::vector<McOutcome> outs;
        for (const int threads : {1, 2, 8}) {
            const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
            outs.push_back(on_work_planes(s, lights, grids, mode, o));
        }
        EXPECT_EQ(outs[0], outs[1]);
        EXPECT_EQ(outs[0], outs[2]);
        ASSERT_EQ(outs[0].grids.size(), 2u);
        // The second grid is reached only beyond x = 2 m, where the first has no cell.
        EXPECT_GT(outs[0].grids[1].eavg_mc, 0.0);
        EXPECT_FALSE(outs[0].grids[1].mean[0] == 0.0 && outs[0].grids[1].mean[15] == 0.0);
        McOptions other = o;
        other.seed = 2;
        const McOutcome reseeded = on_work_planes(s, lights, grids, mode, other);
        EXPECT_NE(reseeded.grids, outs[0].grids);
        EXPECT_NEAR(reseeded.grids[0].eavg_mc, outs[0].grids[0].eavg_mc, 0.1 * outs[0].grids[0].eavg_mc);
    }
}

TEST(OnWorkPlanes, PhotonsMeetTheirOwnSideOfAWallOfNoThickness) {
    // Rooms A = [0, 4] × [0, 4] and B = [4, 8] × [0, 4], 3 m high, sharing the wall x = 4 with a
    // door (y from 1.5 to 2.5, up to 2.1 m) that no face fills; B's faces come first, so among the
    // coincident wall faces the plain nearest-hit rule takes B's, whose back faces room A.
    using K = room::FaceKind;
    const V3 ex{1, 0, 0}, ey{0, 1, 0}, ez{0, 0, 1};
    const std::vector<std::vector<geom::P2>> door{{{1.5, 0}, {2.5, 0}, {2.5, 2.1}, {1.5, 2.1}}};
    const auto room = [&](double x0, bool door_on_right) {
        std::vector<room::Face> f;
        f.push_back(test::rect_face(K::Floor, 0, {x0, 0, 0}, ex, ey, {0, 0, 1}, 4, 4));
        f.push_back(test::rect_face(K::Ceiling, 0, {x0, 0, 3}, ex, ey, {0, 0, -1}, 4, 4));
        f.push_back(test::rect_face(K::Wall, 0, {x0, 0, 0}, ex, ez, {0, 1, 0}, 4, 3));
        f.push_back(test::rect_face(K::Wall, 2, {x0, 4, 0}, ex, ez, {0, -1, 0}, 4, 3));
        f.push_back(test::rect_face(K::Wall, 1, {x0 + 4, 0, 0}, ey, ez, {-1, 0, 0}, 4, 3, door_on_right ? door : std::vector<std::vector<geom::P2>>{}));
        f.push_back(test::rect_face(K::Wall, 3, {x0, 0, 0}, ey, ez, {1, 0, 0}, 4, 3, door_on_right ? std::vector<std::vector<geom::P2>>{} : door));
        return f;
    };
    std::vector<room::Face> faces = room(4, false);
    for (room::Face& f : room(0, true)) faces.push_back(std::move(f));
    const Scene s = scene_of(faces, 0.5);
    // The fault this guards against: the plain query meets B's wall from behind.
    const auto plain = s.world().hit({2, 3, 1}, {1, 0, 0}, 10'000);
    ASSERT_TRUE(plain.has_value());
    ASSERT_GT(dot(s.world().faces()[plain->face].normal, V3{1, 0, 0}), 0.0);

    const results::GridResult g = test::grid(0, 0, 0.5, 16, 8, 0.8);
    const McOutcome out = run_on(s, {isotropic({2, 2, 2.5}, 1000)}, g, options(200'000, 4, DirectMode::Traced));
    EXPECT_LE(out.lost_lm, 1e-4 * out.emitted_lm);
    EXPECT_EQ(out.escaped_lm, 0.0);
    // Light passes the door: B's half of the grid is lit too.
    double b_side = 0.0;
    for (std::size_t c = 0; c < g.initial.size(); ++c)
        if (c % 16 >= 8) b_side += *out.grids[0].mean[c];
    EXPECT_GT(b_side, 0.0);
}

TEST(OnWorkPlanes, StopsWhenTheRequestIsCancelled) {
    const Scene s = scene_of(box_room(4, 3, 2.5), 0.5);
    const results::GridResult g = test::grid(0, 0, 0.5, 8, 6, 0.8);
    const std::vector<direct::Emitter> lights{isotropic({2, 1.5, 2}, 1000)};
    const base::Cancel raised = base::Cancel::make();
    raised.set();
    EXPECT_THROW((void)run_on(s, lights, g, options(10'000, 2, DirectMode::Traced), raised), base::Cancelled);
    // Raised while the photons fly: a run of far more photons than the time allows ends soon.
    const base::Cancel later = base::Cancel::make();
    std::thread raiser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        later.set();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW((void)run_on(s, lights, g, options(2'000'000'000, 2, DirectMode::Exact), later), base::Cancelled);
    raiser.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace oreth::montecarlo
