#pragma once

#include <span>
#include <vector>

#include "geom/poly2.h"
#include "radiosity/direct.h"
#include "radiosity/mesh.h"
#include "room/build.h"

namespace oreth::radiosity::points {

using geom::V3;

/// A calculation point with the unit normal of the surface or plane it stands for.
struct Receiver {
    V3 point;
    V3 normal;
    friend bool operator==(const Receiver&, const Receiver&) = default;
};

/// The form factors, with visibility, from one receiver to every patch of `mesh` (mesh order):
/// 0 for a patch the receiver is not strictly in front of; otherwise the visible fraction of
/// the patch times the point-to-polygon factor of its net region, taken from the receiver
/// itself. The mesh must have been made from `room`'s faces.
[[nodiscard]] std::vector<double> row(const mesh::Mesh& mesh, const room::Room& room, const Receiver& receiver,
                                      direct::Scratch& scratch);

/// `row` for every receiver, receivers in parallel, concatenated in receiver order: entry
/// r × (number of patches) + j is R_rj. The result does not depend on the number of threads.
[[nodiscard]] std::vector<double> receiver_factors(const mesh::Mesh& mesh, const room::Room& room,
                                                   std::span<const Receiver> receivers);

/// Reflected light at every receiver without storing the rows: entry r is Σ_j R_rj × x_j over
/// the shorter of the row and `x` (x is usually ρ ∘ B). Receivers run in parallel.
[[nodiscard]] std::vector<double> gather(const mesh::Mesh& mesh, const room::Room& room,
                                         std::span<const Receiver> receivers, std::span<const double> x);

/// phi times the factor from the point x (normal n) to patch p's polygon less those to its
/// holes, never negative; 0 when phi is not positive (or not a number). `clip` is scratch.
[[nodiscard]] double seen_factor(const V3& x, const V3& n, const patch::Patch& p, double phi, std::vector<V3>& clip);

/// The share of a patch's plan site that a receiver at `x` (normal `n`) sees past the room's
/// outline, for a room without occluders: 1 in a convex room, else the open fraction of the
/// site's points seen from 0.1 mm in front of the receiver; 0 for an empty site.
[[nodiscard]] double site_fraction(const mesh::Mesh& mesh, const room::Room& room, const patch::Patch& p,
                                   const geom::V3& x, const geom::V3& n);

}  // namespace oreth::radiosity::points
