#include "floor/sight.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace oreth::floor::sight {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

/// The signed distances of `pts` from the face's plane, computed as `Face::crossed_by` does,
/// appended to `out`; their least and largest (not-a-numbers passed over).
void sides(const room::Face& f, std::span<const V3> pts, std::vector<double>& out, double& lo, double& hi) {
    lo = kInf;
    hi = -kInf;
    for (const V3& p : pts) {
        const double d = geom::dot(f.normal, p - f.origin);
        out.push_back(d);
        if (d < lo) lo = d;
        if (d > hi) hi = d;
    }
}

/// The rectangle of four corners alternating between constant v and constant u (either first),
/// finite and within ±1e300 so that no difference of two overflows: its bounds hold exactly the
/// points the even-odd count over the corners holds. Nothing for any other polygon.
bool rect_of(const std::vector<geom::P2>& o, double& u_lo, double& u_hi, double& v_lo, double& v_hi) {
    if (o.size() != 4) return false;
    for (const geom::P2& c : o)
        if (!(std::fabs(c.x) <= 1e300 && std::fabs(c.y) <= 1e300)) return false;
    const bool v_first = o[0].y == o[1].y && o[1].x == o[2].x && o[2].y == o[3].y && o[3].x == o[0].x;
    const bool u_first = o[0].x == o[1].x && o[1].y == o[2].y && o[2].x == o[3].x && o[3].y == o[0].y;
    if (!v_first && !u_first) return false;
    u_lo = std::min(o[0].x, o[2].x);
    u_hi = std::max(o[0].x, o[2].x);
    v_lo = std::min(o[0].y, o[2].y);
    v_hi = std::max(o[0].y, o[2].y);
    return true;
}

}  // namespace

Blocker Blocker::of(const room::Face& f) {
    Blocker out;
    out.face = &f;
    out.rects = rect_of(f.outline, out.outline.u_lo, out.outline.u_hi, out.outline.v_lo, out.outline.v_hi);
    for (std::size_t h = 0; out.rects && h < f.holes.size(); ++h) {
        if (f.holes[h].empty()) continue;  // an empty hole holds nothing
        Rect r;
        out.rects = rect_of(f.holes[h], r.u_lo, r.u_hi, r.v_lo, r.v_hi);
        out.holes.push_back(r);
    }
    if (!out.rects) out.holes.clear();
    return out;
}

void Sight::reset(const world::World& world, std::span<const V3> from, std::span<const V3> to) {
    all_.clear();
    for (const room::Face& f : world.faces()) all_.push_back(Blocker::of(f));
    reset(std::span<const Blocker>(all_), from, to);
}

void Sight::reset(std::span<const Blocker> blockers, std::span<const V3> from, std::span<const V3> to) {
    from_ = from;
    to_ = to;
    kept_.clear();
    side_from_.clear();
    side_to_.clear();
    to_sides_.clear();
    if (from.empty() || to.empty()) return;
    // A crossing point lies on its segment, so within the sets' box, and in the face, so within
    // the face's box: both up to rounding, far below the 1e-6 m widening.
    Box box;
    for (const V3& p : from) box.add(p);
    for (const V3& p : to) box.add(p);
    constexpr double kWiden = 1e-6;
    for (const Blocker& blocker : blockers) {
        const room::Face& f = *blocker.face;
        if (!(f.min.x - kWiden <= box.hi.x && box.lo.x <= f.max.x + kWiden && f.min.y - kWiden <= box.hi.y &&
              box.lo.y <= f.max.y + kWiden && f.min.z - kWiden <= box.hi.z && box.lo.z <= f.max.z + kWiden))
            continue;
        const std::size_t f0 = side_from_.size();
        const std::size_t t0 = side_to_.size();
        double from_lo, from_hi, to_lo, to_hi;
        sides(f, from, side_from_, from_lo, from_hi);
        sides(f, to, side_to_, to_lo, to_hi);
        if ((from_hi >= 1e-9 && to_lo <= -1e-9) || (from_lo <= -1e-9 && to_hi >= 1e-9)) {
            kept_.push_back(&blocker);
        } else {
            side_from_.resize(f0);
            side_to_.resize(t0);
        }
    }
    for (std::size_t k = 0; k < kept_.size(); ++k) to_sides_.push_back(side_to_.data() + k * to.size());
}

void Sight::reset(std::span<const Blocker> blockers, std::span<const V3> from, const Table& table, std::size_t set) {
    const std::span<const V3> to = table.sets_[set];
    from_ = from;
    to_ = to;
    kept_.clear();
    side_from_.clear();
    side_to_.clear();
    to_sides_.clear();
    if (from.empty() || to.empty()) return;
    Box box = table.boxes_[set];
    for (const V3& p : from) box.add(p);
    constexpr double kWiden = 1e-6;
    for (std::size_t k = 0; k < blockers.size(); ++k) {
        const Blocker& blocker = blockers[k];
        const room::Face& f = *blocker.face;
        if (!(f.min.x - kWiden <= box.hi.x && box.lo.x <= f.max.x + kWiden && f.min.y - kWiden <= box.hi.y &&
              box.lo.y <= f.max.y + kWiden && f.min.z - kWiden <= box.hi.z && box.lo.z <= f.max.z + kWiden))
            continue;
        const std::size_t f0 = side_from_.size();
        double from_lo, from_hi;
        sides(f, from, side_from_, from_lo, from_hi);
        const std::size_t e = set * table.blockers_ + k;
        const double to_lo = table.lo_[e], to_hi = table.hi_[e];
        if ((from_hi >= 1e-9 && to_lo <= -1e-9) || (from_lo <= -1e-9 && to_hi >= 1e-9)) {
            kept_.push_back(&blocker);
            to_sides_.push_back(table.sides_.data() + table.starts_[set] + k * to.size());
        } else {
            side_from_.resize(f0);
        }
    }
}

Table::Table(std::span<const Blocker> blockers, std::vector<std::span<const V3>> sets)
    : blockers_(blockers.size()), sets_(std::move(sets)) {
    std::size_t total = 0;
    for (const std::span<const V3>& set : sets_) total += set.size() * blockers_;
    sides_.reserve(total);
    for (const std::span<const V3>& set : sets_) {
        Box box;
        for (const V3& p : set) box.add(p);
        boxes_.push_back(box);
        starts_.push_back(sides_.size());
        for (const Blocker& b : blockers) {
            double lo, hi;
            sides(*b.face, set, sides_, lo, hi);
            lo_.push_back(lo);
            hi_.push_back(hi);
        }
    }
}

std::vector<Blocker> between(const world::World& world, std::span<const V3> a, std::span<const V3> b) {
    std::vector<Blocker> out;
    if (a.empty() || b.empty()) return out;
    Box box;
    double scale = 0.0;
    const auto add = [&](const V3& p) {
        box.add(p);
        scale = std::fmax(scale, std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))));
    };
    for (const V3& p : a) add(p);
    for (const V3& p : b) add(p);
    std::vector<double> scratch;
    for (const room::Face& f : world.faces()) {
        // Signed distances are affine in the point: over a hull they lie between those of its
        // points. The margin covers the rounding of distances of points a little off the hull.
        const double s = std::fmax(scale, std::fmax(std::fabs(f.origin.x), std::fmax(std::fabs(f.origin.y), std::fabs(f.origin.z))));
        const double margin = 1e-11 + 1e-12 * s;
        const double widen = 1e-6 + margin;
        if (!(f.min.x - widen <= box.hi.x && box.lo.x <= f.max.x + widen && f.min.y - widen <= box.hi.y &&
              box.lo.y <= f.max.y + widen && f.min.z - widen <= box.hi.z && box.lo.z <= f.max.z + widen))
            continue;
        double a_lo, a_hi, b_lo, b_hi;
        scratch.clear();
        sides(f, a, scratch, a_lo, a_hi);
        sides(f, b, scratch, b_lo, b_hi);
        const double up = 1e-9 - margin, down = -1e-9 + margin;
        if ((a_hi >= up && b_lo <= down) || (a_lo <= down && b_hi >= up) || !std::isfinite(a_lo + a_hi + b_lo + b_hi))
            out.push_back(Blocker::of(f));
    }
    return out;
}

}  // namespace oreth::floor::sight
