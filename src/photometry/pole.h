#pragma once

#include <span>

#include "photometry/table.h"

namespace oreth::photometry::pole {

/// Replaces the values at gamma 0 (when the first gamma angle is 0 within 1e-9) and at gamma 180
/// (when the last is 180 within 1e-9) in every plane by their mean over the planes, each plane
/// weighted by the C range it stands for (for full symmetry including its share of the wrap gap).
/// Does nothing with fewer than two planes. `values` holds nC x nG entries, plane by plane.
void average_poles(Symmetry symmetry, std::span<const double> c_deg, std::span<const double> gamma_deg,
                   std::span<double> values);

}  // namespace oreth::photometry::pole
