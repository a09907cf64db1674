/*
 * Checks the emitters' `oreth` sums in two ways: against closed-form results within a tolerance,
 * and against the same samples written out one by one, where the sums must be equal to the last
 * bit. The helpers build intensity tables and wrap a shape in an Emitter, while the sight argument
 * is swapped to let light through, count calls or hide samples. Further tests use real rooms as
 * the sight test and cover the distance, front and bounds queries and the size of the key. The
 * written-out sums repeat the subdivision rules and the order of summation, so a change to either
 * has to be made here too.
 */
#include "direct/emitter.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "direct/key.h"
#include "room/build.h"
#include "support/room_builders.h"
#include "world/world.h"

namespace oreth::direct {
namespace {

using photometry::IntensityTable;
using photometry::Symmetry;
constexpr double kPi = 3.141592653589793;

std::vector<double> gammas(double step) {
    std::vector<double> g;
    // Rounded because 180 / step need not come out whole in binary. Each angle is computed from i
    // and not by adding steps, so errors do not build up and the last one is exactly 180: a step
    // of 5 gives n = 36 and 37 angles.
    const int n = static_cast<int>(std::lround(180.0 / step));
    for (int i = 0; i <= n; ++i) g.push_back(180.0 * i / n);
    return g;
}

/// An isotropic table: 1000/(4π) cd per 1000 lm everywhere.
std::shared_ptr<const IntensityTable> constant_table() {
    std::vector<double> g = gammas(5.0);
    std::vector<double> v(g.size(), 1.0);
    return std::make_shared<const IntensityTable>(IntensityTable::make(Symmetry::Rotational, {0.0}, g, v).value());
}

/// A Lambertian downlight: proportional to cos(gamma) up to 90 degrees, 0 above.
std::shared_ptr<const IntensityTable> cosine_table(double step = 0.05) {
    std::vector<double> g = gammas(step);
    std::vector<double> v;
    // The strict < makes the value at 90 degrees exactly 0, where cos would leave a residue of
    // about 6e-17; a test below expects exact darkness in the emitter's plane.
    for (double a : g) v.push_back(a < 90.0 ? std::cos(a * kPi / 180.0) : 0.0);
    return std::make_shared<const IntensityTable>(IntensityTable::make(Symmetry::Rotational, {0.0}, g, v).value());
}

/// A table that varies with C (quadrant symmetry) to exercise the C angle.
std::shared_ptr<const IntensityTable> c_varying_table() {
    std::vector<double> c{0.0, 30.0, 60.0, 90.0};
    std::vector<double> g = gammas(10.0);
    std::vector<double> v;
    // Gamma runs fastest, one row per C angle: 4 rows of 19 angles, 76 values. The factor on the
    // cosine grows from 1 at C = 0 to 2 at C = 90, so a wrong C angle shows in the result.
    for (double cc : c)
        for (double a : g) v.push_back(a <= 90.0 ? (1.0 + cc / 90.0) * std::cos(a * kPi / 180.0) + 0.1 : 0.0);
    return std::make_shared<const IntensityTable>(IntensityTable::make(Symmetry::Quadrant, c, g, v).value());
}

/// A sight test that counts its calls.
struct Counter {
    mutable std::size_t calls = 0;
    bool visible(const V3&, const V3&) const noexcept {
        ++calls;
        return true;
    }
};

// The tests take scale times the table's value as an intensity: that of the whole emitter for a
// Point, Rect or Disk, and that per metre of length for a Path.
Emitter with(Shape shape, std::shared_ptr<const IntensityTable> table, double scale) {
    return Emitter{std::move(shape), "L", std::move(table), scale};
}

const Frame kDown = point_frame(0.0, 0.0);
const V3 kUp{0.0, 0.0, 1.0};

TEST(PointSource, FollowsInverseSquareCosineLaw) {
    for (const auto& table : {constant_table(), cosine_table(), c_varying_table()}) {
        const Frame frame = point_frame(30.0, 20.0);
        const V3 L{1.0, 2.0, 3.0};
        for (double x : {-2.0, -0.3, 0.0, 0.7, 2.5}) {
            for (double y : {-1.5, 0.0, 1.2}) {
                for (double z : {0.0, 0.8}) {
                    const V3 P{x, y, z};
                    // The normal faces the light over the whole grid, so the formula below needs
                    // no clamp at 0. The tightest case is x = -2, y = -1.5, z = 0.8, where n·d
                    // before scaling is 0.6 + 0.7 - 2.2 = -0.9.
                    const V3 n = geom::unit(V3{0.1 * x, -0.2, 1.0});
                    SCOPED_TRACE(x * 100 + y * 10 + z);
                    const V3 d = P - L;
                    const double dist = geom::len(d);
                    const double cos_t = -geom::dot(n, d) / dist;
                    const double gamma = std::acos(geom::dot(d, frame.axis) / dist) * 180.0 / kPi;
                    double c = std::atan2(geom::dot(d, frame.c90), geom::dot(d, frame.c0)) * 180.0 / kPi;
                    // atan2 gives -180 to 180 degrees, while C runs from 0 to 360, so -90 becomes
                    // 270.
                    if (c < 0) c += 360.0;
                    const double I = 800.0 * table->sample(c, gamma);
                    const double want = I * cos_t / (dist * dist);
                    const double got = point_oreth(*table, frame, L, P, n, 800.0);
                    EXPECT_NEAR(got, want, 1e-12 * want);
                    EXPECT_EQ(with(Point{L, frame}, table, 800.0).oreth(Clear{}, P, n), got);
                }
            }
        }
    }
}

TEST(PointSource, StraightBelowAndFacingAway) {
    const auto table = cosine_table();
    const V3 L{0.0, 0.0, 2.0};
    EXPECT_DOUBLE_EQ(point_oreth(*table, kDown, L, {0, 0, 0}, kUp, 500.0), 500.0 * table->sample(0, 0) / 4.0);
    EXPECT_EQ(point_oreth(*table, kDown, L, {0, 0, 0}, {0, 0, -1}, 500.0), 0.0);
}

TEST(PointSource, ReceiverAtTheLightGivesZero) {
    const auto table = constant_table();
    const V3 L{1.0, 1.0, 1.0};
    EXPECT_EQ(point_oreth(*table, kDown, L, L, kUp, 1000.0), 0.0);
    // At 1e-7 m the factor 1/d² would be 1e14, so a receiver this close must count as being at the
    // light and give exactly 0.
    EXPECT_EQ(point_oreth(*table, kDown, L, L + V3{0, 0, -1e-7}, kUp, 1000.0), 0.0);
    for (const Shape& s : {Shape{Point{L, kDown}}, Shape{Rect{L, kDown, 0.5, 0.5}}, Shape{Disk{L, kDown, 0.3}},
                           Shape{Path{{Segment{L, L + V3{1, 0, 0}, 1.0, kDown}}}}}) {
        const double e = with(s, table, 1000.0).oreth(Clear{}, L, kUp);
        EXPECT_TRUE(std::isfinite(e));
    }
}

TEST(PointSource, RotationalTableNeverNeedsTheCAngle) {
    const auto table = cosine_table();
    // Any use of the C axes would turn the result into NaN, and NaN compares unequal even to
    // itself, so the check below would fail.
    Frame broken = kDown;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    broken.c0 = {nan, nan, nan};
    broken.c90 = {nan, nan, nan};
    const V3 L{0, 0, 2}, P{0.5, 0.3, 0};
    EXPECT_EQ(point_oreth(*table, broken, L, P, kUp, 100.0), point_oreth(*table, kDown, L, P, kUp, 100.0));
}

/// Configuration factor from a differential area to a parallel a x b rectangle whose corner lies
/// straight above it at height c.
double corner_factor(double a, double b, double c) {
    const double A = a / c, B = b / c;
    const double sa = std::sqrt(1 + A * A), sb = std::sqrt(1 + B * B);
    // c must not be 0. With a = 0 or b = 0 the rectangle has no area and the factor is 0; with a =
    // b = c it is about 0.1385.
    return (A / sa * std::atan(B / sa) + B / sb * std::atan(A / sb)) / (2 * kPi);
}

/// Signed superposition of the four corner rectangles for a receiver at plan offset (x, y) from the
/// centre of a Lx x Ly rectangle at height h.
double rect_factor(double Lx, double Ly, double h, double x, double y) {
    double f = 0.0;
    for (double sx : {-1.0, 1.0}) {
        for (double sy : {-1.0, 1.0}) {
            const double ex = sx * Lx / 2 - x, ey = sy * Ly / 2 - y;
            // The signs add or cancel corner rectangles. Under the centre all four count
            // positively. For Lx = 1.2 and x = 1.5, ex is -2.1 and -0.9: the wider part enters
            // with plus, the narrower with minus, which leaves the strip of width 1.2.
            f += corner_factor(std::abs(ex), std::abs(ey), h) * (ex >= 0 ? 1 : -1) * (ey >= 0 ? 1 : -1) * sx * sy;
        }
    }
    return f;
}

TEST(RectSource, LambertianMatchesConfigurationFactor) {
    const auto table = cosine_table();
    const double Lx = 1.2, Ly = 0.6, h = 2.0, scale = 3000.0 / 1000.0;
    // I0 of the whole rectangle, then its luminance.
    const double I0 = scale * table->sample(0, 0);
    const double L = I0 / (Lx * Ly);
    const Emitter e = with(Rect{{0, 0, h}, kDown, Lx, Ly}, table, scale);
    struct Case { double x, y, hh; };
    for (const Case& c : {Case{0, 0, h}, Case{0.3, 0.1, h}, Case{1.5, 0.9, h}, Case{0.2, 0.1, 0.3}, Case{2, -3, 1}}) {
        SCOPED_TRACE(c.x * 100 + c.y);
        // A uniformly diffuse surface gives π · luminance · configuration factor. The emitter sums
        // a finite number of samples, hence the relative tolerance of 1e-4.
        const double want = kPi * L * rect_factor(Lx, Ly, c.hh, c.x, c.y);
        const double got = e.oreth(Clear{}, {c.x, c.y, h - c.hh}, kUp);
        EXPECT_NEAR(got, want, 1e-4 * want);
    }
}

TEST(RectSource, DownwardTableDarkAtAndBehindItsPlane) {
    const auto down = cosine_table();
    const Emitter e = with(Rect{{0, 0, 2}, kDown, 0.5, 0.5}, down, 1.0);
    // The normal points at the emitter in both checks, so the zero has to come from the table,
    // which emits nothing at 90 degrees or above.
    EXPECT_EQ(e.oreth(Clear{}, {1.0, 0.0, 2.0}, {-1, 0, 0}), 0.0);
    EXPECT_EQ(e.oreth(Clear{}, {1.0, 0.0, 2.5}, {-1, 0, 0}), 0.0);
    // A table that emits upward lights a receiver behind the emitter.
    const Emitter up = with(Rect{{0, 0, 2}, kDown, 0.5, 0.5}, constant_table(), 1.0);
    EXPECT_GT(up.oreth(Clear{}, {0.0, 0.0, 3.0}, {0, 0, -1}), 0.0);
}

TEST(RectSource, SubdivisionFollowsTheFiveTimesRule) {
    const auto table = constant_table();
    const Emitter e = with(Rect{{0, 0, 3}, kDown, 0.5, 0.5}, table, 1.0);
    struct Case { double h; std::size_t samples; };
    // A cell's side may be at most a fifth of the distance, and each cell takes 4 samples. For a
    // side of 0.5, h = 3 needs one cell; h = 1 needs 2.5, rounded up to 3 per side, so 9 · 4 = 36
    // samples; h = 0.01 would need 250 and is held at 64.
    for (const Case& c : {Case{3.0, 4}, Case{1.0, 36}, Case{0.01, 64 * 64 * 4}, Case{1e-9, 64 * 64 * 4}}) {
        SCOPED_TRACE(c.h);
        Counter count;
        (void)e.oreth(count, {0, 0, 3 - c.h}, kUp);
        EXPECT_EQ(count.calls, c.samples);
    }
    EXPECT_EQ(emitter::cells(0.5, 3.0), 1u);
    EXPECT_EQ(emitter::cells(0.5, 1.0), 3u);
    EXPECT_EQ(emitter::cells(0.5, 0.001), 64u);
    EXPECT_EQ(emitter::cells(std::numeric_limits<double>::quiet_NaN(), 1.0), 1u);
}

/// A blocker that hides every sample point with x > 0.1, so that some samples drop out.
struct HalfShade {
    bool visible(const V3& a, const V3&) const noexcept { return a.x <= 0.1; }
};

TEST(RectSource, EqualsItsSamplesOneByOneBitForBit) {
    for (const auto& table : {cosine_table(1.0), c_varying_table()}) {
        const Rect r{{0.05, -0.1, 2.5}, point_frame(20.0, 15.0), 0.6, 0.45};
        const Emitter e = with(r, table, 2.5);
        for (const V3& P : {V3{0, 0, 0}, V3{0.4, 0.2, 2.0}, V3{1.5, -1, 0.8}}) {
            const V3 n = geom::unit(V3{0.2, 0.1, 1.0});
            const double h = geom::dot(P - r.centre, r.frame.axis);
            // Both |h| and the distance to the centre less the half-diagonal are lower bounds on
            // the distance to the rectangle, so the larger one is used. The floor of 0.001 keeps
            // the cell count from dividing by zero.
            const double l = std::max({std::abs(h), geom::len(P - r.centre) - std::hypot(r.length, r.width) / 2, 0.001});
            const std::size_t nx = emitter::cells(r.length, l), ny = emitter::cells(r.width, l);
            // The weights of all 4 · nx · ny samples add up to the scale: a single cell gives 2.5
            // / 4 = 0.625 to each.
            const double w = 2.5 / static_cast<double>(4 * nx * ny);
            double want = 0.0;
            // Floating-point addition depends on its order, so the loops must nest exactly as the
            // emitter sums: cells along the length, then the width, then the points within a cell.
            for (std::size_t k = 0; k < nx; ++k)
                for (std::size_t i = 0; i < ny; ++i)
                    for (double a : {line::kG1, line::kG2})
                        for (double b : {line::kG1, line::kG2}) {
                            const V3 X = r.centre + r.frame.c0 * r.length * ((k + a) / nx - 0.5) +
                                         r.frame.c90 * r.width * ((i + b) / ny - 0.5);
                            want += point::sample_oreth(HalfShade{}, *table, r.frame, X, P, n, w);
                        }
            EXPECT_EQ(e.oreth(HalfShade{}, P, n), want);
        }
    }
}

TEST(DiskSource, EqualsItsSamplesOneByOneBitForBit) {
    const Disk d{{0.0, 0.0, 2.5}, point_frame(10.0, 5.0), 0.3};
    const auto table = c_varying_table();
    const Emitter e = with(d, table, 1.5);
    for (const V3& P : {V3{0, 0, 0}, V3{0.1, 0.2, 2.2}}) {
        const double h = geom::dot(P - d.centre, d.frame.axis);
        const double l = std::max({std::abs(h), geom::len(P - d.centre) - d.radius, 0.001});
        const std::size_t nr = emitter::cells(d.radius, l);
        const double dr = d.radius / nr, sigma = 1.5 / (kPi * d.radius * d.radius);
        double want = 0.0;
        for (std::size_t k = 0; k < nr; ++k) {
            const std::size_t s = emitter::sectors(k, dr);
            const double dth = 2 * kPi / s;
            for (std::size_t i = 0; i < s; ++i) {
                const double ta = dth * (i + line::kG1), tb = dth * (i + line::kG2);
                for (double g : {line::kG1, line::kG2}) {
                    const double m = k * dr + dr * g;
                    // The radius m turns dth · dr into an area, sigma is the scale per unit area,
                    // and each 0.5 is one point's share of a two-point rule. The brackets fix the
                    // rounding, so regrouping them can break the equality below.
                    const double w = dth * (dr * (sigma * m * 0.5) * 0.5);
                    for (double t : {ta, tb}) {
                        const V3 X = d.centre + d.frame.c0 * (m * std::cos(t)) + d.frame.c90 * (m * std::sin(t));
                        want += point::sample_oreth(HalfShade{}, *table, d.frame, X, P, kUp, w);
                    }
                }
            }
        }
        EXPECT_EQ(e.oreth(HalfShade{}, P, kUp), want);
    }
}

TEST(DiskSource, LambertianOnAxis) {
    const auto table = cosine_table();
    const double R = 0.3, scale = 2.0;
    const double I0 = scale * table->sample(0, 0);
    const Emitter e = with(Disk{{0, 0, 2.5}, kDown, R}, table, scale);
    for (double h : {0.2, 0.5, 1.0, 2.5}) {
        SCOPED_TRACE(h);
        // The luminance I0 / (πR²) times π · R² / (h² + R²), the factor of a disk seen from its
        // axis; at h = 1 this is I0 / 1.09.
        const double want = I0 / (h * h + R * R);
        EXPECT_NEAR(e.oreth(Clear{}, {0, 0, 2.5 - h}, kUp), want, 1e-4 * want);
    }
}

TEST(DiskSource, RingsAndSectors) {
    // The counts match 2π(k + 0.5) rounded up: 3.14 to 4, 9.42 to 10 and 398.98 to 399. A sector's
    // arc at mid-ring is thus no longer than the ring is wide.
    EXPECT_EQ(emitter::sectors(0, 0.1), 4u);
    EXPECT_EQ(emitter::sectors(1, 0.1), 10u);
    EXPECT_EQ(emitter::sectors(63, 0.01), 399u);
    const Emitter e = with(Disk{{0, 0, 3}, kDown, 0.2}, constant_table(), 1.0);
    Counter far;
    (void)e.oreth(far, {0, 0, 0}, kUp);
    EXPECT_EQ(far.calls, 4u * 4u);  // one ring of 4 sectors, 4 samples each
    Counter near;
    (void)e.oreth(near, {0, 0, 3 - 1e-6}, kUp);
    // The distance of 1e-6 is raised to 0.001, and the 5 · 0.2 / 0.001 = 1000 rings this asks for
    // are held at 64.
    std::size_t want = 0;
    for (std::size_t k = 0; k < 64; ++k) want += 4 * emitter::sectors(k, 0.2 / 64);
    EXPECT_EQ(near.calls, want);
}

TEST(LineSource, ConstantIntensityPerMetre) {
    const auto table = constant_table();
    const double Ip = 40.0;  // cd per metre
    const double scale = Ip / table->sample(0, 0);
    const double h = 1.5;
    struct Case { double x0, x1; };
    for (const Case& c : {Case{-1, 1}, Case{0.5, 3}, Case{-4, -0.2}, Case{-0.01, 0.01}}) {
        SCOPED_TRACE(c.x0);
        const Segment s{{c.x0, 0, h}, {c.x1, 0, h}, c.x1 - c.x0, segment_frame({1, 0}, 0.0)};
        const Emitter e = with(Path{{s}}, table, scale);
        // With x = h · tan(a), the integral of Ip · cos(a) / r² along the line becomes Ip / h
        // times that of cos(a), hence the difference of sines. For -1 to 1 at h = 1.5 the sines
        // are ∓0.5547 and the result is about 29.58.
        const double a1 = std::atan(c.x0 / h), a2 = std::atan(c.x1 / h);
        const double want = Ip / h * (std::sin(a2) - std::sin(a1));
        EXPECT_NEAR(e.oreth(Clear{}, {0, 0, 0}, kUp), want, 1e-4 * want);
    }
}

/// The halving of one segment written out by recursion, sample by sample.
double halve(const IntensityTable& t, const Segment& s, double scale, const V3& P, const V3& n, double s0, double s1,
             int depth, double sum) {
    const V3 ab = s.end - s.start;
    const V3 pa = s.start + ab * s0, pb = s.start + ab * s1;
    const double piece = s.length * (s1 - s0);
    // A piece is sampled once its distance, taken as at least 0.001, is five times its length;
    // depth 24 ends the halving where that is never reached.
    if (depth >= 24 || std::max(line::segment_distance(P, pa, pb), 0.001) >= 5.0 * piece) {
        const double w = piece * scale * 0.5;
        sum += point::sample_oreth(Clear{}, t, s.frame, pa + (pb - pa) * line::kG1, P, n, w);
        return sum + point::sample_oreth(Clear{}, t, s.frame, pa + (pb - pa) * line::kG2, P, n, w);
    }
    const double mid = (s0 + s1) / 2.0;
    // The first half's sum is passed on as the start of the second, giving one running sum from
    // start to end. Adding two separate subtotals could round differently.
    return halve(t, s, scale, P, n, mid, s1, depth + 1, halve(t, s, scale, P, n, s0, mid, depth + 1, sum));
}

TEST(LineSource, EqualsItsHalvingWrittenOutBitForBit) {
    const auto table = c_varying_table();
    const Segment s{{-1, 0.2, 2}, {1.5, 0.4, 2}, std::hypot(2.5, 0.2), segment_frame(geom::P2{2.5, 0.2} / std::hypot(2.5, 0.2), 10)};
    const Emitter e = with(Path{{s}}, table, 0.7);
    for (const V3& P : {V3{0, 0, 0}, V3{0.3, 0.3, 1.9}, V3{3, 2, 1}}) {
        SCOPED_TRACE(P.x);
        // Starting from -0.0 leaves any sum unchanged, the sign of a zero included.
        EXPECT_EQ(e.oreth(Clear{}, P, kUp), -0.0 + halve(*table, s, 0.7, P, kUp, 0.0, 1.0, 0, 0.0));
    }
}

TEST(LineSource, EmptyPathGivesNegativeZeroAndIsNowhere) {
    const Emitter e = with(Path{}, constant_table(), 1.0);
    const double v = e.oreth(Clear{}, {0, 0, 0}, kUp);
    EXPECT_EQ(v, 0.0);
    // -0.0 equals 0.0 under ==, so only the sign bit can tell them apart.
    EXPECT_TRUE(std::signbit(v));
    EXPECT_EQ(e.distance({0, 0, 0}), std::numeric_limits<double>::infinity());
    EXPECT_FALSE(e.in_front({0, 0, 0}, kUp));
    const Box b = e.bounds();
    // The box is inverted, min at +inf and max at -inf, so merging it with another by min and max
    // leaves the other as it was.
    EXPECT_EQ(b.min.x, std::numeric_limits<double>::infinity());
    EXPECT_EQ(b.max.z, -std::numeric_limits<double>::infinity());
}

TEST(LineSource, CloseReceiverStaysFiniteAndBounded) {
    const Segment s{{-1, 0, 1}, {1, 0, 1}, 2.0, segment_frame({1, 0}, 0.0)};
    const Emitter e = with(Path{{s}}, constant_table(), 1.0);
    // At 1 mm a piece may be at most 0.0002 m long, which takes 14 halvings of the 2 m segment.
    // Only pieces near the receiver go that deep; halving everywhere would cost 2 · 2^14 = 32768
    // samples.
    Counter count;
    const double v = e.oreth(count, {0.3, 0, 1 - 0.001}, kUp);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_GT(v, 0.0);
    EXPECT_LT(count.calls, 1000u);
    // A 10 km segment seen from 1 mm reaches the depth limit; the stack holds and the sum stays finite.
    const Segment far{{-5000, 0, 1}, {5000, 0, 1}, 10000.0, segment_frame({1, 0}, 0.0)};
    // Even 24 halvings leave pieces of 10000 / 2^24, about 0.0006 m, which is still longer than
    // the 0.0002 m the distance asks for.
    Counter deep;
    const double w = with(Path{{far}}, constant_table(), 1.0).oreth(deep, {0.3, 0, 1 - 0.001}, kUp);
    EXPECT_TRUE(std::isfinite(w));
    EXPECT_GT(w, 0.0);
    EXPECT_LT(deep.calls, 10000u);
    // A segment whose plane lies behind the receiver gives nothing with a downward table.
    const Emitter down = with(Path{{s}}, cosine_table(), 1.0);
    EXPECT_EQ(down.oreth(Clear{}, {0, 0, 1.5}, {0, 0, -1}), 0.0);
}

TEST(Sight, BlockedSamplesGiveNoLight) {
    room::RoomSpec spec = test::room_of(test::rect(0, 0, 4, 4), 3.0);
    spec.boxes.push_back(test::box(0, 1.5, 1.5, 2.5, 2.5, 0.0, 1.0));
    const auto built = room::Room::build(spec);
    ASSERT_TRUE(built.ok());
    // Refers into `built`, which has to outlive it.
    const room::Room& room = built.value();
    const auto table = cosine_table(1.0);
    const Emitter e = with(Point{{2, 2, 2.5}, kDown}, table, 1.0);
    EXPECT_EQ(e.oreth(room, {2, 2, 0.5}, kUp), 0.0);  // under the box top
    EXPECT_GT(e.oreth(room, {0.5, 0.5, 0.5}, kUp), 0.0);
    // Compared exactly: where nothing blocks the path, a real sight test must not change a single
    // bit against Clear. The World and the Restricted set are held to the same results.
    EXPECT_EQ(e.oreth(room, {0.5, 0.5, 0.5}, kUp), e.oreth(Clear{}, {0.5, 0.5, 0.5}, kUp));
    const world::World world(room.faces);
    EXPECT_EQ(e.oreth(world, {2, 2, 0.5}, kUp), 0.0);
    EXPECT_EQ(e.oreth(world, {0.5, 0.5, 0.5}, kUp), e.oreth(Clear{}, {0.5, 0.5, 0.5}, kUp));
    const room::Restricted restricted(room.outline, room.faces, room.occluders.ids);
    const Emitter r = with(Rect{{2, 2, 2.5}, kDown, 0.4, 0.4}, table, 1.0);
    EXPECT_EQ(r.oreth(restricted, {2, 2, 0.5}, kUp), 0.0);
    EXPECT_EQ(r.oreth(restricted, {0.5, 0.5, 0.5}, kUp), r.oreth(room, {0.5, 0.5, 0.5}, kUp));
}

TEST(EmitterQueries, DistanceFrontAndBounds) {
    const auto table = constant_table();
    const Emitter p = with(Point{{1, 1, 2}, kDown}, table, 1.0);
    EXPECT_DOUBLE_EQ(p.distance({1, 1, 0}), 2.0);
    EXPECT_TRUE(p.in_front({1, 1, 0}, kUp));
    EXPECT_FALSE(p.in_front({1, 1, 0}, {0, 0, -1}));
    EXPECT_EQ(p.bounds(), (Box{{1, 1, 2}, {1, 1, 2}}));
    const Emitter r = with(Rect{{0, 0, 2}, kDown, 0.6, 0.8}, table, 1.0);
    // The distance is a lower bound: 2 to the centre less the half-diagonal of 0.5, although the
    // rectangle itself is 2 away. It stops at 0 once the receiver is within that radius.
    EXPECT_DOUBLE_EQ(r.distance({0, 0, 0}), 1.5);
    EXPECT_EQ(r.distance({0, 0, 2}), 0.0);
    EXPECT_TRUE(r.in_front({0, 0, 2.3}, kUp));   // half-diagonal 0.5 reaches above the plane
    EXPECT_FALSE(r.in_front({0, 0, 2.6}, kUp));
    // A cube around the centre with the half-diagonal on each side, so it holds the rectangle
    // however it is turned.
    EXPECT_EQ(r.bounds(), (Box{{-0.5, -0.5, 1.5}, {0.5, 0.5, 2.5}}));
    const Emitter d = with(Disk{{0, 0, 2}, kDown, 0.25}, table, 1.0);
    EXPECT_DOUBLE_EQ(d.distance({0, 0, 1}), 0.75);
    EXPECT_EQ(d.bounds(), (Box{{-0.25, -0.25, 1.75}, {0.25, 0.25, 2.25}}));
    const Segment s1{{0, 0, 2}, {2, 0, 2}, 2.0, segment_frame({1, 0}, 0)};
    const Segment s2{{2, 0, 2}, {2, 2, 2}, 2.0, segment_frame({0, 1}, 0)};
    const Emitter l = with(Path{{s1, s2}}, table, 1.0);
    // For a path the distance is the true one to its nearest segment, here to the point (2, 1, 2)
    // on the second.
    EXPECT_DOUBLE_EQ(l.distance({3, 1, 2}), 1.0);
    EXPECT_DOUBLE_EQ(l.distance({-1, 0, 2}), 1.0);
    EXPECT_EQ(l.bounds(), (Box{{0, 0, 2}, {2, 2, 2}}));
    EXPECT_TRUE(l.in_front({1, 1, 1}, kUp));
    // At the segments' own height nothing lies above the receiver's plane, and touching the plane
    // does not count as in front.
    EXPECT_FALSE(l.in_front({1, 1, 2}, kUp));
}

TEST(EmitterKey, IgnoresTheIdAndSeesEverythingElse) {
    const auto table = constant_table();
    Emitter a = with(Rect{{0, 0, 2}, kDown, 0.6, 0.6}, table, 1.5);
    Emitter b = a;
    b.id = "other";
    EXPECT_EQ(a.key(), b.key());
    const std::size_t head = 4 + table->c_deg().size() + table->gamma_deg().size() + table->values().size();
    const std::vector<std::uint64_t> k = a.key();
    // After the table's part a Rect adds 15 words: one for its kind, two for the sides, three for
    // the centre and nine for the frame's vectors.
    ASSERT_EQ(k.size(), head + 1 + 2 + 3 + 9);
    EXPECT_EQ(k[0], 0u);  // rotational
    EXPECT_EQ(k[1], 1u);
    EXPECT_EQ(k[2], table->gamma_deg().size());
    EXPECT_EQ(k[head], 3u);
    b.scale = 1.25;
    EXPECT_NE(a.key(), b.key());
    const Segment s{{0, 0, 2}, {2, 0, 2}, 2.0, segment_frame({1, 0}, 0)};
    Segment t = s;
    t.length = 5.0;  // the length does not enter
    EXPECT_EQ(with(Path{{s}}, table, 1.0).key(), with(Path{{t}}, table, 1.0).key());
    // A Path adds two words and then 15 per segment, six for its ends and nine for its frame, so a
    // repeated segment lengthens the key.
    EXPECT_EQ(with(Path{{s, s}}, table, 1.0).key().size(), head + 2 + 2 * 15);
    EXPECT_EQ(with(Point{{0, 0, 2}, kDown}, table, 1.0).key().size(), head + 1 + 12);
    EXPECT_EQ(with(Disk{{0, 0, 2}, kDown, 0.2}, table, 1.0).key().size(), head + 2 + 12);
}

}  // namespace
}  // namespace oreth::direct
