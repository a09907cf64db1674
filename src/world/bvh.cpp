#include "world/bvh.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <utility>

#include "base/order.h"

namespace oreth::world::bvh {
namespace {

double axis_of(const V3& p, int axis) noexcept { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }

// Minimum and maximum where a not-a-number coordinate never wins.
double lower(double a, double b) noexcept { return b < a ? b : a; }
double upper(double a, double b) noexcept { return b > a ? b : a; }

V3 centre(const Box& b) noexcept { return {(b.min.x + b.max.x) / 2.0, (b.min.y + b.max.y) / 2.0, (b.min.z + b.max.z) / 2.0}; }

}  // namespace

std::uint32_t build(std::span<const Box> boxes, std::vector<std::uint32_t>& order, std::uint32_t lo, std::uint32_t hi,
                    std::vector<BvhNode>& nodes) {
    assert(lo < hi && hi <= order.size());
    constexpr double inf = std::numeric_limits<double>::infinity();
    V3 mn{inf, inf, inf};
    V3 mx{-inf, -inf, -inf};
    for (std::uint32_t k = lo; k < hi; ++k) {
        const Box& b = boxes[order[k]];
        for (const V3& c : {b.min, b.max}) {
            mn = {lower(mn.x, c.x), lower(mn.y, c.y), lower(mn.z, c.z)};
            mx = {upper(mx.x, c.x), upper(mx.y, c.y), upper(mx.z, c.z)};
        }
    }
    constexpr double pad = 1e-9;
    const auto self = static_cast<std::uint32_t>(nodes.size());
    const std::uint32_t m = hi - lo;
    nodes.push_back({{mn.x - pad, mn.y - pad, mn.z - pad}, {mx.x + pad, mx.y + pad, mx.z + pad}, lo, m});
    if (m <= kLeafSize) return self;

    V3 cmin{inf, inf, inf};
    V3 cmax{-inf, -inf, -inf};
    for (std::uint32_t k = lo; k < hi; ++k) {
        const V3 c = centre(boxes[order[k]]);
        cmin = {lower(cmin.x, c.x), lower(cmin.y, c.y), lower(cmin.z, c.z)};
        cmax = {upper(cmax.x, c.x), upper(cmax.y, c.y), upper(cmax.z, c.z)};
    }
    const double ex = cmax.x - cmin.x;
    const double ey = cmax.y - cmin.y;
    const double ez = cmax.z - cmin.z;
    const int axis = (ex >= ey && ex >= ez) ? 0 : (ey >= ez ? 1 : 2);

    // A strict total order (centre, then face index): the median split picks the same two halves
    // as a full sort would, so partitioning suffices. A half that becomes a leaf keeps its faces
    // in sorted order, since the leaf's order is the one its faces are tested in.
    const auto before = [&](std::uint32_t a, std::uint32_t b) {
        const auto c = base::total_cmp(axis_of(centre(boxes[a]), axis), axis_of(centre(boxes[b]), axis));
        return c < 0 || (c == 0 && a < b);
    };
    const std::uint32_t mid = lo + m / 2;
    auto* base_ptr = order.data();
    std::nth_element(base_ptr + lo, base_ptr + mid, base_ptr + hi, before);
    if (mid - lo <= kLeafSize) std::sort(base_ptr + lo, base_ptr + mid, before);
    if (hi - mid <= kLeafSize) std::sort(base_ptr + mid, base_ptr + hi, before);

    build(boxes, order, lo, mid, nodes);
    const std::uint32_t right = build(boxes, order, mid, hi, nodes);
    nodes[self].first = right;
    nodes[self].count = 0;
    return self;
}

std::uint32_t depth(std::span<const BvhNode> nodes) {
    if (nodes.empty()) return 0;
    std::uint32_t deepest = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack{{0u, 1u}};
    while (!stack.empty()) {
        const auto [n, d] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, d);
        if (nodes[n].count == 0) {
            stack.push_back({n + 1, d + 1});
            stack.push_back({nodes[n].first, d + 1});
        }
    }
    return deepest;
}

}  // namespace oreth::world::bvh
