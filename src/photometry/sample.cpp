/*
 * Reads intensities between the stored angles of a table. An angle pair is turned into a gamma
 * cell and a pair of C planes with a fraction each; both planes are interpolated along gamma, then
 * the two results along C. `fold_c` first brings C into the stored range, and `find_cell` does the
 * search on either axis. `IntensityTable::sample` does all this per call, while `PlaneSampler`
 * settles the C part in its constructor and leaves the gamma part to `at`.
 */
#include "photometry/sample.h"

#include <algorithm>
#include <cmath>

namespace oreth::photometry {

namespace sample {

namespace {

/// The body of `locate`, inlined into `sample` so that the C and gamma cells are found side by side.
inline __attribute__((always_inline)) Cell find_cell(const double* axis, std::size_t n, const std::optional<double>& step,
                                                     double angle) noexcept {
    if (n < 2) return {};
    const double top = static_cast<double>(n - 2);
    std::size_t i = 0;
    if (step) {
        // Clamped in floating point before the conversion (the quotient may be huge or negative);
        // truncating a value in 0..top is its floor.
        double k = (angle - axis[0]) / *step;
        // Written as a negation so that a NaN quotient also becomes 0 and never reaches the
        // integer conversion.
        if (!(k > 0.0)) k = 0.0;
        if (k > top) k = top;
        i = static_cast<std::size_t>(k);
    } else {
        // The last angle <= `angle` (0 when there is none), by a branch-free halving.
        std::size_t len = n;
        // On the axis 0, 10, 25, 90 with angle 30, half = 2 moves i to 2 since 25 <= 30; then half
        // = 1 tests 90 and leaves i at 2.
        while (len > 1) {
            const std::size_t half = len / 2;
            if (axis[i + half] <= angle) i += half;
            len -= half;
        }
        // An angle at or beyond the last node would give n - 1, and `axis[i + 1]` would read past
        // the end; one cell lower, the fraction becomes 1 instead.
        i = std::min(i, n - 2);
    }
    double t = (angle - axis[i]) / (axis[i + 1] - axis[i]);
    if (!(t > 0.0)) t = 0.0;
    if (t > 1.0) t = 1.0;
    return {i, t};
}

}  // namespace

Cell locate(std::span<const double> axis, std::optional<double> step, double angle) noexcept {
    return find_cell(axis.data(), axis.size(), step, angle);
}

double fold_c(Symmetry symmetry, double c) noexcept {
    if (!std::isfinite(c)) return 0.0;
    // fmod leaves an angle already in 0..360 unchanged; skip its cost on that common path.
    if (!(c >= 0.0 && c < 360.0)) {
        c = std::fmod(c, 360.0);
        if (c < 0.0) c += 360.0;
    }
    switch (symmetry) {
        case Symmetry::Quadrant:
            // The order matters, as the second mirror expects an angle of at most 180: 200 becomes
            // 160, then 20.
            if (c > 180.0) c = 360.0 - c;
            if (c > 90.0) c = 180.0 - c;
            break;
        case Symmetry::BilateralC0:
            if (c > 180.0) c = 360.0 - c;
            break;
        case Symmetry::BilateralC90:
            // At most one of the two mirrors applies: 30 becomes 150 and 300 becomes 240.
            if (c < 90.0) c = 180.0 - c;
            if (c > 270.0) c = 540.0 - c;
            break;
        case Symmetry::Rotational:
        case Symmetry::Full: break;
    }
    return c;
}

}  // namespace sample

namespace sample {

PlaneSampler::PlaneSampler(const IntensityTable& table, double c) noexcept
    : gamma_(table.gamma_deg().data()),
      values_(table.values().data()),
      ng_(table.gamma_deg().size()),
      gamma_step_(table.gamma_step()) {
    const auto& cs = table.c_deg();
    const std::size_t nc = cs.size();
    if (ng_ == 0 || nc == 0) {
        ng_ = 0;
        return;
    }
    rotational_ = table.symmetry() == Symmetry::Rotational;
    // Leaves both plane indices at 0; `at` reads the single row without using them.
    if (rotational_) return;
    c = fold_c(table.symmetry(), c);
    const double last = cs.back();
    // Past the last plane of a full table the neighbour is plane 0 at 360°. With the last plane at
    // 270, C = 315 gives a fraction of 45 / 90 = 0.5.
    if (table.symmetry() == Symmetry::Full && c > last + 1e-9) {
        lower_ = nc - 1;
        upper_ = 0;
        f_ = (c - last) / (360.0 - last);
        if (!(f_ > 0.0)) f_ = 0.0;
        if (f_ > 1.0) f_ = 1.0;
    } else if (nc > 1) {
        const Cell cell = find_cell(cs.data(), nc, table.c_step(), c);
        lower_ = cell.index;
        upper_ = cell.index + 1;
        f_ = cell.t;
    }
}

double PlaneSampler::at(double gamma) const noexcept {
    if (ng_ == 0) return 0.0;
    if (!std::isfinite(gamma)) gamma = 0.0;
    if (gamma < 0.0) gamma = 0.0;
    if (gamma > 180.0) gamma = 180.0;
    // Outside the stored gamma range the light is 0, not the value of the nearest end; the slack
    // keeps rounding from darkening the end angles themselves.
    if (gamma < gamma_[0] - 1e-9 || gamma > gamma_[ng_ - 1] + 1e-9) return 0.0;

    const Cell g = find_cell(gamma_, ng_, gamma_step_, gamma);
    const std::size_t g1 = ng_ > 1 ? g.index + 1 : g.index;
    auto row = [&](std::size_t plane) {
        const double* v = values_ + plane * ng_;
        return v[g.index] + g.t * (v[g1] - v[g.index]);
    };
    if (rotational_) return row(0);
    const double a = row(lower_);
    const double b = row(upper_);
    return a + f_ * (b - a);
}

}  // namespace sample

// Any change to the arithmetic or its order has to be made in `PlaneSampler` too, or the two stop
// agreeing bit for bit.
double IntensityTable::sample(double c, double gamma) const noexcept {
    // The steps of `PlaneSampler` in one body: finding the gamma cell first lets its divisions
    // overlap those of the C cell.
    if (!std::isfinite(gamma)) gamma = 0.0;
    if (gamma < 0.0) gamma = 0.0;
    if (gamma > 180.0) gamma = 180.0;
    const std::size_t ng = gamma_deg_.size();
    if (ng == 0 || c_deg_.empty()) return 0.0;
    if (gamma < gamma_deg_.front() - 1e-9 || gamma > gamma_deg_.back() + 1e-9) return 0.0;

    const sample::Cell g = sample::find_cell(gamma_deg_.data(), ng, gamma_step_, gamma);
    const std::size_t g1 = ng > 1 ? g.index + 1 : g.index;
    auto row = [&](std::size_t plane) {
        const double* v = values_.data() + plane * ng;
        return v[g.index] + g.t * (v[g1] - v[g.index]);
    };
    if (symmetry_ == Symmetry::Rotational) return row(0);

    // Comes after the rotational return, since a single plane needs neither folding nor a C
    // search.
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
        const sample::Cell cell = sample::find_cell(c_deg_.data(), nc, c_step_, c);
        lower = cell.index;
        upper = cell.index + 1;
        f = cell.t;
    }
    const double a = row(lower);
    const double b = row(upper);
    return a + f * (b - a);
}

}  // namespace oreth::photometry
