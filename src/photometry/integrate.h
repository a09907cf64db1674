#pragma once

#include <span>

#include "photometry/table.h"

namespace oreth::photometry::integrate {

/// Luminous flux in lumens emitted over the whole sphere by a distribution in candela (or in lumens
/// per 1000 lm for candela per 1000 lm): linear in gamma between gamma angles (integrated exactly
/// against sin gamma), trapezoidal in C between planes, times the repeats of the stored planes
/// around the axis. Angles in degrees; `values` holds nC x nG entries, plane by plane (the caller
/// guarantees the layout).
[[nodiscard]] double flux(Symmetry symmetry, std::span<const double> c_deg, std::span<const double> gamma_deg,
                          std::span<const double> values);

}  // namespace oreth::photometry::integrate
