#pragma once

#include <cstdint>
#include <vector>

#include "photometry/error.h"
#include "photometry/tokens.h"

namespace oreth::photometry {

/// The lamp-tilt data of an IES file written with TILT=INCLUDE.
struct Tilt {
    std::vector<double> angles_deg;  ///< lamp tilt angles in degrees, strictly increasing
    std::vector<double> factors;     ///< one multiplier per angle, each >= 0
    std::uint8_t geometry = 1;       ///< lamp-to-luminaire geometry: 1, 2 or 3

    friend bool operator==(const Tilt&, const Tilt&) = default;
};

namespace tilt {

/// Reads the TILT=INCLUDE block from the token stream: the geometry (1, 2 or 3, else kind range),
/// the pair count (1 to 10000, else kind size), that many strictly increasing angles, then that
/// many factors none of which is negative (kind range, "{} is negative"). Errors carry the line
/// of the offending token.
[[nodiscard]] PResult<Tilt> read(Tokens& tokens);

}  // namespace tilt

}  // namespace oreth::photometry
