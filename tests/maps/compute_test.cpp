/*
 * Checks the light maps computed per room surface against hand calculations, against the floor
 * grid and against a slow restatement of the direct-light rule. Most scenes come from lit_room,
 * which turns a request into a model and then adds a bulb of known intensity; compute_maps runs on
 * that model with a geometry cache that some tests share between runs. The FaceDirect tests bypass
 * compute_maps and compare face_direct with direct_by_rule bit for bit. The rest cover surfaces
 * without texels and the description of a single emitter.
 */
#include "maps/compute.h"

#include <gtest/gtest.h>

#include <bit>
#include <algorithm>
#include <cmath>
#include <memory>

#include <tbb/global_control.h>

#include "photometry/table.h"
#include "radiosity/mesh.h"
#include "room/occlude.h"
#include "space/model.h"
#include "support/reference_office.h"
#include "support/space_requests.h"

namespace oreth::maps {
namespace {

using room::FaceKind;

space::SpaceModel model_of(const space::SpaceRequest& r) {
    auto m = space::SpaceModel::from_request(r);
    // ASSERT_TRUE returns without a value and so cannot be used in a function that returns a
    // model; EXPECT_TRUE records the failure instead.
    EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error().message);
    return std::move(m).value();
}

std::shared_ptr<const photometry::IntensityTable> uniform_table() {
    // Equal values at 0, 90 and 180 degrees make the table the same in every direction, so
    // expected light depends on distance and angle of incidence alone.
    auto t = photometry::IntensityTable::make(photometry::Symmetry::Rotational, {0.0}, {0.0, 90.0, 180.0},
                                              {100.0, 100.0, 100.0});
    return std::make_shared<const photometry::IntensityTable>(std::move(t).value());
}

// A point light of `cd` candela in every direction at `at`.
direct::Emitter bulb(V3 at, double cd) {
    direct::Emitter e;
    e.table = uniform_table();
    // The table must be set before this line, which divides by its value. For 1000 cd the scale is
    // 1000 / 100 = 10.
    e.scale = cd / e.table->sample(0.0, 0.0);
    e.shape = direct::Point{at, direct::Frame{}};
    e.id = "bulb";
    return e;
}

// A 4 x 3 x 2.8 m room with a 1000 cd bulb under the ceiling.
space::SpaceModel lit_room(bool interreflections, std::vector<space::BoxDto> boxes = {}) {
    space::SpaceRequest r = test::office();
    r.outline = test::rect_mm(0, 0, 4000, 3000);
    r.ceiling_height_mm = 2800;
    r.settings.grid_mm = 250;
    r.settings.patch_mm = 500;
    r.settings.interreflections = interreflections;
    // With no boxes the request keeps the furniture setting that test::office() gave it.
    if (!boxes.empty()) r.furniture = space::FurnitureDto{0.4, std::move(boxes)};
    space::SpaceModel m = model_of(r);
    // The bulb goes into the finished model, not the request, so it does not depend on how request
    // lights are converted. It hangs 0.1 m below the 2.8 m ceiling.
    m.emitters.push_back(bulb(V3{2.0, 1.5, 2.7}, 1000.0));
    return m;
}

// Returns a reference into m, so the Maps object must outlive it. If the kind is absent the test
// is marked as failed and the first surface is returned, which requires surfaces to be non-empty.
const SurfaceMap& first_of(const Maps& m, const std::string& kind) {
    for (const SurfaceMap& s : m.surfaces)
        if (s.kind == kind) return s;
    ADD_FAILURE() << "no " << kind;
    return m.surfaces.front();
}

// Without reflected light a floor texel can be worked out by hand, which ties the map to absolute
// values. Texels of 0.1 m divide the 4 x 3 m floor into 40 x 30 = 1200.
TEST(ComputeMaps, WithoutInterreflectionsTexelsHoldDirectLightOnly) {
    const space::SpaceModel m = lit_room(false);
    radiosity::cache::GeometryCache cache;
    auto out = compute_maps(m, cache, MapOptions{0.1}, "maps");
    ASSERT_TRUE(out.ok()) << out.error().message;
    EXPECT_FALSE(out->cache_hit);
    const Maps& maps = out->maps;
    EXPECT_EQ(maps.texel_mm, 100.0);
    EXPECT_EQ(maps.maintenance_factor, 0.8);
    // There is one surface per room face, with or without texels.
    ASSERT_EQ(maps.surfaces.size(), m.room.faces.size());
    const SurfaceMap& floor = first_of(maps, "floor");
    ASSERT_EQ(floor.nu, 40u);
    ASSERT_EQ(floor.nv, 30u);
    // Under the bulb: 1000 cd from 2.7 m, inverse square, texel centre (1.95, 1.45).
    const std::size_t i = 14 * 40 + 19;
    const double dx = 0.05, dy = 0.05, h = 2.7;
    const double d2 = dx * dx + dy * dy + h * h;
    EXPECT_NEAR(floor.initial[i], 1000.0 * h / (d2 * std::sqrt(d2)), 1e-9);
    EXPECT_EQ(floor.maintained[i], floor.initial[i] * 0.8);
    EXPECT_EQ(floor.stats.initial.points, 1200u);
    std::uint64_t texels = 0;
    // The reported total must equal the sum over all surfaces; surfaces without texels add zero.
    for (const SurfaceMap& s : maps.surfaces) texels += s.initial.size();
    EXPECT_EQ(maps.texels, texels);
    // The ceiling plane is behind the bulb's reach only where it is in front: 0.1 m below gives light.
    const SurfaceMap& ceiling = first_of(maps, "ceiling");
    EXPECT_GT(ceiling.stats.initial.max, 0.0);
}

// A face is lit only by emitters in front of its plane. At z = 2.8 the bulb lies exactly in the
// ceiling plane and must give exactly zero; 1 mm lower it must give light.
TEST(ComputeMaps, PointLightInTheCeilingPlaneAddsNothingToTheCeiling) {
    space::SpaceModel m = lit_room(false);
    m.emitters[0] = bulb(V3{2.0, 1.5, 2.8}, 1000.0);
    radiosity::cache::GeometryCache cache;
    auto out = compute_maps(m, cache, MapOptions{0.2}, "maps");
    ASSERT_TRUE(out.ok()) << out.error().message;
    const SurfaceMap& ceiling = first_of(out->maps, "ceiling");
    EXPECT_EQ(ceiling.stats.initial.max, 0.0);
    // Only the emitter changes, so the same room and cache serve the second run.
    m.emitters[0] = bulb(V3{2.0, 1.5, 2.799}, 1000.0);
    auto lower = compute_maps(m, cache, MapOptions{0.2}, "maps");
    ASSERT_TRUE(lower.ok());
    EXPECT_GT(first_of(lower->maps, "ceiling").stats.initial.max, 0.0);
}

// Runs one room with and without reflections on a shared cache, then repeats the first run to see
// that a cache hit changes nothing.
TEST(ComputeMaps, InterreflectionsAddLightAndTheFloorAgreesWithTheFloorGrid) {
    const space::SpaceModel m = lit_room(true);
    radiosity::cache::GeometryCache cache;
    auto out = compute_maps(m, cache, MapOptions{}, "maps");
    ASSERT_TRUE(out.ok()) << out.error().message;
    auto direct_only = compute_maps(lit_room(false), cache, MapOptions{}, "maps");
    ASSERT_TRUE(direct_only.ok());
    const SurfaceMap& floor = first_of(out->maps, "floor");
    const SurfaceMap& floor0 = first_of(direct_only->maps, "floor");
    ASSERT_EQ(floor.initial.size(), floor0.initial.size());
    // Both maps use the same options and so the same texel layout, which lets index i name the
    // same spot in each. Reflected light must raise every floor texel.
    for (std::size_t i = 0; i < floor.initial.size(); ++i) ASSERT_GT(floor.initial[i], floor0.initial[i]);
    const double grid_avg = out->result.floor.stats.initial.avg;
    // The grid and the texels are averaged separately, so the two agree only approximately, here
    // within 5 percent.
    EXPECT_NEAR(floor.stats.initial.avg, grid_avg, 0.05 * grid_avg);

    auto again = compute_maps(m, cache, MapOptions{}, "maps");
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again->cache_hit);
    // Vector equality is exact: a result built from cached geometry may not differ even in
    // rounding.
    EXPECT_EQ(first_of(again->maps, "floor").initial, floor.initial);
}

// Floating-point sums depend on the order of addition, so work split differently between threads
// could change the last bits. Equal bits here mean the split has no influence.
TEST(ComputeMaps, ResultsDoNotDependOnTheThreadCount) {
    const space::SpaceModel m = lit_room(true, {test::box_mm(1000, 1000, 800, 600, 700)});
    radiosity::cache::GeometryCache cache;
    auto many = compute_maps(m, cache, MapOptions{0.1}, "maps");
    ASSERT_TRUE(many.ok());
    // The limit lasts as long as this object lives, so it must be created after the parallel run
    // and stay in scope for the single-threaded one.
    tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    // A second, empty cache makes this run compute its own geometry; sharing the first would reuse
    // the parallel result.
    radiosity::cache::GeometryCache cache1;
    auto single = compute_maps(m, cache1, MapOptions{0.1}, "maps");
    ASSERT_TRUE(single.ok());
    ASSERT_EQ(many->maps.surfaces.size(), single->maps.surfaces.size());
    for (std::size_t i = 0; i < many->maps.surfaces.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& a = many->maps.surfaces[i].initial;
        const auto& b = single->maps.surfaces[i].initial;
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k) ASSERT_EQ(std::bit_cast<std::uint64_t>(a[k]), std::bit_cast<std::uint64_t>(b[k]));
    }
}

TEST(ComputeMaps, FloorTexelsUnderFurnitureKeepDirectLightButLeaveTheStatistics) {
    const space::SpaceModel m = lit_room(true, {test::box_mm(1000, 1000, 800, 600, 700)});
    radiosity::cache::GeometryCache cache;
    auto out = compute_maps(m, cache, MapOptions{0.1}, "maps");
    ASSERT_TRUE(out.ok()) << out.error().message;
    const SurfaceMap& floor = first_of(out->maps, "floor");
    ASSERT_EQ(floor.holes.size(), 1u);
    // The footprint covers 8 x 6 = 48 texels, so 1152 of the 1200 remain in the statistics.
    EXPECT_EQ(floor.stats.initial.points, 1200u - 48u);  // 0.8 x 0.6 m footprint over 0.1 m texels
    const SurfaceMap& desk = first_of(out->maps, "furniture");
    EXPECT_EQ(desk.furniture, 0u);
    // The surface must report the model's furniture reflectance, with zero as the fallback when
    // none is set.
    EXPECT_EQ(desk.reflectance, m.reflectance.furniture.value_or(0.0));
}

// An opening still needs its entry, so that surfaces line up with faces, but it has no texels,
// statistics or reflectance. The window measures 1.0 x 1.2 m on edge 0, which must come back as
// wall 0.
TEST(ComputeMaps, AperturesAreListedWithoutTexels) {
    space::SpaceRequest r = test::office();
    space::ApertureDto w;
    w.edge = 0;
    w.from_mm = 1000;
    w.to_mm = 2000;
    w.sill_mm = 900;
    w.head_mm = 2100;
    r.apertures.push_back(w);
    space::SpaceModel m = model_of(r);
    m.emitters.push_back(bulb(V3{3.0, 2.0, 2.9}, 1000.0));
    radiosity::cache::GeometryCache cache;
    auto out = compute_maps(m, cache, MapOptions{}, "maps");
    ASSERT_TRUE(out.ok()) << out.error().message;
    const SurfaceMap& a = first_of(out->maps, "aperture");
    EXPECT_EQ(a.wall, 0u);
    EXPECT_EQ(a.nu, 0u);
    EXPECT_EQ(a.nv, 0u);
    EXPECT_TRUE(a.initial.empty());
    EXPECT_TRUE(a.maintained.empty());
    EXPECT_EQ(a.stats.initial.points, 0u);
    EXPECT_EQ(a.reflectance, 0.0);
}

// Calls build_maps directly, because the odd face is appended to a finished model. Surfaces follow
// the order of the faces, so the new one is the last.
TEST(BuildMaps, FaceWithAnEmptyOutlineGetsNoTexels) {
    space::SpaceModel m = lit_room(false);
    m.room.faces.push_back(room::Face::make(FaceKind::Fixed, 0,
                                            room::FaceFrame{V3{0, 0, 1}, V3{1, 0, 0}, V3{0, 1, 0}, V3{0, 0, 1}}, {}, {}));
    const radiosity::mesh::Mesh mesh = radiosity::mesh::mesh_faces(m.room.faces, 0.5);
    // One value per patch, all zero, so no reflected light enters; the mesh must be built after
    // the face is added for the sizes to match.
    const std::vector<double> zero(mesh.patches.size(), 0.0);
    const Maps maps = build_maps(m, mesh, zero, 0.1);
    const SurfaceMap& s = maps.surfaces.back();
    EXPECT_EQ(s.kind, "fixed");
    EXPECT_EQ(s.nu, 0u);
    EXPECT_EQ(s.nv, 0u);
    EXPECT_TRUE(s.initial.empty());
    EXPECT_EQ(s.stats.initial.points, 0u);
    // A minimum or maximum taken over no points can easily end up infinite, so the position and
    // step of the empty surface are checked to be finite.
    EXPECT_TRUE(std::isfinite(s.corner.x));
    EXPECT_TRUE(std::isfinite(s.texel.x));
}

// The direct sums as the rule states them: per emitter in front of the face, its occluders
// between it and the face, the face itself left out, the whole list in every sight test.
std::vector<double> direct_by_rule(const space::SpaceModel& m, std::size_t index, const std::vector<Sample>& samples) {
    const room::Room& room = m.room;
    const room::Face& face = room.faces[index];
    std::vector<double> out;
    for (const Sample& s : samples) {
        const V3 p = face.at(s.u, s.v);
        // Negative zero is the true neutral element of addition: -0.0 + x gives x with its sign
        // even when x is -0.0, while starting from 0.0 would turn that into 0.0 and fail a
        // comparison of bits.
        double sum = -0.0;
        for (const direct::Emitter& e : m.emitters) {
            if (!e.in_front(face.origin, face.normal)) continue;
            const direct::Box b = e.bounds();
            // A fresh list for each sample and emitter keeps occluders of one pair from leaking
            // into the next.
            std::vector<std::size_t> ids;
            // The corners passed in span the box around both face and emitter. The face's own
            // index is left out, and size_t(-1) is the largest value, which no real face index
            // reaches.
            room::Occluders::relevant(room.occluders, room.faces,
                                      V3{std::min(face.min.x, b.min.x), std::min(face.min.y, b.min.y), std::min(face.min.z, b.min.z)},
                                      V3{std::max(face.max.x, b.max.x), std::max(face.max.y, b.max.y), std::max(face.max.z, b.max.z)},
                                      index, static_cast<std::size_t>(-1), ids);
            sum += e.oreth(room::Restricted(room.outline, room.faces, ids), p, face.normal);
        }
        out.push_back(sum);
    }
    return out;
}

// Every textured face's direct light at texel size `texel` equals the rule bit for bit.
void expect_direct_by_rule(const space::SpaceModel& m, double texel) {
    for (std::size_t i = 0; i < m.room.faces.size(); ++i) {
        const room::Face& f = m.room.faces[i];
        if (!grid::textured(f)) continue;
        SCOPED_TRACE(i);
        // One set of samples feeds both sides, so any difference comes from the light sums and not
        // from the sample positions.
        const std::vector<Sample> samples = TexelGrid::direct(f, texel).samples(f);
        // An ASSERT failing in the loop below ends this helper, not the test that called it.
        const std::vector<double> got = face_direct(m, i, samples);
        const std::vector<double> want = direct_by_rule(m, i, samples);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t k = 0; k < got.size(); ++k)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(got[k]), std::bit_cast<std::uint64_t>(want[k])) << k;
    }
}

TEST(FaceDirect, MatchesTheRuleBitForBitAmongFurniture) {
    space::SpaceModel m = lit_room(true, {test::box_mm(1000, 1000, 800, 600, 700), test::box_mm(3000, 2000, 600, 600, 1500)});
    // A second bulb at another height and place gives each sample a second line of sight, with its
    // own occluders.
    m.emitters.push_back(bulb(V3{0.8, 2.2, 2.5}, 700.0));
    expect_direct_by_rule(m, 0.2);
}

TEST(FaceDirect, MatchesTheRuleBitForBitUnderPanelsAndDisksAmongDesks) {
    // Subdivided emitters: eight panels over eight desks, a disk, and a panel turned and tilted
    // towards a wall, so that the sample rays pass desk edges from many sides.
    space::SpaceRequest r = test::office(10000, 5000, std::nullopt);
    // The light is copied by value on purpose: push_back may move the vector's elements, and a
    // reference to front() would then dangle.
    space::LightDto disk = r.lights.front();
    disk.id = "disk";
    disk.shape.value = space::ShapeDisk{400};
    disk.position = space::PointMm{5000, 2500};
    disk.mounting_height_mm = 2500;
    r.lights.push_back(disk);
    // push_back adds at the end, so front() is still an original panel and not the disk.
    space::LightDto turned = r.lights.front();
    turned.id = "turned";
    turned.position = space::PointMm{9000, 600};
    turned.mounting_height_mm = 2000;
    // Angles that are not multiples of 90 keep the panel's sample points out of line with the
    // walls and desk edges.
    turned.rotation_deg = 37;
    turned.tilt_deg = 50;
    r.lights.push_back(turned);
    const space::SpaceModel m = model_of(r);
    expect_direct_by_rule(m, 0.25);
}

// The bulb has the same intensity in all directions, so each entry must be 500 cd whatever its
// angle.
TEST(Lens, RotationalTableGivesItsIntensityAtEachGamma) {
    const direct::Emitter e = bulb(V3{0, 0, 2}, 500.0);
    const LensInfo l = lens(e);
    // Steps of 2.5 degrees from 0 to 180 make 72 intervals and 73 values; the indices tested stand
    // for 0, 25, 90 and 180 degrees.
    ASSERT_EQ(l.cd.size(), 73u);
    for (const std::size_t j : {0u, 10u, 36u, 72u}) EXPECT_NEAR(l.cd[j], 500.0, 1e-9);
    EXPECT_EQ(l.kind, "point");
    // The scale is 500 / 100 = 5, which makes 5000 lumens.
    EXPECT_EQ(l.lumens, e.scale * 1000.0);
    EXPECT_NEAR(l.peak_cd, 500.0, 1e-9);
    EXPECT_EQ(l.axis, (V3{0, 0, -1}));
    EXPECT_EQ(l.gamma_step_deg, 2.5);

    direct::Emitter line = e;
    // An empty path keeps the table and scale of the bulb but has no length to emit from, so the
    // lumens must be zero while the axis still points straight down.
    line.shape = direct::Path{};
    const LensInfo empty = lens(line);
    EXPECT_EQ(empty.kind, "line");
    EXPECT_EQ(empty.lumens, 0.0);
    EXPECT_EQ(empty.axis, (V3{0, 0, -1}));
}

}  // namespace
}  // namespace oreth::maps
