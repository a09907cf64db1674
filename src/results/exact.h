#pragma once

#include <span>
#include <vector>

#include "results/types.h"

namespace oreth::results {

/// The maintained-exact light of one space: illuminances with the lamp and luminaire factors on
/// the emitted light and the room surface factor on the reflectances.
struct ExactLight {
    std::vector<double> values;  ///< maintained-exact illuminance per receiver, receiver order (lx)
    std::vector<double> patch;   ///< maintained-exact total illuminance per patch, patch order (lx)
    double lamp_factor = 1.0;    ///< llmf × lsf × lmf
    double rsmf = 1.0;           ///< the room surface maintenance factor

    /// lampFactor = (llmf × lsf) × lmf; values[i] = lampFactor × (direct[i] + reflected[i]) over
    /// the shorter list; patch′[i] = lampFactor × patch[i]. `reflected` and `patch` come from the
    /// solve with the reflectances × rsmf.
    [[nodiscard]] static ExactLight make(double llmf, double lsf, double lmf, double rsmf,
                                         std::span<const double> direct, std::span<const double> reflected,
                                         std::span<const double> patch);

    /// The same from a record with the fields llmf, lsf, lmf and rsmf (the space's maintenance).
    template <class Factors>
    [[nodiscard]] static ExactLight make(const Factors& m, std::span<const double> direct,
                                         std::span<const double> reflected, std::span<const double> patch) {
        return make(m.llmf, m.lsf, m.lmf, m.rsmf, direct, reflected, patch);
    }
};

namespace exact {

/// A maintained-exact grid: each cell in index order takes the next unused value when it is
/// masked and a value is left, else it is absent; the statistics cover the whole `values` list.
[[nodiscard]] ExactGrid grid(const std::vector<bool>& mask, std::span<const double> values);

}  // namespace exact

}  // namespace oreth::results
