/*
 * Turns each edge of the room outline into a wall face with holes, working in metres along the
 * wall and metres up. An item's side can be matched to a wall by flush_wall and recorded as a cut
 * by add_side_cut; add_walls reads the collected cuts, so the list must be complete before it
 * runs. For each wall it derives a stepped ceiling line, rejects openings and items that do not
 * fit, adds the solids' cuts where there is room and emits the faces. Cuts name their wall by edge
 * index, so the outline must not change between these calls.
 */
#include "room/walls.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/order.h"
#include "room/occlude.h"

namespace oreth::room {
namespace {

using geom::P2;

struct Step {
    double at;      // position along the wall, metres
    double height;  // ceiling height from here to the next step, metres
};

// The ceiling height along the wall: the soffit, raised to the ceiling where a raised opening's
// edge runs along the wall.
std::vector<Step> profile(const RoomSpec& spec, double soffit, const std::vector<Ring>& rings, P2 a, P2 b, double len) {
    if (!spec.drop) return {Step{0.0, spec.ceiling}};
    const double dx = (b.x - a.x) / len, dy = (b.y - a.y) / len;
    // Projects a point onto the wall and clamps it, so an opening that reaches past a corner
    // raises the ceiling only up to the wall's end.
    auto along = [&](P2 p) { return std::clamp((p.x - a.x) * dx + (p.y - a.y) * dy, 0.0, len); };
    std::vector<std::pair<double, double>> runs;
    for (const Ring& r : rings) {
        const std::size_t m = r.points.size();
        for (std::size_t k = 0; k < m; ++k) {
            const P2 p = r.points[k];
            const P2 q = r.points[(k + 1) % m];
            // Both ends must lie within 1 mm of the wall; an edge that merely touches it with one
            // end raises nothing.
            if (plan::segment_distance(p, a, b) < 0.001 && plan::segment_distance(q, a, b) < 0.001) {
                const double tp = along(p), tq = along(q);
                runs.emplace_back(std::min(tp, tq), std::max(tp, tq));
            }
        }
    }
    std::stable_sort(runs.begin(), runs.end(),
                     [](const auto& x, const auto& y) { return base::total_less(x.first, y.first); });
    // With a soffit of 2.5, a ceiling of 2.7 and one run from 1 to 3 on a 4 m wall, the steps are
    // (0, 2.5), (1, 2.7) and (3, 2.5).
    std::vector<Step> raw{Step{0.0, soffit}};
    for (const auto& [u0, u1] : runs) {
        raw.push_back(Step{u0, spec.ceiling});
        raw.push_back(Step{u1, soffit});
    }
    std::vector<Step> steps;
    for (const Step& s : raw) {
        // Of steps at the same position the later height wins. A run starting at 0 thus replaces
        // the initial soffit step, and two runs that meet leave no dip to the soffit between them.
        if (!steps.empty() && std::fabs(s.at - steps.back().at) <= 1e-9) {
            steps.back().height = s.height;
            continue;
        }
        steps.push_back(s);
    }
    return steps;
}

// The lowest ceiling over the stretch (from, to) of the wall; +inf when no step lies over it.
double local_ceiling(const std::vector<Step>& steps, double len, double from, double to) noexcept {
    double h = INFINITY;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const double end = k + 1 < steps.size() ? steps[k + 1].at : len;
        if (from < end && steps[k].at < to) h = std::fmin(h, steps[k].height);
    }
    return h;
}

// The 1e-6 margin lets cuts share an edge: spans 0 to 1 and 1 to 2 do not overlap.
bool overlap(const Cut& c, const Cut& e) noexcept {
    return c.from < e.to - 1e-6 && e.from < c.to - 1e-6 && c.bottom < e.top - 1e-6 && e.bottom < c.top - 1e-6;
}

std::vector<P2> rectangle(const Cut& c) {
    return {P2{c.from, c.bottom}, P2{c.to, c.bottom}, P2{c.to, c.top}, P2{c.from, c.top}};
}

std::vector<P2> wall_outline(const std::vector<Step>& steps, double len) {
    std::vector<P2> pts{P2{0.0, 0.0}, P2{len, 0.0}};
    // The floor runs from 0 to len, so the ceiling is walked backwards to close the outline
    // counter-clockwise. The steps (0, 2.5), (1, 2.7), (3, 2.5) on a 4 m wall give (4, 2.5), (3,
    // 2.5), (3, 2.7), (1, 2.7), (1, 2.5), (0, 2.5) after the two floor points.
    for (std::size_t k = steps.size(); k-- > 0;) {
        const double end = k + 1 < steps.size() ? steps[k + 1].at : len;
        pts.push_back(P2{end, steps[k].height});
        pts.push_back(P2{steps[k].at, steps[k].height});
    }
    auto gap = [](P2 p, P2 q) { return std::hypot(p.x - q.x, p.y - q.y); };
    std::vector<P2> out;
    for (const P2& p : pts)
        if (out.empty() || !(gap(out.back(), p) < 1e-9)) out.push_back(p);
    if (out.size() > 1 && gap(out.back(), out.front()) <= 1e-9) out.pop_back();
    return out;
}

}  // namespace

std::optional<std::size_t> flush_wall(const geom::Outline& outline, P2 a, P2 b) noexcept {
    const std::vector<P2>& op = outline.points;
    const std::size_t n = op.size();
    for (std::size_t e = 0; e < n; ++e) {
        const P2 p = op[e];
        const P2 q = op[(e + 1) % n];
        // Distances are taken to the edge itself, not to its endless line, so a side in line with
        // a wall but beyond its end does not match.
        if (plan::segment_distance(a, p, q) <= 0.02 && plan::segment_distance(b, p, q) <= 0.02) return e;
    }
    return std::nullopt;
}

void add_side_cut(const geom::Outline& outline, std::size_t wall, P2 a, P2 b, double bottom, double top,
                  const std::string& name, std::size_t first_of_item, std::vector<Cut>& cuts) {
    const std::vector<P2>& op = outline.points;
    const P2 s = op[wall];
    const P2 e = op[(wall + 1) % op.size()];
    const double lw = std::hypot(e.x - s.x, e.y - s.y);
    const double wx = (e.x - s.x) / lw, wy = (e.y - s.y) / lw;
    const double ta = (a.x - s.x) * wx + (a.y - s.y) * wy;
    const double tb = (b.x - s.x) * wx + (b.y - s.y) * wy;
    // The side may run against the wall's direction, hence the min and max before clamping.
    // Projections of 0.5 and -0.01 become the span 0 to 0.5.
    Cut cut{name, wall, std::max(std::min(ta, tb), 0.0), std::min(std::max(ta, tb), lw), bottom, top, false, false};
    // A side across the wall (the short side of a thin item) would make a cut of no width.
    if (!(cut.to - cut.from >= 0.001)) return;
    // Only cuts from first_of_item on belong to this item; earlier ones are left alone, so that
    // clashes between items still reach add_walls.
    for (std::size_t k = first_of_item; k < cuts.size(); ++k) {
        Cut& other = cuts[k];
        if (other.wall != wall) continue;
        // Equal spans merge even when their heights do not overlap. Merging widens the span only;
        // bottom and top stay those of the first cut.
        if ((other.from == cut.from && other.to == cut.to) || overlap(other, cut)) {
            other.from = std::min(other.from, cut.from);
            other.to = std::max(other.to, cut.to);
            return;
        }
    }
    cuts.push_back(std::move(cut));
}

base::InputResult<base::Unit> add_walls(const RoomSpec& spec, double soffit, const std::vector<Ring>& rings,
                                    const std::vector<Cut>& cuts, std::vector<Face>& faces) {
    const std::vector<P2>& op = spec.outline.points;
    const std::size_t n = op.size();
    for (std::size_t w = 0; w < n; ++w) {
        const P2 a = op[w];
        const P2 b = op[(w + 1) % n];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        const double dx = (b.x - a.x) / len, dy = (b.y - a.y) / len;
        // The normal points into the room: to the left of the wall's direction for a
        // counter-clockwise outline, to the right for a clockwise one.
        const double nx = spec.outline.ccw ? -dy : dy;
        const double ny = spec.outline.ccw ? dx : -dx;
        const std::vector<Step> steps = profile(spec, soffit, rings, a, b, len);

        // Openings and items go first, so a solid can never cause an error for them. An error
        // returns at once and leaves the faces of earlier walls in `faces`.
        std::vector<Cut> kept;
        for (const Cut& c : cuts) {
            if (c.wall != w || c.solid) continue;
            if (c.from < -1e-6 || c.to > len + 1e-6 || c.to - c.from < 0.001)
                return base::Err{base::InputError::geometry(c.name, "runs past the end of its wall")};
            // The lowest ceiling over the whole span counts: a cut half under a raised part is
            // still held to the soffit.
            if (c.top > local_ceiling(steps, len, c.from, c.to) + 1e-6)
                return base::Err{base::InputError::geometry(c.name, "reaches above the ceiling at this wall")};
            for (const Cut& e : kept)
                if (overlap(c, e))
                    return base::Err{base::InputError::geometry(
                        c.name, "overlaps another opening or furniture item on the same wall")};
            kept.push_back(c);
        }
        for (const Cut& c : cuts) {
            if (c.wall != w || !c.solid) continue;
            Cut s = c;
            s.to = std::min(s.to, len);
            const double local = local_ceiling(steps, len, s.from, s.to);
            if (!(s.to - s.from >= 0.001 && std::fmin(local, s.top) - s.bottom >= 0.001)) continue;
            s.top = std::fmin(local, s.top);
            bool clash = false;
            // Kept solids count here as well, so of two overlapping solid cuts the earlier one
            // stays and the later is dropped whole.
            for (const Cut& e : kept) clash = clash || overlap(s, e);
            if (!clash) kept.push_back(std::move(s));
        }

        std::vector<std::vector<P2>> holes;
        holes.reserve(kept.size());
        for (const Cut& c : kept) holes.push_back(rectangle(c));
        const FaceFrame frame{geom::V3{a.x, a.y, 0.0}, geom::V3{dx, dy, 0.0}, geom::V3{0.0, 0.0, 1.0},
                              geom::V3{nx, ny, 0.0}};
        faces.push_back(Face::make(FaceKind::Wall, w, frame, wall_outline(steps, len), std::move(holes)));
        for (const Cut& c : kept) {
            // Other cuts leave a bare hole here, with no face of their own to fill it.
            if (!c.aperture) continue;
            faces.push_back(Face::make(FaceKind::Aperture, w, frame, rectangle(c), {}));
        }
    }
    return base::Unit{};
}

}  // namespace oreth::room
