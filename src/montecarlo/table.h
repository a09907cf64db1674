#pragma once

#include <cstddef>
#include <vector>

#include "montecarlo/stream.h"
#include "photometry/table.h"

namespace oreth::montecarlo {

/// A direction drawn from a light's intensity distribution, in its photometric angles (degrees).
struct Angles {
    double c_deg = 0.0;
    double gamma_deg = 0.0;
};

/// The direction table of one intensity distribution: the C angles expanded to the full circle,
/// the intensity at every (C, gamma) node, and the running sum of the cells' flux weights.
/// Built once per run and then only read; any number of threads may draw from one.
class TableSampler {
public:
    /// The sampler of `table` (which needs at least two gamma angles to have any cell): C angles
    /// by its symmetry (rotational: 0 and 360; quadrant: c, 180 − c, c + 180, 360 − c;
    /// bilateral C0: c, 360 − c; bilateral C90: c, (540 − c) mod 360; full: c), with 0 and 360,
    /// sorted, angles within 1e-9 of the last kept one dropped; node k·G + j sampled at
    /// (cs[k] mod 360, gammas[j]); cell (k, j) weighted by its C span in radians × the integral
    /// of I sin γ over its gamma span with I linear in gamma between the C planes' means.
    explicit TableSampler(const photometry::IntensityTable& table);

    /// Draws a direction: a cell by its weight (one draw, binary search for the first running sum
    /// above it, else the last cell), then within the cell by rejection against the largest of its
    /// four nodes on the bilinear intensity, gamma uniform in solid angle and C uniform, three
    /// draws per try, at most 10 000 tries (then the cell's centre). Allocates nothing. Only for a
    /// `drawable` sampler.
    [[nodiscard]] Angles draw(Stream& stream) const noexcept;

    /// The expanded C angles, degrees, ascending from 0 to 360.
    [[nodiscard]] const std::vector<double>& cs() const noexcept { return cs_; }
    /// The gamma angles, degrees, ascending.
    [[nodiscard]] const std::vector<double>& gammas() const noexcept { return gammas_; }
    /// Node intensities, candela per 1000 lm: entry k·G + j at (cs[k], gammas[j]).
    [[nodiscard]] const std::vector<double>& values() const noexcept { return values_; }
    /// Running sums of the cell weights, cell q = k·(G − 1) + j.
    [[nodiscard]] const std::vector<double>& cdf() const noexcept { return cdf_; }
    /// Whether there is a cell to draw from (at least two gamma angles).
    [[nodiscard]] bool drawable() const noexcept { return !cdf_.empty(); }

    /// The C angles of a table expanded to the full circle by its symmetry.
    [[nodiscard]] static std::vector<double> expand_c(const photometry::IntensityTable& table);

private:
    std::vector<double> cs_;
    std::vector<double> gammas_;
    std::vector<double> cos_gammas_;  // cos of each gamma angle
    std::vector<double> values_;
    std::vector<double> cdf_;
};

}  // namespace oreth::montecarlo
