/*
 * Searches a finished result for the first number that is NaN or infinite and reports where it is.
 * check_finite calls first, which goes through the parts in a fixed order and stops at the first
 * failing one. Each part gets its own Walk, which numbers the values it is fed from zero, so the
 * order of the calls decides the position named in the error.
 */
#include "results/finite.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace oreth::results::finite {

namespace {

using Check = space::Result<base::Unit>;

space::InputError bad(std::string_view field, std::size_t position) {
    return space::InputError::numeric(field, "value " + std::to_string(position) + " is not finite");
}

// Counts the numbers of one part and remembers the first bad position.
class Walk {
public:
    explicit Walk(std::string field) : field_(std::move(field)) {}

    // After the first failure nothing more is counted or stored, so the callers can feed a whole
    // part and ask once at the end.
    void number(double v) {
        if (failed_) return;
        if (!std::isfinite(v)) failed_ = next_;
        ++next_;
    }
    // An absent value is not counted either. For 1, absent, infinity the reported position is 1,
    // not 2.
    void present(const std::optional<double>& v) {
        if (v) number(*v);
    }
    /// Values where NaN is expected at the flagged positions: those are skipped and not counted.
    void marked(const std::vector<double>& values, const std::vector<bool>& skip) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Both conditions are needed: NaN at an unflagged position is an error, and so is
            // infinity at a flagged one. A finite value at a flagged position is counted like the
            // others.
            if (std::isnan(values[i]) && i < skip.size() && skip[i]) continue;
            number(values[i]);
        }
    }

    [[nodiscard]] bool failed() const noexcept { return failed_.has_value(); }
    // Call this only after failed() has returned true, because it dereferences the stored
    // position.
    [[nodiscard]] space::InputError error() const { return bad(field_, *failed_); }

private:
    std::string field_;
    std::size_t next_ = 0;
    std::optional<std::size_t> failed_;
};

// Positions 0 to 2 are the initial average, minimum and maximum, and 3 to 5 the maintained ones.
// The optional ratios follow, so a missing one shifts the numbers after it.
std::optional<space::InputError> stats(std::string field, const Series<Stats>& s) {
    Walk w(std::move(field));
    for (const Stats* x : {&s.initial, &s.maintained}) {
        w.number(x->avg);
        w.number(x->min);
        w.number(x->max);
    }
    w.present(s.initial.u0);
    w.present(s.initial.ud);
    w.present(s.maintained.u0);
    w.present(s.maintained.ud);
    if (w.failed()) return w.error();
    return std::nullopt;
}

// Initial and maintained cells share one count, so the maintained positions continue after the
// initial values present. The statistics are looked at only when the cells pass, under their own
// field name.
std::optional<space::InputError> grid(std::string_view name, const GridResult& g) {
    Walk w{std::string(name)};
    for (const auto& v : g.initial) w.present(v);
    for (const auto& v : g.maintained) w.present(v);
    if (w.failed()) return w.error();
    return stats(std::string(name) + ".stats", g.stats);
}

std::optional<space::InputError> band(const BandResult& b) {
    if (auto e = stats("wallBand.stats", b.stats)) return e;
    for (std::size_t i = 0; i < b.walls.size(); ++i) {
        const BandWall& wall = b.walls[i];
        // A new Walk for each wall restarts the count, and the index in the field name tells the
        // walls apart.
        Walk w("wallBand.walls[" + std::to_string(i) + "]");
        w.marked(wall.initial, wall.in_solid);
        w.marked(wall.maintained, wall.in_solid);
        if (w.failed()) return w.error();
    }
    return std::nullopt;
}

// Returns at the first bad part, so the order here decides which error is reported when several
// parts are bad. Optional parts that are absent are passed over.
std::optional<space::InputError> first(const SpaceResult& r) {
    if (auto e = grid("workPlane", r.work_plane)) return e;
    if (auto e = grid("floor", r.floor)) return e;
    if (r.activity_area)
        if (auto e = grid("activityArea", *r.activity_area)) return e;
    if (r.display)
        if (auto e = grid("display", *r.display)) return e;
    if (r.wall_band)
        if (auto e = band(*r.wall_band)) return e;

    {
        Walk w("surfaces");
        for (const Series<double>* s : {&r.surfaces.floor, &r.surfaces.walls, &r.surfaces.ceiling}) {
            w.number(s->initial);
            w.number(s->maintained);
        }
        for (const Series<double>& s : r.surfaces.per_wall) {
            w.number(s.initial);
            w.number(s.maintained);
        }
        if (w.failed()) return w.error();
    }
    {
        Walk w("energy");
        w.number(r.energy.emitted_lm);
        w.number(r.energy.direct_on_surfaces_lm);
        w.number(r.energy.absorbed_lm);
        w.number(r.energy.escaped_lm);
        if (w.failed()) return w.error();
    }
    {
        Walk w("power");
        w.number(r.power.installed_w);
        w.number(r.power.floor_area_m2);
        w.present(r.power.lpd_w_per_m2);
        if (w.failed()) return w.error();
    }
    if (r.points) {
        Walk w("points");
        // Positions inside a solid may hold NaN here, so the mask goes along with the values.
        w.marked(r.points->initial, r.points->in_solid);
        w.marked(r.points->maintained, r.points->in_solid);
        if (w.failed()) return w.error();
    }
    if (r.interreflection) {
        Walk w("interreflection");
        w.number(r.interreflection->residual);
        w.number(r.interreflection->form_factor_row_error);
        if (w.failed()) return w.error();
    }
    return std::nullopt;
}

}  // namespace

space::Result<base::Unit> check_finite(const SpaceResult& r) {
    if (auto e = first(r)) return base::Err{std::move(*e)};
    return base::Unit{};
}

}  // namespace oreth::results::finite
