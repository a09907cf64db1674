/*
 * Turns an intensity table into a two-stage direction sampler. Construction expands the C angles,
 * fills the node intensities and accumulates a flux weight per cell; a draw then picks a cell by
 * weight and refines the direction inside it by rejection. Both stages use the same intensity
 * model, linear between nodes. Nodes and cells are stored with C outermost and gamma innermost,
 * and the draw relies on that layout to decode a cell number.
 */
#include "montecarlo/table.h"

#include <algorithm>
#include <cmath>

namespace oreth::montecarlo {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kRad = kPi / 180.0;
constexpr int kMaxTries = 10'000;

// The first running sum greater than `value`, else the last entry.
std::size_t first_above(const std::vector<double>& cdf, double value) noexcept {
    // The strict comparison skips cells of zero weight: with sums 0, 2, 2, 5 a value of 0 gives
    // entry 1 and a value of 2 gives entry 3.
    const auto it = std::upper_bound(cdf.begin(), cdf.end(), value);
    if (it == cdf.end()) return cdf.size() - 1;
    return static_cast<std::size_t>(it - cdf.begin());
}

}  // namespace

std::vector<double> TableSampler::expand_c(const photometry::IntensityTable& table) {
    using photometry::Symmetry;
    std::vector<double> all;
    const Symmetry sym = table.symmetry();
    if (sym != Symmetry::Rotational) {
        for (double c : table.c_deg()) {
            switch (sym) {
                case Symmetry::Quadrant:
                    all.insert(all.end(), {c, 180.0 - c, c + 180.0, 360.0 - c});
                    break;
                case Symmetry::BilateralC0:
                    all.insert(all.end(), {c, 360.0 - c});
                    break;
                case Symmetry::BilateralC90:
                    // Mirrors about the C90 plane: 100 becomes 440 mod 360 = 80, while 90 maps to
                    // itself.
                    all.insert(all.end(), {c, std::fmod(540.0 - c, 360.0)});
                    break;
                default:
                    all.push_back(c);
                    break;
            }
        }
    }
    // Both ends are added so the cells close the circle. A rotational table has no other angles
    // and gets one C cell of 360 degrees.
    all.push_back(0.0);
    all.push_back(360.0);
    std::sort(all.begin(), all.end());
    std::vector<double> out;
    for (double c : all)
        if (out.empty() || !(std::abs(c - out.back()) <= 1e-9)) out.push_back(c);
    return out;
}

TableSampler::TableSampler(const photometry::IntensityTable& table)
    : cs_(expand_c(table)), gammas_(table.gamma_deg()) {
    const std::size_t nc = cs_.size();
    const std::size_t ng = gammas_.size();
    cos_gammas_.resize(ng);
    for (std::size_t j = 0; j < ng; ++j) cos_gammas_[j] = std::cos(gammas_[j] * kRad);
    values_.resize(nc * ng);
    // The plane at 360 wraps to 0, so both sides of the seam hold equal intensities.
    for (std::size_t k = 0; k < nc; ++k)
        for (std::size_t j = 0; j < ng; ++j) values_[k * ng + j] = table.sample(std::fmod(cs_[k], 360.0), gammas_[j]);
    if (ng < 2 || nc < 2) return;
    cdf_.reserve((nc - 1) * (ng - 1));
    double sum = 0.0;
    for (std::size_t k = 0; k + 1 < nc; ++k) {
        const double span = (cs_[k + 1] - cs_[k]) * kPi / 180.0;
        for (std::size_t j = 0; j + 1 < ng; ++j) {
            const double ga = gammas_[j] * kRad;
            const double gb = gammas_[j + 1] * kRad;
            const double ia = (values_[k * ng + j] + values_[(k + 1) * ng + j]) / 2.0;
            const double ib = (values_[k * ng + j + 1] + values_[(k + 1) * ng + j + 1]) / 2.0;
            const double d = gb - ga;
            // Integral of t sin γ, with t rising from 0 to 1 across the cell; it is the share of
            // the upper node, and the lower node gets the rest. From 0 to 90 degrees the shares
            // are about 0.637 and 0.363.
            const double s = (std::sin(gb) - d * std::cos(gb) - std::sin(ga)) / d;
            const double integral = ia * (std::cos(ga) - std::cos(gb) - s) + ib * s;
            // Clamping at zero keeps the running sums from falling, which the binary search needs.
            sum += span * std::max(integral, 0.0);
            cdf_.push_back(sum);
        }
    }
}

Angles TableSampler::draw(Stream& stream) const noexcept {
    const std::size_t ng = gammas_.size();
    const std::size_t cell = first_above(cdf_, stream.uniform() * cdf_.back());
    // Undoes the push order of the constructor: with 4 gamma angles, cell 7 is k = 2, j = 1.
    const std::size_t k = cell / (ng - 1);
    const std::size_t j = cell % (ng - 1);
    const double ca = cs_[k], cb = cs_[k + 1];
    const double ga = gammas_[j], gb = gammas_[j + 1];
    const double cos_a = cos_gammas_[j], cos_b = cos_gammas_[j + 1];
    const double v00 = values_[k * ng + j], v10 = values_[(k + 1) * ng + j];
    const double v01 = values_[k * ng + j + 1], v11 = values_[(k + 1) * ng + j + 1];
    const double imax = std::max({v00, v10, v01, v11});
    for (int t = 0; t < kMaxTries; ++t) {
        // Uniform in the cosine means uniform in solid angle, so sin γ needs no part in the
        // rejection test. The clamp keeps acos within its domain.
        const double cg = std::clamp(cos_a - stream.uniform() * (cos_a - cos_b), -1.0, 1.0);
        const double g = std::acos(cg) * (180.0 / kPi);
        const double s = ga < gb ? std::clamp((g - ga) / (gb - ga), 0.0, 1.0) : 0.0;
        const double v = stream.uniform();
        const double lhs = stream.uniform() * imax;
        const double rhs = (1.0 - v) * (1.0 - s) * v00 + v * (1.0 - s) * v10 + (1.0 - v) * s * v01 + v * s * v11;
        // Equality accepts, so a cell whose four nodes are zero ends on the first try.
        if (lhs <= rhs) return {ca + v * (cb - ca), g};
    }
    return {(ca + cb) / 2.0, (ga + gb) / 2.0};
}

}  // namespace oreth::montecarlo
