#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "photometry/error.h"

namespace oreth::photometry {

/// Which C-planes a table stores and how the others follow from them; the order is the numbering.
enum class Symmetry : std::uint8_t {
    Rotational,    ///< exactly one plane; every C uses it
    Quadrant,      ///< C0 to C90, mirrored about C0-C180 and about C90-C270
    BilateralC0,   ///< C0 to C180, mirrored about the C0-C180 plane
    BilateralC90,  ///< C90 to C270, mirrored about the C90-C270 plane
    Full,          ///< from C0 up to at most C360; the gap after the last plane is bridged to C0
};

inline constexpr std::size_t symmetry_count = 5;

/// The symmetry's name in messages: "Rotational", "Quadrant", "BilateralC0", "BilateralC90", "Full".
[[nodiscard]] std::string_view message_name(Symmetry s) noexcept;

/// Luminous intensity in candela per 1000 lumens over C-plane and gamma angles in degrees.
///
/// Only `IntensityTable::make` fills one, so every non-empty table holds its invariants: finite angles,
/// C within 0-360 and gamma within 0-180 (1e-9 tolerance), both strictly increasing, at least one
/// C-plane fitting the symmetry and at least two gamma angles, nC x nG finite non-negative values
/// that integrate to 1000 lm, and equal values across planes at the poles. A table never changes
/// after it is built and may be read from any number of threads.
class IntensityTable {
public:
    /// An empty table (no planes) that samples as 0 everywhere; a placeholder only.
    IntensityTable() = default;

    /// Validates the axes and values (in candela or candela per 1000 lm, plane by plane: plane i at
    /// gamma j is entry i * nG + j), averages the poles, integrates the flux and rescales the
    /// values to 1000 lm. Fails with the first failed check as a `PhotometryError` without a line
    /// (fields "cDeg", "gammaDeg" or "candela").
    [[nodiscard]] static PResult<IntensityTable> make(Symmetry symmetry, std::vector<double> c_deg,
                                                      std::vector<double> gamma_deg, std::vector<double> values);

    /// Intensity in candela per 1000 lm toward C-plane `c_deg` at gamma `gamma_deg` (any doubles):
    /// C folded into the stored range by the symmetry, bilinear between the stored nodes, 0 outside
    /// the stored gamma range. Never fails and never allocates; the result is >= 0.
    [[nodiscard]] double sample(double c_deg, double gamma_deg) const noexcept;

    [[nodiscard]] Symmetry symmetry() const noexcept { return symmetry_; }
    /// C-plane angles in degrees, strictly increasing.
    [[nodiscard]] const std::vector<double>& c_deg() const noexcept { return c_deg_; }
    /// Gamma angles in degrees, strictly increasing, at least two.
    [[nodiscard]] const std::vector<double>& gamma_deg() const noexcept { return gamma_deg_; }
    /// Intensities in candela per 1000 lm, plane by plane (plane i at gamma j is entry i * nG + j).
    [[nodiscard]] const std::vector<double>& values() const noexcept { return values_; }
    /// Luminous flux in lumens of the values as given (after pole averaging, before rescaling).
    [[nodiscard]] double flux() const noexcept { return flux_; }
    /// Whether some light leaves above the horizontal.
    [[nodiscard]] bool upward() const noexcept { return upward_; }
    /// The common spacing of the C angles when they are evenly spaced.
    [[nodiscard]] std::optional<double> c_step() const noexcept { return c_step_; }
    /// The common spacing of the gamma angles when they are evenly spaced.
    [[nodiscard]] std::optional<double> gamma_step() const noexcept { return gamma_step_; }

    friend bool operator==(const IntensityTable&, const IntensityTable&) = default;

private:
    Symmetry symmetry_{};
    std::vector<double> c_deg_;
    std::vector<double> gamma_deg_;
    std::vector<double> values_;
    double flux_ = 0.0;
    bool upward_ = false;
    std::optional<double> c_step_;
    std::optional<double> gamma_step_;
};

namespace table {

/// Checks one angle list: not empty (kind size, "no angles"), then each angle in order within
/// 0..`max_deg` (1e-9 tolerance, kind range) and above its predecessor (kind non_monotonic).
/// Errors carry `field` and no line.
[[nodiscard]] PResult<base::Unit> check_axis(std::string_view field, std::span<const double> angles, double max_deg);

/// The common step (last - first) / (count - 1) when there are at least two angles and every
/// angle lies within 1e-9 of first + step * index, and the step is positive; else nothing.
[[nodiscard]] std::optional<double> uniform_step(std::span<const double> angles) noexcept;

}  // namespace table

}  // namespace oreth::photometry
