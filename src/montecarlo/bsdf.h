#pragma once

// The surface model of the photon tracer: a Lambertian diffuse base, optionally under a glossy
// dielectric coat (GGX microfacet lobe, exact unpolarised Fresnel reflectance). Directions are
// unit vectors pointing away from the surface: wo towards where the photon came from, wi where
// it goes next. Nothing here allocates or keeps state.

#include <algorithm>
#include <cmath>
#include <optional>

#include "geom/poly2.h"
#include "montecarlo/answer.h"
#include "montecarlo/stream.h"

namespace oreth::montecarlo::bsdf {

using geom::V3;

/// The tangent frame of a unit normal: t = h × n (normalised when not zero) with h the x axis
/// when |n.x| < 0.9, else the y axis; b = n × t.
struct Tangents {
    V3 t;
    V3 b;
};
[[nodiscard]] inline Tangents tangents(V3 n) noexcept {
    // x × n = (0, −n.z, n.y) and y × n = (n.z, 0, −n.x), written out (up to the sign of zeros).
    V3 t = std::abs(n.x) < 0.9 ? V3{0.0, -n.z, n.y} : V3{n.z, 0.0, -n.x};
    const double l2 = geom::dot(t, t);
    if (l2 > 0.0) t = t / std::sqrt(l2);
    return {t, geom::cross(n, t)};
}

/// The unpolarised reflectance of a dielectric interface of index `ior` at incidence cosine c
/// (|c| clamped to 1); 1 under total internal reflection.
[[nodiscard]] double fresnel(double cos_i, double ior) noexcept;

/// The scattering function (per steradian) of the surface with unit normal n and albedo `rho`
/// for light from wi leaving towards wo: 0 when either lies on or below the surface; ρ/π
/// without a coat; with one, the GGX lobe D·G·F/(4 cos_i cos_o) plus the diffuse base weighted
/// by 1 − F.
[[nodiscard]] double eval(V3 n, V3 wo, V3 wi, const std::optional<Coat>& coat, double rho) noexcept;

/// A direction on the hemisphere around n with density cos θ/π; two draws.
[[nodiscard]] inline V3 cosine(V3 n, Stream& stream) noexcept {
    constexpr double kTwoPi = 2.0 * 3.141592653589793;
    const Tangents tb = tangents(n);
    const double r = std::sqrt(stream.uniform());
    const double phi = kTwoPi * stream.uniform();
    const V3 d = tb.t * (r * std::cos(phi)) + tb.b * (r * std::sin(phi)) + n * std::sqrt(std::max(1.0 - r * r, 0.0));
    const double l2 = geom::dot(d, d);
    return l2 > 0.0 ? d / std::sqrt(l2) : d;
}

/// A scattered photon: its new direction and the factor its flux is multiplied by.
struct Scatter {
    V3 wi;
    double weight = 0.0;
};

/// Scatters a photon arriving from wo. Without a coat: a cosine direction with weight ρ (two
/// draws). With one: the diffuse or the GGX branch with equal odds (three draws), nothing when
/// the photon is absorbed (wo or the sampled wi on or below the surface), else weight
/// cos_i·f/pdf with pdf the two branches' mixture density.
[[nodiscard]] std::optional<Scatter> scatter(V3 n, V3 wo, const std::optional<Coat>& coat, Stream& stream,
                                             double rho) noexcept;

}  // namespace oreth::montecarlo::bsdf
