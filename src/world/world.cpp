#include "world/world.h"

#include <cassert>
#include <cmath>
#include <utility>

namespace oreth::world {
namespace {

// The ray parameters where the ray enters and leaves the box, clipped to [0, upper]; the box
// is missed when they cross. An axis the ray does not move along must hold the origin.
struct Span {
    double enter;
    bool hit;
};

inline double lo_of(double a, double b) noexcept { return b < a ? b : a; }
inline double hi_of(double a, double b) noexcept { return a < b ? b : a; }

inline bool slab(double o, double inv, double mn, double mx, double& lower, double& upper) noexcept {
    if (std::isinf(inv)) return o >= mn && o <= mx;
    const double t1 = (mn - o) * inv;
    const double t2 = (mx - o) * inv;
    lower = hi_of(lower, lo_of(t1, t2));
    upper = lo_of(upper, hi_of(t1, t2));
    return !(upper < lower);
}

inline Span enter_box(const BvhNode& n, const V3& o, const V3& inv, double upper) noexcept {
    double lower = 0.0;
    const bool in = slab(o.x, inv.x, n.min.x, n.max.x, lower, upper) && slab(o.y, inv.y, n.min.y, n.max.y, lower, upper) &&
                    slab(o.z, inv.z, n.min.z, n.max.z, lower, upper);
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
}

std::optional<Hit> World::hit(V3 o, V3 d, double t_max) const noexcept {
    if (nodes_.empty()) return std::nullopt;
    const V3 inv{1.0 / d.x, 1.0 / d.y, 1.0 / d.z};

    // Children are visited nearer first. Faces hit at the same t then need not come in leaf
    // order, so an equal t replaces the best only from an earlier leaf position: the answer is
    // the one a left-first walk gives.
    struct Entry {
        std::uint32_t node;
        double enter;
    };
    Entry stack[kStackSize];
    std::size_t sp = 0;
    double best = t_max;
    std::uint32_t best_pos = 0;
    bool found = false;

    const Span root = enter_box(nodes_[0], o, inv, best);
    if (!root.hit) return std::nullopt;
    stack[sp++] = {0, root.enter};

    while (sp > 0) {
        const Entry e = stack[--sp];
        if (e.enter > best) continue;
        const BvhNode& node = nodes_[e.node];
        if (node.count > 0) {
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
            continue;
        }
        const std::uint32_t left = e.node + 1;
        const std::uint32_t right = node.first;
        const Span sl = enter_box(nodes_[left], o, inv, best);
        const Span sr = enter_box(nodes_[right], o, inv, best);
        // The tree is at most 32 levels deep, so there is always room for both children.
        assert(sp + 2 <= kStackSize);
        if (sp + 2 > kStackSize) continue;
        if (sl.hit && sr.hit) {
            if (sr.enter < sl.enter) {
                stack[sp++] = {left, sl.enter};
                stack[sp++] = {right, sr.enter};
            } else {
                stack[sp++] = {right, sr.enter};
                stack[sp++] = {left, sl.enter};
            }
        } else if (sl.hit) {
            stack[sp++] = {left, sl.enter};
        } else if (sr.hit) {
            stack[sp++] = {right, sr.enter};
        }
    }
    if (!found) return std::nullopt;
    return Hit{order_[best_pos], best};
}

bool World::blocked(V3 p, V3 q) const noexcept {
    if (nodes_.empty()) return false;
    const V3 dir = q - p;
    const V3 inv{1.0 / dir.x, 1.0 / dir.y, 1.0 / dir.z};
    std::uint32_t stack[kStackSize];
    std::size_t sp = 0;
    stack[sp++] = 0;
    while (sp > 0) {
        const BvhNode& node = nodes_[stack[--sp]];
        if (!enter_box(node, p, inv, 1.0).hit) continue;
        if (node.count > 0) {
            for (std::uint32_t k = node.first, end = node.first + node.count; k < end; ++k) {
                // The plane sides decide most faces without the polygon test; the expressions
                // are those of `Face::crossed_by`, which makes the final call.
                const Plane& pl = planes_[k];
                const double dp = dot(pl.normal, p - pl.origin);
                const double dq = dot(pl.normal, q - pl.origin);
                if (std::fabs(dp) < 1e-9 || std::fabs(dq) < 1e-9) continue;
                if ((dp > 0 && dq > 0) || (dp < 0 && dq < 0)) continue;
                if (faces_[order_[k]].crossed_by(p, q)) return true;
            }
            continue;
        }
        assert(sp + 2 <= kStackSize);
        if (sp + 2 > kStackSize) continue;
        stack[sp++] = node.first;
        stack[sp++] = static_cast<std::uint32_t>(&node - nodes_.data()) + 1;
    }
    return false;
}

}  // namespace oreth::world
