#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "photometry/table.h"

namespace oreth::photometry::sample {

/// A place between two neighbouring angles of an axis: the lower index and the fraction 0..1
/// toward the next one.
struct Cell {
    std::size_t index = 0;
    double t = 0.0;
};

/// The cell of `angle` on a strictly increasing axis of at least one angle: through `step` (one
/// division) when the axis is evenly spaced, else by halving; the index is at most count - 2 and
/// the fraction is clamped to 0..1. With one angle the cell is 0 with fraction 0.
[[nodiscard]] Cell locate(std::span<const double> axis, std::optional<double> step, double angle) noexcept;

/// C in degrees folded into the stored C range of `symmetry` (a non-finite C becomes 0).
[[nodiscard]] double fold_c(Symmetry symmetry, double c_deg) noexcept;

/// A table read along one C: `at(gamma)` gives `table.sample(c_deg, gamma)` bit for bit, with the C
/// fold and plane pair found once. Holds pointers into the table, which must outlive it.
class PlaneSampler {
public:
    PlaneSampler(const IntensityTable& table, double c_deg) noexcept;
    /// Intensity in candela per 1000 lm at gamma `gamma_deg` (any double) in this C.
    [[nodiscard]] double at(double gamma_deg) const noexcept;

private:
    const double* gamma_;
    const double* values_;
    std::size_t ng_;
    std::optional<double> gamma_step_;
    std::size_t lower_ = 0;
    std::size_t upper_ = 0;
    double f_ = 0.0;
    bool rotational_ = false;
};

}  // namespace oreth::photometry::sample
