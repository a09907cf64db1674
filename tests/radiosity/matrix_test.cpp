/*
 * Checks the exchange of light between mesh patches at three levels: one pair, the raw row matrix
 * and the balanced matrix. Small rooms are built and meshed, then the results are held against
 * catalogue factors, against pairs that must be exactly zero because something blocks them, and
 * against the sum and reciprocity rules of a closed room. Matrices are row-major, so entry i * n +
 * j is the factor from patch i to patch j. The last test requires the same bits whatever the
 * number of threads.
 */
#include "radiosity/matrix.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>
#include <vector>

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include "radiosity/mesh.h"
#include "radiosity/pair.h"
#include "radiosity/visibility.h"
#include "support/radiosity_rooms.h"

namespace oreth::radiosity::matrix {
namespace {

using geom::P2;
using geom::V3;
using mesh::Mesh;
using room::FaceKind;

/// The exchange of patches i < j through the pair rules, with a fresh scratch.
double exchange_of(const Mesh& m, const room::Room& r, std::size_t i, std::size_t j) {
    // The table is optional, and the context receives a null pointer when there is none. The
    // context keeps the address of this local, so the table has to live until the exchange is
    // done.
    const auto table = visibility::site_visibility(r.outline, m.sites);
    const visibility::OccluderIndex index(r);
    const visibility::PlanWalls walls(r.outline, m);
    const pair::Context ctx{m, r, table ? &*table : nullptr, index, walls};
    pair::Scratch s;
    return pair::exchange(ctx, i, j, s);
}

/// Face-to-face factor F_AB = Σ_{i∈A} A_i Σ_{j∈B} F_ij / A_A over a row-major matrix.
double face_factor(const Mesh& m, std::span<const double> f, std::size_t a, std::size_t b) {
    // Each row is weighted by its own patch area, since a factor is a share of what patch i sends
    // out. A face a without patches would leave 0 / 0, so callers pass faces that are in the mesh.
    const std::size_t n = m.patches.size();
    double num = 0.0, area = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (m.patches[i].face != a) continue;
        area += m.patches[i].area;
        for (std::size_t j = 0; j < n; ++j)
            if (m.patches[j].face == b) num += m.patches[i].area * f[i * n + j];
    }
    return num / area;
}

// Unit squares, one facing up at z = 0 and one facing down at height h.
struct Plates {
    // The room must be declared before the mesh, because members are initialised in declaration
    // order and the mesh is built from room.faces.
    room::Room room;
    Mesh mesh;
    // The outline reaches one unit beyond the squares on each side, so its walls stay clear of the
    // lines between them. At size 1.0 each square is a single patch, which makes patch 0 the floor
    // and patch 1 the ceiling.
    explicit Plates(double h)
        : room(test::room_around(test::rect(-1, -1, 2, 2),
                                 {test::level_face(FaceKind::Floor, 0, 0, 1, 1, 0, true),
                                  test::level_face(FaceKind::Ceiling, 0, 0, 1, 1, h, false)})),
          mesh(mesh::mesh_faces(room.faces, 1.0)) {}
};

TEST(PairExchange, FacingUnitSquaresMatchTheParallelPlateFactor) {
    struct Case {
        double h, catalogue;
        double tol;
    };
    // Parallel coaxial unit squares: 0.19982 at 1 m (2 × 2 midpoint samples overestimate it by
    // about 4 %); at 10 m one sample and ≈ A/(π h²).
    for (const Case& c : {Case{1.0, 0.19982, 0.05}, Case{10.0, 1.0 / (std::numbers::pi * 100.0), 0.01}}) {
        SCOPED_TRACE(c.h);
        const Plates p(c.h);
        ASSERT_EQ(p.mesh.patches.size(), 2u);
        // The exchange is area times factor, and with unit areas it equals the factor itself. The
        // tolerance is relative: at 10 m the target is about 0.00318, with 1 % of that allowed.
        EXPECT_NEAR(exchange_of(p.mesh, p.room, 0, 1), c.catalogue, c.tol * c.catalogue);
    }
    // The count grows with the first argument over the second: a ratio of 1 gives 2, 0.1 gives 1,
    // and even a ratio of 100 gives no more than 4. A zero first argument still gets one sample.
    EXPECT_EQ(pair::sample_count(1.0, 1.0), 2u);
    EXPECT_EQ(pair::sample_count(1.0, 10.0), 1u);
    EXPECT_EQ(pair::sample_count(1.0, 0.01), 4u);
    EXPECT_EQ(pair::sample_count(0.0, 1.0), 1u);
}

// The third face lies over the other two, so some patches coincide and their distance is zero.
// Comparing with exactly 0.0 also fails on the NaN that a division by that distance could produce.
TEST(PairExchange, CoplanarPatchesAndPatchesOfOneFaceExchangeNothing) {
    const room::Room r = test::room_around(test::rect(-1, -1, 3, 2),
                                           {test::level_face(FaceKind::Floor, 0, 0, 1, 1, 0, true),
                                            test::level_face(FaceKind::Furniture, 1, 0, 2, 1, 0, true),
                                            test::level_face(FaceKind::Floor, 0, 0, 2, 1, 0, true)});
    const Mesh m = mesh::mesh_faces(r.faces, 0.5);
    const RawRows raw = raw_rows(m, r);
    for (const double f : raw.values) EXPECT_EQ(f, 0.0);
}

TEST(PairExchange, TheInnerCornerOfAnLHidesOneWingsWallsFromTheOther) {
    const room::Room r = test::build_room(test::room_of(test::l_plan(), 3.0));
    ASSERT_FALSE(r.faces.empty());
    const Mesh m = mesh::mesh_faces(r.faces, 1.0);
    const RawRows raw = raw_rows(m, r);
    // Wall 1 (x = 6, the far end of the long wing) and wall 4 (y = 5, the end of the short wing).
    std::size_t hidden = 0;
    for (std::size_t i = 0; i < m.patches.size(); ++i)
        for (std::size_t j = 0; j < m.patches.size(); ++j) {
            const auto& a = m.patches[i];
            const auto& b = m.patches[j];
            // Only the direction from wall 1 to wall 4 is looked at here; the pair the other way
            // round is skipped.
            if (a.kind != FaceKind::Wall || b.kind != FaceKind::Wall || a.index != 1 || b.index != 4) continue;
            EXPECT_EQ(raw.values[i * raw.n + j], 0.0);
            ++hidden;
        }
    // Without this count the test would pass even if no patch matched the two walls.
    EXPECT_GT(hidden, 0u);
    // The site table agrees: those sites see nothing of each other in plan.
    const auto table = visibility::site_visibility(r.outline, m.sites);
    ASSERT_TRUE(table.has_value());
    for (std::size_t a = 0; a < table->n; ++a)
        for (std::size_t b = 0; b < table->n; ++b) {
            // Visibility is mutual, so the table must be symmetric to the last bit, and each value
            // is a share between 0 and 1.
            EXPECT_EQ(table->values[a * table->n + b], table->values[b * table->n + a]);
            EXPECT_GE(table->values[a * table->n + b], 0.0);
            EXPECT_LE(table->values[a * table->n + b], 1.0);
        }
    // The same sites with a plain rectangular outline yield no table, which is the case where
    // exchange_of passes null.
    EXPECT_FALSE(visibility::site_visibility(geom::Outline::make(test::rect(0, 0, 1, 1)), m.sites).has_value());
}

TEST(PairExchange, ATableTopHidesTheFloorBelowFromTheCeiling) {
    room::RoomSpec s = test::room_of(test::rect(0, 0, 4, 4), 3.0);
    s.boxes.push_back(test::box(0, 1.0, 1.0, 3.0, 3.0, 0.7, 0.75));  // a floating slab
    const room::Room r = test::build_room(s);
    // The slab has to be registered as an occluder, or nothing would stand between floor and
    // ceiling.
    ASSERT_TRUE(r.occluders.any);
    const Mesh m = mesh::mesh_faces(r.faces, 1.0);
    const RawRows raw = raw_rows(m, r);
    std::size_t checked = 0;
    for (std::size_t i = 0; i < m.patches.size(); ++i) {
        const auto& a = m.patches[i];
        // Only floor cells wholly under the slab count. A line from such a cell to a ceiling point
        // over the slab stays within the square [1, 3] x [1, 3] at every height, because the
        // square is convex, so it must pass through the slab.
        if (a.kind != FaceKind::Floor || a.u_min < 1.0 || a.u_max > 3.0 || a.v_min < 1.0 || a.v_max > 3.0) continue;
        for (std::size_t j = 0; j < m.patches.size(); ++j) {
            const auto& b = m.patches[j];
            if (b.kind != FaceKind::Ceiling) continue;
            if (b.centroid.x > 1 && b.centroid.x < 3 && b.centroid.y > 1 && b.centroid.y < 3) {
                EXPECT_EQ(raw.values[i * raw.n + j], 0.0);
                ++checked;
            }
        }
    }
    // Four floor cells under the slab times four ceiling cells above it.
    EXPECT_EQ(checked, 16u);
}

TEST(FormFactors, AUnitCubeAtAQuarterEdgeMatchesTheCatalogue) {
    const room::Room r = test::build_room(test::room_of(test::rect(0, 0, 1, 1), 1.0));
    ASSERT_EQ(r.faces.size(), 6u);
    const Mesh m = mesh::mesh_faces(r.faces, 0.25);
    // Each of the 6 faces is cut into 4 x 4 patches.
    ASSERT_EQ(m.patches.size(), 96u);
    const RawRows raw = raw_rows(m, r);
    // 6 is one past the last face index and stands for not found yet. The first wall met is kept,
    // and by the symmetry of the cube any wall would do.
    std::size_t floor = 6, ceiling = 6, wall = 6;
    for (std::size_t f = 0; f < 6; ++f) {
        if (r.faces[f].kind == FaceKind::Floor) floor = f;
        if (r.faces[f].kind == FaceKind::Ceiling) ceiling = f;
        if (r.faces[f].kind == FaceKind::Wall && wall == 6) wall = f;
    }
    ASSERT_LT(floor + ceiling + wall, 18u);
    // The raw rows come within about 1 %, balancing brings them within 0.5 %.
    EXPECT_NEAR(face_factor(m, raw.values, floor, ceiling), 0.19982, 0.015 * 0.19982);
    EXPECT_NEAR(face_factor(m, raw.values, floor, wall), 0.20004, 0.015 * 0.20004);

    // The catalogue values nearly fill a row, 0.19982 + 4 × 0.20004 = 0.99998, so balancing rows
    // to a sum of one pulls both factors toward them.
    const FormFactors ff = form_factors(m, r);
    EXPECT_NEAR(face_factor(m, ff.values, floor, ceiling), 0.19982, 0.005 * 0.19982);
    EXPECT_NEAR(face_factor(m, ff.values, floor, wall), 0.20004, 0.005 * 0.20004);
}

TEST(FormFactors, ClosedBoxRowsBalanceToOneAndStayReciprocal) {
    room::RoomSpec s = test::room_of(test::l_plan(), 2.5);
    s.boxes.push_back(test::box(0, 3.0, 0.5, 4.0, 1.5, 0.0, 0.75));
    const room::Room r = test::build_room(s);
    ASSERT_FALSE(r.faces.empty());
    const Mesh m = mesh::mesh_faces(r.faces, 0.7);
    const std::size_t n = m.patches.size();
    const FormFactors ff = form_factors(m, r);
    ASSERT_EQ(ff.n, n);
    ASSERT_EQ(ff.values.size(), n * n);
    // The error describes the rows before balancing; afterwards they sum to one within 1e-8.
    EXPECT_GT(ff.row_error, 1e-4);  // the raw rows do not sum to one
    EXPECT_LT(ff.row_error, 0.5);
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            sum += ff.values[i * n + j];
            const double ai = m.patches[i].area * ff.values[i * n + j];
            const double aj = m.patches[j].area * ff.values[j * n + i];
            // Reciprocity means A_i F_ij = A_j F_ji, so scaling a row on its own would break it.
            // The tolerance is absolute for products below 1 and relative above.
            EXPECT_NEAR(ai, aj, 1e-14 * std::fmax(1.0, std::fabs(ai)));
        }
        EXPECT_NEAR(sum, 1.0, 1e-8) << i;
        // A flat patch cannot see itself, and balancing must not put anything on the diagonal.
        EXPECT_EQ(ff.values[i * n + i], 0.0);
    }

    // The raw rows hold G/A_i and G/A_j for each pair.
    const RawRows raw = raw_rows(m, r);
    double worst = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            sum += raw.values[i * n + j];
            const double g = m.patches[i].area * raw.values[i * n + j];
            EXPECT_NEAR(g, m.patches[j].area * raw.values[j * n + i], 1e-15);
        }
        worst = std::fmax(worst, std::fabs(sum - 1.0));
    }
    // This is an exact comparison, so the row sums here run over j in ascending order; another
    // order could round differently.
    EXPECT_EQ(worst, ff.row_error);
}

TEST(FormFactors, AnEmptyMeshGivesAnEmptyMatrix) {
    const room::Room r = test::room_around(test::rect(0, 0, 1, 1), {});
    // With no patches there are no rows to sum or balance, and the error stays at zero.
    const FormFactors ff = form_factors(mesh::mesh_faces(r.faces, 1.0), r);
    EXPECT_EQ(ff.n, 0u);
    EXPECT_TRUE(ff.values.empty());
    EXPECT_EQ(ff.row_error, 0.0);
}

TEST(FormFactors, ResultsAreBitIdenticalOnOneThreadAndMany) {
    room::RoomSpec s = test::room_of(test::l_plan(), 2.8);
    s.boxes.push_back(test::box(0, 3.0, 0.5, 4.0, 1.5, 0.0, 0.75));
    s.solids.push_back(test::solid(test::rect(0.5, 3.0, 1.0, 3.5)));
    s.apertures.push_back(test::aperture(0, 0, 1.0, 2.5, 0.9, 2.1));
    const room::Room r = test::build_room(s);
    ASSERT_FALSE(r.faces.empty());
    const Mesh m = mesh::mesh_faces(r.faces, 0.6);
    FormFactors one;
    {
        // The limit lasts as long as this object, so the inner block ends it before the second
        // run. That is why the first result is declared outside the block.
        const tbb::global_control only(tbb::global_control::max_allowed_parallelism, 1);
        one = form_factors(m, r);
    }
    const FormFactors many = form_factors(m, r);
    ASSERT_EQ(one.values.size(), many.values.size());
    // Comparing bytes is stricter than comparing values: it tells 0.0 from -0.0 and leaves no room
    // for sums added up in a different order.
    EXPECT_EQ(std::memcmp(one.values.data(), many.values.data(), one.values.size() * sizeof(double)), 0);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(one.row_error), std::bit_cast<std::uint64_t>(many.row_error));
}

}  // namespace
}  // namespace oreth::radiosity::matrix
