/*
 * Evaluates and samples reflection at a surface that is bare diffuse or diffuse under a glossy
 * coat. The sampler draws a direction, evaluates the surface for it and divides by the density it
 * was drawn with, so the lobe in the evaluation and the one in the density must stay the same. The
 * Fresnel reflectance decides how much goes to the coat's lobe and how much is left for the base.
 */
#include "montecarlo/bsdf.h"

#include <algorithm>
#include <cmath>

namespace oreth::montecarlo::bsdf {

namespace {

constexpr double kPi = 3.141592653589793;

V3 normalised(V3 v) noexcept {
    const double l2 = geom::dot(v, v);
    return l2 > 0.0 ? v / std::sqrt(l2) : v;
}

// The GGX width parameter of a coat: roughness⁴, floored so that the lobe stays a function.
double width(const Coat& c) noexcept { return std::max(c.alpha * c.alpha, 1e-12); }

double smith_lambda(double cos2, double a) noexcept {
    // The floor keeps the division finite at grazing angles. (1 − x)/x is tan² of the angle to the
    // normal, so the result is 0 along the normal.
    const double x = std::max(cos2, 1e-12);
    return (std::sqrt(1.0 + a * (1.0 - x) / x) - 1.0) / 2.0;
}

}  // namespace

double fresnel(double cos_i, double ior) noexcept {
    const double c = std::min(std::abs(cos_i), 1.0);
    const double g2 = c * c + ior * ior - 1.0;
    if (g2 < 0.0) return 1.0;
    const double g = std::sqrt(g2);
    // For c = 1 and ior = 1.5: g = 1.5, a = 0.2 and b = 1, which gives 0.04.
    const double a = (g - c) / (g + c);
    const double b = (c * (g + c) - 1.0) / (c * (g - c) + 1.0);
    return 0.5 * a * a * (1.0 + b * b);
}

double eval(V3 n, V3 wo, V3 wi, const std::optional<Coat>& coat, double rho) noexcept {
    const double cos_o = geom::dot(n, wo);
    if (cos_o <= 0.0) return 0.0;
    const double cos_i = geom::dot(n, wi);
    if (cos_i <= 0.0) return 0.0;
    if (!coat) return rho / kPi;
    const double a = width(*coat);
    const double f = fresnel(cos_i, coat->ior);
    const V3 m = normalised(wo + wi);
    const double cm = std::max(geom::dot(n, m), 0.0);
    const double q = (a - 1.0) * cm * cm + 1.0;
    const double d = a / (kPi * q * q);
    const double g = 1.0 / (1.0 + smith_lambda(cos_i * cos_i, a) + smith_lambda(cos_o * cos_o, a));
    return d * g * f / (4.0 * cos_i * cos_o) + rho * (1.0 - f) / kPi;
}

std::optional<Scatter> scatter(V3 n, V3 wo, const std::optional<Coat>& coat, Stream& stream, double rho) noexcept {
    // The density cos θ/π cancels against cos θ · ρ/π, leaving ρ as the weight.
    if (!coat) return Scatter{cosine(n, stream), rho};
    const double a = width(*coat);
    V3 wi;
    if (stream.uniform() < 0.5) {
        wi = cosine(n, stream);
    } else {
        const Tangents tb = tangents(n);
        const double u1 = stream.uniform();
        const double u2 = stream.uniform();
        // Draws the tilt of the microfacet normal m: u1 = 0 gives m = n, and a = 0.01 with u1 =
        // 0.5 gives cos_t ≈ 0.995.
        const double cos_t = std::sqrt((1.0 - u1) / ((a - 1.0) * u1 + 1.0));
        const double sin_t = std::sqrt(std::max(1.0 - cos_t * cos_t, 0.0));
        const double phi = 2.0 * kPi * u2;
        const V3 m = n * cos_t + tb.t * (sin_t * std::cos(phi)) + tb.b * (sin_t * std::sin(phi));
        wi = normalised(m * (2.0 * geom::dot(wo, m)) - wo);
    }
    const double cos_i = geom::dot(n, wi);
    if (geom::dot(n, wo) <= 0.0 || cos_i <= 0.0) return std::nullopt;
    const V3 h = normalised(wo + wi);
    const double ch = std::max(geom::dot(n, h), 0.0);
    const double q = (a - 1.0) * ch * ch + 1.0;
    const double dh = a / (kPi * q * q);
    // Both densities count, whichever branch drew wi. Dividing by 4·|wi·h| turns the density over
    // h into one over wi. cos_i is positive here, so pdf is too.
    const double pdf = 0.5 * cos_i / kPi + 0.5 * dh * ch / (4.0 * std::max(std::abs(geom::dot(wi, h)), 1e-12));
    const double f = eval(n, wo, wi, coat, rho);
    return Scatter{wi, cos_i * f / pdf};
}

}  // namespace oreth::montecarlo::bsdf
