#pragma once

#include <optional>

#include "results/types.h"

namespace oreth::results::round {

/// v to 2, 3, 4 or 6 decimals: round(v × 10^d) ÷ 10^d, halves away from zero. NaN and
/// infinities stay as they are, and so does a finite value whose product would overflow.
[[nodiscard]] double to2(double v) noexcept;
[[nodiscard]] double to3(double v) noexcept;
[[nodiscard]] double to4(double v) noexcept;
[[nodiscard]] double to6(double v) noexcept;

/// The statistics of both members of the series: u0 and ud (when present) to 4 decimals,
/// avg, min and max to 2; points unchanged.
void series_stats(Series<Stats>& s) noexcept;

/// The whole result rounded for output; every field rounded once, to its own precision.
[[nodiscard]] SpaceResult rounded(SpaceResult r);

}  // namespace oreth::results::round
