/*
 * Measures beam and field angles by sampling a full vertical plane, finding its peak and walking
 * outwards to the threshold on both sides. Angles left of zero come from the opposite C-plane, so
 * both halves form one continuous curve.
 */
#include "photometry/beam.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "photometry/sample.h"

namespace oreth::photometry {

namespace {

constexpr std::size_t last_sample = 72000;
constexpr double step_deg = 0.005;

// Index 0 is -180 degrees, 36000 is 0 and 72000 is 180.
double theta(std::size_t i) { return static_cast<double>(i) * step_deg - 180.0; }

}  // namespace

void BeamSpread::serialize_spread_field(json::Writer& out) const {
    out.key("spread")
        .begin_object()
        .member("beamC0Deg", beam_c0_deg)
        .member("beamC90Deg", beam_c90_deg)
        .member("fieldC0Deg", field_c0_deg)
        .member("fieldC90Deg", field_c90_deg)
        .end_object();
}

namespace beam {

std::optional<double> spread_angle(const IntensityTable& table, double c_deg, double fraction) {
    // The same values as `table.sample(c, ...)` and `table.sample(c + 180, ...)`, with each plane's
    // fold found once.
    const sample::PlaneSampler front(table, c_deg);
    const sample::PlaneSampler back(table, c_deg + 180.0);
    std::vector<double> s(last_sample + 1);
    for (std::size_t i = 0; i < last_sample; ++i) {
        const double t = theta(i);
        s[i] = t >= 0.0 ? front.at(t) : back.at(-t);
    }
    s[last_sample] = front.at(180.0);

    double peak = 0.0;
    std::size_t at = 0;
    // The strict comparison keeps the lowest angle among equal peaks, and a NaN sample never
    // becomes the peak.
    for (std::size_t i = 0; i <= last_sample; ++i)
        if (s[i] > peak) {
            peak = s[i];
            at = i;
        }
    if (!(peak > 0.0)) return std::nullopt;
    const double threshold = fraction * peak;
    // A fraction above 1 (or NaN) puts the threshold above the peak itself: no crossing pair exists.
    if (!(threshold <= peak)) return std::nullopt;
    if (at == 0) return std::nullopt;

    // The walk starts at the peak, which is not below the threshold, so sample j - 1 exists once a
    // crossing is found.
    std::size_t j = at;
    while (j <= last_sample && !(s[j] < threshold)) ++j;
    if (j > last_sample) return std::nullopt;
    // With a threshold of 50 between samples 52 and 48, the crossing lies (52 - 50) / 4 = 0.5 of a
    // step past theta(j - 1).
    const double right = theta(j - 1) + (s[j - 1] - threshold) / (s[j - 1] - s[j]) * step_deg;

    std::size_t k = at;
    while (k > 0 && !(s[k] < threshold)) --k;
    // The walk also stops at index 0 without testing it, so the sample is checked here.
    if (!(s[k] < threshold)) return std::nullopt;
    const double left = theta(k + 1) - (s[k + 1] - threshold) / (s[k + 1] - s[k]) * step_deg;
    return right - left;
}

BeamSpread spread(const IntensityTable& table) {
    return BeamSpread{spread_angle(table, 0.0, 0.5), spread_angle(table, 90.0, 0.5), spread_angle(table, 0.0, 0.1),
                      spread_angle(table, 90.0, 0.1)};
}

}  // namespace beam

}  // namespace oreth::photometry
