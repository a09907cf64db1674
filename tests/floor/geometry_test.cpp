/*
 * Checks the light exchange between the patches of a floor, from the zone layout to the finished
 * matrix and the receiver rows. Models pass through zones::layout and the floor mesh in lay, then
 * through zone_pairs or factors, or through FloorGeometry::build in one call. Results are held
 * against closed forms, against the raw rows of a single room and against plain versions of the
 * shortcuts, often bit for bit. Space zones come first under their space's index and passages
 * through thick walls follow. Patches are numbered across the whole floor, and owner leads back to
 * zone and local index.
 */
#include "floor/geometry.h"

#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "floor/cull.h"
#include "floor/mesh.h"
#include "floor/pairs.h"
#include "floor/receivers.h"
#include "floor/sight.h"
#include "floor/sparse.h"
#include "floor/zones.h"
#include "radiosity/formfactor.h"
#include "radiosity/matrix.h"
#include "radiosity/pair.h"
#include "radiosity/patch.h"
#include "radiosity/points.h"
#include "room/face.h"
#include "support/radiosity_rooms.h"
#include "support/room_builders.h"

namespace oreth::floor {
namespace {

using geom::P2;
using geom::V3;
using radiosity::points::Receiver;
using room::FaceKind;

// An opening as one room sees it: from and to are metres along its outline edge, so the two rooms
// sharing a door generally need different numbers for it.
struct Door {
    std::size_t edge = 0;
    double from = 0.0, to = 0.0, sill = 0.0, head = 0.0;
};

space::SpaceModel space_with(std::vector<P2> outline, double ceiling, const std::vector<Door>& doors,
                             double walls = 0.5, double floor = 0.2, double ceiling_rho = 0.8) {
    room::RoomSpec spec = test::room_of(std::move(outline), ceiling);
    for (std::size_t i = 0; i < doors.size(); ++i) {
        const Door& d = doors[i];
        // Each door becomes an aperture of the room; side() later copies the same numbers into the
        // portal, so the two descriptions agree.
        spec.apertures.push_back(test::aperture(i, d.edge, d.from, d.to, d.sill, d.head));
    }
    space::SpaceModel m;
    m.room = test::build_room(spec);
    m.reflectance.ceiling = ceiling_rho;
    m.reflectance.walls = walls;
    m.reflectance.floor = floor;
    return m;
}

spec::PortalSide side(std::size_t space, const Door& d) { return {d.from, d.to, d.sill, d.head, space, d.edge}; }

/// The 4 x 4 x 3 m box split at x = 2 into A and B by a full-height open portal.
spec::FloorModel split_box() {
    // Both openings span the whole 4 m edge and the full 3 m height, so nothing of the dividing
    // wall is left and the floor behaves like one box.
    const Door a{1, 0.0, 4.0, 0.0, 3.0};
    const Door b{3, 0.0, 4.0, 0.0, 3.0};
    spec::FloorModel f;
    f.spaces.push_back(space_with(test::rect(0, 0, 2, 4), 3.0, {a}));
    f.spaces.push_back(space_with(test::rect(2, 0, 4, 4), 3.0, {b}));
    f.portals.push_back({"open", "open", side(0, a), side(1, b)});
    return f;
}

/// Two 3 x 4 x 2.7 m rooms, A = [0, 3] x [0, 4] and B from x = bx, joined by a 0.9 x 2.1 m door at
/// y 1.5 … 2.4. `rotated` starts B's outline at its vertex (bx, 4), so its shared wall is edge 0.
spec::FloorModel door_rooms(double bx, bool rotated = false) {
    const Door a{1, 1.5, 2.4, 0.0, 2.1};
    // A's edge 1 runs up from y = 0, but B's shared edge runs down from y = 4, so 1.6 to 2.5 along
    // it is y 2.4 to 1.5, the same door.
    const Door b{rotated ? std::size_t{0} : std::size_t{3}, 1.6, 2.5, 0.0, 2.1};
    std::vector<P2> outline = test::rect(bx, 0, bx + 3, 4);
    // The outline keeps its direction of travel, so the distances along the shared edge stay valid
    // and only the edge index changes.
    if (rotated) outline = {P2{bx, 4}, P2{bx, 0}, P2{bx + 3, 0}, P2{bx + 3, 4}};
    spec::FloorModel f;
    f.spaces.push_back(space_with(test::rect(0, 0, 3, 4), 2.7, {a}));
    f.spaces.push_back(space_with(std::move(outline), 2.7, {b}, 0.6, 0.3));
    f.portals.push_back({"d", "door", side(0, a), side(1, b)});
    return f;
}

struct Built {
    zones::Layout layout;
    mesh::FloorMesh mesh;
};

// Lays out and meshes a floor with one patch size for all spaces. zone_sizes turns the sizes per
// space into sizes per zone, since the layout may hold passage zones that no space provides.
Built lay(const spec::FloorModel& f, double size) {
    base::InputResult<zones::Layout> l = zones::layout(f);
    EXPECT_TRUE(l.ok());
    Built b{std::move(l).value(), {}};
    const std::vector<double> sizes(f.spaces.size(), size);
    b.mesh = mesh::mesh_floor(b.layout.zones, geometry::zone_sizes(f, b.layout, sizes));
    return b;
}

// Adds G over the pairs, where G is area times form factor in square metres. For all pairs from
// one room to what lies behind an opening, the total is the area of the opening, because the light
// leaving through it must land somewhere.
double sum_g(const std::vector<pairs::Pair>& ps) {
    double s = 0.0;
    for (const pairs::Pair& p : ps) s += p.g;
    return s;
}

TEST(FloorPairs, SplitBoxExchangesThroughTheOpeningMatchClosedForms) {
    const spec::FloorModel f = split_box();
    const Built b = lay(f, 0.25);
    const std::vector<zones::Path> paths = zones::paths(b.layout.joins, 0, 1);
    const std::vector<pairs::Pair> ps = pairs::zone_pairs(b.layout, b.mesh, 0, 1, paths);
    // Everything leaving A through the 4 x 3 m opening lands on some patch of B.
    EXPECT_NEAR(sum_g(ps), 12.0, 0.12);
    double floor_ceiling = 0.0, floor_far = 0.0;
    for (const pairs::Pair& p : ps) {
        const radiosity::patch::Patch& i = b.mesh.patch(p.i);
        const radiosity::patch::Patch& j = b.mesh.patch(p.j);
        // The first index belongs to the first zone asked for and the second to the other, which
        // the sums below rely on.
        EXPECT_EQ(b.mesh.owner[p.i].first, 0u);
        EXPECT_EQ(b.mesh.owner[p.j].first, 1u);
        if (i.kind != FaceKind::Floor) continue;
        if (j.kind == FaceKind::Ceiling) floor_ceiling += p.g;
        // Edge 1 of B is its wall at x = 4, opposite the opening.
        if (j.kind == FaceKind::Wall && j.index == 1) floor_far += p.g;
    }
    EXPECT_NEAR(floor_ceiling, 0.8544, 0.8544 * 0.015);
    EXPECT_NEAR(floor_far, 0.6700, 0.6700 * 0.015);
}

TEST(FloorGeometry, SplitBoxReceiverAndBalancedRows) {
    const spec::FloorModel f = split_box();
    const std::vector<double> sizes{0.25, 0.25};
    const std::vector<Receiver> in_a{Receiver{V3{1, 2, 0.8}, V3{0, 0, 1}}};
    // There is one list of receivers per space; the empty one must still yield a Sparse, with no
    // rows.
    const std::vector<std::span<const Receiver>> receivers{in_a, {}};
    auto built = geometry::FloorGeometry::build(f, sizes, receivers, true);
    ASSERT_TRUE(built.ok());
    const geometry::FloorGeometry& g = *built.value();
    ASSERT_EQ(g.receivers.size(), 2u);
    ASSERT_EQ(g.receivers[0].rows(), 1u);
    EXPECT_EQ(g.receivers[1].rows(), 0u);
    const sparse::RowView r = g.receivers[0].row(0);
    double all = 0.0, in_b = 0.0;
    for (std::size_t k = 0; k < r.columns.size(); ++k) {
        all += r.values[k];
        if (g.mesh.owner[r.columns[k]].first == 1) in_b += r.values[k];
    }
    // The receiver looks up inside a closed box, so its factors must fill the whole hemisphere and
    // add up to one, whichever room the patches belong to.
    EXPECT_NEAR(all, 1.0, 0.005);
    EXPECT_NEAR(in_b, 0.2614, 0.2614 * 0.002);

    const std::size_t n = g.mesh.owner.size();
    ASSERT_EQ(g.matrix.rows(), n);
    for (std::size_t k = 0; k < n; ++k) {
        const sparse::RowView row = g.matrix.row(k);
        double s = 0.0;
        for (const double v : row.values) s += v;
        // Balanced rows add up to one, so the light leaving a patch is neither lost nor gained in
        // the exchange.
        EXPECT_NEAR(s, 1.0, 1e-6) << "row " << k;
    }
    // Reciprocity on a sample of entries: A_k F_kj = A_j F_jk.
    for (std::size_t k = 0; k < n; k += 7) {
        const sparse::RowView row = g.matrix.row(k);
        for (std::size_t e = 0; e < row.columns.size(); e += 5) {
            const std::size_t j = row.columns[e];
            const sparse::RowView back = g.matrix.row(j);
            // The binary search needs the columns of a row in ascending order.
            const auto it = std::lower_bound(back.columns.begin(), back.columns.end(), static_cast<std::uint32_t>(k));
            // An entry must exist in both rows or in neither, so a missing mirror entry stops the
            // test before it is read.
            ASSERT_TRUE(it != back.columns.end() && *it == k);
            const double fjk = back.values[static_cast<std::size_t>(it - back.columns.begin())];
            const double lhs = g.mesh.area[k] * row.values[e];
            const double rhs = g.mesh.area[j] * fjk;
            EXPECT_NEAR(lhs, rhs, 1e-12 * std::fabs(lhs));
        }
    }
    EXPECT_GT(g.row_error, 0.0);
}

/// Whether a floor patch lies on the wall face of its space over outline edge `edge`.
bool on_wall(const mesh::FloorMesh& m, std::size_t g, std::size_t zone, std::size_t edge) {
    const radiosity::patch::Patch& p = m.patch(g);
    // For wall patches the index is the outline edge, so the kind must be tested along with it.
    return m.owner[g].first == zone && p.kind == FaceKind::Wall && p.index == edge;
}

TEST(FloorPairs, DoorInThinWallPassesItsAreaAndNothingPairsThroughTheWall) {
    // The two outlines describe the same room with the shared wall as edge 3 or edge 0, so the
    // result must not depend on where an outline starts.
    for (const bool rotated : {false, true}) {
        SCOPED_TRACE(rotated);
        const spec::FloorModel f = door_rooms(3.0, rotated);
        const Built b = lay(f, 0.3);
        // The rooms touch at x = 3, so the door needs no passage and there are only the two space
        // zones.
        ASSERT_EQ(b.layout.zones.size(), 2u);
        const std::vector<pairs::Pair> ps =
            pairs::zone_pairs(b.layout, b.mesh, 0, 1, zones::paths(b.layout.joins, 0, 1));
        // The door is 0.9 x 2.1 = 1.89 square metres, and the sampled sum may miss that by 3 %.
        EXPECT_NEAR(sum_g(ps), 1.89, 1.89 * 0.03);
        const std::size_t shared_b = rotated ? 0 : 3;
        for (const pairs::Pair& p : ps) {
            // A patch on the shared wall lies in the plane of the door and cannot see through it,
            // so it must not appear in a pair on either side.
            EXPECT_FALSE(on_wall(b.mesh, p.i, 0, 1));
            EXPECT_FALSE(on_wall(b.mesh, p.j, 1, shared_b));
        }
    }
}

TEST(FloorPairs, DoorThroughThickWallSplitsBetweenPassageAndFarRoom) {
    const spec::FloorModel f = door_rooms(3.2);
    const Built b = lay(f, 0.3);
    // The 0.2 m gap between the rooms turns the door into a passage, which follows the two spaces
    // as zone 2.
    ASSERT_EQ(b.layout.zones.size(), 3u);
    const std::vector<pairs::Pair> to_passage =
        pairs::zone_pairs(b.layout, b.mesh, 0, 2, zones::paths(b.layout.joins, 0, 2));
    const std::vector<pairs::Pair> to_b = pairs::zone_pairs(b.layout, b.mesh, 0, 1, zones::paths(b.layout.joins, 0, 1));
    EXPECT_GT(sum_g(to_passage), 0.0);
    EXPECT_GT(sum_g(to_b), 0.0);
    // Light leaving A through the door lands either on the faces of the passage or in B, so the
    // two sums share the door's 1.89 square metres.
    EXPECT_NEAR(sum_g(to_passage) + sum_g(to_b), 1.89, 1.89 * 0.03);

    // Inside the passage: each unordered pair once, never two patches of one face.
    const std::vector<pairs::Pair> inside = pairs::zone_pairs(b.layout, b.mesh, 2, 2, {});
    EXPECT_FALSE(inside.empty());
    for (const pairs::Pair& p : inside) {
        EXPECT_GT(p.j, p.i);
        EXPECT_NE(b.mesh.patch(p.i).face, b.mesh.patch(p.j).face);
    }
}

/// The first floor patch of `zone` on a face of `kind` (and wall `edge` for walls) whose
/// centroid is nearest to `near`.
std::size_t patch_near(const mesh::FloorMesh& m, std::size_t zone, FaceKind kind, V3 near,
                       std::optional<std::size_t> edge = {}) {
    // The patch count stands for no match, as no patch has that index; the caller checks for it
    // before using the result.
    std::size_t best = m.owner.size();
    double dist = 1e300;
    for (std::size_t g = 0; g < m.owner.size(); ++g) {
        const radiosity::patch::Patch& p = m.patch(g);
        if (m.owner[g].first != zone || p.kind != kind || (edge && p.index != *edge)) continue;
        const double d = geom::len(p.centroid - near);
        // The strict comparison keeps the lowest index when two centroids are equally near.
        if (d < dist) {
            dist = d;
            best = g;
        }
    }
    return best;
}

TEST(FloorPairs, PairAndNumberingCases) {
    const spec::FloorModel thin = door_rooms(3.0);
    const Built b = lay(thin, 0.3);
    pairs::Scratch scratch;
    // Tests the sight lines against the whole world and reuses one scratch buffer across calls.
    const auto factor = [&](std::size_t i, std::size_t j) {
        return pairs::pair_factor(b.layout.world, b.mesh, b.layout.zones, i, j, scratch);
    };
    const std::size_t far_a = patch_near(b.mesh, 0, FaceKind::Wall, V3{0, 2.0, 1.0}, 3);
    const std::size_t far_b = patch_near(b.mesh, 1, FaceKind::Wall, V3{6, 2.0, 1.0}, 1);
    const std::size_t floor_a = patch_near(b.mesh, 0, FaceKind::Floor, V3{0.25, 0.25, 0});
    const std::size_t floor_b = patch_near(b.mesh, 1, FaceKind::Floor, V3{4.5, 2.0, 0});
    const std::size_t hidden_b = patch_near(b.mesh, 1, FaceKind::Wall, V3{6, 0.25, 2.5}, 1);
    ASSERT_LT(std::max({far_a, far_b, floor_a, floor_b, hidden_b}), b.mesh.owner.size());

    struct Case {
        const char* what;
        std::size_t i, j;
        bool pair;       // a pair is reported at all
        bool positive;   // with G > 0
    };
    // No value and zero are different outcomes: coplanar floors give no value because neither lies
    // in front of the other, while the hidden pair faces each other and gets a G of zero because
    // its segments cross x = 3 near y = 0.25, well beside the door at 1.5 to 2.4.
    const Case cases[] = {
        {"facing end walls through the door", far_a, far_b, true, true},
        {"the same pair from the other side", far_b, far_a, true, true},
        {"coplanar floors do not face", floor_a, floor_b, false, false},
        {"wall hides every sample", floor_a, hidden_b, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<double> g = factor(c.i, c.j);
        EXPECT_EQ(g.has_value(), c.pair);
        if (g) {
            EXPECT_EQ(*g > 0.0, c.positive);
        }
    }
    const std::optional<double> ab = factor(far_a, far_b);
    const std::optional<double> ba = factor(far_b, far_a);
    ASSERT_TRUE(ab && ba);
    // When areas are equal the first patch is the one sampled, as plain_pair_factor shows, so
    // swapping the two changes the arithmetic and only near equality can be asked.
    EXPECT_NEAR(*ab, *ba, 1e-9 * *ab);

    EXPECT_EQ(radiosity::pair::sample_count(0.1, 1.0), 1u);
    // The count grows as the other patch comes near: an extent of 0.1 needs one sample at distance
    // 1.0 but four at 0.04.
    EXPECT_EQ(radiosity::pair::sample_count(0.1, 0.04), 4u);
    // Without a path the zones exchange nothing, even though they share a door.
    EXPECT_TRUE(pairs::zone_pairs(b.layout, b.mesh, 0, 1, {}).empty());

    // Numbering: patches on the door's aperture faces have no floor index, every other patch
    // has the next one, with its area and its zone's reflectance.
    std::size_t next = 0;
    for (std::size_t z = 0; z < b.mesh.zones.size(); ++z) {
        const mesh::ZoneMesh& zm = b.mesh.zones[z];
        const zones::Zone& zone = b.layout.zones[z];
        ASSERT_EQ(zm.global.size(), zm.mesh.patches.size());
        for (std::size_t k = 0; k < zm.global.size(); ++k) {
            const radiosity::patch::Patch& p = zm.mesh.patches[k];
            const bool opening =
                std::find(zone.portal_faces.begin(), zone.portal_faces.end(), p.face) != zone.portal_faces.end();
            EXPECT_EQ(zm.global[k].has_value(), !opening);
            if (opening) {
                EXPECT_EQ(p.kind, FaceKind::Aperture);
                continue;
            }
            // The numbers run on without gaps through the zones and, within each, through its
            // patches in mesh order.
            ASSERT_EQ(*zm.global[k], next);
            EXPECT_EQ(b.mesh.owner[next], (std::pair<std::size_t, std::size_t>{z, k}));
            EXPECT_EQ(b.mesh.area[next], p.area);
            EXPECT_EQ(b.mesh.rho[next], zone.rho[p.face]);
            ++next;
        }
    }
    EXPECT_EQ(next, b.mesh.owner.size());
    std::size_t openings = 0;
    for (const mesh::ZoneMesh& zm : b.mesh.zones)
        for (const auto& g : zm.global) openings += g ? 0 : 1;
    // At least one opening patch must exist, or the check for missing numbers above would have
    // tested nothing.
    EXPECT_GT(openings, 0u);
}

TEST(FloorGeometry, OneSpaceRowsAndSumsEqualTheSingleSpaceRawRows) {
    // An L-shaped room with a box in it: plan walls and occluders both shape the exchanges.
    room::RoomSpec spec = test::room_of({P2{0, 0}, P2{5, 0}, P2{5, 2}, P2{2, 2}, P2{2, 4}, P2{0, 4}}, 2.8);
    spec.boxes.push_back(test::box(0, 0.5, 0.5, 1.3, 1.2, 0.0, 0.75));
    spec::FloorModel f;
    space::SpaceModel m;
    m.room = test::build_room(spec);
    m.reflectance = {0.8, 0.5, 0.2, {}, 0.4, {}, {}};
    f.spaces.push_back(std::move(m));
    const Built b = lay(f, 0.5);
    const pairs::Factors got = pairs::factors(f, b.layout, b.mesh);

    const radiosity::mesh::Mesh& mesh = b.mesh.zones[0].mesh;
    const radiosity::matrix::RawRows raw = radiosity::matrix::raw_rows(mesh, f.spaces[0].room);
    const std::size_t n = raw.n;
    // With a single space and no portal every patch gets a number, so floor index and local index
    // are the same and the raw rows can be compared directly.
    ASSERT_EQ(n, b.mesh.owner.size());
    ASSERT_EQ(got.matrix.rows(), n);
    double err = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sparse::Rows rows(1);
        double sum = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            const double fij = raw.values[i * n + j];
            const double fji = raw.values[j * n + i];
            // The sum takes the raw factor before the two directions are averaged, and runs
            // through j in ascending order because the comparison below is by bits.
            sum += fij;
            // An entry is kept when either direction is positive. Its value is the mean of both
            // area-weighted factors, so rows i and j hold the same number: factors 0.2 and 0.5 on
            // areas 0.3 and 0.1 give (0.06 + 0.05) / 2 = 0.055.
            if (fij > 0.0 || fji > 0.0)
                rows[0].emplace_back(static_cast<std::uint32_t>(j), (fij * mesh.patches[i].area + fji * mesh.patches[j].area) / 2);
        }
        err = std::fmax(err, std::fabs(sum - 1.0));
        // Comparing bit patterns allows no rounding difference at all and even tells zero from
        // negative zero.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got.sums[i]), std::bit_cast<std::uint64_t>(sum)) << "row " << i;
        const sparse::RowView row = got.matrix.row(i);
        ASSERT_EQ(row.columns.size(), rows[0].size()) << "row " << i;
        for (std::size_t k = 0; k < rows[0].size(); ++k) {
            ASSERT_EQ(row.columns[k], rows[0][k].first);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(row.values[k]), std::bit_cast<std::uint64_t>(rows[0][k].second));
        }
    }
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got.row_error), std::bit_cast<std::uint64_t>(err));
}

TEST(FloorGeometry, InterreflectionsOffKeepsOnlyMeshesAndNumbering) {
    const spec::FloorModel f = door_rooms(3.2);
    const std::vector<double> sizes{0.5, 0.5};
    const std::vector<Receiver> rs{Receiver{V3{1, 2, 0.8}, V3{0, 0, 1}}};
    const std::vector<std::span<const Receiver>> receivers{rs, rs};
    auto built = geometry::FloorGeometry::build(f, sizes, receivers, false);
    ASSERT_TRUE(built.ok());
    const geometry::FloorGeometry& g = *built.value();
    // The passage is still laid out and meshed, so there are three zones for two spaces.
    EXPECT_EQ(g.mesh.zones.size(), 3u);
    EXPECT_GT(g.mesh.owner.size(), 0u);
    // Even the row starts are absent, so the matrix has no rows at all rather than one empty row
    // per patch.
    EXPECT_TRUE(g.matrix.starts.empty());
    EXPECT_TRUE(g.matrix.columns.empty());
    EXPECT_TRUE(g.matrix.values.empty());
    EXPECT_EQ(g.matrix.rows(), 0u);
    EXPECT_TRUE(g.receivers.empty());
    EXPECT_EQ(g.row_error, 0.0);
    EXPECT_EQ(g.patch_memo.size(), 0u);
    EXPECT_EQ(g.point_memo.size(), 0u);
}

TEST(FloorGeometry, LayoutErrorIsReturnedUnchanged) {
    spec::FloorModel f = door_rooms(3.0);
    // The floor has only spaces 0 and 1, so the portal points at nothing.
    f.portals[0].b.space = 5;
    const std::vector<double> sizes{0.5, 0.5};
    auto built = geometry::FloorGeometry::build(f, sizes, {}, true);
    ASSERT_FALSE(built.ok());
    // Running the layout alone gives the expected error, which build must hand on with nothing
    // added or reworded.
    const base::InputResult<zones::Layout> direct = zones::layout(f);
    ASSERT_FALSE(direct.ok());
    EXPECT_EQ(built.error(), direct.error());
    EXPECT_EQ(built.error().field, "portals[0]");
    EXPECT_EQ(built.error().message, "no such space");
}

// Compares two sparse matrices entry by entry, the values by bit pattern. The sizes are checked
// first so the loops stay within both. The field bound is not compared here; a test that needs it
// checks it separately.
bool same_sparse(const sparse::Sparse& a, const sparse::Sparse& b) {
    if (a.starts.size() != b.starts.size() || a.columns.size() != b.columns.size() || a.values.size() != b.values.size())
        return false;
    for (std::size_t k = 0; k < a.starts.size(); ++k)
        if (a.starts[k] != b.starts[k]) return false;
    for (std::size_t k = 0; k < a.columns.size(); ++k)
        if (a.columns[k] != b.columns[k]) return false;
    for (std::size_t k = 0; k < a.values.size(); ++k)
        if (std::bit_cast<std::uint64_t>(a.values[k]) != std::bit_cast<std::uint64_t>(b.values[k])) return false;
    return true;
}

TEST(FloorGeometry, SameBitsOnOneAndEightThreads) {
    const spec::FloorModel f = door_rooms(3.2);
    const std::vector<double> sizes{0.4, 0.4};
    const std::vector<Receiver> ra{Receiver{V3{1, 2, 0.8}, V3{0, 0, 1}}, Receiver{V3{2.9, 1.9, 1.2}, V3{-1, 0, 0}}};
    const std::vector<Receiver> rb{Receiver{V3{4.5, 2, 0.8}, V3{0, 0, 1}}};
    const std::vector<std::span<const Receiver>> receivers{ra, rb};
    // Builds the floor inside an arena that limits the number of threads. Rounded sums depend on
    // the order of adding, so equal bits on one and eight threads mean the result does not depend
    // on how the work is shared out.
    const auto run = [&](int threads) {
        tbb::task_arena arena(threads);
        std::shared_ptr<geometry::FloorGeometry> out;
        arena.execute([&] { out = std::move(geometry::FloorGeometry::build(f, sizes, receivers, true)).value(); });
        return out;
    };
    const auto one = run(1);
    const auto eight = run(8);
    EXPECT_TRUE(same_sparse(one->matrix, eight->matrix));
    ASSERT_EQ(one->receivers.size(), eight->receivers.size());
    for (std::size_t s = 0; s < one->receivers.size(); ++s) EXPECT_TRUE(same_sparse(one->receivers[s], eight->receivers[s]));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(one->row_error), std::bit_cast<std::uint64_t>(eight->row_error));
    // Equal but empty rows would pass the comparison above, so there must be entries.
    EXPECT_GT(one->receivers[0].entries(), 0u);
}

TEST(FloorGeometry, ReceiverSeesTheOtherRoomOnlyThroughTheDoor) {
    const spec::FloorModel f = door_rooms(3.0);
    const std::vector<double> sizes{0.3, 0.3};
    // Facing up in front of the door, facing the door's wall at a slant, facing away from it.
    const std::vector<Receiver> ra{Receiver{V3{1, 2, 0.8}, V3{0, 0, 1}}, Receiver{V3{2.5, 0.5, 1.0}, V3{1, 0, 0}},
                                   Receiver{V3{2.5, 2.0, 1.0}, V3{-1, 0, 0}}};
    const std::vector<std::span<const Receiver>> receivers{ra, {}};
    auto built = geometry::FloorGeometry::build(f, sizes, receivers, true);
    ASSERT_TRUE(built.ok());
    const geometry::FloorGeometry& g = *built.value();
    // Adds the part of a receiver's row that falls on patches of zone 1, the room behind the door.
    const auto b_part = [&](std::size_t r) {
        const sparse::RowView row = g.receivers[0].row(r);
        double s = 0.0;
        for (std::size_t k = 0; k < row.columns.size(); ++k)
            if (g.mesh.owner[row.columns[k]].first == 1) s += row.values[k];
        return s;
    };
    // Independent truth: the factor of the door rectangle from the receiver. The slanted view
    // sees B through a narrow wedge, where the patches' sampled visibility is coarse at 0.3 m
    // (within 1 % at 0.15 m).
    const std::vector<V3> door{V3{3, 1.5, 0}, V3{3, 2.4, 0}, V3{3, 2.4, 2.1}, V3{3, 1.5, 2.1}};
    std::vector<V3> clip;
    // One relative tolerance for each of the first two receivers, 3 % for the view up and 10 % for
    // the slanted one.
    const double within[] = {0.03, 0.1};
    for (std::size_t r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        const double opening = radiosity::formfactor::point_to_polygon(ra[r].point, ra[r].normal, door, clip);
        // The opening must take up a noticeable part of the view, or the relative tolerance below
        // would mean little.
        EXPECT_GT(opening, 0.01);
        EXPECT_NEAR(b_part(r), opening, within[r] * opening);
    }
    // The door lies behind this receiver, so the share must be exactly zero and not merely small.
    EXPECT_EQ(b_part(2), 0.0);
    double all = 0.0;
    for (const double v : g.receivers[0].row(0).values) all += v;
    EXPECT_NEAR(all, 1.0, 0.01);
}

TEST(FloorPairs, ShortcutsKeepExactlyTheReachableSequence) {
    // zone_pairs and the receiver rows pass over faces, runs and patches before their mouths are
    // tested; the result must be what the plain walk over `cull::reachable` gives.
    const spec::FloorModel f = door_rooms(3.2);
    const Built b = lay(f, 0.3);
    pairs::Scratch scratch;
    // Covers room to room through the passage, room to passage, and passage to room, where the
    // first zone has the higher index.
    for (const auto& [za, zb] : {std::pair<std::size_t, std::size_t>{0, 1}, {0, 2}, {2, 1}}) {
        SCOPED_TRACE(za * 10 + zb);
        const std::vector<zones::Path> paths = zones::paths(b.layout.joins, za, zb);
        // The faces of the target zone are gathered once, as they do not depend on the patch
        // looking at them.
        const cull::ZoneFaces faces = cull::zone_faces(b.layout.zones, b.mesh.zones, zb);
        std::vector<pairs::Pair> plain;
        for (std::size_t i = 0; i < b.mesh.owner.size(); ++i) {
            if (b.mesh.owner[i].first != za) continue;
            for (const cull::Slot& slot :
                 cull::reachable(b.layout, b.mesh.zones, zb, faces, paths, b.mesh.patch(i).polygon)) {
                const std::optional<double> g = pairs::pair_factor(b.layout.world, b.mesh, b.layout.zones, i, slot.global, scratch);
                // Pairs that do not face each other and pairs with nothing in sight are both left
                // out, as zone_pairs is expected to do.
                if (g && *g > 0.0) plain.push_back(pairs::Pair{i, slot.global, *g});
            }
        }
        EXPECT_FALSE(plain.empty());
        // The lists must agree in order as well as content, since the sums built from them later
        // depend on the order of adding.
        EXPECT_EQ(pairs::zone_pairs(b.layout, b.mesh, za, zb, paths), plain);
    }

    std::vector<Receiver> rs;
    // The grid gives 6 x 8 = 48 receivers facing up; the two added below look sideways, one at the
    // door's wall and one along it.
    for (double x = 0.25; x < 3.0; x += 0.5)
        for (double y = 0.25; y < 4.0; y += 0.5) rs.push_back(Receiver{V3{x, y, 0.8}, V3{0, 0, 1}});
    rs.push_back(Receiver{V3{2.5, 0.5, 1.0}, V3{1, 0, 0}});
    rs.push_back(Receiver{V3{2.9, 3.9, 2.0}, V3{0, -1, 0}});
    const sparse::Sparse rows = receivers::space_rows(f, b.layout, b.mesh, 0, rs);
    const std::vector<cull::ZoneRoute> routes = cull::zones_from(b.layout, b.mesh.zones, 0);
    receivers::Scratch receiver_scratch;
    std::size_t across = 0;
    for (std::size_t r = 0; r < rs.size(); ++r) {
        std::vector<std::pair<std::uint32_t, double>> plain;
        // A receiver is treated like a patch whose outline is a single point, so the same walk
        // over reachable patches serves both.
        for (const cull::ZoneRoute& route : routes)
            for (const cull::Slot& slot : cull::reachable(b.layout, b.mesh.zones, route.zone, route.faces, route.paths,
                                                          std::span<const V3>(&rs[r].point, 1))) {
                const double v = receivers::receiver_factor(b.layout.world, b.mesh.patch(slot.global), rs[r].point,
                                                            rs[r].normal, receiver_scratch);
                if (v > 0.0) plain.emplace_back(static_cast<std::uint32_t>(slot.global), v);
            }
        const sparse::RowView row = rows.row(r);
        std::vector<std::pair<std::uint32_t, double>> got;
        // Entries of the receiver's own room are skipped, because the plain walk covers only the
        // zones reached through openings.
        for (std::size_t k = 0; k < row.columns.size(); ++k)
            if (b.mesh.owner[row.columns[k]].first != 0) got.emplace_back(row.columns[k], row.values[k]);
        EXPECT_EQ(got, plain) << "receiver " << r;
        across += plain.size();
    }
    // Some receiver must see across, or equal empty lists would satisfy the loop.
    EXPECT_GT(across, 0u);
}

// G of a pair as stated, every sample segment through the whole world's `blocked`.
std::optional<double> plain_pair_factor(const Built& b, std::size_t i, std::size_t j) {
    const radiosity::patch::Patch& pi = b.mesh.patch(i);
    const radiosity::patch::Patch& pj = b.mesh.patch(j);
    // True when some corner of p lies more than 1e-9 in front of the plane of o. It is asked both
    // ways below, and the margin keeps coplanar patches from counting as facing.
    const auto in_front = [](const radiosity::patch::Patch& p, const radiosity::patch::Patch& o) {
        for (const V3& v : p.polygon)
            if (geom::dot(o.normal, v - o.centroid) > 1e-9) return true;
        return false;
    };
    if (!in_front(pj, pi) || !in_front(pi, pj)) return std::nullopt;
    // The smaller patch is sampled and the larger one is integrated exactly as a polygon; on equal
    // areas the first patch is sampled.
    const bool j_sampled = pj.area < pi.area;
    const radiosity::patch::Patch& s = j_sampled ? pj : pi;
    const radiosity::patch::Patch& l = j_sampled ? pi : pj;
    // The lower limit keeps the distance above zero when the centroids coincide.
    const double d = std::fmax(geom::len(l.centroid - s.centroid), 1e-9);
    const std::size_t nu = radiosity::pair::sample_count(s.u_max - s.u_min, d);
    const std::size_t nv = radiosity::pair::sample_count(s.v_max - s.v_min, d);
    std::vector<V3> samples, clip;
    // The samples are laid on the face of the sampled patch, so its zone must be looked up with
    // the index of that same patch, j or i.
    radiosity::patch::samples(s, nu, nv, b.layout.zones[b.mesh.owner[j_sampled ? j : i].first].faces[s.face], samples);
    if (samples.empty()) return std::nullopt;
    // The count is at least one, so a larger patch without samples gives zero visibility instead
    // of a division by zero.
    const double count = static_cast<double>(std::max<std::size_t>(l.samples.size(), 1));
    double sum = 0.0;
    for (const V3& x : samples) {
        double f = radiosity::formfactor::point_to_polygon(x, s.normal, l.polygon, clip);
        for (const std::vector<V3>& h : l.holes) f -= radiosity::formfactor::point_to_polygon(x, s.normal, h, clip);
        // Taking the holes away can leave a tiny negative number through rounding, which is raised
        // to zero.
        f = std::max(f, 0.0);
        if (f > 0.0) {
            std::size_t open = 0;
            for (const V3& q : l.samples)
                if (!b.layout.world.blocked(x + s.normal * 1e-6, q)) ++open;
            // The factor is scaled by the share of the larger patch's samples in sight, so 0.2
            // with 3 of 4 open becomes 0.15. Multiplying before dividing matters, as the result is
            // compared by bits.
            f = f * static_cast<double>(open) / count;
        }
        sum += f;
    }
    // The mean factor over the samples times the sampled area gives G, which is the same quantity
    // seen from either patch.
    return s.area * sum / static_cast<double>(samples.size());
}

TEST(FloorPairs, SightByBlockingFacesKeepsEveryFactorBitForBit) {
    // Cross pairs and receiver factors test their sample segments only against the faces that
    // can block them; every value must be the one the whole world's sight test gives.
    for (const double bx : {3.0, 3.2}) {
        SCOPED_TRACE(bx);
        const spec::FloorModel f = door_rooms(bx);
        const Built b = lay(f, 0.3);
        pairs::Scratch scratch;
        const std::size_t zones = b.layout.zones.size();
        std::vector<std::vector<std::vector<sight::Blocker>>> blocking_of(zones, std::vector<std::vector<sight::Blocker>>(zones));
        for (std::size_t za = 0; za < zones; ++za)
            for (std::size_t zb = 0; zb < zones; ++zb)
                blocking_of[za][zb] = sight::between(b.layout.world, pairs::hull_points(b.layout.zones[za], b.mesh.zones[za]),
                                                     pairs::hull_points(b.layout.zones[zb], b.mesh.zones[zb]));
        std::size_t kept = 0;
        for (std::size_t i = 0; i < b.mesh.owner.size(); i += 2) {
            // The steps of 2 and 3 only thin out the pairs to be checked, as every sight line is
            // also tested the slow way.
            for (std::size_t j = 1; j < b.mesh.owner.size(); j += 3) {
                if (b.mesh.owner[i].first == b.mesh.owner[j].first) continue;
                const std::optional<double> want = plain_pair_factor(b, i, j);
                const std::optional<double> got = pairs::pair_factor(b.layout.world, b.mesh, b.layout.zones, i, j, scratch);
                const std::size_t zi = b.mesh.owner[i].first, zj = b.mesh.owner[j].first;
                const std::vector<sight::Blocker>& blocking = blocking_of[zi][zj];
                // The list must be shorter than the world's, otherwise it would match without
                // having left out a single face.
                EXPECT_LT(blocking.size(), b.layout.world.faces().size());
                const std::optional<double> got_hull = pairs::pair_factor(blocking, b.mesh, b.layout.zones, i, j, scratch);
                ASSERT_EQ(got.has_value(), want.has_value()) << i << " " << j;
                // Whether there is a value at all must agree before the values are read.
                ASSERT_EQ(got_hull.has_value(), want.has_value()) << i << " " << j;
                if (!want) continue;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(*got), std::bit_cast<std::uint64_t>(*want)) << i << " " << j;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(*got_hull), std::bit_cast<std::uint64_t>(*want)) << i << " " << j;
                kept += *want > 0.0 ? 1 : 0;
            }
        }
        // Counts the pairs with a positive factor, so agreement on zeros alone cannot pass the
        // test.
        EXPECT_GT(kept, 100u);
        receivers::Scratch rs;
        std::vector<V3> clip;
        std::size_t seen = 0;
        for (double x = 0.25; x < 3.0; x += 0.5) {
            for (double y = 0.25; y < 4.0; y += 0.75) {
                // Receivers in the half away from the door look along x towards it, and those
                // nearer look up.
                const V3 p{x, y, 0.8}, n{x < 1.5 ? 1.0 : 0.0, 0.0, x < 1.5 ? 0.0 : 1.0};
                for (std::size_t k = 0; k < b.mesh.owner.size(); ++k) {
                    if (b.mesh.owner[k].first == 0) continue;
                    const radiosity::patch::Patch& patch = b.mesh.patch(k);
                    const double got = receivers::receiver_factor(b.layout.world, patch, p, n, rs);
                    double want = 0.0;
                    // The patch must face the receiver, and its centroid may lie below the
                    // receiver's horizon by less than its radius, since part of it can then still
                    // be in view.
                    if (geom::dot(patch.normal, p - patch.centroid) > 1e-9 && geom::dot(patch.centroid - p, n) > -patch.radius) {
                        std::size_t open = 0;
                        for (const V3& q : patch.samples)
                            if (!b.layout.world.blocked(p + n * 1e-6, q)) ++open;
                        const double v = static_cast<double>(open) /
                                         static_cast<double>(std::max<std::size_t>(patch.samples.size(), 1));
                        // With no sample in sight the factor stays at zero and the polygon is not
                        // evaluated.
                        if (v != 0.0) want = radiosity::points::seen_factor(p, n, patch, v, clip);
                    }
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << k;
                    seen += want > 0.0 ? 1 : 0;
                }
            }
        }
        EXPECT_GT(seen, 100u);
    }
}

/// The raw floor matrix assembled literally: full single-space rows of `raw_rows` inside each
/// space, then every pair of `zone_pairs` entered in both rows, rows made by `from_rows`.
pairs::Factors literal_factors(const spec::FloorModel& f, const Built& b) {
    const std::size_t n = b.mesh.owner.size();
    sparse::Rows rows(n);
    std::vector<double> sums(n, 0.0);
    for (std::size_t z = 0; z < b.layout.zones.size(); ++z) {
        // Passages are skipped here, as they have no room to take raw rows from; their inner
        // exchanges come from zone_pairs below.
        if (!b.layout.zones[z].source.is_space()) continue;
        const mesh::ZoneMesh& zm = b.mesh.zones[z];
        const radiosity::matrix::RawRows raw = radiosity::matrix::raw_rows(zm.mesh, f.spaces[z].room);
        for (std::size_t k = 0; k < raw.n; ++k) {
            // Patches on a door's opening belong to the single room's mesh but have no row or
            // column in the floor matrix.
            if (!zm.global[k]) continue;
            const std::size_t i = *zm.global[k];
            for (std::size_t l = 0; l < raw.n; ++l) {
                if (!zm.global[l]) continue;
                const std::size_t j = *zm.global[l];
                const double fij = raw.values[k * raw.n + l];
                const double fji = raw.values[l * raw.n + k];
                // Skipping opening patches leaves these sums short of one; the pairs found through
                // the doors add the missing part later.
                sums[i] += fij;
                if (fij > 0.0 || fji > 0.0)
                    rows[i].emplace_back(static_cast<std::uint32_t>(j), (fij * b.mesh.area[i] + fji * b.mesh.area[j]) / 2);
            }
        }
    }
    const std::size_t zs = b.layout.zones.size();
    for (std::size_t a = 0; a < zs; ++a) {
        std::vector<std::vector<pairs::Pair>> lists;
        // Only a passage is paired with itself, because the exchanges inside a room are already in
        // its raw rows.
        if (b.layout.zones[a].source.is_portal()) lists.push_back(pairs::zone_pairs(b.layout, b.mesh, a, a, {}));
        // Starting after a visits each pair of zones once, so no exchange is entered twice.
        for (std::size_t c = a + 1; c < zs; ++c) {
            const std::vector<zones::Path> paths = zones::paths(b.layout.joins, a, c);
            if (!paths.empty()) lists.push_back(pairs::zone_pairs(b.layout, b.mesh, a, c, paths));
        }
        for (const std::vector<pairs::Pair>& ps : lists)
            for (const pairs::Pair& p : ps) {
                // G is the same from both sides and goes unchanged into both rows, while the sums
                // need factors, so each divides by its own area: 0.06 on areas 0.3 and 0.1 adds
                // 0.2 and 0.6.
                rows[p.i].emplace_back(static_cast<std::uint32_t>(p.j), p.g);
                rows[p.j].emplace_back(static_cast<std::uint32_t>(p.i), p.g);
                sums[p.i] += p.g / b.mesh.area[p.i];
                sums[p.j] += p.g / b.mesh.area[p.j];
            }
    }
    pairs::Factors out;
    // The row error is the largest distance of any raw sum from one. It is read here, before the
    // sums are moved into the result.
    for (const double s : sums) out.row_error = std::fmax(out.row_error, std::fabs(s - 1.0));
    out.sums = std::move(sums);
    out.matrix = sparse::Sparse::from_rows(std::move(rows));
    return out;
}

TEST(FloorGeometry, RawMatrixEqualsTheLiteralAssembly) {
    // Three rooms: a thin-wall door, then a door through a 0.2 m wall (a passage zone).
    spec::FloorModel f = door_rooms(3.0);
    // B's third edge runs up the wall at x = 6 from y = 0, so the door is at y 1.5 to 2.4. The
    // third room's edge 3 runs down from y = 4, where 1.6 to 2.5 is the same stretch.
    const Door c{2, 1.5, 2.4, 0.0, 2.1};
    f.spaces[1] = space_with({P2{3, 4}, P2{3, 0}, P2{6, 0}, P2{6, 4}}, 2.7, {Door{0, 1.6, 2.5, 0.0, 2.1}, c}, 0.6, 0.3);
    // The new outline of B starts at (3, 4), which makes the shared wall edge 0, so the existing
    // portal has to follow.
    f.portals[0].b.edge = 0;
    const Door d{3, 1.6, 2.5, 0.0, 2.1};
    f.spaces.push_back(space_with(test::rect(6.2, 0, 9.2, 4), 2.7, {d}, 0.4, 0.25));
    f.portals.push_back({"e", "door", side(1, c), side(2, d)});
    const Built b = lay(f, 0.4);
    // Three rooms and one passage: the wall at x = 3 has no thickness and adds no zone.
    ASSERT_EQ(b.layout.zones.size(), 4u);
    const pairs::Factors got = pairs::factors(f, b.layout, b.mesh);
    const pairs::Factors want = literal_factors(f, b);
    EXPECT_TRUE(same_sparse(got.matrix, want.matrix));
    // The bound is checked on its own because same_sparse leaves it out.
    EXPECT_EQ(got.matrix.bound, want.matrix.bound);
    ASSERT_EQ(got.sums.size(), want.sums.size());
    for (std::size_t i = 0; i < got.sums.size(); ++i)
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got.sums[i]), std::bit_cast<std::uint64_t>(want.sums[i])) << i;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got.row_error), std::bit_cast<std::uint64_t>(want.row_error));
}

}  // namespace
}  // namespace oreth::floor
