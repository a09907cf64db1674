#pragma once

#include <optional>

#include "geom/poly2.h"

namespace oreth::glare::guth {

/// The angles of a source in an observer's field of view, degrees.
struct Angles {
    double sigma = 0.0;  ///< between the line of sight and the direction to the source
    double tau = 0.0;    ///< of the source's offset across the line of sight, from the vertical
};

/// The angles of source point `s` seen from `eye` looking along the horizontal part of `view`:
/// none when the source coincides with the eye, the view has no horizontal part, the source is
/// not above eye level, or it lies 90° or more off the line of sight.
[[nodiscard]] std::optional<Angles> observer_angles(const geom::V3& eye, const geom::V3& view,
                                                    const geom::V3& s) noexcept;

/// The Guth position index of a source at angles (σ, τ) in degrees:
/// exp(σ(35.2 − 0.31889τ − 1.22e^(−2τ/9))·10⁻³ + σ²(21 + 0.26667τ − 0.002963τ²)·10⁻⁵).
[[nodiscard]] double position_index(double sigma, double tau) noexcept;

}  // namespace oreth::glare::guth
