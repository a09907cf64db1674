#include "floor/sight.h"

#include <limits>

namespace oreth::floor::sight {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Box {
    V3 lo{kInf, kInf, kInf};
    V3 hi{-kInf, -kInf, -kInf};

    void add(const V3& p) noexcept {
        if (p.x < lo.x) lo.x = p.x;
        if (p.y < lo.y) lo.y = p.y;
        if (p.z < lo.z) lo.z = p.z;
        if (p.x > hi.x) hi.x = p.x;
        if (p.y > hi.y) hi.y = p.y;
        if (p.z > hi.z) hi.z = p.z;
    }
};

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

}  // namespace

void Sight::reset(const world::World& world, std::span<const V3> from, std::span<const V3> to) {
    from_ = from;
    to_ = to;
    faces_.clear();
    side_from_.clear();
    side_to_.clear();
    if (from.empty() || to.empty()) return;
    // A crossing point lies on its segment, so within the sets' box, and in the face, so within
    // the face's box: both up to rounding, far below the 1e-6 m widening.
    Box box;
    for (const V3& p : from) box.add(p);
    for (const V3& p : to) box.add(p);
    constexpr double kWiden = 1e-6;
    for (const room::Face& f : world.faces()) {
        if (!(f.min.x - kWiden <= box.hi.x && box.lo.x <= f.max.x + kWiden && f.min.y - kWiden <= box.hi.y &&
              box.lo.y <= f.max.y + kWiden && f.min.z - kWiden <= box.hi.z && box.lo.z <= f.max.z + kWiden))
            continue;
        const std::size_t f0 = side_from_.size();
        const std::size_t t0 = side_to_.size();
        double from_lo, from_hi, to_lo, to_hi;
        sides(f, from, side_from_, from_lo, from_hi);
        sides(f, to, side_to_, to_lo, to_hi);
        if ((from_hi >= 1e-9 && to_lo <= -1e-9) || (from_lo <= -1e-9 && to_hi >= 1e-9)) {
            faces_.push_back(&f);
        } else {
            side_from_.resize(f0);
            side_to_.resize(t0);
        }
    }
}

}  // namespace oreth::floor::sight
