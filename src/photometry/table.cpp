/*
 * Validates and normalises raw intensity data into an immutable table. `IntensityTable::make` runs
 * as a chain of checks that stops at the first failure: axes, fit of the planes to the symmetry,
 * number of values, then the values themselves. What passes is averaged at the poles, integrated,
 * and scaled so that the flux becomes 1000 lm. The order is essential, because later steps index
 * and divide relying on the earlier checks. The axis helpers also serve sampling: a uniform step
 * found here lets a cell be computed by division instead of searched.
 */
#include "photometry/table.h"

#include <array>
#include <cmath>
#include <string>

#include "base/format.h"
#include "photometry/integrate.h"
#include "photometry/pole.h"

namespace oreth::photometry {

namespace {

// Indexed by the enumerator's value, so the order must follow `Symmetry`.
constexpr std::array<std::string_view, symmetry_count> message_names{
    "Rotational", "Quadrant", "BilateralC0", "BilateralC90", "Full",
};

constexpr double angle_tolerance = 1e-9;

bool near(double a, double b) { return std::fabs(a - b) < angle_tolerance; }

base::Err<PhotometryError> fail(PhotometryErrorKind kind, std::string_view field, std::string message) {
    return base::Err{PhotometryError(kind, field, std::nullopt, std::move(message))};
}

// Needs a non-empty list, because it reads both ends before looking at the count. Full symmetry
// leaves the last angle open, since sampling bridges the gap to C0.
bool fits(Symmetry symmetry, std::span<const double> c) {
    const std::size_t n = c.size();
    const double first = c.front();
    const double last = c.back();
    switch (symmetry) {
        case Symmetry::Rotational: return n == 1;
        case Symmetry::Quadrant: return n > 1 && near(first, 0.0) && near(last, 90.0);
        case Symmetry::BilateralC0: return n > 1 && near(first, 0.0) && near(last, 180.0);
        case Symmetry::BilateralC90: return n > 1 && near(first, 90.0) && near(last, 270.0);
        case Symmetry::Full: return n > 1 && near(first, 0.0);
    }
    return false;
}

std::string value_message(std::size_t index, double value) {
    return base::fill("value {} is {}", {std::to_string(index), base::num(value)});
}

}  // namespace

std::string_view message_name(Symmetry s) noexcept {
    // A value cast from outside the enumeration yields "Unknown" instead of an out-of-range read.
    const auto i = static_cast<std::size_t>(s);
    return i < message_names.size() ? message_names[i] : std::string_view("Unknown");
}

namespace table {

PResult<base::Unit> check_axis(std::string_view field, std::span<const double> angles, double max_deg) {
    if (angles.empty()) return fail(PhotometryErrorKind::Size, field, "no angles");
    for (std::size_t i = 0; i < angles.size(); ++i) {
        const double a = angles[i];
        if (!std::isfinite(a) || a < -angle_tolerance || a > max_deg + angle_tolerance)
            return fail(PhotometryErrorKind::Range, field,
                        base::fill("angle {} is {}, outside {}\u2013{}\u00b0",
                                   {std::to_string(i), base::num(a), "0", base::num(max_deg)}));
        // Equal neighbours are refused as well, since interpolation divides by their difference.
        if (i >= 1 && !(a > angles[i - 1]))
            return fail(PhotometryErrorKind::NonMonotonic, field,
                        base::fill("angle {} ({}) \u2264 angle {} ({})",
                                   {std::to_string(i), base::num(a), std::to_string(i - 1), base::num(angles[i - 1])}));
    }
    return base::Unit{};
}

std::optional<double> uniform_step(std::span<const double> angles) noexcept {
    const std::size_t n = angles.size();
    if (n < 2) return std::nullopt;
    const double first = angles.front();
    const double step = (angles.back() - first) / static_cast<double>(n - 1);
    // Repeated (unchecked) angles give a step of 0, which indexes nothing.
    if (!(step > 0.0)) return std::nullopt;
    // Angles 0, 5, 10, 15 give step 5 and pass. For 0, 5, 10, 20 the step is 6.67, and the second
    // angle already misses it. The spacing is measured from the first angle, so small deviations
    // cannot add up along the axis.
    for (std::size_t i = 0; i < n; ++i)
        if (!(std::fabs(angles[i] - (first + step * static_cast<double>(i))) <= angle_tolerance)) return std::nullopt;
    return step;
}

}  // namespace table

PResult<IntensityTable> IntensityTable::make(Symmetry symmetry, std::vector<double> c_deg,
                                             std::vector<double> gamma_deg, std::vector<double> values) {
    // Both axes are checked before anything else because `fits` and its error message read the
    // first and last C angle.
    if (auto r = table::check_axis("cDeg", c_deg, 360.0); !r) return base::Err{std::move(r).error()};
    if (auto r = table::check_axis("gammaDeg", gamma_deg, 180.0); !r) return base::Err{std::move(r).error()};

    const std::size_t nc = c_deg.size();
    const std::size_t ng = gamma_deg.size();
    if (!fits(symmetry, c_deg))
        return fail(PhotometryErrorKind::PlaneCount, "cDeg",
                    base::fill("{} symmetry does not fit C-planes {}\u2026{} ({} planes)",
                               {message_name(symmetry), base::num(c_deg.front()), base::num(c_deg.back()),
                                std::to_string(nc)}));
    if (ng < 2) return fail(PhotometryErrorKind::Size, "gammaDeg", "at least two \u03b3 angles are needed");
    // `average_poles` and the loops below index by plane and gamma, so the count must match
    // exactly from here on.
    if (values.size() != nc * ng)
        return fail(PhotometryErrorKind::PlaneCount, "candela",
                    base::fill("expected {} \u00d7 {} = {} values, found {}",
                               {std::to_string(nc), std::to_string(ng), std::to_string(nc * ng),
                                std::to_string(values.size())}));
    // This loop finishes before the sign check starts, so a non-finite value is reported even when
    // a negative one stands earlier in the list.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!std::isfinite(values[i])) return fail(PhotometryErrorKind::NotANumber, "candela", value_message(i, values[i]));
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] < 0.0) return fail(PhotometryErrorKind::NegativeCandela, "candela", value_message(i, values[i]));

    // Averaging comes before the integration so that the scale is derived from the same values
    // that are stored.
    pole::average_poles(symmetry, c_deg, gamma_deg, values);
    const double flux = integrate::flux(symmetry, c_deg, gamma_deg, values);
    // Finite values can still be so large that their flux overflows; rescaling by 1000 / inf would
    // silently turn the light off, so such a table is refused.
    if (!std::isfinite(flux))
        return fail(PhotometryErrorKind::Range, "candela",
                    "the candela values are too large: their flux is not finite");
    // A table of zeros ends here, ahead of the division by the flux.
    if (!(flux > 0.0)) return fail(PhotometryErrorKind::ZeroFlux, "candela", "the distribution emits no light");

    // A flux of 2000 lm gives 0.5, so 300 cd is stored as 150 cd per 1000 lm.
    const double scale = 1000.0 / flux;
    // Rescaled in place: the given values are not needed afterwards.
    std::vector<double>& scaled = values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        scaled[i] = values[i] * scale;
        // A flux of a few subnormals rescales past the largest double.
        if (!std::isfinite(scaled[i]))
            return fail(PhotometryErrorKind::Range, "candela",
                        "the candela values are too small to scale to 1000 lm");
    }

    // Tests whole gamma intervals, not single nodes. With 5 at 90° and 0 at 100° the table still
    // counts as upward, because interpolation gives 2.5 at 95°.
    bool upward = false;
    for (std::size_t i = 0; i < nc && !upward; ++i)
        for (std::size_t j = 1; j < ng && !upward; ++j)
            if (gamma_deg[j] > 90.000000001 && (scaled[i * ng + j - 1] > 0.0 || scaled[i * ng + j] > 0.0)) upward = true;

    IntensityTable t;
    t.symmetry_ = symmetry;
    // The steps have to be computed before the axes are moved into the table in the lines below.
    t.c_step_ = table::uniform_step(c_deg);
    t.gamma_step_ = table::uniform_step(gamma_deg);
    t.c_deg_ = std::move(c_deg);
    t.gamma_deg_ = std::move(gamma_deg);
    t.values_ = std::move(scaled);
    t.flux_ = flux;
    t.upward_ = upward;
    return t;
}

}  // namespace oreth::photometry
