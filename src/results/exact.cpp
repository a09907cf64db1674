/*
 * Applies maintenance factors to light that is already solved, and spreads a packed value list
 * over a masked grid. The factors for lamp and luminaire scale the results here, while rsmf is
 * just recorded, as the caller has used it in the solve.
 */
#include "results/exact.h"

#include <algorithm>

namespace oreth::results {

ExactLight ExactLight::make(double llmf, double lsf, double lmf, double rsmf, std::span<const double> direct,
                            std::span<const double> reflected, std::span<const double> patch) {
    ExactLight e;
    e.lamp_factor = (llmf * lsf) * lmf;
    e.rsmf = rsmf;
    const std::size_t n = std::min(direct.size(), reflected.size());
    e.values.resize(n);
    for (std::size_t i = 0; i < n; ++i) e.values[i] = e.lamp_factor * (direct[i] + reflected[i]);
    e.patch.resize(patch.size());
    for (std::size_t i = 0; i < patch.size(); ++i) e.patch[i] = e.lamp_factor * patch[i];
    return e;
}

namespace exact {

ExactGrid grid(const std::vector<bool>& mask, std::span<const double> values) {
    ExactGrid g;
    g.values.resize(mask.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        // A mask of on, off, on with values 5 and 7 gives 5, absent, 7.
        if (mask[i] && next < values.size()) g.values[i] = values[next++];
    }
    g.stats = stats::of(values);
    return g;
}

}  // namespace exact

}  // namespace oreth::results
