#pragma once

#include <optional>

#include "direct/emitter.h"
#include "photometry/table.h"
#include "radiosity/mesh.h"
#include "room/build.h"

namespace oreth::radiosity::strip {

/// True when the table is a pure cosine (Lambertian) distribution: rotationally symmetric, a
/// positive first value I0 at gamma 0, and every value I_k within I0 × 1e-9 of
/// I0 × max(cos γ_k, 0).
[[nodiscard]] bool lambertian(const photometry::IntensityTable& table) noexcept;

/// scale × π × I(0, 0): the flux per metre of a cosine path (lm/m), which multiplies the
/// integrated factor of `path_factor`; 0 without a table.
[[nodiscard]] double exitance(const ::oreth::direct::Emitter& emitter) noexcept;

/// Σ over the path's segments of the point-to-polygon factor from Gauss points along each
/// segment (emitting along its frame's axis) to the patch's net region, each weighted by its
/// share of the segment's length; pieces closer to the patch centre than three times their
/// length are halved (to depth 24 at most). A point that sees some but not all of the patch's
/// probes through `room` makes the integration give up: none is returned. The illuminance is
/// `exitance` × the result / patch area.
[[nodiscard]] std::optional<double> path_factor(const ::oreth::direct::Path& path, const mesh::Patch& patch,
                                                const room::Room& room, std::vector<geom::V3>& scratch);

}  // namespace oreth::radiosity::strip
