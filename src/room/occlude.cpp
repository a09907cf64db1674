#include "room/occlude.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "room/build.h"

namespace oreth::room {

namespace plan {

bool outline_crossed(const geom::Outline& outline, double px, double py, double qx, double qy) noexcept {
    if (outline.convex || outline.points.empty()) return false;
    const geom::P2* pts = outline.points.data();
    const std::size_t n = outline.points.size();
    const geom::P2 p{px, py};
    const geom::P2 q{qx, qy};
    const double xlo = px < qx ? px : qx, xhi = px < qx ? qx : px;
    const double ylo = py < qy ? py : qy, yhi = py < qy ? qy : py;
    // Any edge crossed gives the answer, so the closing edge may come first.
    geom::P2 a = pts[n - 1];
    for (std::size_t i = 0; i < n; ++i) {
        const geom::P2 b = pts[i];
        const geom::P2 f = a;
        a = b;
        // Along an edge of constant y, the orientation of p is ex·(p.y − f.y) less a zero (or
        // not-a-number), so p and q can lie strictly on opposite sides of its line only when
        // f.y lies strictly between p.y and q.y; likewise in x for an edge of constant x.
        if (b.y - f.y == 0.0) {
            if (!(ylo < f.y && f.y < yhi)) continue;
        } else if (b.x - f.x == 0.0) {
            if (!(xlo < f.x && f.x < xhi)) continue;
        }
        if (crosses_properly(p, q, f, b)) return true;
    }
    return false;
}

}  // namespace plan

Occluders Occluders::of(const std::vector<Face>& faces) {
    Occluders occ;
    occ.min = geom::V3{INFINITY, INFINITY, INFINITY};
    occ.max = geom::V3{-INFINITY, -INFINITY, -INFINITY};
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const Face& f = faces[i];
        if (!f.occluder) continue;
        occ.ids.push_back(i);
        for (const geom::V3& c : {f.min, f.max}) {
            occ.min = geom::V3{std::fmin(occ.min.x, c.x), std::fmin(occ.min.y, c.y), std::fmin(occ.min.z, c.z)};
            occ.max = geom::V3{std::fmax(occ.max.x, c.x), std::fmax(occ.max.y, c.y), std::fmax(occ.max.z, c.z)};
        }
    }
    occ.any = !occ.ids.empty();
    return occ;
}

namespace {

struct Box {
    geom::V3 min, max;
};

// Plain comparisons rather than fmin/fmax, which are library calls here; a not-a-number
// coordinate gives a box that overlaps nothing or a face the segment cannot cross.
Box segment_box(const geom::V3& p, const geom::V3& q) noexcept {
    return Box{geom::V3{p.x < q.x ? p.x : q.x, p.y < q.y ? p.y : q.y, p.z < q.z ? p.z : q.z},
               geom::V3{p.x < q.x ? q.x : p.x, p.y < q.y ? q.y : p.y, p.z < q.z ? q.z : p.z}};
}

}  // namespace

bool Occluders::blocked_by(const std::vector<Face>& faces, std::span<const std::size_t> ids, const geom::V3& p,
                           const geom::V3& q) noexcept {
    const Box b = segment_box(p, q);
    for (const std::size_t id : ids) {
        const Face& f = faces[id];
        if (boxes_overlap(f.min, f.max, b.min, b.max) && f.crossed_by(p, q)) return true;
    }
    return false;
}

void SegmentSight::reset(const std::vector<Face>& faces, std::span<const std::size_t> ids,
                         std::span<const geom::V3> from, std::span<const geom::V3> to) {
    faces_ = &faces;
    ids_ = ids;
    from_ = from;
    to_ = to;
    plain_ = ids.size() > max_faces;
    if (plain_) return;
    valid_ = 0;
    for (std::size_t k = 0; k < ids.size(); ++k)
        valid_ |= static_cast<std::uint64_t>(faces[ids[k]].min.x <= faces[ids[k]].max.x) << k;
    sides_of(from, from_d_, from_s_);
    sides_of(to, to_d_, to_s_);
}

void SegmentSight::sides_of(std::span<const geom::V3> pts, std::vector<double>& dist, std::vector<Sides>& sides) const {
    const std::vector<Face>& faces = *faces_;
    const std::size_t m = ids_.size();
    dist.resize(pts.size() * m);
    sides.assign(pts.size(), Sides{});
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const geom::V3 p = pts[i];
        Sides& s = sides[i];
        // A point with a not-a-number coordinate gives a segment box that overlaps nothing; it
        // is left on neither side of any plane, so that no segment from it is tested.
        if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) continue;
        const geom::V3 lowered{p.x - 1e-9, p.y - 1e-9, p.z - 1e-9};
        for (std::size_t k = 0; k < m; ++k) {
            const Face& f = faces[ids_[k]];
            // The distance exactly as `Face::crossed_by` works it out.
            const double d = geom::dot(f.normal, p - f.origin);
            dist[i * m + k] = d;
            const auto bit = [k](bool c) { return static_cast<std::uint64_t>(c) << k; };
            s.front |= bit(d >= 1e-9);
            s.back |= bit(d <= -1e-9);
            // The box test of a segment splits over its ends: min(a, b) < c when a < c or b < c,
            // and max(a, b) − 1e-9 is the larger of a − 1e-9 and b − 1e-9.
            s.above[0] |= bit(f.min.x < lowered.x);
            s.above[1] |= bit(f.min.y < lowered.y);
            s.above[2] |= bit(f.min.z < lowered.z);
            s.below[0] |= bit(p.x < f.max.x - 1e-9);
            s.below[1] |= bit(p.y < f.max.y - 1e-9);
            s.below[2] |= bit(p.z < f.max.z - 1e-9);
        }
    }
}

bool SegmentSight::blocked(std::size_t i, std::size_t j) const noexcept {
    const geom::V3& p = from_[i];
    const geom::V3& q = to_[j];
    if (plain_) return Occluders::blocked_by(*faces_, ids_, p, q);
    const Sides& a = from_s_[i];
    const Sides& b = to_s_[j];
    // The faces whose planes the segment straddles and whose boxes its box overlaps: only
    // those can block it (in any order, the answer is an or over the faces).
    std::uint64_t cand = ((a.front & b.back) | (a.back & b.front)) & valid_;
    for (int k = 0; k < 3; ++k) cand &= (a.above[k] | b.above[k]) & (a.below[k] | b.below[k]);
    if (cand == 0) return false;
    const std::size_t m = ids_.size();
    const double* dp = from_d_.data() + i * m;
    const double* dq = to_d_.data() + j * m;
    const std::vector<Face>& faces = *faces_;
    do {
        const auto k = static_cast<std::size_t>(std::countr_zero(cand));
        cand &= cand - 1;
        if (faces[ids_[k]].contains_crossing(p, q, dp[k], dq[k])) return true;
    } while (cand != 0);
    return false;
}

bool Occluders::blocked(const Occluders& occ, const std::vector<Face>& faces, const geom::V3& p,
                        const geom::V3& q) noexcept {
    if (!occ.any) return false;
    const Box b = segment_box(p, q);
    if (!boxes_overlap(occ.min, occ.max, b.min, b.max)) return false;
    return blocked_by(faces, occ.ids, p, q);
}

void Occluders::relevant(const Occluders& occ, const std::vector<Face>& faces, const geom::V3& lo,
                         const geom::V3& hi, std::size_t skip1, std::size_t skip2, std::vector<std::size_t>& out) {
    out.clear();
    if (!occ.any || !boxes_overlap(occ.min, occ.max, lo, hi)) return;
    for (const std::size_t id : occ.ids) {
        if (id == skip1 || id == skip2) continue;
        const Face& f = faces[id];
        if (boxes_overlap(f.min, f.max, lo, hi)) out.push_back(id);
    }
}

bool Restricted::visible(const geom::V3& p, const geom::V3& q) const noexcept {
    if (plan::outline_crossed(*outline_, p.x, p.y, q.x, q.y)) return false;
    return !Occluders::blocked_by(*faces_, ids_, p, q);
}

bool Room::visible(const geom::V3& p, const geom::V3& q) const noexcept {
    if (plan::outline_crossed(outline, p.x, p.y, q.x, q.y)) return false;
    return !Occluders::blocked(occluders, faces, p, q);
}

bool Room::in_solid(double x, double y) const noexcept {
    for (const Solid& s : solids) {
        const std::vector<geom::P2>& pts = s.outline;
        if (geom::inside_even_odd(pts, x, y)) return true;
        if (geom::boundary_distance(pts, x, y) <= 1e-6) return true;
    }
    return false;
}

bool Room::blocked(double x, double y, double z) const noexcept {
    if (in_solid(x, y)) return true;
    for (const Footprint& b : boxes)
        if (b.bottom <= z && z < b.top && geom::inside_even_odd(b.polygon, x, y)) return true;
    return false;
}

}  // namespace oreth::room
