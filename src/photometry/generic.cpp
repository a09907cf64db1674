/*
 * Generates intensity tables for the generic profiles from a formula and a beam angle. generate
 * checks the beam first, because the exponent and grid formulas rely on its range, then samples
 * the profile's shape over gamma_grid and passes the values to IntensityTable::make. Rotational
 * profiles need one C-plane; leaning lobes are sampled over half the circle and rely on the stated
 * symmetry for the rest. Batwing has no closed formula here and finds its exponent with nested
 * bisections. finish attaches the exponent and kick angle to the table or passes its error on.
 */
#include "photometry/generic.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/format.h"

namespace oreth::photometry {

namespace {

constexpr double rad = std::numbers::pi / 180.0;
constexpr double half_pi = std::numbers::pi / 2.0;

// Indexed by the enum's numeric value in profile_name, so the order must follow the declaration of
// GenericProfile.
constexpr std::array<std::string_view, generic_profile_count> profile_names{
    "cosine-power", "lambertian", "batwing", "washer", "up-down",
    "pendant",      "step",       "picture", "cabinet", "line-washer",
};

/// Checks a beam against an inclusive range; NaN and infinities fail.
PResult<base::Unit> in_range(double beam, double lo, double hi, std::string_view rule) {
    if (std::isfinite(beam) && beam >= lo && beam <= hi) return base::Unit{};
    return base::Err{generic::beam_error(rule, beam)};
}

/// The 73 C-planes first, first + 2.5, ..., first + 177.5, first + 180.
std::vector<double> half_planes(double first_c) {
    std::vector<double> c;
    c.reserve(73);
    for (int i = 0; i < 72; ++i) c.push_back(first_c + 2.5 * i);
    c.push_back(first_c + 180.0);
    return c;
}

/// A rotational table of `shape` (gamma in degrees) over `gamma`.
template <class Shape>
PResult<IntensityTable> rotational(const std::vector<double>& gamma, Shape shape) {
    std::vector<double> v;
    v.reserve(gamma.size());
    for (double g : gamma) v.push_back(shape(g));
    // A rotational distribution is the same in each C-plane, so the single plane at 0 carries it.
    return IntensityTable::make(Symmetry::Rotational, {0.0}, gamma, std::move(v));
}

/// A table over several planes, plane by plane; `shape(i, j)` is the value of plane i at gamma j.
template <class Shape>
PResult<IntensityTable> planar(Symmetry symmetry, const std::vector<double>& c, const std::vector<double>& gamma,
                               Shape shape) {
    std::vector<double> v;
    v.reserve(c.size() * gamma.size());
    // Gamma runs fastest: with G angles, plane i at gamma j lands at index i * G + j.
    for (std::size_t i = 0; i < c.size(); ++i)
        for (std::size_t j = 0; j < gamma.size(); ++j) v.push_back(shape(i, j));
    return IntensityTable::make(symmetry, c, gamma, std::move(v));
}

/// Sines and cosines of angles in degrees, each computed once for a whole table.
struct Trig {
    // Both lists keep the order of the input angles, so index i here matches index i there.
    std::vector<double> sin, cos;

    explicit Trig(const std::vector<double>& deg) {
        sin.reserve(deg.size());
        cos.reserve(deg.size());
        for (double d : deg) {
            sin.push_back(std::sin(d * rad));
            cos.push_back(std::cos(d * rad));
        }
    }
};

PResult<Generic> finish(PResult<IntensityTable> table, double exponent, double kick_deg) {
    if (!table) return base::Err{std::move(table).error()};
    return Generic{std::move(table).value(), exponent, kick_deg};
}

double batwing_value(double p, double k, double g_rad) {
    // Zero from the horizontal upwards. The negated test also sends NaN here, before pow sees it.
    if (!(g_rad < half_pi)) return 0.0;
    const double s = std::sin(g_rad);
    // The value at nadir is 1 whatever p and k are, so k alone lifts the wings relative to the
    // centre.
    return std::pow(std::cos(g_rad), p) * (1.0 + k * (s * s));
}

PResult<Generic> make_batwing(double beam) {
    // Bisects the logarithm of the exponent between 1e-3 and 1e5 until the half-peak angle matches
    // half the beam, in radians. A half angle that is too wide raises p, which presumes that
    // larger exponents narrow the beam.
    const double half_beam = beam * rad / 2.0;
    double lo = std::log(1e-3);
    double hi = std::log(1e5);
    for (int n = 0; n < 100; ++n) {
        const double m = 0.5 * (lo + hi);
        if (generic::batwing::half_angle(std::exp(m)) > half_beam)
            lo = m;
        else
            hi = m;
    }
    const double p = std::exp(0.5 * (lo + hi));
    // If no exponent in the bracket fits, the bisection still converges on one of its ends;
    // comparing the angle again turns that into an error.
    if (std::fabs(generic::batwing::half_angle(p) - half_beam) > 1e-6)
        return base::Err{generic::beam_error("no batwing exponent reaches this beam", beam)};
    const double k = generic::batwing::k_for(p);
    return finish(rotational(generic::gamma_grid(beam),
                             [&](double g) { return g < 90.0 ? batwing_value(p, k, g * rad) : 0.0; }),
                  p, 0.0);
}

PResult<Generic> make_washer(double beam) {
    const double p = generic::exponent_for(beam);
    const double c40 = std::cos(40.0 * rad);
    const double s40 = std::sin(40.0 * rad);
    const std::vector<double> c = half_planes(0.0);
    const std::vector<double> gamma = generic::gamma_grid(beam);
    const Trig ct(c);
    const Trig gt(gamma);
    auto shape = [&](std::size_t i, std::size_t j) {
        if (!(gamma[j] < 90.0)) return 0.0;
        // This is the cosine of the angle between the direction and a lobe axis tilted 40 degrees
        // towards C0. At C = 0 and gamma = 40 it is cos² + sin² = 1, the peak.
        const double v = gt.cos[j] * c40 + gt.sin[j] * s40 * ct.cos[i];
        return v > 0.0 ? std::pow(v, p) : 0.0;
    };
    return finish(planar(Symmetry::BilateralC0, c, gamma, shape), p, 40.0);
}

PResult<Generic> make_picture(double beam) {
    const double p1 = generic::exponent_for(beam);
    // The lobe is wider across the tilt: a 60 degree beam takes the exponent of 120 degrees, which
    // is 1. The cap at 150 keeps the doubled beam below 180, where exponent_for breaks down.
    const double p2 = generic::exponent_for(std::min(2.0 * beam, 150.0));
    const double c25 = std::cos(25.0 * rad);
    const double s25 = std::sin(25.0 * rad);
    const std::vector<double> c = half_planes(0.0);
    const std::vector<double> gamma = generic::gamma_grid(beam);
    const Trig ct(c);
    const Trig gt(gamma);
    auto shape = [&](std::size_t i, std::size_t j) {
        if (!(gamma[j] < 90.0)) return 0.0;
        const double sg = gt.sin[j];
        const double cg = gt.cos[j];
        // x points towards C0 and y towards C90. z is then the component along the lobe axis,
        // tilted 25 degrees towards C0, so z at or below 0 means the direction does not face the
        // lobe.
        const double x = sg * ct.cos[i];
        const double y = sg * ct.sin[i];
        const double z = cg * c25 + x * s25;
        if (z <= 0.0) return 0.0;
        // Alpha is measured within the tilt plane and beta across it. At C = 0 and gamma = 25, x
        // is sin 25 and cg is cos 25, so alpha and beta are both 0 and the value is 1.
        const double alpha = std::atan2(x * c25 - cg * s25, z);
        const double beta = std::atan2(y, z);
        return std::pow(std::max(std::cos(alpha), 0.0), p1) * std::pow(std::max(std::cos(beta), 0.0), p2);
    };
    return finish(planar(Symmetry::BilateralC0, c, gamma, shape), p1, 25.0);
}

PResult<Generic> make_kicked(double kick, double plane, bool back_cut, Symmetry symmetry, double first_c,
                             double beam) {
    const double p = generic::exponent_for(beam);
    return finish(generic::kicked::table(kick, plane, back_cut, p, symmetry, beam, first_c), p, kick);
}

}  // namespace

std::string_view profile_name(GenericProfile profile) noexcept {
    const auto i = static_cast<std::size_t>(profile);
    return i < profile_names.size() ? profile_names[i] : std::string_view("unknown");
}

namespace generic {

PhotometryError beam_error(std::string_view rule, double beam_deg) {
    return PhotometryError(PhotometryErrorKind::Range, "beamDeg", std::nullopt,
                           base::fill("{}: {}", {base::num(beam_deg), rule}));
}

std::vector<double> gamma_grid(double beam_deg) {
    // The step is a fortieth of the beam but at most 0.5 degrees, and the count is rounded up so
    // that the steps fill 180 exactly. A 60 degree beam gives 360 steps, a 10 degree beam 720, and
    // a 7 degree beam 1029 instead of 1028.6.
    double n = std::ceil(180.0 / std::min(beam_deg / 40.0, 0.5));
    // Callers pass checked beams; keep a stray value from an absurd allocation or a bad conversion.
    if (!(n >= 1.0)) n = 1.0;
    if (n > 1e7) n = 1e7;
    const auto count = static_cast<std::size_t>(n);
    std::vector<double> g;
    g.reserve(count + 1);
    // Multiplying before dividing makes the last angle exactly 180, and the middle one exactly 90
    // when n is even, which the tests against 90 in the shapes depend on.
    for (std::size_t i = 0; i <= count; ++i) g.push_back(static_cast<double>(i) * 180.0 / n);
    return g;
}

// Solves cos(beam / 2)^p = 0.5 for p: 120 degrees gives 1 and 90 degrees gives 2. The beam must
// lie strictly between 0 and 180; at 0 the cosine is 1 and its logarithm, the divisor, is 0.
double exponent_for(double beam_deg) { return -std::log(2.0) / std::log(std::cos(beam_deg / 2.0 * rad)); }

namespace updown {
PResult<base::Unit> check(std::string_view name, double beam_deg) {
    return in_range(beam_deg, 10.0, 170.0, base::fill("{} beams run 10\u2013170\u00b0", {name}));
}
}  // namespace updown

namespace kicked {
// Samples a cosine-power lobe whose axis leans kick_deg from nadir towards C-plane plane_deg. The
// planes start at first_c_deg and span 180 degrees, so that start has to suit the symmetry passed
// along.
PResult<IntensityTable> table(double kick_deg, double plane_deg, bool back_cut, double p, Symmetry symmetry,
                              double beam_deg, double first_c_deg) {
    const double sk = std::sin(kick_deg * rad);
    const double ck = std::cos(kick_deg * rad);
    const std::vector<double> c = half_planes(first_c_deg);
    const std::vector<double> gamma = gamma_grid(beam_deg);
    std::vector<double> toward;  // cos(C - plane), once per plane
    toward.reserve(c.size());
    for (double cc : c) toward.push_back(std::cos((cc - plane_deg) * rad));
    const Trig gt(gamma);
    auto shape = [&](std::size_t i, std::size_t j) {
        if (!(gamma[j] < 90.0)) return 0.0;
        const double s = gt.sin[j] * toward[i];
        // Cuts off directions leaning away from the kick plane. Nadir has s = 0 and stays.
        if (back_cut && s < 0.0) return 0.0;
        const double v = s * sk + gt.cos[j] * ck;
        // pow of a negative base with a fractional exponent is NaN, so directions more than 90
        // degrees off the axis give 0 instead.
        return v > 0.0 ? std::pow(v, p) : 0.0;
    };
    return planar(symmetry, c, gamma, shape);
}
}  // namespace kicked

namespace batwing {

double peak_angle(double p, double k) {
    // Setting the derivative of cos^p · (1 + k sin²) to zero gives this cos² of the peak angle.
    // With p = 2 and k = 4 it is 10 / 16 = 0.625, a peak near 37.8 degrees. For k up to p / 2 the
    // quotient reaches 1 or more, and the clamp puts the peak at nadir.
    const double q = std::clamp(p * (k + 1.0) / ((p + 2.0) * k), 0.0, 1.0);
    return std::acos(std::sqrt(q));
}

double k_for(double p) {
    // Searches for the k that makes the peak 1.5 times the nadir value, bisecting ln k. The lower
    // end p / 2 is where the peak just leaves nadir and its height is still 1; the floor of 1e-9
    // keeps the logarithm finite.
    double lo = std::log(std::max(p / 2.0, 1e-9));
    double hi = 20.72326583694641;  // ln 1e9
    for (int n = 0; n < 100; ++n) {
        const double m = 0.5 * (lo + hi);
        const double k = std::exp(m);
        const double g = peak_angle(p, k);
        if (g >= half_pi) {
            lo = m;
            continue;
        }
        const double s = std::sin(g);
        if (std::pow(std::cos(g), p) * (k * (s * s) + 1.0) >= 1.5)
            hi = m;
        else
            lo = m;
    }
    return std::exp(0.5 * (lo + hi));
}

double half_angle(double p) {
    const double k = k_for(p);
    const double peak = peak_angle(p, k);
    const double level = peak >= half_pi ? 0.0 : 0.5 * batwing_value(p, k, peak);
    // Beyond the peak the curve falls to 0 at the horizontal, so one crossing of the half-peak
    // level lies between these bounds. The result is measured from nadir, in radians.
    double lo = peak;
    double hi = half_pi;
    for (int n = 0; n < 100; ++n) {
        const double m = 0.5 * (lo + hi);
        if (batwing_value(p, k, m) > level)
            lo = m;
        else
            hi = m;
    }
    return 0.5 * (lo + hi);
}

}  // namespace batwing

PResult<Generic> generate(GenericProfile profile, double beam) {
    switch (profile) {
        case GenericProfile::CosinePower: {
            // These limits keep cos(beam / 2) strictly between 0 and 1, as exponent_for needs.
            if (auto r = in_range(beam, 1.0, 179.0, "cosine-power beams run 1\u2013179\u00b0"); !r)
                return base::Err{std::move(r).error()};
            const double p = exponent_for(beam);
            return finish(rotational(gamma_grid(beam),
                                     [&](double g) { return g < 90.0 ? std::pow(std::cos(g * rad), p) : 0.0; }),
                          p, 0.0);
        }
        case GenericProfile::Lambertian: {
            // The beam only has to be near 120: 119.6 is accepted and gives the same pure cosine
            // table with exponent 1. NaN fails the negated test.
            if (!(std::fabs(beam - 120.0) <= 0.5))
                return base::Err{beam_error("a Lambertian emitter has a fixed 120\u00b0 beam; use cosine-power for others",
                                            beam)};
            std::vector<double> gamma;
            gamma.reserve(361);
            for (int i = 0; i <= 360; ++i) gamma.push_back(i * 180.0 / 360.0);
            return finish(rotational(gamma, [](double g) { return g < 90.0 ? std::cos(g * rad) : 0.0; }), 1.0, 0.0);
        }
        case GenericProfile::Batwing:
            if (auto r = in_range(beam, 2.0, 170.0, "batwing beams run 2\u2013170\u00b0"); !r)
                return base::Err{std::move(r).error()};
            return make_batwing(beam);
        case GenericProfile::Washer:
            // At the upper limit the half-peak edge lies at 40 + 49 = 89 degrees, still below the
            // horizontal.
            if (auto r = in_range(beam, 2.0, 98.0, "washer beams run 2\u201398\u00b0 (the lobe is kicked 40\u00b0 toward the wall)");
                !r)
                return base::Err{std::move(r).error()};
            return make_washer(beam);
        case GenericProfile::UpDown: {
            if (auto r = updown::check(profile_name(profile), beam); !r) return base::Err{std::move(r).error()};
            const double p = exponent_for(beam);
            // The absolute value mirrors the lower lobe upwards, so gamma 100 has the value of
            // gamma 80.
            return finish(rotational(gamma_grid(beam), [&](double g) { return std::pow(std::fabs(std::cos(g * rad)), p); }),
                          p, 0.0);
        }
        case GenericProfile::Pendant: {
            if (auto r = updown::check(profile_name(profile), beam); !r) return base::Err{std::move(r).error()};
            const double p = exponent_for(beam);
            // Scales the upward cosine to a quarter of the total flux. Downward cos^p carries 2π /
            // (p + 1) and an upward cosine of height up carries π · up; with p = 1 these are π and
            // π / 3, a ratio of 3 to 1.
            const double up = (2.0 / 3.0) / (p + 1.0);
            return finish(rotational(gamma_grid(beam),
                                     [&](double g) {
                                         const double cg = std::cos(g * rad);
                                         return g < 90.0 ? std::pow(cg, p) : up * std::max(-cg, 0.0);
                                     }),
                          p, 0.0);
        }
        case GenericProfile::Step:
            if (auto r = in_range(beam, 10.0, 100.0,
                                  "step-light beams run 10\u2013100\u00b0 (the lobe leans 65\u00b0 out from the wall)");
                !r)
                return base::Err{std::move(r).error()};
            // The back cut removes everything leaning towards C180, leaving light only on the C0
            // side.
            return make_kicked(65.0, 0.0, true, Symmetry::BilateralC0, 0.0, beam);
        case GenericProfile::Picture:
            if (auto r = in_range(beam, 10.0, 100.0, "picture-light beams run 10\u2013100\u00b0 (up and down the wall)"); !r)
                return base::Err{std::move(r).error()};
            return make_picture(beam);
        case GenericProfile::Cabinet:
            if (auto r = in_range(beam, 20.0, 140.0, "under-cabinet beams run 20\u2013140\u00b0"); !r)
                return base::Err{std::move(r).error()};
            // The lobe leans towards C270, so the sampled half circle runs from C90 to C270 and
            // holds the whole kick plane.
            return make_kicked(20.0, 270.0, false, Symmetry::BilateralC90, 90.0, beam);
        case GenericProfile::LineWasher:
            if (auto r = in_range(beam, 2.0, 98.0,
                                  "line-washer beams run 2\u201398\u00b0 (the lobe is kicked 40\u00b0 toward the wall)");
                !r)
                return base::Err{std::move(r).error()};
            return make_kicked(40.0, 270.0, false, Symmetry::BilateralC90, 90.0, beam);
    }
    // Each case above returns, so only a value without a case arrives here.
    return base::Err{beam_error("unknown profile", beam)};
}

}  // namespace generic

}  // namespace oreth::photometry
