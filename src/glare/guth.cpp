/*
 * Converts a source position into two viewing angles and weighs those angles into a position
 * index, which grows as the source moves away from the line of sight.
 */
#include "glare/guth.h"

#include <cmath>

namespace oreth::glare::guth {

namespace {
constexpr double kDegPerRad = 180.0 / 3.141592653589793;
}

std::optional<Angles> observer_angles(const geom::V3& eye, const geom::V3& view, const geom::V3& s) noexcept {
    double vx = view.x, vy = view.y;
    const double h2 = vx * vx + vy * vy;
    if (h2 > 0.0) {
        const double h = std::sqrt(h2);
        vx /= h;
        vy /= h;
    }
    const geom::V3 d = s - eye;
    const double dist = geom::len(d);
    // The negated comparisons also turn away NaN, and a zero view vector, left unscaled above,
    // fails here.
    if (!(dist >= 1e-9) || !(vx * vx + vy * vy >= 1e-6)) return std::nullopt;
    double c = (vx * d.x + vy * d.y) / dist;
    if (!std::isfinite(c)) c = 1.0;
    c = c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
    if (!(d.z / dist > 1e-6)) return std::nullopt;
    const double sigma = std::acos(c) * kDegPerRad;
    if (!(sigma < 90.0)) return std::nullopt;
    // What remains of the unit direction after removing its part along the view. Looking along +x
    // at a source offset by (1, 1, 1), q is (0, 0.577, 0.577), so tau is 45°.
    const geom::V3 q{d.x / dist - vx * c, d.y / dist - vy * c, d.z / dist};
    double tau = 0.0;
    if (!(geom::dot(q, q) < 1e-18)) tau = std::atan2(std::abs(vy * q.x - vx * q.y), q.z) * kDegPerRad;
    return Angles{sigma, tau};
}

double position_index(double sigma, double tau) noexcept {
    // At sigma 0 the index is 1; at sigma 10, tau 0 the exponent is 0.3398 + 0.021, giving about
    // 1.43.
    return std::exp(sigma * (35.2 - 0.31889 * tau - 1.22 * std::exp(-2.0 * tau / 9.0)) * 1e-3 +
                    sigma * sigma * (21.0 + 0.26667 * tau - 0.002963 * tau * tau) * 1e-5);
}

}  // namespace oreth::glare::guth
