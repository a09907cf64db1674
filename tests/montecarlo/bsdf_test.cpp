/*
 * Checks scattering from a diffuse base with an optional coat against closed forms, a second
 * random stream and a numerical integral. Streams built from the same arguments yield the same
 * values, so runs repeat and a twin stream can count the draws that scatter takes. The last test
 * ties sampling to evaluation: the mean weight from scatter must equal the integral of eval times
 * the cosine.
 */
#include "montecarlo/bsdf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace oreth::montecarlo::bsdf {
namespace {

constexpr double kPi = 3.141592653589793;
#if defined(__SANITIZE_ADDRESS__)
constexpr int kDraws = 1'000'000;  // the instrumented build checks memory, not the statistics
#else
constexpr int kDraws = 10'000'000;
#endif

// Theta is measured from n and phi turns from tb.t towards tb.b, so a unit n gives a unit result,
// and theta = 0 gives n for any phi.
V3 from_angles(V3 n, double theta, double phi) {
    const Tangents tb = tangents(n);
    return n * std::cos(theta) + tb.t * (std::sin(theta) * std::cos(phi)) + tb.b * (std::sin(theta) * std::sin(phi));
}

TEST(Tangents, AuxiliaryAxisSwitchesAtPointNineAndFrameIsOrthonormal) {
    struct Case {
        V3 n;
        V3 t;  // expected h × n
    };
    // Makes (0.9, s, 0) a unit vector right on the switch. There h is the y axis and h × n = (0,
    // 0, −0.9); the x axis would give (0, 0, s).
    const double s = std::sqrt(1.0 - 0.81);
    for (const Case& c : {Case{{0, 0, 1}, {0, -1, 0}}, Case{{1, 0, 0}, {0, 0, -1}}, Case{{-1, 0, 0}, {0, 0, 1}},
                          Case{{0.9, s, 0}, {0, 0, -0.9}}}) {
        SCOPED_TRACE(c.n.x);
        const Tangents tb = tangents(c.n);
        const V3 want = c.t / geom::len(c.t);
        EXPECT_NEAR(tb.t.x, want.x, 1e-15);
        EXPECT_NEAR(tb.t.y, want.y, 1e-15);
        EXPECT_NEAR(tb.t.z, want.z, 1e-15);
        EXPECT_NEAR(geom::dot(tb.t, c.n), 0.0, 1e-15);
        EXPECT_NEAR(geom::dot(tb.b, c.n), 0.0, 1e-15);
        EXPECT_NEAR(geom::len(tb.b), 1.0, 1e-15);
    }
}

TEST(Fresnel, MatchesNormalIncidenceAndGrazingLimits) {
    EXPECT_NEAR(fresnel(1.0, 1.5), 0.04, 1e-15);  // ((n − 1)/(n + 1))²
    EXPECT_NEAR(fresnel(1.0, 3.0), 0.25, 1e-15);
    EXPECT_NEAR(fresnel(1e-9, 1.5), 1.0, 1e-6);
    EXPECT_EQ(fresnel(0.7, 1.0), 0.0);
}

TEST(Scatter, UncoatedWeightIsExactlyTheAlbedoAndDirectionIsCosineDistributed) {
    const V3 n{0.0, 1.0, 0.0};
    Stream s(5, 0, 0);
    Stream twin(5, 0, 0);
    const int kN = 200000;
    double sum_cos = 0.0;
    for (int i = 0; i < kN; ++i) {
        auto sc = scatter(n, V3{0.3, 0.8, 0.52}, std::nullopt, s, 0.6);
        ASSERT_TRUE(sc);
        EXPECT_EQ(sc->weight, 0.6);
        EXPECT_EQ(sc->wi, cosine(n, twin));  // two draws, the cosine direction itself
        EXPECT_GT(geom::dot(sc->wi, n), 0.0);
        sum_cos += geom::dot(sc->wi, n);
    }
    // Equal next values show that scatter left its stream exactly where cosine left the twin.
    EXPECT_EQ(s.next(), twin.next());
    EXPECT_NEAR(sum_cos / kN, 2.0 / 3.0, 0.003);  // E[cos θ] under cos θ/π
}

TEST(Eval, IorOneLeavesTheDiffuseBaseAlone) {
    const V3 n{0.0, 0.0, 1.0};
    const Coat coat{0.09, 1.0};
    for (double ci : {1e-3, 0.01, 0.3, 0.7, 1.0}) {
        for (double phi : {0.0, 1.0, 3.0}) {
            SCOPED_TRACE(ci);
            const V3 wi = from_angles(n, std::acos(ci), phi);
            const V3 wo = from_angles(n, 0.6, 2.0);
            // With an index of 1 the coat reflects nothing, so only rho/π ≈ 0.159 remains, even at
            // cos θ = 0.001.
            EXPECT_NEAR(eval(n, wo, wi, coat, 0.5), 0.5 / kPi, 1e-9);
        }
    }
    EXPECT_EQ(eval(n, V3{0, 0, 1}, V3{0, 0, -1}, coat, 0.5), 0.0);
    EXPECT_EQ(eval(n, V3{0, 0, -1}, V3{0, 0, 1}, coat, 0.5), 0.0);
    // A direction lying exactly in the surface, with a cosine of 0, counts as not above it, coat
    // or no coat.
    EXPECT_EQ(eval(n, V3{0, 0, 1}, V3{0, 1, 0}, std::nullopt, 0.5), 0.0);
}

TEST(Scatter, CoatedSampleBelowTheSurfaceIsAbsorbedAndTakesThreeDraws) {
    // wo at grazing incidence with a wide lobe: the mirror branch often lands below the surface.
    const V3 n{0.0, 0.0, 1.0};
    const Coat coat{1.0, 1.5};
    const V3 wo = geom::unit(V3{1.0, 0.0, 0.02});
    Stream s(11, 0, 0);
    Stream count(11, 0, 0);
    int absorbed = 0;
    for (int i = 0; i < 2000; ++i) {
        auto sc = scatter(n, wo, coat, s, 0.5);
        // Absorbed samples use up their draws too, so the twin advances before the result is
        // looked at.
        for (int k = 0; k < 3; ++k) (void)count.next();
        if (!sc) {
            ++absorbed;
            continue;
        }
        EXPECT_GT(geom::dot(sc->wi, n), 0.0);
    }
    EXPECT_GT(absorbed, 0);
    EXPECT_EQ(s.next(), count.next());
    // Photons arriving from behind are absorbed whatever the branch.
    Stream b(1, 0, 0);
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(scatter(n, V3{0, 0.6, -0.8}, coat, b, 0.5));
}

// ∫ eval · cos_i dω over the hemisphere by a midpoint rule in (cos θ, φ), refined near the
// mirror direction through the density of cos θ cells.
double albedo_quadrature(V3 n, V3 wo, const Coat& coat, double rho) {
    const int kT = 1000, kP = 1000;
    double sum = 0.0;
    for (int i = 0; i < kT; ++i) {
        // Midpoints run from 0.0005 to 0.9995, so none sits on the horizon. Equal steps in cos θ
        // need no sin θ factor, since dω = dμ dφ.
        const double mu = (i + 0.5) / kT;
        const double theta = std::acos(mu);
        double row = 0.0;
        for (int j = 0; j < kP; ++j) {
            const double phi = 2.0 * kPi * (j + 0.5) / kP;
            const V3 wi = from_angles(n, theta, phi);
            row += eval(n, wo, wi, coat, rho) * mu;
        }
        sum += row;
    }
    return sum * (1.0 / kT) * (2.0 * kPi / kP);
}

TEST(Scatter, MeanCoatedWeightMatchesTheDirectionalAlbedo) {
    struct Case {
        double theta_o, roughness, ior, rho;
    };
    const V3 n{0.0, 0.0, 1.0};
    for (const Case& c : {Case{0.3, 0.5, 1.5, 0.6}, Case{1.1, 0.3, 1.5, 0.2}, Case{0.8, 0.8, 2.5, 0.0},
                          Case{1.4, 0.6, 1.2, 0.9}}) {
        SCOPED_TRACE(testing::Message() << c.theta_o << " " << c.roughness << " " << c.ior << " " << c.rho);
        const Coat coat{c.roughness * c.roughness, c.ior};
        const V3 wo = from_angles(n, c.theta_o, 0.4);
        Stream s(2024, 1, 2);
        const int kN = kDraws;
        double sum = 0.0, sum2 = 0.0;
        for (int i = 0; i < kN; ++i) {
            auto sc = scatter(n, wo, coat, s, c.rho);
            // An absorbed photon counts as zero; averaging the survivors alone would overstate the
            // albedo.
            const double w = sc ? sc->weight : 0.0;
            sum += w;
            sum2 += w * w;
        }
        const double mean = sum / kN;
        // Rounding can push the variance slightly below zero, and the clamp keeps the square root
        // from returning not-a-number.
        const double se = std::sqrt(std::max(sum2 / kN - mean * mean, 0.0) / kN);
        const double truth = albedo_quadrature(n, wo, coat, c.rho);
        // The tolerance follows the noise: a tenth of the draws raises se about 3.2 times, so one
        // check serves both values of kDraws. The 1e-4 share leaves room for quadrature error.
        EXPECT_NEAR(mean, truth, 4.0 * se + 1e-4 * truth) << "se " << se;
        EXPECT_LE(truth, 1.0 + 1e-3);
    }
}

}  // namespace
}  // namespace oreth::montecarlo::bsdf
