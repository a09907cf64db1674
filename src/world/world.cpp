#include "world/world.h"

#include <cassert>
#include <cmath>
#include <utility>

namespace oreth::world {
namespace {

inline double lo_of(double a, double b) noexcept { return b < a ? b : a; }
inline double hi_of(double a, double b) noexcept { return a < b ? b : a; }

// One axis of the box test: the interval [lower, upper] of the ray parameter is narrowed to the
// slab; an axis the ray does not move along must hold the origin.
inline bool slab(double o, double inv, double mn, double mx, double& lower, double& upper) noexcept {
    if (std::isinf(inv)) return o >= mn && o <= mx;
    const double t1 = (mn - o) * inv;
    const double t2 = (mx - o) * inv;
    lower = hi_of(lower, lo_of(t1, t2));
    upper = lo_of(upper, hi_of(t1, t2));
    return !(upper < lower);
}

struct Span {
    double enter;
    bool hit;
};

inline Span enter_box(const V3& mn, const V3& mx, const V3& o, const V3& inv, double upper) noexcept {
    double lower = 0.0;
    const bool in = slab(o.x, inv.x, mn.x, mx.x, lower, upper) && slab(o.y, inv.y, mn.y, mx.y, lower, upper) &&
                    slab(o.z, inv.z, mn.z, mx.z, lower, upper);
    return {lower, in};
}

}  // namespace

World::World(std::vector<room::Face> faces) : faces_(std::move(faces)) {
    const auto n = static_cast<std::uint32_t>(faces_.size());
    std::vector<Box> boxes;
    boxes.reserve(n);
    order_.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        boxes.push_back({faces_[i].min, faces_[i].max});
        order_.push_back(i);
    }
    nodes_.reserve(std::max<std::size_t>(2, 2 * static_cast<std::size_t>(n)));
    if (n > 0) bvh::build(boxes, order_, 0, n, nodes_);
    planes_.reserve(n);
    for (const std::uint32_t f : order_) planes_.push_back({faces_[f].normal, faces_[f].origin, faces_[f].u, faces_[f].v});
    children_.resize(nodes_.size());
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        if (nodes_[i].count > 0) continue;
        const BvhNode& l = nodes_[i + 1];
        const BvhNode& r = nodes_[nodes_[i].first];
        Children& c = children_[i];
        c.min[0] = Lanes{l.min.x, r.min.x};
        c.min[1] = Lanes{l.min.y, r.min.y};
        c.min[2] = Lanes{l.min.z, r.min.z};
        c.max[0] = Lanes{l.max.x, r.max.x};
        c.max[1] = Lanes{l.max.y, r.max.y};
        c.max[2] = Lanes{l.max.z, r.max.z};
    }
}

// Depth-first walk over the boxes the ray o + t·inv⁻¹ enters with 0 ≤ t ≤ upper, the nearer
// child first. `leaf(node)` tests a leaf's faces and may lower `upper`, or return true to stop.
// A box is entered in this walk exactly when the plain left-first walk of the same tree would
// enter it with the same `upper`: a child's box lies inside its parent's, so testing both
// children at their parent and the entry again when popped is the same test.
template <bool Finite, class Leaf>
void World::walk(V3 o, V3 inv, double& upper, Leaf&& leaf) const noexcept {
    struct Entry {
        std::uint32_t node;
        double enter;
    };
    Entry stack[kStackSize];
    std::size_t sp = 0;
    const Span root = enter_box(nodes_[0].min, nodes_[0].max, o, inv, upper);
    if (!root.hit) return;
    stack[sp++] = {0, root.enter};

    const Lanes ov[3] = {{o.x, o.x}, {o.y, o.y}, {o.z, o.z}};
    const Lanes iv[3] = {{inv.x, inv.x}, {inv.y, inv.y}, {inv.z, inv.z}};
    while (sp > 0) {
        const Entry e = stack[--sp];
        if (e.enter > upper) continue;
        const BvhNode& node = nodes_[e.node];
        if (node.count > 0) {
            if (leaf(node)) return;
            continue;
        }
        const std::uint32_t left = e.node + 1;
        const std::uint32_t right = node.first;
        double enter_l = 0.0, enter_r = 0.0;
        bool hit_l = false, hit_r = false;
        if constexpr (Finite) {
            const Children& c = children_[e.node];
            Lanes lower = {0.0, 0.0};
            Lanes up = {upper, upper};
            for (int a = 0; a < 3; ++a) {
                const Lanes t1 = (c.min[a] - ov[a]) * iv[a];
                const Lanes t2 = (c.max[a] - ov[a]) * iv[a];
                const Lanes near = t2 < t1 ? t2 : t1;
                const Lanes far = t1 < t2 ? t2 : t1;
                lower = lower < near ? near : lower;
                up = far < up ? far : up;
            }
            hit_l = !(up[0] < lower[0]);
            hit_r = !(up[1] < lower[1]);
            enter_l = lower[0];
            enter_r = lower[1];
        } else {
            const Span sl = enter_box(nodes_[left].min, nodes_[left].max, o, inv, upper);
            const Span sr = enter_box(nodes_[right].min, nodes_[right].max, o, inv, upper);
            hit_l = sl.hit;
            hit_r = sr.hit;
            enter_l = sl.enter;
            enter_r = sr.enter;
        }
        // A median-split tree is at most 32 levels deep, so there is always room for both.
        assert(sp + 2 <= kStackSize);
        if (sp + 2 > kStackSize) continue;
        if (hit_l && hit_r) {
            if (enter_r < enter_l) {
                stack[sp++] = {left, enter_l};
                stack[sp++] = {right, enter_r};
            } else {
                stack[sp++] = {right, enter_r};
                stack[sp++] = {left, enter_l};
            }
        } else if (hit_l) {
            stack[sp++] = {left, enter_l};
        } else if (hit_r) {
            stack[sp++] = {right, enter_r};
        }
    }
}

std::optional<Hit> World::hit(V3 o, V3 d, double t_max) const noexcept {
    if (nodes_.empty()) return std::nullopt;
    const V3 inv{1.0 / d.x, 1.0 / d.y, 1.0 / d.z};

    // Children are visited nearer first. Faces hit at the same t then need not come in leaf
    // order, so an equal t replaces the best only from an earlier leaf position: the answer is
    // the one a left-first walk gives.
    double best = t_max;
    std::uint32_t best_pos = 0;
    bool found = false;
    const auto leaf = [&](const BvhNode& node) {
        for (std::uint32_t k = node.first, end = node.first + node.count; k < end; ++k) {
            const Plane& pl = planes_[k];
            const double nd = dot(pl.normal, d);
            if (std::fabs(nd) < 1e-15) continue;
            const double t = dot(pl.normal, pl.origin - o) / nd;
            if (!(t > 1e-9)) continue;
            if (!(t < best || (found && t == best && k < best_pos))) continue;
            const V3 rel = (o + d * t) - pl.origin;
            if (!faces_[order_[k]].contains(dot(rel, pl.u), dot(rel, pl.v))) continue;
            best = t;
            best_pos = k;
            found = true;
        }
        return false;
    };
    if (std::isinf(inv.x) || std::isinf(inv.y) || std::isinf(inv.z)) {
        walk<false>(o, inv, best, leaf);
    } else {
        walk<true>(o, inv, best, leaf);
    }
    if (!found) return std::nullopt;
    return Hit{order_[best_pos], best};
}

bool World::blocked(V3 p, V3 q) const noexcept {
    if (nodes_.empty()) return false;
    const V3 dir = q - p;
    const V3 inv{1.0 / dir.x, 1.0 / dir.y, 1.0 / dir.z};
    double upper = 1.0;
    bool crossed = false;
    const auto leaf = [&](const BvhNode& node) {
        for (std::uint32_t k = node.first, end = node.first + node.count; k < end; ++k) {
            // The plane sides decide most faces without the polygon test; the expressions are
            // those of `Face::crossed_by`, which makes the final call.
            const Plane& pl = planes_[k];
            const double dp = dot(pl.normal, p - pl.origin);
            const double dq = dot(pl.normal, q - pl.origin);
            if (std::fabs(dp) < 1e-9 || std::fabs(dq) < 1e-9) continue;
            if ((dp > 0 && dq > 0) || (dp < 0 && dq < 0)) continue;
            if (faces_[order_[k]].crossed_by(p, q)) {
                crossed = true;
                return true;
            }
        }
        return false;
    };
    if (std::isinf(inv.x) || std::isinf(inv.y) || std::isinf(inv.z)) {
        walk<false>(p, inv, upper, leaf);
    } else {
        walk<true>(p, inv, upper, leaf);
    }
    return crossed;
}

}  // namespace oreth::world
