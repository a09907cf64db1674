#include "photometry/integrate.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace oreth::photometry {
namespace {

constexpr double pi = std::numbers::pi;

std::vector<double> angles(double first, double last, int count) {
    std::vector<double> a;
    for (int i = 0; i < count; ++i) a.push_back(first + (last - first) * i / (count - 1));
    return a;
}

TEST(Flux, ConstantIntensityOverTheSphereAndTheLowerHemisphere) {
    const double i0 = 123.0;
    EXPECT_NEAR(integrate::flux(Symmetry::Rotational, {{0.0}}, std::vector{0.0, 180.0}, std::vector{i0, i0}),
                4 * pi * i0, 1e-9);
    EXPECT_NEAR(integrate::flux(Symmetry::Rotational, {{0.0}}, std::vector{0.0, 90.0}, std::vector{i0, i0}), 2 * pi * i0,
                1e-9);
}

TEST(Flux, IntegratesIntensityLinearInGammaExactly) {
    // I = a + b g (g in radians): the integral of I sin g over 0..pi is 2a + b pi, whatever the grid.
    const double a = 40.0;
    const double b = 25.0;
    const std::vector<double> gamma{0.0, 17.0, 90.0, 133.0, 180.0};
    std::vector<double> row;
    for (double g : gamma) row.push_back(a + b * g * pi / 180.0);
    EXPECT_NEAR(integrate::flux(Symmetry::Rotational, {{0.0}}, gamma, row), 2 * pi * (2 * a + b * pi), 1e-9);
}

TEST(Flux, CosinePowerApproachesItsClosedForm) {
    const std::vector<double> gamma = angles(0.0, 90.0, 1801);
    for (double p : {1.0, 2.0, 4.82, 30.0}) {
        SCOPED_TRACE(p);
        std::vector<double> row;
        for (double g : gamma) row.push_back(500.0 * std::pow(std::cos(g * pi / 180.0), p));
        // 2 pi I0 / (p + 1); the cosine (p = 1) gives pi I0.
        EXPECT_NEAR(integrate::flux(Symmetry::Rotational, {{0.0}}, gamma, row) / (2 * pi * 500.0 / (p + 1)), 1.0, 1e-5);
    }
}

TEST(Flux, EqualRowsGiveTheRotationalFigureForEverySymmetry) {
    const std::vector<double> gamma{0.0, 30.0, 60.0, 90.0, 120.0, 180.0};
    const std::vector<double> row{100.0, 90.0, 60.0, 20.0, 5.0, 0.0};
    const double rotational = integrate::flux(Symmetry::Rotational, {{0.0}}, gamma, row);
    auto rows = [&](std::size_t n) {
        std::vector<double> v;
        for (std::size_t i = 0; i < n; ++i) v.insert(v.end(), row.begin(), row.end());
        return v;
    };
    struct Case { Symmetry s; std::vector<double> c; };
    for (const Case& c : {Case{Symmetry::Full, {0.0, 90.0}}, Case{Symmetry::Quadrant, {0.0, 90.0}},
                          Case{Symmetry::BilateralC0, {0.0, 45.0, 180.0}}, Case{Symmetry::BilateralC90, {90.0, 270.0}},
                          Case{Symmetry::Full, {0.0, 120.0, 360.0}}}) {
        SCOPED_TRACE(static_cast<int>(c.s));
        EXPECT_NEAR(integrate::flux(c.s, c.c, gamma, rows(c.c.size())), rotational, 1e-9 * rotational);
    }
}

TEST(Flux, FullTableEndingAt360AddsNoWrapBand) {
    const std::vector<double> gamma{0.0, 180.0};
    // Planes 0 and 360 differ; only the trapezoid between them counts: 2 pi x (PA + PB) / 2.
    const double pa = 2.0 * 10.0;  // band integral of a constant 10 over 0..pi
    const double pb = 2.0 * 30.0;
    EXPECT_NEAR(integrate::flux(Symmetry::Full, std::vector{0.0, 360.0}, gamma, std::vector{10.0, 10.0, 30.0, 30.0}),
                2 * pi * 0.5 * (pa + pb), 1e-9);
    // Planes 0 and 180 with the same rows: the wrap band 180..360 adds the second half.
    EXPECT_NEAR(integrate::flux(Symmetry::Full, std::vector{0.0, 180.0}, gamma, std::vector{10.0, 10.0, 30.0, 30.0}),
                pi * 0.5 * (pa + pb) * 2, 1e-9);
}

TEST(Flux, QuadrantCountsItsStoredRangeFourTimes) {
    const std::vector<double> gamma{0.0, 90.0};
    const std::vector<double> v{10.0, 10.0, 20.0, 20.0, 30.0, 30.0};  // planes 0, 45, 90
    const std::vector<double> c{0.0, 45.0, 90.0};
    const double p0 = 10.0;  // band integral of a constant over 0..pi/2 is the constant
    const double expected = 4 * (pi / 4 * 0.5 * (p0 + 2 * p0) + pi / 4 * 0.5 * (2 * p0 + 3 * p0));
    EXPECT_NEAR(integrate::flux(Symmetry::Quadrant, c, gamma, v), expected, 1e-9);
}

}  // namespace
}  // namespace oreth::photometry
