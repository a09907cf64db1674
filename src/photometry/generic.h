#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "photometry/error.h"
#include "photometry/table.h"

namespace oreth::photometry {

/// A built-in distribution shape; the order is the numbering.
enum class GenericProfile : std::uint8_t {
    CosinePower,
    Lambertian,
    Batwing,
    Washer,
    UpDown,
    Pendant,
    Step,
    Picture,
    Cabinet,
    LineWasher,
};

inline constexpr std::size_t generic_profile_count = 10;

/// The profile's name: "cosine-power", "lambertian", "batwing", "washer", "up-down", "pendant",
/// "step", "picture", "cabinet", "line-washer" (also its JSON name).
[[nodiscard]] std::string_view profile_name(GenericProfile profile) noexcept;

/// A generated distribution: its table (1000 lm), the cosine exponent of its main lobe (1 for
/// lambertian, the batwing exponent for batwing) and the tilt of the lobe in degrees.
struct Generic {
    IntensityTable table;
    double exponent = 0.0;
    double kick_deg = 0.0;
};

namespace generic {

/// Generates the profile's table for a full half-peak beam angle in degrees. A beam angle that is
/// not finite or outside the profile's range fails with kind range, field "beamDeg" and no line;
/// errors of the table itself are passed through.
[[nodiscard]] PResult<Generic> generate(GenericProfile profile, double beam_deg);

/// The error of a rejected beam: kind range, field "beamDeg", no line, message "{beam}: {rule}".
[[nodiscard]] PhotometryError beam_error(std::string_view rule, double beam_deg);

/// Gamma angles i x 180 / n for i = 0..n, n = ceil(180 / min(beam / 40, 0.5)): a step of at most
/// 0.5 degrees and at most a fortieth of the beam. `beam_deg` must be finite and positive.
[[nodiscard]] std::vector<double> gamma_grid(double beam_deg);

/// The exponent p of cos^p whose half-peak angle is half of `beam_deg`: -ln 2 / ln cos(beam / 2).
[[nodiscard]] double exponent_for(double beam_deg);

namespace updown {
/// Passes a finite beam within 10-170 degrees; else the beam error "{name} beams run 10-170°".
[[nodiscard]] PResult<base::Unit> check(std::string_view name, double beam_deg);
}  // namespace updown

namespace kicked {
/// The table of a cos^p lobe tilted by `kick_deg` toward C-plane `plane_deg`, over the 73 planes
/// first_c + 2.5 i (i = 0..71) and first_c + 180 and the gamma grid of `beam_deg`; nothing below
/// the horizontal is lit from above it, and with `back_cut` nothing on the far side of the plane
/// across `plane_deg`.
[[nodiscard]] PResult<IntensityTable> table(double kick_deg, double plane_deg, bool back_cut, double p,
                                            Symmetry symmetry, double beam_deg, double first_c_deg);
}  // namespace kicked

namespace batwing {
/// The k of cos^p(g) (1 + k sin^2 g) whose off-axis peak is 1.5 times its axis value.
[[nodiscard]] double k_for(double p);
/// The peak angle in radians of cos^p(g) (1 + k sin^2 g).
[[nodiscard]] double peak_angle(double p, double k);
/// The angle in radians beyond the peak where the batwing of exponent `p` falls to half its peak.
[[nodiscard]] double half_angle(double p);
}  // namespace batwing

}  // namespace generic

}  // namespace oreth::photometry
