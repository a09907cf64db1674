#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "photometry/error.h"
#include "photometry/table.h"
#include "photometry/tokens.h"

namespace oreth::photometry::ldt_planes {

/// The indices into the C angles of the planes a file with symmetry indicator `isym` stores, in
/// file order: all (0), plane 0 (1), C0 to C180 (2), C270 through C0 to C90 (3), C0 to C90 (4).
/// Fails with kind plane_count at field "mc", line 4, when Mc does not fit the indicator, and at
/// field "cAngles" when the stored range does not start and end at the indicator's planes.
[[nodiscard]] PResult<std::vector<std::size_t>> stored_planes(std::int64_t isym, const std::vector<Num>& c_angles);

/// Builds the table of a EULUMDAT file from its stored planes: the gamma angles must run from 0
/// to at most 180 (else kind plane_count, field "gammaAngles"); the symmetry follows Isym, Isym 3
/// is turned into C90 to C270; every intensity is multiplied by `scale`. Table errors keep kind,
/// line and message, with the field prefixed "ldt.".
[[nodiscard]] PResult<IntensityTable> build_table(double scale, std::int64_t isym, const std::vector<Num>& c_angles,
                                                  const std::vector<Num>& gamma_angles,
                                                  const std::vector<std::size_t>& stored,
                                                  std::vector<double> intensities);

}  // namespace oreth::photometry::ldt_planes
