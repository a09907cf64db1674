/*
 * Integrates a distribution over the sphere in two stages: each plane is reduced to one number
 * along gamma, then these numbers are summed over C and multiplied for the planes that symmetry
 * leaves out. Rotational tables skip the second stage.
 */
#include "photometry/integrate.h"

#include <cassert>
#include <cmath>
#include <numbers>
#include <vector>

namespace oreth::photometry::integrate {

namespace {

constexpr double rad_per_deg = std::numbers::pi / 180.0;

/// Gamma angles in radians with their cosines and sines, each computed once for all planes.
struct GammaAxis {
    // Parallel arrays, one entry per gamma angle.
    std::vector<double> g, cos_g, sin_g;

    explicit GammaAxis(std::span<const double> gamma_deg) {
        g.reserve(gamma_deg.size());
        cos_g.reserve(gamma_deg.size());
        sin_g.reserve(gamma_deg.size());
        for (double d : gamma_deg) {
            const double r = d * rad_per_deg;
            g.push_back(r);
            cos_g.push_back(std::cos(r));
            sin_g.push_back(std::sin(r));
        }
    }

    /// The integral of the linearly interpolated row times sin gamma over all bands.
    [[nodiscard]] double band_integral(std::span<const double> row) const {
        double sum = 0.0;
        for (std::size_t j = 0; j + 1 < g.size(); ++j) {
            const double dg = g[j + 1] - g[j];
            // With g0 and g1 as the band's ends, the first term integrates the constant part and
            // the second the slope, using the integral of (g - g0) sin g = sin g1 - sin g0 - dg
            // cos g1. A constant row of 1 over 0–180 sums to 2. Gamma angles must differ, as `dg`
            // is a divisor.
            sum += row[j] * (cos_g[j] - cos_g[j + 1]) +
                   (row[j + 1] - row[j]) / dg * (sin_g[j + 1] - sin_g[j] - dg * cos_g[j + 1]);
        }
        return sum;
    }
};

}  // namespace

double flux(Symmetry symmetry, std::span<const double> c_deg, std::span<const double> gamma_deg,
            std::span<const double> values) {
    const std::size_t nc = c_deg.size();
    const std::size_t ng = gamma_deg.size();
    assert(values.size() >= nc * ng);
    if (nc == 0 || ng < 2) return 0.0;
    const GammaAxis axis(gamma_deg);
    auto row = [&](std::size_t i) { return values.subspan(i * ng, ng); };

    // The factor is 2 pi, the full turn in C; only the first row is read.
    if (symmetry == Symmetry::Rotational) return 6.283185307179586 * axis.band_integral(row(0));

    std::vector<double> plane(nc);
    for (std::size_t i = 0; i < nc; ++i) plane[i] = axis.band_integral(row(i));
    double sum = 0.0;
    for (std::size_t i = 0; i + 1 < nc; ++i)
        sum += (c_deg[i + 1] - c_deg[i]) * rad_per_deg * 0.5 * (plane[i] + plane[i + 1]);

    double multiplier = 1.0;
    switch (symmetry) {
        // Planes 0–90 cover a quarter turn: a constant 1 sums to pi there, and times 4 gives the
        // sphere's 4 pi.
        case Symmetry::Quadrant: multiplier = 4.0; break;
        case Symmetry::BilateralC0:
        case Symmetry::BilateralC90: multiplier = 2.0; break;
        case Symmetry::Full:
            // Closes the circle from the last plane back to the first, for example from 270 to
            // 360. A table that already ends at 360 has no gap, and the tolerance absorbs
            // rounding.
            if (c_deg[nc - 1] < 359.999999999)
                sum += (360.0 - c_deg[nc - 1]) * rad_per_deg * 0.5 * (plane[nc - 1] + plane[0]);
            break;
        case Symmetry::Rotational: break;
    }
    return sum * multiplier;
}

}  // namespace oreth::photometry::integrate
