#include "photometry/sample.h"

#include <algorithm>
#include <cmath>

namespace oreth::photometry {

namespace sample {

Cell locate(std::span<const double> axis, std::optional<double> step, double angle) noexcept {
    const std::size_t n = axis.size();
    if (n < 2) return {};
    const double top = static_cast<double>(n - 2);
    std::size_t i = 0;
    if (step) {
        // Clamp in floating point before the conversion: the quotient may be huge or negative.
        double k = std::floor((angle - axis[0]) / *step);
        if (!(k > 0.0)) k = 0.0;
        if (k > top) k = top;
        i = static_cast<std::size_t>(k);
    } else {
        const auto above = std::upper_bound(axis.begin(), axis.end(), angle);
        const auto count = static_cast<std::size_t>(above - axis.begin());
        i = count == 0 ? 0 : std::min(count - 1, n - 2);
    }
    double t = (angle - axis[i]) / (axis[i + 1] - axis[i]);
    if (!(t > 0.0)) t = 0.0;
    if (t > 1.0) t = 1.0;
    return {i, t};
}

double fold_c(Symmetry symmetry, double c) noexcept {
    if (!std::isfinite(c)) return 0.0;
    c = std::fmod(c, 360.0);
    if (c < 0.0) c += 360.0;
    switch (symmetry) {
        case Symmetry::Quadrant:
            if (c > 180.0) c = 360.0 - c;
            if (c > 90.0) c = 180.0 - c;
            break;
        case Symmetry::BilateralC0:
            if (c > 180.0) c = 360.0 - c;
            break;
        case Symmetry::BilateralC90:
            if (c < 90.0) c = 180.0 - c;
            if (c > 270.0) c = 540.0 - c;
            break;
        case Symmetry::Rotational:
        case Symmetry::Full: break;
    }
    return c;
}

}  // namespace sample

double IntensityTable::sample(double c, double gamma) const noexcept {
    if (!std::isfinite(gamma)) gamma = 0.0;
    if (gamma < 0.0) gamma = 0.0;
    if (gamma > 180.0) gamma = 180.0;
    const std::size_t ng = gamma_deg_.size();
    if (ng == 0 || c_deg_.empty()) return 0.0;
    if (gamma < gamma_deg_.front() - 1e-9 || gamma > gamma_deg_.back() + 1e-9) return 0.0;

    const sample::Cell g = sample::locate(gamma_deg_, gamma_step_, gamma);
    const std::size_t g1 = ng > 1 ? g.index + 1 : g.index;
    auto at = [&](std::size_t plane) {
        const double* v = values_.data() + plane * ng;
        return v[g.index] + g.t * (v[g1] - v[g.index]);
    };
    if (symmetry_ == Symmetry::Rotational) return at(0);

    c = sample::fold_c(symmetry_, c);
    const std::size_t nc = c_deg_.size();
    std::size_t lower = 0;
    std::size_t upper = 0;
    double f = 0.0;
    const double last = c_deg_.back();
    if (symmetry_ == Symmetry::Full && c > last + 1e-9) {
        lower = nc - 1;
        upper = 0;
        f = (c - last) / (360.0 - last);
        if (!(f > 0.0)) f = 0.0;
        if (f > 1.0) f = 1.0;
    } else if (nc > 1) {
        const sample::Cell cc = sample::locate(c_deg_, c_step_, c);
        lower = cc.index;
        upper = cc.index + 1;
        f = cc.t;
    }
    const double a = at(lower);
    const double b = at(upper);
    return a + f * (b - a);
}

}  // namespace oreth::photometry
