#pragma once

#include <span>
#include <vector>

#include "maps/grid.h"
#include "radiosity/mesh.h"
#include "room/build.h"

namespace oreth::maps::indirect {

/// Reflected illuminance (lx) at every texel of `fine` on the face with index `face` of
/// `room`: the patches' exitances `exitance` (reflectance × radiosity, mesh order) gathered on
/// the face's coarse grid at its dilated points and interpolated bilinearly between coarse
/// texel centres; on the floor, texels whose dilated point lies within 0.3 m of a hole are
/// gathered exactly instead. All zeros when every exitance is exactly 0 (NaN counts as not 0).
/// Receivers are gathered in parallel; the values do not depend on the number of threads.
[[nodiscard]] std::vector<double> reflected(const radiosity::mesh::Mesh& mesh, const room::Room& room,
                                            std::size_t face, const TexelGrid& fine,
                                            std::span<const double> exitance);

/// The coarse values `values` (one per texel of `coarse`, texel order) interpolated at every
/// texel centre of `fine`: per axis a = (centre − coarse origin)/coarse cell − 0.5, clamped to
/// the first or last texel outside (0, n − 1) and on a one-texel axis, else between floor(a)
/// and floor(a) + 1 with weight a − floor(a).
[[nodiscard]] std::vector<double> interpolate(const TexelGrid& coarse, std::span<const double> values,
                                              const TexelGrid& fine);

}  // namespace oreth::maps::indirect
