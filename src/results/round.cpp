/*
 * Rounds a finished result for output, giving each kind of quantity its own number of decimals.
 * The work is done in place on one copy by small helpers that all end in by(), and absent
 * optionals stay absent. SpaceResult::rounded() is the member entry point and hands its own
 * contents to the free function.
 */
#include "results/round.h"

#include <cmath>

namespace oreth::results {

namespace round {

namespace {

// One multiply, one rounding, one divide by the same literal power: a value that already has d
// decimals comes back bit for bit.
inline double by(double v, double power) noexcept {
    // Works on the binary product, so an apparent half can fall short: 1.005 × 100 is slightly
    // below 100.5 and gives 1.0, while 0.125 gives 12.5, then 13, then 0.13.
    const double scaled = v * power;
    // Covers NaN and infinity, and also a large finite value: 1e307 × 100 overflows, so 1e307 is
    // returned instead of infinity.
    if (!std::isfinite(scaled)) return v;
    return std::round(scaled) / power;
}

void opt2(std::optional<double>& v) noexcept {
    if (v) *v = to2(*v);
}

void opt4(std::optional<double>& v) noexcept {
    if (v) *v = to4(*v);
}

// The ratios are rounded from their own stored values, not recomputed from the rounded figures, so
// they may differ slightly from what a reader derives from those.
void stats(Stats& s) noexcept {
    s.avg = to2(s.avg);
    s.min = to2(s.min);
    s.max = to2(s.max);
    opt4(s.u0);
    opt4(s.ud);
}

void point(PointMm& p) noexcept {
    p.x = to2(p.x);
    p.y = to2(p.y);
}

void grid(GridResult& g) noexcept {
    g.height_mm = to2(g.height_mm);
    g.border_mm = to2(g.border_mm);
    point(g.origin_mm);
    point(g.spacing_mm);
    for (auto& v : g.initial) opt2(v);
    for (auto& v : g.maintained) opt2(v);
    series_stats(g.stats);
}

void series(Series<double>& s) noexcept {
    s.initial = to2(s.initial);
    s.maintained = to2(s.maintained);
}

void exact_grid(ExactGrid& g) noexcept {
    for (auto& v : g.values) opt2(v);
    stats(g.stats);
}

}  // namespace

double to2(double v) noexcept { return by(v, 100.0); }
double to3(double v) noexcept { return by(v, 1000.0); }
double to4(double v) noexcept { return by(v, 10000.0); }
double to6(double v) noexcept { return by(v, 1000000.0); }

void series_stats(Series<Stats>& s) noexcept {
    stats(s.initial);
    stats(s.maintained);
}

// Takes the result by value, so a caller that passes a copy keeps its full-precision original.
SpaceResult rounded(SpaceResult r) {
    grid(r.work_plane);
    grid(r.floor);
    if (r.activity_area) grid(*r.activity_area);
    if (r.display) grid(*r.display);

    // Only the readings and statistics change; the band's bottom and top heights are left as they
    // are.
    if (r.wall_band) {
        for (BandWall& w : r.wall_band->walls) {
            for (double& v : w.initial) v = to2(v);
            for (double& v : w.maintained) v = to2(v);
        }
        series_stats(r.wall_band->stats);
    }

    series(r.surfaces.floor);
    series(r.surfaces.walls);
    series(r.surfaces.ceiling);
    for (auto& s : r.surfaces.per_wall) series(s);

    r.power.installed_w = to2(r.power.installed_w);
    r.power.floor_area_m2 = to4(r.power.floor_area_m2);
    if (r.power.lpd_w_per_m2) *r.power.lpd_w_per_m2 = to3(*r.power.lpd_w_per_m2);

    // escapedLm keeps its full precision.
    r.energy.emitted_lm = to2(r.energy.emitted_lm);
    r.energy.direct_on_surfaces_lm = to2(r.energy.direct_on_surfaces_lm);
    r.energy.absorbed_lm = to2(r.energy.absorbed_lm);

    // The residual and the form-factor row error keep full precision, as two decimals could turn a
    // small value into 0.
    if (r.interreflection) r.interreflection->patch_size_mm = to2(r.interreflection->patch_size_mm);

    if (r.maintained_exact) {
        ExactMaintained& m = *r.maintained_exact;
        // Six decimals for the lamp factor; the rsmf beside it is not rounded.
        m.lamp_factor = to6(m.lamp_factor);
        exact_grid(m.work_plane);
        exact_grid(m.floor);
        if (m.activity_area) exact_grid(*m.activity_area);
        m.surfaces.floor = to2(m.surfaces.floor);
        m.surfaces.walls = to2(m.surfaces.walls);
        m.surfaces.ceiling = to2(m.surfaces.ceiling);
    }

    if (r.glare) {
        opt2(r.glare->ugr);
        for (GlareObserver& o : r.glare->observers) {
            opt2(o.ugr);
            point(o.eye_mm);
            o.view_deg = to2(o.view_deg);
            // Background takes three decimals, one more than the other observer figures.
            o.background = to3(o.background);
        }
    }

    for (space::LightReport& l : r.lights) {
        l.lumens = to2(l.lumens);
        opt2(l.file_lumens);
        if (l.tilt) {
            l.tilt->lamp_tilt_deg = to2(l.tilt->lamp_tilt_deg);
            l.tilt->factor = to4(l.tilt->factor);
        }
    }
    // The explicit points, the maintenance factors and the notes are written as computed.
    return r;
}

}  // namespace round

// Callable only on an rvalue, because it moves the contents out; a named result needs std::move
// and should not be read afterwards.
SpaceResult SpaceResult::rounded() && { return round::rounded(std::move(*this)); }

}  // namespace oreth::results
