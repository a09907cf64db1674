/*
 * Makes the planes of a table agree at the poles, where every C angle means the same direction.
 * Each plane is weighted by half the distance to its neighbours, and the weighted mean is written
 * back over the given values in place.
 */
#include "photometry/pole.h"

#include <cmath>
#include <vector>

namespace oreth::photometry::pole {

namespace {

void average_row(std::span<const double> weight, double weight_sum, std::size_t n_gamma, std::size_t j,
                 std::span<double> values) {
    double sum = 0.0;
    for (std::size_t i = 0; i < weight.size(); ++i) sum += weight[i] * values[i * n_gamma + j];
    const double mean = sum / weight_sum;
    for (std::size_t i = 0; i < weight.size(); ++i) values[i * n_gamma + j] = mean;
}

}  // namespace

void average_poles(Symmetry symmetry, std::span<const double> c_deg, std::span<const double> gamma_deg,
                   std::span<double> values) {
    const std::size_t nc = c_deg.size();
    const std::size_t ng = gamma_deg.size();
    if (nc <= 1 || ng == 0 || values.size() < nc * ng) return;

    std::vector<double> weight(nc, 0.0);
    for (std::size_t i = 0; i < nc; ++i) {
        if (i > 0) weight[i] += 0.5 * (c_deg[i] - c_deg[i - 1]);
        if (i + 1 < nc) weight[i] += 0.5 * (c_deg[i + 1] - c_deg[i]);
    }
    // The gap back to C0 is split between the last and first plane: with planes 0, 90, 180 and 270
    // each ends up with weight 90. A last plane at 360 leaves no gap.
    if (symmetry == Symmetry::Full && c_deg[nc - 1] < 359.999999999) {
        const double gap = 360.0 - c_deg[nc - 1];
        weight[nc - 1] += 0.5 * gap;
        weight[0] += 0.5 * gap;
    }
    double weight_sum = 0.0;
    for (double w : weight) weight_sum += w;
    if (!(weight_sum > 0.0)) return;

    if (std::fabs(gamma_deg[0]) <= 1e-9) average_row(weight, weight_sum, ng, 0, values);
    if (std::fabs(gamma_deg[ng - 1] - 180.0) <= 1e-9) average_row(weight, weight_sum, ng, ng - 1, values);
}

}  // namespace oreth::photometry::pole
