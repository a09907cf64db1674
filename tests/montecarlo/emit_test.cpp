/*
 * Checks how photons are drawn from lights: which light, where on it, and in which direction. The
 * helpers build an intensity table, wrap it in an emitter and hand it to Sources, whose emit turns
 * values from a Stream into an origin and a direction. Most checks compare averages over many
 * photons with closed forms, using fixed streams so that the results repeat. Others compare stream
 * states to count draws, or whole runs to show that the thread count does not matter.
 */
#include "montecarlo/emit.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/parallel.h"
#include "montecarlo/bsdf.h"
#include "montecarlo/table.h"
#include "photometry/table.h"

namespace oreth::montecarlo {
namespace {

using photometry::IntensityTable;
using photometry::Symmetry;

constexpr double kPi = 3.141592653589793;

std::shared_ptr<const IntensityTable> make_table(Symmetry sym, std::vector<double> c, std::vector<double> g,
                                                 std::vector<double> v) {
    auto t = IntensityTable::make(sym, std::move(c), std::move(g), std::move(v));
    EXPECT_TRUE(t.ok());
    // EXPECT_TRUE does not stop a failing test, so a rejected table is replaced by an empty one
    // and value() is never called on an error.
    return std::make_shared<const IntensityTable>(t.ok() ? std::move(t).value() : IntensityTable{});
}

std::vector<double> steps(double from, double to, double step) {
    std::vector<double> out;
    // The slack keeps the end angle when repeated adding lands just above it. Both ends are
    // included: 0 to 180 by 30 gives 7 angles.
    for (double a = from; a <= to + 1e-9; a += step) out.push_back(a);
    return out;
}

// A rotationally symmetric table of I(γ) on gamma angles 0…180 every `step` degrees.
template <class F>
std::shared_ptr<const IntensityTable> rotational(double step, F intensity) {
    const std::vector<double> g = steps(0, 180, step);
    std::vector<double> v;
    for (double a : g) v.push_back(intensity(a));
    return make_table(Symmetry::Rotational, {0.0}, g, v);
}

// Every call builds a new table object with equal contents, which the table sharing test relies
// on.
std::shared_ptr<const IntensityTable> constant() { return rotational(10, [](double) { return 100.0; }); }

direct::Emitter point_light(V3 at, double lumens, std::shared_ptr<const IntensityTable> t) {
    // The emitter holds its flux in thousands of lumens, so 1000 lm is stored as 1.0 and comes
    // back as 1000 in the cdf and total of Sources.
    return direct::Emitter{direct::Point{at, direct::Frame{}}, "p", std::move(t), lumens / 1000.0};
}

TEST(TableSampler, ExpandsTheStoredCAnglesBySymmetry) {
    const std::vector<double> g{0, 90, 180};
    struct Case {
        Symmetry sym;
        std::vector<double> c;
        std::vector<double> want;
    };
    // The expanded angles rise from 0 to a closing 360. A quadrant angle of 30 also appears at 180
    // − 30, 180 + 30 and 360 − 30. For symmetry about C90 the mirror of c is 180 − c, so 135 gives
    // 45, while 90 and 270 map to themselves; 0 is listed there although it is neither stored nor
    // a mirror of a stored angle.
    for (const Case& c : {
             Case{Symmetry::Rotational, {0}, {0, 360}},
             Case{Symmetry::Quadrant, {0, 90}, {0, 90, 180, 270, 360}},
             Case{Symmetry::Quadrant, {0, 30, 90}, {0, 30, 90, 150, 180, 210, 270, 330, 360}},
             Case{Symmetry::BilateralC0, {0, 45, 180}, {0, 45, 180, 315, 360}},
             Case{Symmetry::BilateralC90, {90, 135, 270}, {0, 45, 90, 135, 270, 360}},
             Case{Symmetry::Full, {0, 120, 240}, {0, 120, 240, 360}},
         }) {
        SCOPED_TRACE(static_cast<int>(c.sym));
        std::vector<double> v(c.c.size() * g.size(), 50.0);
        const auto t = make_table(c.sym, c.c, g, v);
        EXPECT_EQ(TableSampler::expand_c(*t), c.want);
        const TableSampler s(*t);
        EXPECT_EQ(s.cs(), c.want);
        // One entry per cell between neighbouring nodes: three gamma angles make 2 rows, so 9
        // expanded C angles give 8 · 2 = 16 entries.
        EXPECT_EQ(s.cdf().size(), (c.want.size() - 1) * 2);
    }
}

TEST(TableSampler, MirroredPlanesCarryEqualValuesAndZeroCellsWeighNothing) {
    // Bilateral about C0–C180, stored 0…180; only nodes up to gamma 20 emit, so nothing beyond the
    // cell from 20 to 30 can be drawn.
    const std::vector<double> c = steps(0, 180, 30), g = steps(0, 180, 10);
    // Gamma runs fastest, the same layout as values()[k * ng + j] below. Adding cc makes each
    // stored plane different, so a mirror that picked the wrong plane would show.
    std::vector<double> v;
    for (double cc : c)
        for (double gg : g) v.push_back(gg <= 20 ? 100.0 + cc : 0.0);
    const auto t = make_table(Symmetry::BilateralC0, c, g, v);
    const TableSampler s(*t);
    const std::size_t ng = g.size();
    for (std::size_t k = 0; k < s.cs().size(); ++k) {
        const double mirror = 360.0 - s.cs()[k];
        std::size_t km = 0;
        while (km < s.cs().size() && std::abs(s.cs()[km] - mirror) > 1e-9) ++km;
        // The search stops at size() when no mirror exists, so this must abort the test before km
        // is used as an index.
        ASSERT_LT(km, s.cs().size());
        for (std::size_t j = 0; j < ng; ++j) EXPECT_EQ(s.values()[k * ng + j], s.values()[km * ng + j]);
    }
    Stream st(4, 0, 0);
    double largest = 0.0;
    for (int i = 0; i < 20000; ++i) largest = std::max(largest, s.draw(st).gamma_deg);
    EXPECT_LE(largest, 30.0);
    // The cell from 20 to 30 still has two lit corners, so it must be drawn from, not dropped
    // along with the cells whose corners are all zero.
    EXPECT_GT(largest, 20.0);
}

TEST(Sources, LightsAreChosenByFlux) {
    const auto t = constant();
    const Sources src({point_light({0, 0, 3}, 1000, t), point_light({5, 0, 3}, 0, t), point_light({9, 0, 3}, 3000, t)});
    ASSERT_EQ(src.sources().size(), 2u);  // the dark light is left out
    // Running sums of the flux in lumens. The last entry is the total, and a light's share is its
    // step: 1000 of 4000 for the first.
    EXPECT_EQ(src.cdf(), (std::vector<double>{1000, 4000}));
    EXPECT_EQ(src.total(), 4000.0);
    EXPECT_EQ(src.tables().size(), 1u);
    Stream s(1, 0, 0);
    const int kN = 1'000'000;
    int first = 0;
    for (int i = 0; i < kN; ++i) first += src.emit(s).origin.x == 0.0;
    // The standard error is sqrt(0.25 · 0.75 / 10⁶) ≈ 0.00043, so the tolerance is over four of
    // them.
    EXPECT_NEAR(static_cast<double>(first) / kN, 0.25, 0.002);
}

TEST(Sources, DirectionsFollowTheIntensity) {
    // I ∝ cos γ (Lambertian): a share sin² 60° = 0.75 of the flux leaves within 60° of the axis.
    const auto t = rotational(5, [](double g) { return g <= 90 ? std::cos(g * kPi / 180.0) : 0.0; });
    const Sources src({point_light({1, 2, 3}, 1000, t)});
    Stream s(9, 3, 1);
    const int kN = 1'000'000;
    int inside = 0;
    for (int i = 0; i < kN; ++i) {
        const Photon p = src.emit(s);
        EXPECT_EQ(p.origin, (V3{1, 2, 3}));
        // The default frame's axis points down, so the cosine of gamma is −z.
        inside += -p.direction.z > std::cos(60.0 * kPi / 180.0);
    }
    EXPECT_NEAR(static_cast<double>(inside) / kN, 0.750, 0.002);
}

TEST(Sources, DirectionsAreTurnedIntoTheLightsFrame) {
    // Light only at nodes of the C90 plane from gamma 80 to 100: C between 0 and 180, gamma
    // between 70 and 110, on a tilted frame.
    const std::vector<double> c{0, 90, 180, 270}, g = steps(0, 180, 10);
    std::vector<double> v;
    for (double cc : c)
        for (double gg : g) v.push_back(cc == 90.0 && gg >= 80 && gg <= 100 ? 300.0 : 0.0);
    const auto t = make_table(Symmetry::Full, c, g, v);
    const direct::Frame f = direct::point_frame(30.0, 20.0);
    const Sources src({direct::Emitter{direct::Point{{0, 0, 2}, f}, "p", t, 1.0}});
    Stream s(2, 0, 0);
    double worst_len = 0.0, least_c90 = 1.0, most_axis = 0.0;
    for (int i = 0; i < 20000; ++i) {
        const V3 d = src.emit(s).direction;
        worst_len = std::max(worst_len, std::abs(geom::len(d) - 1.0));
        // Directions are measured along the frame's own axes, so the limits hold for any tilt. The
        // c90 component is sin γ · sin C, which is not negative for C between 0 and 180.
        least_c90 = std::min(least_c90, geom::dot(d, f.c90));
        most_axis = std::max(most_axis, std::abs(geom::dot(d, f.axis)));
    }
    EXPECT_LE(worst_len, 1e-12);
    EXPECT_GE(least_c90, -1e-12);
    // The axis component is cos γ, at most cos 70° = sin 20° ≈ 0.342 in size. Passing sin 10° ≈
    // 0.174 as well shows that the half-lit cells beyond 80 and 100 are used.
    EXPECT_LE(most_axis, std::sin(20.0 * kPi / 180.0) + 1e-12);
    EXPECT_GT(most_axis, std::sin(10.0 * kPi / 180.0));
}

TEST(Sources, RectangleSpreadsOverItsWholeArea) {
    const direct::Frame f = direct::point_frame(40.0, 0.0);
    const V3 centre{3, 4, 2.5};
    const Sources src({direct::Emitter{direct::Rect{centre, f, 1.2, 0.3}, "r", constant(), 1.0}});
    Stream s(6, 0, 0);
    const int kN = 1'000'000;
    double s0 = 0, s00 = 0, s9 = 0, s99 = 0;
    for (int i = 0; i < kN; ++i) {
        const V3 o = src.emit(s).origin - centre;
        const double a = geom::dot(o, f.c0), b = geom::dot(o, f.c90);
        // Origins may spread along c0 and c90 but must stay in the plane of the rectangle.
        EXPECT_NEAR(geom::dot(o, f.axis), 0.0, 1e-12);
        s0 += a;
        s00 += a * a;
        s9 += b;
        s99 += b * b;
    }
    // Variance as mean square minus squared mean. A uniform spread of width w has variance w² /
    // 12, so origins bunched at the centre or the edges would miss it.
    const double v0 = s00 / kN - (s0 / kN) * (s0 / kN), v9 = s99 / kN - (s9 / kN) * (s9 / kN);
    EXPECT_NEAR(v0, 0.12, 0.0012);     // 1.2² / 12
    EXPECT_NEAR(v9, 0.0075, 0.000075);  // 0.3² / 12
}

TEST(Sources, PathAndDiskOriginsLieOnTheLight) {
    const direct::Frame f{};
    direct::Path path;
    path.segments.push_back(direct::Segment{{0, 0, 2}, {1, 0, 2}, 1.0, f});
    // A segment of no length carries no flux. Placed between two real ones, it would show up as a
    // not-a-number origin if its zero length were ever divided by.
    path.segments.push_back(direct::Segment{{1, 0, 2}, {1, 0, 2}, 0.0, f});
    path.segments.push_back(direct::Segment{{1, 0, 2}, {1, 3, 2}, 3.0, f});
    const Sources line({direct::Emitter{path, "l", constant(), 0.5}});
    // The flux of a path is per metre: 0.5 thousand lumens over 1 + 0 + 3 m gives 2000 lm.
    EXPECT_EQ(line.total(), 0.5 * 1000 * 4);
    Stream s(8, 0, 0);
    int on_first = 0;
    const int kN = 200000;
    for (int i = 0; i < kN; ++i) {
        const V3 o = line.emit(s).origin;
        ASSERT_TRUE(std::isfinite(o.x) && std::isfinite(o.y));
        const bool first = o.y == 0.0 && o.x >= 0.0 && o.x <= 1.0;
        const bool second = o.x == 1.0 && o.y >= 0.0 && o.y <= 3.0;
        EXPECT_TRUE(first || second);
        // The corner (1, 0) lies on both segments; leaving it out here keeps it from counting for
        // the first. That segment holds 1 m of the 4 m, hence the share of 0.25.
        on_first += first && o.x < 1.0;
    }
    EXPECT_NEAR(static_cast<double>(on_first) / kN, 0.25, 0.005);

    const Sources disk({direct::Emitter{direct::Disk{{1, 1, 2}, f, 0.4}, "d", constant(), 1.0}});
    double r2 = 0.0;
    for (int i = 0; i < kN; ++i) {
        const V3 o = disk.emit(s).origin - V3{1, 1, 2};
        EXPECT_NEAR(o.z, 0.0, 1e-15);
        EXPECT_LE(o.x * o.x + o.y * o.y, 0.16 + 1e-12);
        r2 += o.x * o.x + o.y * o.y;
    }
    // Drawing the radius itself uniformly would crowd the centre and give R²/3 ≈ 0.053 instead of
    // 0.16 / 2 = 0.08.
    EXPECT_NEAR(r2 / kN, 0.08, 0.001);  // E[r²] = R²/2 for a uniform disk
}

TEST(Sources, ConstantTableTakesTheListedNumberOfDraws) {
    const auto t = constant();
    direct::Path path;
    path.segments.push_back(direct::Segment{{0, 0, 2}, {2, 0, 2}, 2.0, direct::Frame{}});
    struct Case {
        direct::Shape shape;
        int draws;
    };
    // The shape accounts for the difference: a path takes one draw more than a point, and a
    // rectangle or disk takes two more.
    for (const Case& c : {Case{direct::Point{{0, 0, 2}, {}}, 5}, Case{path, 6},
                          Case{direct::Rect{{0, 0, 2}, {}, 1, 1}, 7}, Case{direct::Disk{{0, 0, 2}, {}, 1}, 7}}) {
        SCOPED_TRACE(c.draws);
        const Sources src({direct::Emitter{c.shape, "x", t, 1.0}});
        Stream s(3, 0, 0);
        Stream twin(3, 0, 0);
        for (int i = 0; i < 100; ++i) {
            (void)src.emit(s);
            for (int k = 0; k < c.draws; ++k) (void)twin.next();
            // Comparing states after each photon pins the count per photon; a check at the end
            // alone would let one photon's extra draw hide another's missing one.
            ASSERT_EQ(s.state(), twin.state());
        }
    }
}

TEST(Sources, DarkOrTablelessLightsEmitNothingAndTablesAreShared) {
    const auto t = constant();
    const auto equal = constant();  // same distribution, another table object
    const auto other = rotational(10, [](double g) { return g < 90 ? 100.0 : 0.0; });
    const auto empty = std::make_shared<const IntensityTable>();
    // The lights left out have, in turn, zero flux, negative flux, no table, an empty table, and a
    // path without segments and so without length.
    const Sources none({point_light({0, 0, 0}, 0, t), point_light({0, 0, 0}, -5, t),
                        direct::Emitter{direct::Point{}, "n", nullptr, 1.0}, point_light({0, 0, 0}, 1000, empty),
                        direct::Emitter{direct::Path{}, "l", t, 1.0}});
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.total(), 0.0);

    const Sources shared({point_light({0, 0, 0}, 1000, t), point_light({1, 0, 0}, 1000, t),
                          point_light({2, 0, 0}, 1000, equal), point_light({3, 0, 0}, 1000, other),
                          point_light({4, 0, 0}, 1000, t)});
    EXPECT_EQ(shared.tables().size(), 2u);
    ASSERT_EQ(shared.sources().size(), 5u);
    EXPECT_EQ(shared.sources()[2].table, 0u);
    EXPECT_EQ(shared.sources()[3].table, 1u);
    // The fifth light finds table 0 again although table 1 came in between, so the search is not
    // limited to the table added last.
    EXPECT_EQ(shared.sources()[4].table, 0u);
}

// Photons and scatters of every job, computed in parallel on `threads` threads.
std::vector<V3> jobs_on(int threads, const Sources& src) {
    const std::size_t jobs = 64, per = 200;
    // Sized up front so that each job writes its own slots without locking: job 2, photon 5 starts
    // at (2 · 200 + 5) · 3 = 1215.
    std::vector<V3> out(jobs * per * 3);
    tbb::task_arena arena(threads);
    arena.execute([&] {
        base::parallel_for(jobs, [&](std::size_t j) {
            // The stream is keyed by the job number, not the thread, so a job draws the same
            // values wherever and whenever it runs.
            Stream s(77, j, 5);
            const std::optional<Coat> coat = Coat{0.09, 1.5};
            for (std::size_t i = 0; i < per; ++i) {
                const Photon p = src.emit(s);
                const V3 n{0, 0, 1};
                // The photon travels away from the light, so its direction is negated to point
                // back from the surface. Photons going up reach this surface from behind and are
                // stored as a zero vector.
                auto sc = bsdf::scatter(n, -p.direction, coat, s, 0.5);
                out[(j * per + i) * 3] = p.origin;
                out[(j * per + i) * 3 + 1] = p.direction;
                out[(j * per + i) * 3 + 2] = sc ? sc->wi * sc->weight : V3{};
            }
        });
    });
    return out;
}

TEST(Sources, SameStreamsGiveTheSamePhotonsOnAnyThreadCount) {
    const auto t = rotational(5, [](double g) { return 10.0 + std::abs(std::sin(g * kPi / 60.0)) * 100.0; });
    const Sources src({direct::Emitter{direct::Rect{{1, 1, 2.5}, direct::point_frame(0, 180), 0.6, 0.6}, "r", t, 2.0},
                       point_light({4, 4, 2.5}, 800, t)});
    const std::vector<V3> one = jobs_on(1, src);
    const std::vector<V3> eight = jobs_on(8, src);
    // The comparison is exact: no sums cross job borders, so the order in which jobs finish cannot
    // change even the last bit.
    EXPECT_EQ(one, eight);
}

}  // namespace
}  // namespace oreth::montecarlo
