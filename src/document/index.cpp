/*
 * Narrows geometric tests to a few candidates, then applies the exact test to each, so the filing
 * affects speed and not answers. `BoxGrid` sorts finite boxes into a binary tree and walks it per
 * query; `OutlineIndex` files outline edges into horizontal strips and reads the one strip at the
 * point's y. Both build everything in their constructors, and queries change no member. Where
 * filing is switched off or unsuitable, they fall back to full scans.
 */
#include "document/index.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace oreth::document {

namespace {

// Edges and boxes are filed with this much room (metres) around them: more than any tolerance a
// caller passes (1 mm) and far above the rounding of the tests, so no answer can depend on it.
constexpr double kMargin = 0.002;
constexpr std::size_t kPlainBelow = 24;

// Clamps to the first or last cell. The negated test also sends a NaN to cell 0, since converting
// a NaN or negative double to an unsigned integer is undefined. `count` must be at least 1. With
// origin 0, size 0.5 and 4 cells, 1.2 gives cell 2, 9 gives 3 and -1 gives 0.
std::size_t cell_of(double v, double origin, double size, std::size_t count) {
    const double c = std::floor((v - origin) / size);
    if (!(c > 0.0)) return 0;
    if (c >= static_cast<double>(count - 1)) return count - 1;
    return static_cast<std::size_t>(c);
}

}  // namespace

// With no points the box stays infinite, hence not finite, and overlaps everything.
Box Box::around(std::span<const geom::P2> points, double margin) {
    Box b{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const geom::P2& p : points) {
        // `std::min` and `std::max` would silently drop a NaN here, leaving a box that looks
        // finite, so it is passed on explicitly.
        if (std::isnan(p.x) || std::isnan(p.y)) return {NAN, NAN, NAN, NAN};
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    b.x0 -= margin;
    b.y0 -= margin;
    b.x1 += margin;
    b.y1 += margin;
    return b;
}

namespace {

constexpr std::size_t kLeafSize = 8;

Box join(const Box& a, const Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

}  // namespace

BoxGrid::BoxGrid(std::vector<Box> boxes, Lookup lookup, Filing filing)
    : boxes_(std::move(boxes)), plain_(lookup == Lookup::plain), scan_(filing == Filing::scan) {
    if (plain_ || scan_) return;
    // Boxes that are not finite match every query, and their centres could be NaN, which would
    // break the ordering `nth_element` relies on, so they stay out of the tree.
    for (std::size_t i = 0; i < boxes_.size(); ++i) (boxes_[i].finite() ? order_ : everywhere_).push_back(i);
    if (order_.empty()) return;
    // Top down: each node's items split at the median centre along the longer side of their
    // centres' box, so clustered boxes (the edges of two long sides) still split evenly.
    struct Todo {
        std::size_t node, begin, end;
    };
    nodes_.push_back({});
    std::vector<Todo> todo{{0, 0, order_.size()}};
    const auto centre = [&](std::size_t i, bool along_x) {
        const Box& b = boxes_[i];
        // Halving before adding keeps the sum of two huge finite coordinates from overflowing.
        return along_x ? 0.5 * b.x0 + 0.5 * b.x1 : 0.5 * b.y0 + 0.5 * b.y1;
    };
    while (!todo.empty()) {
        const Todo t = todo.back();
        todo.pop_back();
        Box box = boxes_[order_[t.begin]];
        double cx0 = centre(order_[t.begin], true), cx1 = cx0, cy0 = centre(order_[t.begin], false), cy1 = cy0;
        for (std::size_t k = t.begin + 1; k < t.end; ++k) {
            box = join(box, boxes_[order_[k]]);
            cx0 = std::min(cx0, centre(order_[k], true));
            cx1 = std::max(cx1, centre(order_[k], true));
            cy0 = std::min(cy0, centre(order_[k], false));
            cy1 = std::max(cy1, centre(order_[k], false));
        }
        nodes_[t.node].box = box;
        if (t.end - t.begin <= kLeafSize) {
            nodes_[t.node].leaf = true;
            nodes_[t.node].first = t.begin;
            nodes_[t.node].count = t.end - t.begin;
            continue;
        }
        const bool along_x = cx1 - cx0 >= cy1 - cy0;
        // Splits by count, so even identical boxes halve: 9 items become 4 and 5. More than
        // `kLeafSize` items remain here, so neither half is empty and reading `order_[t.begin]`
        // stays valid.
        const std::size_t mid = t.begin + (t.end - t.begin) / 2;
        std::nth_element(order_.begin() + static_cast<std::ptrdiff_t>(t.begin),
                         order_.begin() + static_cast<std::ptrdiff_t>(mid),
                         order_.begin() + static_cast<std::ptrdiff_t>(t.end), [&](std::size_t a, std::size_t b) {
                             const double ca = centre(a, along_x), cb = centre(b, along_x);
                             // The index breaks ties, giving a strict total order when centres
                             // coincide.
                             return ca < cb || (ca == cb && a < b);
                         });
        // Siblings are adjacent, so a parent stores just the left one. Nodes are addressed by
        // index because `push_back` may move them.
        const std::size_t left = nodes_.size();
        nodes_.push_back({});
        nodes_.push_back({});
        nodes_[t.node].leaf = false;
        nodes_[t.node].first = left;
        nodes_[t.node].count = 2;
        todo.push_back({left, t.begin, mid});
        todo.push_back({left + 1, mid, t.end});
    }
}

void BoxGrid::find(const Box& query, std::vector<std::size_t>& out) const {
    out.clear();
    if (plain_ || !query.finite()) {
        for (std::size_t i = 0; i < boxes_.size(); ++i) out.push_back(i);
        return;
    }
    if (scan_) {
        for (std::size_t i = 0; i < boxes_.size(); ++i)
            if (boxes_[i].overlaps(query)) out.push_back(i);
        return;
    }
    out.assign(everywhere_.begin(), everywhere_.end());
    if (!nodes_.empty()) {
        // Median splits keep the depth below 64 levels; a walk holds at most one node per level
        // besides the one it is in.
        std::array<std::size_t, 130> stack;
        std::size_t depth = 0;
        stack[depth++] = 0;
        while (depth > 0) {
            const Node& node = nodes_[stack[--depth]];
            // A node's box encloses every box below it, so a miss rules out the whole subtree.
            if (!node.box.overlaps(query)) continue;
            for (std::size_t k = 0; k < node.count; ++k) {
                if (!node.leaf) {
                    stack[depth++] = node.first + k;
                    continue;
                }
                const std::size_t item = order_[node.first + k];
                if (boxes_[item].overlaps(query)) out.push_back(item);
            }
        }
    }
    // The walk yields items in tree order. Each item sits in one leaf or in `everywhere_`, so
    // sorting is enough and no duplicates arise.
    std::sort(out.begin(), out.end());
}

OutlineIndex::OutlineIndex(const geom::Outline& outline, Lookup lookup) : outline_(&outline) {
    const std::vector<geom::P2>& p = outline.points;
    const std::size_t n = p.size();
    // `plain_` starts true, so each early return leaves the full scans in charge; it is cleared
    // once the strips are complete.
    if (n < kPlainBelow || lookup == Lookup::plain) return;
    for (const geom::P2& q : p)
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) return;
    const double lo = outline.min.y - kMargin, hi = outline.max.y + kMargin;
    // Strip count: about one per edge, fewer when long edges would be filed in many strips.
    double spans = 0.0;
    for (std::size_t i = 0; i < n; ++i) spans += std::fabs(p[(i + 1) % n].y - p[i].y) + 2.0 * kMargin;
    // Limits the filing to roughly eight strips per edge on average. For 100 edges in a 10 m band,
    // spans totalling 400 m allow 20 strips, while 40 m would allow 200 and the edge count caps it
    // at 100.
    const double per_strip_budget = 8.0 * static_cast<double>(n) * (hi - lo) / std::max(spans, 1e-300);
    const double count = std::clamp(std::min(static_cast<double>(n), per_strip_budget), 1.0, 65536.0);
    const auto strips = static_cast<std::size_t>(count);
    y0_ = lo;
    h_ = std::max((hi - lo) / static_cast<double>(strips), 1e-12);
    strips_.resize(strips);
    for (std::size_t i = 0; i < n; ++i) {
        const geom::P2 a = p[i], b = p[(i + 1) % n];
        // Filing and look-up share `cell_of`, which never decreases as y grows, so any y within
        // the margin of an edge's y range lands in a strip holding that edge.
        const std::size_t s0 = cell_of(std::min(a.y, b.y) - kMargin, y0_, h_, strips);
        const std::size_t s1 = cell_of(std::max(a.y, b.y) + kMargin, y0_, h_, strips);
        for (std::size_t s = s0; s <= s1; ++s) strips_[s].push_back(i);
    }
    plain_ = false;
}

const std::vector<std::size_t>* OutlineIndex::strip(double y) const {
    // The negated comparisons also return null for a NaN y.
    if (!(y >= y0_) || !(y <= y0_ + h_ * static_cast<double>(strips_.size()))) return nullptr;
    return &strips_[cell_of(y, y0_, h_, strips_.size())];
}

bool OutlineIndex::inside(double x, double y) const {
    const std::vector<geom::P2>& p = outline_->points;
    if (plain_) return geom::inside_even_odd(p, x, y);
    // Outside the strips no edge spans y, so nothing toggles.
    const std::vector<std::size_t>* edges = strip(y);
    if (edges == nullptr) return false;
    const std::size_t n = p.size();
    bool in = false;
    for (std::size_t e : *edges) {
        // Edge e joins point e and point e + 1; the crossing rule takes them as p_i and p_j.
        const geom::P2 pi = p[(e + 1) % n];
        const geom::P2 pj = p[e];
        // A horizontal edge fails the first test, so the divisor is never zero, and an end exactly
        // at y counts as below it, so a vertex is not crossed twice in passing. From (4, 0) to (4,
        // 3), the point (2, 1) toggles because 2 < 4.
        if ((y < pi.y) != (y < pj.y) && x < pi.x + (y - pi.y) * (pj.x - pi.x) / (pj.y - pi.y)) in = !in;
    }
    return in;
}

bool OutlineIndex::holds(double x, double y, double tol) const {
    // The strips guarantee nearby edges only within `kMargin`; half of it leaves room for
    // rounding. A tolerance of 0.001 uses them, while 0.0015, a negative or a NaN goes to the
    // outline itself.
    if (plain_ || !(tol >= 0.0) || tol > kMargin / 2.0) return outline_->holds(x, y, tol);
    if (inside(x, y)) return true;
    const std::vector<std::size_t>* edges = strip(y);
    if (edges == nullptr) return false;
    const std::vector<geom::P2>& p = outline_->points;
    const std::size_t n = p.size();
    for (std::size_t e : *edges)
        if (tol >= geom::segment_foot({x, y}, p[e], p[(e + 1) % n]).distance) return true;
    return false;
}

}  // namespace oreth::document
