#include "world/bvh.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <utility>

#include <tbb/parallel_invoke.h>

#include "base/order.h"

namespace oreth::world::bvh {
namespace {

double axis_of(const V3& p, int axis) noexcept { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }

// Minimum and maximum where a not-a-number coordinate never wins.
double lower(double a, double b) noexcept { return b < a ? b : a; }
double upper(double a, double b) noexcept { return b > a ? b : a; }

V3 centre(const Box& b) noexcept { return {(b.min.x + b.max.x) / 2.0, (b.min.y + b.max.y) / 2.0, (b.min.z + b.max.z) / 2.0}; }

}  // namespace

namespace {

// A face in the range being split: its box centre and its index, moved with the partitioning
// so that the scans over a range read memory in order.
struct Item {
    V3 centre;
    std::uint32_t face;
};

template <int Axis>
void split_range(Item* lo, Item* mid, Item* hi) {
    const auto before = [](const Item& a, const Item& b) {
        const auto c = base::total_cmp(axis_of(a.centre, Axis), axis_of(b.centre, Axis));
        return c < 0 || (c == 0 && a.face < b.face);
    };
    // A strict total order (centre, then face index): the median split picks the same two
    // halves as a full sort would, so partitioning suffices. A half that becomes a leaf keeps
    // its faces in sorted order, since a leaf's order is the order its faces are tested in.
    std::nth_element(lo, mid, hi, before);
    if (mid - lo <= kLeafSize) std::sort(lo, mid, before);
    if (hi - mid <= kLeafSize) std::sort(mid, hi, before);
}

// Nodes of the subtree over m faces: every range of more than four faces is halved.
std::uint32_t subtree_size(std::uint32_t m) noexcept {
    return m <= kLeafSize ? 1u : 1u + subtree_size(m / 2) + subtree_size(m - m / 2);
}

// Ranges of more faces than this build their halves side by side; the node list is laid out
// beforehand from the subtree sizes, so the result does not depend on the threads.
constexpr std::uint32_t kParallelRange = 8192;

// Builds the subtree over items[lo, hi) at nodes[self] onwards and returns its box before
// widening. The union of the children's exact boxes is the exact union of their faces' boxes,
// so each node gets the same box as a direct union over its faces would give.
void build_range(std::span<const Box> boxes, std::vector<Item>& items, std::uint32_t lo, std::uint32_t hi,
                 std::vector<BvhNode>& nodes, std::uint32_t self, Box& box) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double pad = 1e-9;
    const std::uint32_t m = hi - lo;
    box = {{inf, inf, inf}, {-inf, -inf, -inf}};
    const auto widen = [&]() {
        nodes[self].min = {box.min.x - pad, box.min.y - pad, box.min.z - pad};
        nodes[self].max = {box.max.x + pad, box.max.y + pad, box.max.z + pad};
    };
    const auto grow = [&box](const V3& c) {
        box.min = {lower(box.min.x, c.x), lower(box.min.y, c.y), lower(box.min.z, c.z)};
        box.max = {upper(box.max.x, c.x), upper(box.max.y, c.y), upper(box.max.z, c.z)};
    };
    if (m <= kLeafSize) {
        for (std::uint32_t k = lo; k < hi; ++k) {
            const Box& b = boxes[items[k].face];
            grow(b.min);
            grow(b.max);
        }
        nodes[self].first = lo;
        nodes[self].count = m;
        widen();
        return;
    }

    V3 cmin{inf, inf, inf};
    V3 cmax{-inf, -inf, -inf};
    for (std::uint32_t k = lo; k < hi; ++k) {
        const V3 c = items[k].centre;
        cmin = {lower(cmin.x, c.x), lower(cmin.y, c.y), lower(cmin.z, c.z)};
        cmax = {upper(cmax.x, c.x), upper(cmax.y, c.y), upper(cmax.z, c.z)};
    }
    const double ex = cmax.x - cmin.x;
    const double ey = cmax.y - cmin.y;
    const double ez = cmax.z - cmin.z;
    const std::uint32_t mid = lo + m / 2;
    Item* base_ptr = items.data();
    if (ex >= ey && ex >= ez) {
        split_range<0>(base_ptr + lo, base_ptr + mid, base_ptr + hi);
    } else if (ey >= ez) {
        split_range<1>(base_ptr + lo, base_ptr + mid, base_ptr + hi);
    } else {
        split_range<2>(base_ptr + lo, base_ptr + mid, base_ptr + hi);
    }

    Box left_box;
    Box right_box;
    const std::uint32_t right = self + 1 + subtree_size(mid - lo);
    if (m > kParallelRange) {
        tbb::parallel_invoke([&] { build_range(boxes, items, lo, mid, nodes, self + 1, left_box); },
                             [&] { build_range(boxes, items, mid, hi, nodes, right, right_box); });
    } else {
        build_range(boxes, items, lo, mid, nodes, self + 1, left_box);
        build_range(boxes, items, mid, hi, nodes, right, right_box);
    }
    grow(left_box.min);
    grow(left_box.max);
    grow(right_box.min);
    grow(right_box.max);
    widen();
    nodes[self].first = right;
    nodes[self].count = 0;
}

}  // namespace

std::uint32_t build(std::span<const Box> boxes, std::vector<std::uint32_t>& order, std::uint32_t lo, std::uint32_t hi,
                    std::vector<BvhNode>& nodes) {
    assert(lo < hi && hi <= order.size());
    std::vector<Item> items(order.size());
    for (std::uint32_t k = lo; k < hi; ++k) items[k] = {centre(boxes[order[k]]), order[k]};
    const auto root = static_cast<std::uint32_t>(nodes.size());
    nodes.resize(nodes.size() + subtree_size(hi - lo));
    Box box;
    build_range(boxes, items, lo, hi, nodes, root, box);
    for (std::uint32_t k = lo; k < hi; ++k) order[k] = items[k].face;
    return root;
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
