#include "radiosity/visibility.h"

#include <algorithm>
#include <cmath>

#include "base/parallel.h"
#include "room/occlude.h"

namespace oreth::radiosity::visibility {

namespace {

template <class Crossed>
std::optional<SiteTable> table_of(const geom::Outline& outline, const std::vector<std::vector<P2>>& sites,
                                  Crossed crossed) {
    if (outline.convex) return std::nullopt;
    SiteTable t;
    t.n = sites.size();
    t.values.assign(t.n * t.n, 0.0);
    base::parallel_for(t.n, [&](std::size_t a) {
        const std::vector<P2>& sa = sites[a];
        double* row = t.values.data() + a * t.n;
        if (sa.empty()) {
            std::fill(row, row + t.n, NAN);
            return;
        }
        for (std::size_t b = 0; b < t.n; ++b) {
            const std::vector<P2>& sb = sites[b];
            std::size_t open = 0;
            for (const P2& s : sa)
                for (const P2& q : sb)
                    if (!crossed(s, q)) ++open;
            row[b] = static_cast<double>(open) / static_cast<double>(sa.size() * sb.size());
        }
    });
    return t;
}

}  // namespace

std::optional<SiteTable> site_visibility(const geom::Outline& outline, const std::vector<std::vector<P2>>& sites) {
    return table_of(outline, sites, [&](const P2& s, const P2& q) {
        return room::plan::outline_crossed(outline, s.x, s.y, q.x, q.y);
    });
}

std::optional<SiteTable> site_visibility(const geom::Outline& outline, const std::vector<std::vector<P2>>& sites,
                                         const PlanWalls& walls) {
    return table_of(outline, sites, [&](const P2& s, const P2& q) { return walls.crossed(s.x, s.y, q.x, q.y); });
}

PlanWalls::PlanWalls(const geom::Outline& outline, const mesh::Mesh& mesh) {
    if (outline.convex) return;
    const std::vector<P2>& pts = outline.points;
    const std::size_t n = pts.size();
    for (std::size_t k = 0; k < n; ++k) {
        const P2 f = pts[k];
        const P2 h = pts[k + 1 == n ? 0 : k + 1];
        const P2 e = h - f;
        // Every test point of a patch lies in its box or off it along the normal by at most
        // 1e-4 m (the sites); the orientation is linear, so the corners of both boxes bound it.
        // An edge is crossed only between points strictly on both sides of its line.
        bool left = false, right = false;
        for (const patch::Patch& p : mesh.patches) {
            const P2 shift{1e-4 * p.normal.x, 1e-4 * p.normal.y};
            for (const P2 c : {P2{p.min.x, p.min.y}, P2{p.max.x, p.min.y}, P2{p.min.x, p.max.y}, P2{p.max.x, p.max.y}}) {
                for (const double o : {geom::cross(e, c - f), geom::cross(e, c + shift - f)}) {
                    left |= !(o <= 0.5e-10);  // not-a-number keeps the edge
                    right |= !(o >= -0.5e-10);
                }
            }
            if (left && right) break;
        }
        if (left && right) {
            from_.push_back(f);
            to_.push_back(h);
        }
    }
}

bool PlanWalls::crossed(double px, double py, double qx, double qy) const noexcept {
    const P2 p{px, py};
    const P2 q{qx, qy};
    for (std::size_t k = 0; k < from_.size(); ++k)
        if (room::plan::crosses_properly(p, q, from_[k], to_[k])) return true;
    return false;
}

namespace {

constexpr std::uint32_t leaf_size = 4;

bool indexable(const room::Face& f) noexcept {
    const V3& a = f.min;
    const V3& b = f.max;
    return a.x <= b.x && a.y <= b.y && a.z <= b.z && std::isfinite(a.x) && std::isfinite(a.y) &&
           std::isfinite(a.z) && std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.z);
}

double axis(const V3& v, int k) noexcept { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

}  // namespace

OccluderIndex::OccluderIndex(const room::Occluders& occ, const std::vector<room::Face>& faces)
    : faces_(&faces), any_(occ.any), min_(occ.min), max_(occ.max) {
    for (const std::size_t id : occ.ids) (indexable(faces[id]) ? order_ : loose_).push_back(id);
    if (order_.empty()) return;
    nodes_.reserve(2 * (order_.size() / leaf_size + 1));
    nodes_.push_back(Node{});
    build(0, 0, static_cast<std::uint32_t>(order_.size()));
}

void OccluderIndex::build(std::uint32_t node, std::uint32_t begin, std::uint32_t end) {
    V3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
    V3 clo = lo, chi = hi;  // box of the centres
    for (std::uint32_t k = begin; k < end; ++k) {
        const room::Face& f = (*faces_)[order_[k]];
        lo = V3{std::fmin(lo.x, f.min.x), std::fmin(lo.y, f.min.y), std::fmin(lo.z, f.min.z)};
        hi = V3{std::fmax(hi.x, f.max.x), std::fmax(hi.y, f.max.y), std::fmax(hi.z, f.max.z)};
        const V3 c = (f.min + f.max) * 0.5;
        clo = V3{std::fmin(clo.x, c.x), std::fmin(clo.y, c.y), std::fmin(clo.z, c.z)};
        chi = V3{std::fmax(chi.x, c.x), std::fmax(chi.y, c.y), std::fmax(chi.z, c.z)};
    }
    nodes_[node].min = lo;
    nodes_[node].max = hi;
    if (end - begin <= leaf_size) {
        nodes_[node].first = begin;
        nodes_[node].count = end - begin;
        return;
    }
    const V3 ext = chi - clo;
    const int k = ext.x >= ext.y && ext.x >= ext.z ? 0 : (ext.y >= ext.z ? 1 : 2);
    const std::uint32_t mid = begin + (end - begin) / 2;
    std::nth_element(order_.begin() + begin, order_.begin() + mid, order_.begin() + end,
                     [&](std::size_t a, std::size_t b) {
                         const room::Face& fa = (*faces_)[a];
                         const room::Face& fb = (*faces_)[b];
                         const double ca = axis(fa.min, k) + axis(fa.max, k);
                         const double cb = axis(fb.min, k) + axis(fb.max, k);
                         return ca < cb || (ca == cb && a < b);
                     });
    const auto left = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back(Node{});
    nodes_.push_back(Node{});
    nodes_[node].first = left;
    nodes_[node].count = 0;
    build(left, begin, mid);
    build(left + 1, mid, end);
}

void OccluderIndex::relevant(const V3& lo, const V3& hi, std::size_t skip1, std::size_t skip2,
                             std::vector<std::size_t>& out) const {
    out.clear();
    if (!any_ || !room::boxes_overlap(min_, max_, lo, hi)) return;
    const std::vector<room::Face>& faces = *faces_;
    for (const std::size_t id : loose_) {
        if (id == skip1 || id == skip2) continue;
        if (room::boxes_overlap(faces[id].min, faces[id].max, lo, hi)) out.push_back(id);
    }
    if (!nodes_.empty()) {
        // A child box lies inside its parent's, so a box that misses a node misses all below it.
        std::uint32_t stack[64];
        std::size_t top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& nd = nodes_[stack[--top]];
            if (!room::boxes_overlap(nd.min, nd.max, lo, hi)) continue;
            if (nd.count == 0) {
                stack[top++] = nd.first;
                stack[top++] = nd.first + 1;
                continue;
            }
            for (std::uint32_t k = nd.first; k < nd.first + nd.count; ++k) {
                const std::size_t id = order_[k];
                if (id == skip1 || id == skip2) continue;
                if (room::boxes_overlap(faces[id].min, faces[id].max, lo, hi)) out.push_back(id);
            }
        }
    }
    std::sort(out.begin(), out.end());
}

}  // namespace oreth::radiosity::visibility
