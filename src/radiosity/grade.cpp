/*
 * Places the mesh nodes along one axis of a face, evenly or graded from fine cells at both ends to
 * coarser ones between.
 */
#include "radiosity/grade.h"

#include <cmath>
#include <cstddef>

namespace oreth::radiosity::grade {

namespace {

/// Interval counts beyond this are clamped before the conversion to an integer; no valid patch
/// size comes near it.
constexpr double max_intervals = 1e9;

std::size_t interval_count(double lo, double hi, double size) {
    double n = std::ceil((hi - lo) / size - 1e-9);
    // Written as a negation so that a NaN count also becomes 1.
    if (!(n >= 1.0)) n = 1.0;
    if (n > max_intervals) n = max_intervals;
    return static_cast<std::size_t>(n);
}

/// Appends the uniform nodes of lo … hi, from node `first` on.
void append_uniform(double lo, double hi, double size, std::size_t first, std::vector<double>& out) {
    const std::size_t n = interval_count(lo, hi, size);
    const double span = hi - lo;
    const double count = static_cast<double>(n);
    for (std::size_t i = first; i <= n; ++i) out.push_back(lo + span * static_cast<double>(i) / count);
}

}  // namespace

std::vector<double> nodes(std::optional<double> step, double lo, double hi, double size) {
    std::vector<double> out;
    const double span = hi - lo;
    if (!std::isfinite(span) || !(span >= 0.0)) return out;
    if (!step || !(*step > 0.0 && *step < size)) {
        append_uniform(lo, hi, size, 0, out);
        return out;
    }

    std::vector<double> steps;
    double taken = 0.0;
    double s = *step;
    for (;;) {
        // Both ends must have room for the next cell. For step 0.1, size 0.5 and span 2, the cells
        // 0.1, 0.2 and 0.4 are taken, leaving a middle of 0.6 cut into two.
        if (!(span >= 2.0 * (taken + s))) break;
        steps.push_back(s);
        taken += s;
        s *= 2.0;
        if (!(s < size)) break;
    }
    const double g = taken;

    out.push_back(lo);
    double run = 0.0;
    for (const double t : steps) {
        run += t;
        out.push_back(lo + run);
    }
    // Starts at node 1 because lo + g is already the last node pushed.
    append_uniform(lo + g, hi - g, size, 1, out);
    double x = hi - g;
    // Walks the steps backwards so that the cells shrink toward hi.
    for (std::size_t k = steps.size(); k-- > 0;) {
        x += steps[k];
        out.push_back(x);
    }
    // Replaces the accumulated sum, which rounding may have moved off hi.
    out.back() = hi;
    return out;
}

}  // namespace oreth::radiosity::grade
