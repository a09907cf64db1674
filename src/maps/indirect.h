#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "maps/grid.h"
#include "radiosity/mesh.h"
#include "radiosity/points.h"
#include "room/build.h"
#include "room/occlude.h"

namespace oreth::maps::indirect {

using geom::V3;

/// The signed distances of every patch sample from every occluder plane of a room, with their
/// extremes per patch and occluder; made once per mesh and room and read by every gather.
struct Planes {
    std::size_t k = 0;               ///< number of occluders (the room's occluder ids, in order)
    std::vector<std::size_t> first;  ///< per patch, its first sample row; one more at the end
    std::vector<double> d;           ///< per sample row, k distances
    std::vector<double> dmin;        ///< per patch, k smallest distances (NaN ignored)
    std::vector<double> dmax;        ///< per patch, k largest

    /// The distances for `mesh` (made from `room`'s faces), patches in parallel.
    [[nodiscard]] static Planes of(const radiosity::mesh::Mesh& mesh, const room::Room& room);
};

/// Where every patch and every patch sample lies against each occluder of a room, one bit per
/// occluder: the parts of the box and plane tests of a receiver-patch pair that depend on the
/// patch alone. Only made (`usable`) for at most 64 occluders, with frames of unit axes, over a
/// mesh whose boxes and samples lie within `kReach`; the gathers fall back to the plain tests
/// otherwise.
struct Sides {
    bool usable = false;
    std::uint64_t valid = 0;  ///< occluders whose box passes the x-order check of `room::boxes_overlap`
    std::vector<V3> lo;       ///< per occluder, its box's lower corner
    std::vector<V3> hi_less;  ///< per occluder, its box's upper corner less 1e-9 m, per axis
    /// Per occluder, its `room::crossing_box` (the outline's box in its own frame widened by
    /// `kMargin`: u low, u high, v low, v high). A crossing point seen outside it is outside the face.
    std::vector<double> frame_box;
    /// Per patch, per occluder, one block: per sample its distance from the occluder's plane
    /// (as in `Planes`) and its frame coordinates u·(q − origin), v·(q − origin). Patch j's
    /// blocks start at `block_at[j]`, each 3 × (its samples) long.
    std::vector<double> block;
    std::vector<std::size_t> block_at;
    /// Per patch kPatch words: its own face's bit; per axis occluder min < patch max − 1e-9;
    /// per axis patch min < occluder max − 1e-9; the occluders its samples pass at least 1e-9 m
    /// behind, and at least 1e-9 m in front of.
    std::vector<std::uint64_t> patch;
    /// Per sample row kRow words: at least 1e-9 m in front of the plane; at least 1e-9 m behind;
    /// per axis occluder min < coordinate − 1e-9; per axis coordinate < occluder max − 1e-9.
    std::vector<std::uint64_t> row;

    static constexpr std::size_t kPatch = 9;
    static constexpr std::size_t kRow = 8;
    /// Largest coordinate magnitude, m, of the points the bits are made and used for. Within it
    /// the rounding of a crossing point's frame coordinates stays far below `kMargin`.
    static constexpr double kReach = room::kCrossingReach;
    static constexpr double kMargin = room::kCrossingMargin;

    /// The bits for `mesh` (made from `room`'s faces) over the distances `planes`.
    [[nodiscard]] static Sides of(const radiosity::mesh::Mesh& mesh, const room::Room& room, const Planes& planes);
};

/// What the gathers of one set of maps share: the mesh, the room and their planes. Borrows the
/// mesh and room, which must outlive it.
struct Gatherer {
    const radiosity::mesh::Mesh& mesh;
    const room::Room& room;
    Planes planes;
    Sides sides;

    Gatherer(const radiosity::mesh::Mesh& m, const room::Room& r)
        : mesh(m), room(r), planes(Planes::of(m, r)), sides(Sides::of(m, r, planes)) {}

    /// `reflected_at` over this mesh and room.
    [[nodiscard]] std::vector<double> at(std::span<const radiosity::points::Receiver> receivers,
                                         std::span<const double> x) const;
};

/// Reflected illuminance (lx) at every texel of `fine` on the face with index `face` of
/// `room`: the patches' exitances `exitance` (reflectance × radiosity, mesh order) gathered on
/// the face's coarse grid at its dilated points and interpolated bilinearly between coarse
/// texel centres; on the floor, texels whose dilated point lies within 0.3 m of a hole are
/// gathered exactly instead. All zeros when every exitance is exactly 0 (NaN counts as not 0).
/// Receivers are gathered in parallel; the values do not depend on the number of threads.
[[nodiscard]] std::vector<double> reflected(const Gatherer& gather, std::size_t face, const TexelGrid& fine,
                                            std::span<const double> exitance);

/// Reflected light at every receiver, Σ_j R_rj × x_j over the shorter of the patch list and
/// `x`, with R the receiver factors of `radiosity::points::row`: bit for bit the values of
/// `radiosity::points::gather`. Occluders are gathered once for the whole receiver set, and an
/// occluder whose plane the patch's samples never pass on the far side of the receiver is not
/// tested for that pair (it could not block any of the sample rays). Receivers run in parallel.
[[nodiscard]] std::vector<double> reflected_at(const radiosity::mesh::Mesh& mesh, const room::Room& room,
                                         std::span<const radiosity::points::Receiver> receivers,
                                         std::span<const double> x);

/// The coarse values `values` (one per texel of `coarse`, texel order) interpolated at every
/// texel centre of `fine`: per axis a = (centre − coarse origin)/coarse cell − 0.5, clamped to
/// the first or last texel outside (0, n − 1) and on a one-texel axis, else between floor(a)
/// and floor(a) + 1 with weight a − floor(a).
[[nodiscard]] std::vector<double> interpolate(const TexelGrid& coarse, std::span<const double> values,
                                              const TexelGrid& fine);

}  // namespace oreth::maps::indirect
