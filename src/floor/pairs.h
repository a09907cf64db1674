#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "floor/mesh.h"
#include "floor/mouth.h"
#include "floor/sight.h"
#include "floor/sparse.h"
#include "floor/spec.h"
#include "floor/zones.h"
#include "world/world.h"

namespace oreth::floor::pairs {

using geom::V3;

/// Whether segments between the points of `a` and `b` can pass through every mouth of at least
/// one of `paths`: the paths are tried in order, each given up at its first mouth that does not
/// pass (`MouthGeo::passes`); a mouth index past `mouths` never passes. No paths: false.
[[nodiscard]] bool through(std::span<const mouth::MouthGeo> mouths, std::span<const zones::Path> paths,
                           std::span<const V3> a, std::span<const V3> b) noexcept;

/// `through` for a source set `a` measured once against the mouths: `measured[m]` must be
/// `mouths[m].measure(a)` for every mouth m on `paths` (the others are not read).
[[nodiscard]] bool through(std::span<const mouth::MouthGeo> mouths, std::span<const mouth::Measured> measured,
                           std::span<const zones::Path> paths, std::span<const V3> b) noexcept;

/// The working lists of one worker of the pair loop, reused from pair to pair: the sample
/// points of the sampled patch, the points 1e-6 m in front of them, the clip buffer of the
/// point-to-polygon factor and the sight test between the two patches.
struct Scratch {
    std::vector<V3> samples;
    std::vector<V3> from;
    std::vector<V3> clip;
    sight::Sight sight;
};

/// Two floor patches that exchange light: i and j floor patch indices (i of the first zone; for
/// a zone with itself j > i) and G = A_i·F_ij = A_j·F_ji > 0, m².
struct Pair {
    std::size_t i = 0;
    std::size_t j = 0;
    double g = 0.0;

    friend bool operator==(const Pair&, const Pair&) = default;
};

/// The raw floor matrix before balancing: the symmetric exchanges G (m²) of every pair that sees
/// each other, each raw row sum Σ_j F_ij and the largest |sum − 1| over the rows (not-a-number
/// passed over; 0 without patches).
struct Factors {
    sparse::Sparse matrix;
    std::vector<double> sums;
    double row_error = 0.0;
};

/// G of floor patches i and j (m²) across zones or inside a passage: none unless each has a
/// corner more than 1e-9 m in front of the other's plane; the smaller patch (i on a tie) is
/// sampled at up to 4 × 4 cell midpoints by its distance to the other, each sample's factor to
/// the other's polygon less its holes weighted by the share of the other's sample points that
/// `world` leaves open from 1e-6 m in front of it. `zones` are the layout's zones (the faces the
/// patches were meshed from).
[[nodiscard]] std::optional<double> pair_factor(const world::World& world, const mesh::FloorMesh& mesh,
                                                std::span<const zones::Zone> zones, std::size_t i, std::size_t j,
                                                Scratch& scratch);

/// `pair_factor` with sight tested against the faces `blocking` only, which must hold every face
/// of the world that can block a segment between the two patches' points, such as
/// `sight::between` of the two zones' `hull_points`: the same answer with less work.
[[nodiscard]] std::optional<double> pair_factor(std::span<const sight::Blocker> blocking,
                                                const mesh::FloorMesh& mesh, std::span<const zones::Zone> zones,
                                                std::size_t i, std::size_t j, Scratch& scratch);

/// Points whose convex hull holds every sample point of the floor patches of a zone (`zm` meshed
/// from `zone`), also moved 1e-6 m along its patch's normal: per face, the corners of the (u, v)
/// box of its patches' cells, as they are and moved 1e-6 m along each normal its patches have.
[[nodiscard]] std::vector<V3> hull_points(const zones::Zone& zone, const mesh::ZoneMesh& zm);

/// The pairs of zones a and b with G > 0: for a = b (a passage) every floor patch j > i of
/// another face; otherwise the patches of b that the polygon of i reaches along `paths`. Source
/// by source in floor order, each source's partners in face and local order. Sources run on the
/// data-parallel pool; the result does not depend on the number of threads.
[[nodiscard]] std::vector<Pair> zone_pairs(const zones::Layout& layout, const mesh::FloorMesh& mesh, std::size_t a,
                                           std::size_t b, std::span<const zones::Path> paths);

/// The raw floor matrix: inside each space the single-space exchanges of every pair of its floor
/// patches (stored as (A_i·F_ij + A_j·F_ji)/2), inside passages and across portals the pairs of
/// `zone_pairs` along every path, each pair computed once and entered in both rows.
[[nodiscard]] Factors factors(const spec::FloorModel& model, const zones::Layout& layout, const mesh::FloorMesh& mesh);

}  // namespace oreth::floor::pairs
