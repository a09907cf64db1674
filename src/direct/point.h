#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>

#include "direct/frame.h"
#include "geom/poly2.h"
#include "photometry/table.h"

namespace oreth::direct {

using geom::V3;

/// A sight test through which everything is visible (an empty scene).
struct Clear {
    [[nodiscard]] constexpr bool visible(const V3& /*a*/, const V3& /*b*/) const noexcept { return true; }
};

/// Whether the segment from a to b is unobstructed for a sight test: its `visible(a, b)` when it
/// has one (a room, a restricted occluder list), else not `blocked(a, b)` (a ray-casting world).
template <class S>
[[nodiscard]] inline bool sees(const S& sight, const V3& a, const V3& b) noexcept {
    if constexpr (requires { { sight.visible(a, b) } -> std::convertible_to<bool>; }) {
        return sight.visible(a, b);
    } else {
        return !sight.blocked(a, b);
    }
}

namespace point {

inline constexpr double kDeg = 57.29577951308232;

/// Illuminance in lx at the receiver P with unit normal n from a point source at L whose intensity
/// toward a direction is `scale` × the table's value there, the table read in `frame`: the
/// inverse-square cosine law cos_r·(scale·I)/D. 0 when P is within 1e-6 m of L, when the receiver
/// faces away, or when the table gives no light. No sight test; never allocates.
[[nodiscard]] inline double point_oreth(const photometry::IntensityTable& table, const Frame& frame, const V3& L,
                                        const V3& P, const V3& n, double scale) noexcept {
    const V3 d = P - L;
    const double D = geom::dot(d, d);
    if (D < 1e-12) return 0.0;
    const double r = std::sqrt(D);
    const double cos_r = -geom::dot(n, d) / r;
    if (!(cos_r > 0.0)) return 0.0;
    const V3 u = d / r;
    const double gamma = std::acos(std::clamp(geom::dot(u, frame.axis), -1.0, 1.0)) * kDeg;
    double c = 0.0;
    if (table.symmetry() != photometry::Symmetry::Rotational) {
        c = std::atan2(geom::dot(u, frame.c90), geom::dot(u, frame.c0)) * kDeg;
        if (c < 0.0) c += 360.0;
    }
    const double I = table.sample(c, gamma);
    return I > 0.0 ? cos_r * (scale * I) / D : 0.0;
}

/// One sample of a subdivided emitter: the point source at X of weight w in `frame`, or 0 when the
/// sight test finds the segment from X to P obstructed.
template <class S>
[[nodiscard]] inline double sample_oreth(const S& sight, const photometry::IntensityTable& table, const Frame& frame,
                                         const V3& X, const V3& P, const V3& n, double w) noexcept {
    if (!sees(sight, X, P)) return 0.0;
    return point_oreth(table, frame, X, P, n, w);
}

/// N samples of one emitter evaluated side by side: the same steps and the same result as
/// `sample_oreth` for each, with the square roots, arc cosines and table reads of the N
/// interleaved rather than chained. `sum` takes the contributions in order.
template <int N, class S>
[[nodiscard]] inline double samples_oreth(const S& sight, const photometry::IntensityTable& table, const Frame& frame,
                                          const V3 (&X)[N], const V3& P, const V3& n, const double (&w)[N],
                                          double sum) noexcept {
    bool live[N]{};
    double cos_r[N]{}, D[N]{}, cg[N]{}, cy[N]{}, cx[N]{};
    for (int k = 0; k < N; ++k) {
        live[k] = false;
        if (!sees(sight, X[k], P)) continue;
        const V3 d = P - X[k];
        D[k] = geom::dot(d, d);
        if (D[k] < 1e-12) continue;
        const double r = std::sqrt(D[k]);
        cos_r[k] = -geom::dot(n, d) / r;
        if (!(cos_r[k] > 0.0)) continue;
        const V3 u = d / r;
        cg[k] = std::clamp(geom::dot(u, frame.axis), -1.0, 1.0);
        cy[k] = geom::dot(u, frame.c90);
        cx[k] = geom::dot(u, frame.c0);
        live[k] = true;
    }
    const bool rotational = table.symmetry() == photometry::Symmetry::Rotational;
    double I[N]{};
    for (int k = 0; k < N; ++k) {
        if (!live[k]) continue;
        const double gamma = std::acos(cg[k]) * kDeg;
        double c = 0.0;
        if (!rotational) {
            c = std::atan2(cy[k], cx[k]) * kDeg;
            if (c < 0.0) c += 360.0;
        }
        I[k] = table.sample(c, gamma);
    }
    for (int k = 0; k < N; ++k) sum += live[k] && I[k] > 0.0 ? cos_r[k] * (w[k] * I[k]) / D[k] : 0.0;
    return sum;
}

}  // namespace point

using point::point_oreth;

}  // namespace oreth::direct
