/*
 * Reduces a list of illuminances to its mean, extremes and uniformity ratios, then scales that
 * finished summary by the factor, so the values are walked only once.
 */
#include "results/stats.h"

#include <cmath>
#include <limits>

namespace oreth::results::stats {

Stats of(std::span<const double> values) {
    Stats s;
    s.points = values.size();
    if (values.empty()) return s;
    double sum = -0.0;
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    for (const double v : values) {
        sum += v;
        if (!std::isnan(v)) {
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        }
    }
    s.avg = sum / static_cast<double>(values.size());
    s.min = lo;
    s.max = hi;
    // A NaN value makes avg NaN, so this comparison fails and u0 stays absent, while min, max and
    // ud still come from the remaining values.
    if (s.avg > 0.0) s.u0 = s.min / s.avg;
    if (s.max > 0.0) s.ud = s.min / s.max;
    return s;
}

Stats maintained(const Stats& initial, double factor) {
    Stats m = initial;
    m.avg = initial.avg * factor;
    m.min = initial.min * factor;
    m.max = initial.max * factor;
    return m;
}

Series<Stats> series(std::span<const double> values, double factor) {
    Series<Stats> s;
    s.initial = of(values);
    s.maintained = maintained(s.initial, factor);
    return s;
}

}  // namespace oreth::results::stats
