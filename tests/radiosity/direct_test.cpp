/*
 * Checks the mean direct light that each patch receives from each emitter. Point lights are
 * averaged over Gauss points, with a finer grid where a shadow crosses the patch. Cosine strips
 * use an integrated factor and fall back to splitting cells when something hides part of the view.
 * The tests rebuild the expected rule by hand and compare exactly, which shows which route was
 * taken, then compare loosely with a dense brute-force mean to show that the route is accurate.
 */
#include "radiosity/direct.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include "direct/emitter.h"
#include "direct/frame.h"
#include "photometry/table.h"
#include "radiosity/mesh.h"
#include "radiosity/patch.h"
#include "radiosity/strip.h"
#include "room/build.h"
#include "support/radiosity_rooms.h"
#include "support/room_builders.h"

namespace oreth::radiosity::direct {
namespace {

using ::oreth::direct::Frame;
using ::oreth::direct::Path;
using ::oreth::direct::Point;
using ::oreth::direct::Segment;
using geom::V3;
using photometry::IntensityTable;
using photometry::Symmetry;

constexpr double kPi = 3.141592653589793;

std::vector<double> gammas(double step) {
    std::vector<double> g;
    // Rounded because the division may land just beside a whole number, and plain truncation would
    // then lose a step.
    const int n = static_cast<int>(std::lround(180.0 / step));
    // Each angle is computed from its index, not by repeated adding, so the last one is exactly
    // 180.
    for (int i = 0; i <= n; ++i) g.push_back(180.0 * i / n);
    return g;
}

// The values must match the angles one to one, as there is a single plane. A table that make
// refuses stops the test at value().
std::shared_ptr<const IntensityTable> table_of(const std::vector<double>& g, const std::vector<double>& v) {
    return std::make_shared<const IntensityTable>(IntensityTable::make(Symmetry::Rotational, {0.0}, g, v).value());
}

std::shared_ptr<const IntensityTable> isotropic() {
    const std::vector<double> g = gammas(5.0);
    return table_of(g, std::vector<double>(g.size(), 1.0));
}

// A pure cosine distribution over the lower (or, along the axis, the front) hemisphere.
std::shared_ptr<const IntensityTable> cosine(double step = 1.0) {
    const std::vector<double> g = gammas(step);
    std::vector<double> v;
    for (double a : g) v.push_back(std::max(std::cos(a * kPi / 180.0), 0.0));
    // Past 90 degrees the cosine is negative, and an intensity must not be.
    return table_of(g, v);
}

// Light only within 20 degrees of the axis.
std::shared_ptr<const IntensityTable> narrow_beam() {
    const std::vector<double> g = gammas(5.0);
    std::vector<double> v;
    for (double a : g) v.push_back(a <= 20.0 ? 1.0 : 0.0);
    return table_of(g, v);
}

const Frame kDown{};  // axis straight down, C0 along +x
// The first vector is the axis, here straight up, so a strip with this frame lights the ceiling.
const Frame kUpAlongX{V3{0, 0, 1}, V3{1, 0, 0}, V3{0, 1, 0}};

Emitter point_at(V3 c, std::shared_ptr<const IntensityTable> t, double scale = 1.0) {
    return Emitter{Point{c, kDown}, "p", std::move(t), scale};
}

// A cove-like strip along x at height z, emitting upward.
Emitter strip_along_x(double x0, double x1, double y, double z, std::shared_ptr<const IntensityTable> t,
                      double scale = 1.0) {
    // The length is given as x1 - x0, so callers must pass x0 < x1.
    return Emitter{Path{{Segment{V3{x0, y, z}, V3{x1, y, z}, x1 - x0, kUpAlongX}}}, "s", std::move(t), scale};
}

// The patch of `kind` whose cell is centred on plan point (x, y).
std::size_t find_patch(const mesh::Mesh& m, room::FaceKind kind, double x, double y) {
    for (std::size_t j = 0; j < m.patches.size(); ++j) {
        const mesh::Patch& p = m.patches[j];
        if (p.kind == kind && std::abs(p.centroid.x - x) < 1e-9 && std::abs(p.centroid.y - y) < 1e-9) return j;
    }
    // The patch count stands for "not found", so callers must check the index against it before
    // using it.
    return m.patches.size();
}

// The patch mean of the emitter's light by the midpoint rule on k × k points, whole-room sight.
double brute_mean(const Emitter& e, const room::Room& r, const mesh::Patch& p, std::size_t k) {
    std::vector<V3> pts;
    patch::samples(p, k, k, r.faces[p.face], pts);
    double s = 0.0;
    for (const V3& x : pts) s += e.oreth(r, x, p.normal);
    // Divides by the number of points that samples produced, not by k × k, so there must be at
    // least one.
    return s / static_cast<double>(pts.size());
}

std::vector<double> one(const mesh::Mesh& m, const Emitter& e, const room::Room& r) {
    // A list of one pointer; e has to stay alive only until the call returns.
    const Emitter* list[] = {&e};
    return emitters_direct(m, list, r)[0];
}

// Four by three, 2.8 high and without boxes, so nothing inside can cast a shadow. It is built once
// and shared by the tests.
const room::Room& plain_room() {
    static const room::Room r = test::build_room(test::room_of(test::rect(0, 0, 4, 3), 2.8));
    return r;
}

TEST(PatchDirect, EmitterBehindThePatchGivesExactlyZero) {
    const room::Room& r = plain_room();
    const mesh::Mesh m = mesh::mesh_faces(r.faces, 1.0);
    // The light sits at 3.0, over the ceiling at 2.8. The ceiling patch faces away from it and
    // must stay dark, while the floor patch faces it and is lit.
    const Emitter above = point_at(V3{1.5, 1.5, 3.0}, isotropic(), 100.0);
    const std::vector<double> h = one(m, above, r);
    const std::size_t c = find_patch(m, room::FaceKind::Ceiling, 1.5, 1.5);
    const std::size_t f = find_patch(m, room::FaceKind::Floor, 1.5, 1.5);
    ASSERT_LT(c, m.patches.size());
    ASSERT_LT(f, m.patches.size());
    EXPECT_EQ(h[c], 0.0);
    // Minus zero compares equal to zero, so the sign needs a check of its own.
    EXPECT_FALSE(std::signbit(h[c]));
    EXPECT_GT(h[f], 0.0);
}

TEST(PatchDirect, FarPatchIsMeanOfFourGaussPointsCloseToTheTrueMean) {
    const room::Room& r = plain_room();
    const mesh::Mesh m = mesh::mesh_faces(r.faces, 0.5);
    const Emitter down = point_at(V3{1.25, 1.25, 2.0}, isotropic(), 200.0);
    const std::size_t f = find_patch(m, room::FaceKind::Floor, 1.25, 1.25);
    ASSERT_LT(f, m.patches.size());
    const mesh::Patch& p = m.patches[f];
    // d′ = 2 − 0.354 = 1.65, so ceil(1.5 / 1.65) = 1 sub-cell each way: the 2 × 2 Gauss points.
    std::vector<V3> pts;
    patch::gauss_samples(p, 1, 1, r.faces[p.face], pts);
    ASSERT_EQ(pts.size(), 4u);
    double s = 0.0;
    for (const V3& x : pts) s += down.oreth(r, x, p.normal);
    const double h = one(m, down, r)[f];
    // Exact equality holds only if the same four values are added and the division by 4 comes
    // last.
    EXPECT_EQ(h, s / 4.0);
    // The reference uses 64 × 64 = 4096 points, and four Gauss points come within a thousandth of
    // it because the light varies smoothly over this patch.
    EXPECT_NEAR(h, brute_mean(down, r, p, 64), 1e-3 * h);
}

TEST(PatchDirect, TableShadowAcrossAPatchTriggersTheFineSampling) {
    room::RoomSpec spec = test::room_of(test::rect(0, 0, 4, 3), 2.8);
    spec.boxes.push_back(test::box(0, 0.2, 0.5, 1.6, 2.5, 0.7, 0.75));  // a table top
    const room::Room r = test::build_room(spec);
    ASSERT_TRUE(r.occluders.any);
    const mesh::Mesh m = mesh::mesh_faces(r.faces, 1.0);
    const Emitter down = point_at(V3{1.5, 1.5, 2.6}, isotropic(), 300.0);
    const std::size_t f = find_patch(m, room::FaceKind::Floor, 1.5, 1.5);
    ASSERT_LT(f, m.patches.size());
    const mesh::Patch& p = m.patches[f];
    std::vector<V3> pts;
    // Each of the 8 × 8 sub-cells holds 2 × 2 points, 256 in all. Across x that is 16 columns, of
    // which the last 6 lie past the shadow edge at 1.64: 37.5 % lit, close to the true 36 %.
    patch::gauss_samples(p, 8, 8, r.faces[p.face], pts);
    ASSERT_EQ(pts.size(), 256u);
    double fine = 0.0;
    for (const V3& x : pts) fine += down.oreth(r, x, p.normal);
    fine /= 256.0;
    const double h = one(m, down, r)[f];
    // Allows a few units in the last place, since the same 256 values may be added in another
    // grouping.
    EXPECT_DOUBLE_EQ(h, fine);
    // The shadow edge falls at x = 1.5 + 0.1 × 2.6 / 1.85: about 36 % of the patch is lit. The
    // 4 × 4 points that a patch this far from the light gets alone would put it at 50 %.
    const double truth = brute_mean(down, r, p, 400);
    patch::gauss_samples(p, 2, 2, r.faces[p.face], pts);
    ASSERT_EQ(pts.size(), 16u);
    double coarse = 0.0;
    for (const V3& x : pts) coarse += down.oreth(r, x, p.normal);
    coarse /= 16.0;
    EXPECT_NEAR(h, truth, 0.05 * truth);
    // Shows that the refinement pays: its error must be under a quarter of the error of the coarse
    // grid.
    EXPECT_LT(std::abs(h - truth), 0.25 * std::abs(coarse - truth));
    // The same patch measured in the room without the table. Its face number comes from the other
    // room, so it must mean the floor in both.
    const double unshadowed = brute_mean(down, plain_room(), p, 64);
    EXPECT_LT(h, 0.5 * unshadowed);
}

TEST(PatchDirect, BeamEdgeInAnEmptyConvexRoomIsNotRefined) {
    const room::Room& r = plain_room();
    const mesh::Mesh m = mesh::mesh_faces(r.faces, 1.0);
    // The light is above a corner of the patch. The table falls from 1 at 20 degrees to 0 at 25,
    // which on the floor is between 0.95 and 1.21 from that corner, while the far corner is 1.41
    // away. The edge of the beam therefore crosses the patch.
    const Emitter spot = point_at(V3{1.0, 1.0, 2.6}, narrow_beam(), 500.0);
    const std::size_t f = find_patch(m, room::FaceKind::Floor, 1.5, 1.5);
    ASSERT_LT(f, m.patches.size());
    const mesh::Patch& p = m.patches[f];
    // d′ = 2.6 − 0.707 = 1.89: 2 × 2 sub-cells, 16 points, some in the beam and some not.
    std::vector<V3> pts;
    patch::gauss_samples(p, 2, 2, r.faces[p.face], pts);
    ASSERT_EQ(pts.size(), 16u);
    double s = 0.0;
    std::size_t lit = 0;
    for (const V3& x : pts) {
        const double v = spot.oreth(r, x, p.normal);
        s += v;
        if (v > 0.0) ++lit;
    }
    // Without both lit and dark points, the final check would not show that a mixed patch keeps
    // its 16 points.
    ASSERT_GT(lit, 0u);
    ASSERT_LT(lit, 16u);
    // Dividing by 16 and not 256 proves that a beam edge alone does not start the fine sampling
    // when the room has no occluders.
    EXPECT_EQ(one(m, spot, r)[f], s / 16.0);
}

TEST(StripIntegration, AgreesWithSamplingOnAnUnoccludedCeilingPatch) {
    const room::Room& r = plain_room();
    const mesh::Mesh m = mesh::mesh_faces(r.faces, 1.0);
    const Emitter cove = strip_along_x(0.3, 3.7, 1.3, 2.3, cosine(), 2.0);
    // The integrated factor applies only to a pure cosine table, so the test first makes sure that
    // this strip qualifies.
    ASSERT_TRUE(strip::lambertian(*cove.table));
    const std::vector<double> h = one(m, cove, r);
    for (double x : {0.5, 1.5, 2.5}) {
        SCOPED_TRACE(x);
        const std::size_t c = find_patch(m, room::FaceKind::Ceiling, x, 1.5);
        ASSERT_LT(c, m.patches.size());
        const mesh::Patch& p = m.patches[c];
        const double sampled = brute_mean(cove, r, p, 48);
        EXPECT_GT(h[c], 0.0);
        EXPECT_NEAR(h[c], sampled, 0.01 * sampled);
        // The strip form: exitance × the integrated factor over the patch area.
        std::vector<V3> clip;
        const auto f = strip::path_factor(std::get<Path>(cove.shape), p, r, clip);
        // A value here means that the whole strip is visible from the patch; a partly hidden one
        // yields nothing.
        ASSERT_TRUE(f.has_value());
        // Exact equality shows that the integrated form was used, as sampling would differ in the
        // last digits at least.
        EXPECT_EQ(h[c], strip::exitance(cove) * *f / p.area);
    }
}

TEST(StripIntegration, PartlyHiddenPatchFallsBackToAdaptiveCells) {
    room::RoomSpec spec = test::room_of(test::rect(0, 0, 4, 3), 2.8);
    // A shelf just above the strip hides part of the ceiling from part of it.
    spec.boxes.push_back(test::box(0, 1.2, 1.0, 1.8, 1.45, 2.4, 2.45));
    const room::Room r = test::build_room(spec);
    ASSERT_TRUE(r.occluders.any);
    const mesh::Mesh m = mesh::mesh_faces(r.faces, 1.0);
    const Emitter cove = strip_along_x(0.3, 3.7, 1.3, 2.3, cosine(), 2.0);
    const std::size_t c = find_patch(m, room::FaceKind::Ceiling, 1.5, 1.5);
    ASSERT_LT(c, m.patches.size());
    const mesh::Patch& p = m.patches[c];
    std::vector<V3> clip;
    // The factor route declines here, which is what sends this patch to the cell integration.
    ASSERT_FALSE(strip::path_factor(std::get<Path>(cove.shape), p, r, clip).has_value());
    const double h = one(m, cove, r)[c];
    const double sampled = brute_mean(cove, r, p, 64);
    EXPECT_GT(h, 0.0);
    EXPECT_NEAR(h, sampled, 0.03 * sampled);
    // It is the cell integration's ratio.
    std::vector<std::size_t> ids;
    // Collects the faces that could block the view inside a box around both patch and strip, from
    // the strip's height up to the ceiling. The box must enclose both ends of the sight lines, or
    // a blocker could be missed.
    room::Occluders::relevant(r.occluders, r.faces, V3{std::min(p.min.x, 0.3), std::min(p.min.y, 1.3), 2.3},
                              V3{std::max(p.max.x, 3.7), std::max(p.max.y, 1.3), 2.8}, p.face, p.face, ids);
    const room::Restricted sight(r.outline, r.faces, ids);
    // Starts with one cell over the whole u and v range of the patch at depth 0. The call returns
    // the weighted light and the weight apart, and their ratio is the mean.
    const auto [sum, weight] = cell_sum(CellContext{p, r.faces[p.face], cove, sight},
                                        Cell{p.u_min, p.v_min, p.u_max, p.v_max}, 0);
    EXPECT_EQ(h, sum / weight);
}

TEST(StripIntegration, CosineTestRejectsAnyOtherTable) {
    EXPECT_TRUE(strip::lambertian(*cosine()));
    // A coarse table passes as well, since its entries at its own angles are exact cosines.
    EXPECT_TRUE(strip::lambertian(*cosine(5.0)));
    EXPECT_FALSE(strip::lambertian(*isotropic()));
    const std::vector<double> g = gammas(5.0);
    std::vector<double> v;
    for (double a : g) v.push_back(std::max(std::cos(a * kPi / 180.0), 0.0));
    // One entry, the one at 35 degrees, is off by a millionth, and that is already enough to
    // refuse the table.
    v[7] *= 1.0 + 1e-6;
    EXPECT_FALSE(strip::lambertian(*table_of(g, v)));
    // A cosine strip in a non-rotational table is not taken as one either.
    std::vector<double> both = v;
    // Restores the exact cosine, so that the refusal below can only come from the symmetry and not
    // from the changed entry.
    both[7] = std::max(std::cos(g[7] * kPi / 180.0), 0.0);
    both.insert(both.end(), both.begin(), both.end());
    const auto quad = std::make_shared<const IntensityTable>(
        IntensityTable::make(Symmetry::Quadrant, {0.0, 90.0}, g, both).value());
    EXPECT_FALSE(strip::lambertian(*quad));
}

TEST(CellSum, FullPatchInNearlyUniformLightNeedsNoSplit) {
    const room::Room& r = plain_room();
    const mesh::Mesh m = mesh::mesh_faces(r.faces, 1.0);
    const std::size_t f = find_patch(m, room::FaceKind::Floor, 1.5, 1.5);
    ASSERT_LT(f, m.patches.size());
    const mesh::Patch& p = m.patches[f];
    ASSERT_TRUE(p.full);
    // At a height of 40 the light hardly changes across a patch one unit wide, so the first
    // estimate is good enough.
    const Emitter far = point_at(V3{1.5, 1.5, 40.0}, isotropic(), 1e4);
    const std::vector<std::size_t> none;
    // With an empty list of faces, nothing can block the view.
    const room::Restricted sight(r.outline, r.faces, none);
    const auto [sum, weight] = cell_sum(CellContext{p, r.faces[p.face], far, sight},
                                        Cell{p.u_min, p.v_min, p.u_max, p.v_max}, 0);
    // A full patch counts every point, so its weight is the exact cell area and no rounding creeps
    // in.
    EXPECT_EQ(weight, p.cell_area());
    const double centre = far.oreth(r, p.centroid, p.normal);
    EXPECT_NEAR(sum, p.area * centre, 1e-3 * sum);
}

TEST(CellSum, CellLeavingTheFaceKeepsSplittingAndWeighsOnlyTheFacePart) {
    // A triangular room: the floor patches along the long side are half cells.
    const room::Room r = test::build_room(test::room_of({geom::P2{0, 0}, geom::P2{4, 0}, geom::P2{0, 4}}, 2.8));
    const mesh::Mesh m = mesh::mesh_faces(r.faces, 1.0);
    const Emitter far = point_at(V3{1.5, 1.5, 40.0}, isotropic(), 1e4);
    const std::vector<std::size_t> none;
    const room::Restricted sight(r.outline, r.faces, none);
    std::size_t checked = 0;
    for (const mesh::Patch& p : m.patches) {
        // Keeps only the floor patches that the long side cuts; full ones are covered by the test
        // above.
        if (p.kind != room::FaceKind::Floor || p.full) continue;
        const room::Face& face = r.faces[p.face];
        const auto [sum, weight] = cell_sum(CellContext{p, face, far, sight}, Cell{p.u_min, p.v_min, p.u_max, p.v_max}, 0);
        // Splitting stops at some depth, so the edge of the face is followed only approximately,
        // here to 2 % of a cell.
        EXPECT_NEAR(weight, p.area, 0.02 * p.cell_area());
        // Light and weight miss the same slivers at the edge, so the mean is far more accurate
        // than the weight alone.
        EXPECT_NEAR(sum / weight, far.oreth(r, p.centroid, p.normal), 1e-3 * sum / weight);
        ++checked;
    }
    // Makes sure that the loop did not skip every patch and pass without checking anything.
    EXPECT_GT(checked, 0u);
    // A cell wholly off the face splits to the bottom and weighs nothing (a full patch would
    // count every point).
    std::size_t cut = 0;
    while (m.patches[cut].full) ++cut;
    const mesh::Patch& p = m.patches[cut];
    // This cell starts at (3, 3), well past the long side where x + y = 4.
    const auto [sum, weight] = cell_sum(CellContext{p, r.faces[p.face], far, sight}, Cell{3.0, 3.0, 3.5, 3.5}, 0);
    EXPECT_EQ(sum, 0.0);
    // With both at zero, the ratio would be NaN, so the weight has to be looked at before
    // dividing.
    EXPECT_EQ(weight, 0.0);
}

TEST(SumDirect, AddsTheListsPatchByPatch) {
    // The lists may differ in length: the third reaches only the first patch, giving 1 + 10 + 100
    // = 111, while the second gets 2 + 20.
    const std::vector<std::vector<double>> lists{{1, 2, 3}, {10, 20, 30}, {100}};
    EXPECT_EQ(sum_direct(3, lists), (std::vector<double>{111, 22, 33}));
    // Without lists the result is still one zero per patch, which is why the patch count is passed
    // separately.
    EXPECT_EQ(sum_direct(2, {}), (std::vector<double>{0, 0}));
}

TEST(PatchDirect, SumsEveryEmitterAndDoesNotDependOnTheThreadCount) {
    room::RoomSpec spec = test::room_of(test::l_plan(), 2.8);
    spec.boxes.push_back(test::box(0, 0.3, 0.3, 1.2, 1.2, 0.7, 0.75));
    const room::Room r = test::build_room(spec);
    const mesh::Mesh m = mesh::mesh_faces(r.faces, 0.6);
    const std::vector<Emitter> lights{point_at(V3{1.0, 1.0, 2.7}, isotropic(), 100.0),
                                      point_at(V3{4.5, 1.0, 2.7}, narrow_beam(), 300.0),
                                      strip_along_x(0.2, 1.8, 4.0, 2.5, cosine(), 5.0)};
    // These pointers refer into lights, so that vector must not grow or move while they are in
    // use.
    std::vector<const Emitter*> refs;
    for (const Emitter& e : lights) refs.push_back(&e);
    const auto each = emitters_direct(m, refs, r);
    ASSERT_EQ(each.size(), 3u);
    std::vector<std::vector<double>> single;
    {
        // Limits the library to one thread until the end of this block, after which the usual
        // limit returns.
        const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 1);
        single = emitters_direct(m, refs, r);
    }
    // Exact comparison: splitting the work among threads must not change the order in which any
    // one value is summed.
    EXPECT_EQ(single, each);
    const std::vector<double> total = patch_direct(m, lights, r);
    ASSERT_EQ(total.size(), m.patches.size());
    // The total starts at 0.0 and adds the emitters in list order, so it matches the separate
    // results to the last bit.
    for (std::size_t p = 0; p < total.size(); ++p) EXPECT_EQ(total[p], 0.0 + each[0][p] + each[1][p] + each[2][p]);
    // A mesh without patches still gives one list per emitter, each of them empty.
    EXPECT_TRUE(emitters_direct(mesh::Mesh{}, refs, r)[2].empty());
}

}  // namespace
}  // namespace oreth::radiosity::direct
