#include "document/index.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace oreth::document {

namespace {

// Edges and boxes are filed with this much room (metres) around them: more than any tolerance a
// caller passes (1 mm) and far above the rounding of the tests, so no answer can depend on it.
constexpr double kMargin = 0.002;
constexpr std::size_t kPlainBelow = 24;

std::size_t cell_of(double v, double origin, double size, std::size_t count) {
    const double c = std::floor((v - origin) / size);
    if (!(c > 0.0)) return 0;
    if (c >= static_cast<double>(count - 1)) return count - 1;
    return static_cast<std::size_t>(c);
}

}  // namespace

Box Box::around(std::span<const geom::P2> points, double margin) {
    Box b{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const geom::P2& p : points) {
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

bool Box::finite() const noexcept {
    return std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
}

bool Box::overlaps(const Box& o) const noexcept {
    if (!finite() || !o.finite()) return true;
    return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1;
}

BoxGrid::BoxGrid(std::vector<Box> boxes, Lookup lookup)
    : boxes_(std::move(boxes)), plain_(lookup == Lookup::plain) {
    if (plain_) return;
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const Box& b : boxes_) {
        if (!b.finite()) continue;
        x0 = std::min(x0, b.x0);
        y0 = std::min(y0, b.y0);
        x1 = std::max(x1, b.x1);
        y1 = std::max(y1, b.y1);
    }
    if (!(x0 <= x1) || !(y0 <= y1)) {
        for (std::size_t i = 0; i < boxes_.size(); ++i) everywhere_.push_back(i);
        return;
    }
    const double side = std::ceil(std::sqrt(static_cast<double>(boxes_.size())));
    n_ = static_cast<std::size_t>(std::clamp(side, 1.0, 1024.0));
    x0_ = x0;
    y0_ = y0;
    w_ = std::max((x1 - x0) / static_cast<double>(n_), 1e-9);
    h_ = std::max((y1 - y0) / static_cast<double>(n_), 1e-9);
    cells_.resize(n_ * n_);
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const Box& b = boxes_[i];
        if (!b.finite()) {
            everywhere_.push_back(i);
            continue;
        }
        const std::size_t cx0 = cell_of(b.x0, x0_, w_, n_), cx1 = cell_of(b.x1, x0_, w_, n_);
        const std::size_t cy0 = cell_of(b.y0, y0_, h_, n_), cy1 = cell_of(b.y1, y0_, h_, n_);
        // A box over many cells is cheaper to test every time than to file everywhere.
        if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > 64) {
            everywhere_.push_back(i);
            continue;
        }
        for (std::size_t cy = cy0; cy <= cy1; ++cy)
            for (std::size_t cx = cx0; cx <= cx1; ++cx) cells_[cy * n_ + cx].push_back(i);
    }
}

void BoxGrid::find(const Box& query, std::vector<std::size_t>& out) const {
    out.clear();
    if (plain_ || !query.finite()) {
        for (std::size_t i = 0; i < boxes_.size(); ++i) out.push_back(i);
        return;
    }
    for (std::size_t i : everywhere_)
        if (boxes_[i].overlaps(query)) out.push_back(i);
    if (n_ > 0) {
        const std::size_t cx0 = cell_of(query.x0, x0_, w_, n_), cx1 = cell_of(query.x1, x0_, w_, n_);
        const std::size_t cy0 = cell_of(query.y0, y0_, h_, n_), cy1 = cell_of(query.y1, y0_, h_, n_);
        for (std::size_t cy = cy0; cy <= cy1; ++cy)
            for (std::size_t cx = cx0; cx <= cx1; ++cx)
                for (std::size_t i : cells_[cy * n_ + cx])
                    if (boxes_[i].overlaps(query)) out.push_back(i);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

OutlineIndex::OutlineIndex(const geom::Outline& outline, Lookup lookup) : outline_(&outline) {
    const std::vector<geom::P2>& p = outline.points;
    const std::size_t n = p.size();
    if (n < kPlainBelow || lookup == Lookup::plain) return;
    for (const geom::P2& q : p)
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) return;
    const double lo = outline.min.y - kMargin, hi = outline.max.y + kMargin;
    // Strip count: about one per edge, fewer when long edges would be filed in many strips.
    double spans = 0.0;
    for (std::size_t i = 0; i < n; ++i) spans += std::fabs(p[(i + 1) % n].y - p[i].y) + 2.0 * kMargin;
    const double per_strip_budget = 8.0 * static_cast<double>(n) * (hi - lo) / std::max(spans, 1e-300);
    const double count = std::clamp(std::min(static_cast<double>(n), per_strip_budget), 1.0, 65536.0);
    const auto strips = static_cast<std::size_t>(count);
    y0_ = lo;
    h_ = std::max((hi - lo) / static_cast<double>(strips), 1e-12);
    strips_.resize(strips);
    for (std::size_t i = 0; i < n; ++i) {
        const geom::P2 a = p[i], b = p[(i + 1) % n];
        const std::size_t s0 = cell_of(std::min(a.y, b.y) - kMargin, y0_, h_, strips);
        const std::size_t s1 = cell_of(std::max(a.y, b.y) + kMargin, y0_, h_, strips);
        for (std::size_t s = s0; s <= s1; ++s) strips_[s].push_back(i);
    }
    plain_ = false;
}

const std::vector<std::size_t>* OutlineIndex::strip(double y) const {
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
        if ((y < pi.y) != (y < pj.y) && x < pi.x + (y - pi.y) * (pj.x - pi.x) / (pj.y - pi.y)) in = !in;
    }
    return in;
}

bool OutlineIndex::holds(double x, double y, double tol) const {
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
