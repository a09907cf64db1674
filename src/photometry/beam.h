#pragma once

#include <optional>

#include "json/writer.h"

#include "photometry/table.h"

namespace oreth::photometry {

/// Beam (half-peak) and field (tenth-peak) angles in degrees in the planes C0-C180 and C90-C270;
/// each absent when the measurement finds no angle.
struct BeamSpread {
    std::optional<double> beam_c0_deg;
    std::optional<double> beam_c90_deg;
    std::optional<double> field_c0_deg;
    std::optional<double> field_c90_deg;

    /// Writes the member "spread": {"beamC0Deg", "beamC90Deg", "fieldC0Deg", "fieldC90Deg"} into the
    /// writer's open object; absent or non-finite angles are written as null.
    void serialize_spread_field(json::Writer& out) const;

    friend bool operator==(const BeamSpread&, const BeamSpread&) = default;
};

namespace beam {

/// The full angle in degrees, in the vertical plane through C-plane `c_deg` and its opposite
/// C + 180, over which the intensity stays at or above `fraction` of that plane's peak (sampled
/// every 0.005 degrees from -180 to 180, crossings interpolated linearly). Absent when the plane
/// is dark, when the peak lies at -180, or when the intensity does not fall below the threshold on
/// both sides. Allocates one scratch list of 72 001 doubles.
[[nodiscard]] std::optional<double> spread_angle(const IntensityTable& table, double c_deg, double fraction);

/// The four angles of `BeamSpread` for one table (unrounded).
[[nodiscard]] BeamSpread spread(const IntensityTable& table);

}  // namespace beam

}  // namespace oreth::photometry
