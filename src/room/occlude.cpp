#include "room/occlude.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <utility>

#include "room/build.h"

namespace oreth::room {

namespace plan {

namespace {

// Every edge in polygon order, each level or plumb edge skipped unless its line lies strictly
// between the ends; for outlines whose edge index does not describe their points.
[[gnu::noinline]] bool crossed_by_scan(const geom::Outline& outline, geom::P2 p, geom::P2 q) noexcept {
    const geom::P2* pts = outline.points.data();
    const std::size_t n = outline.points.size();
    const double xlo = p.x < q.x ? p.x : q.x, xhi = p.x < q.x ? q.x : p.x;
    const double ylo = p.y < q.y ? p.y : q.y, yhi = p.y < q.y ? q.y : p.y;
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

// Whether some edge of `edges` (with keys `keys`, ascending, no not-a-number: the y of level
// edges with a = p.y, b = q.y, or the x of plumb ones) crosses p-q properly, trying only the
// edges whose key lies in (min(a, b), max(a, b)]: the scan tries those strictly inside, and an
// edge whose line holds an end gives that end an orientation of zero (or not-a-number), so it
// is not crossed properly anyway. Long lists find the run by search.
bool crossed_on_lines(geom::P2 p, geom::P2 q, const std::vector<double>& keys, const std::vector<geom::Edge>& edges,
                      double a, double b) noexcept {
    std::size_t from = 0, to = keys.size();
    if (keys.size() > 16) {
        const double lo = a < b ? a : b, hi = a < b ? b : a;
        if (!(lo < hi)) return false;
        const auto first = std::upper_bound(keys.begin(), keys.end(), lo);
        from = static_cast<std::size_t>(first - keys.begin());
        to = static_cast<std::size_t>(std::lower_bound(first, keys.end(), hi) - keys.begin());
    }
    for (std::size_t i = from; i < to; ++i)
        if ((a < keys[i]) != (b < keys[i]) && crosses_properly(p, q, edges[i].a, edges[i].b)) return true;
    return false;
}

using Pair = double __attribute__((vector_size(16)));
using PairMask = long long __attribute__((vector_size(16)));

// Bit 0 set when some level key lies in (min(p.y, q.y), max(p.y, q.y)], bit 1 when some plumb
// key lies in that span of x: (a < k) differs from (b < k) exactly for such keys, and the
// not-a-number padding passes no comparison. Mostly neither is set, and no level or plumb edge
// can be crossed.
unsigned straddled(const geom::EdgeIndex& ix, geom::P2 p, geom::P2 q) noexcept {
    const Pair a{p.y, p.x};
    const Pair b{q.y, q.x};
    PairMask some{0, 0};
    const double* k = ix.paired.data();
    for (std::size_t i = 0; i < ix.paired.size(); i += 2) {
        Pair key;
        std::memcpy(&key, k + i, sizeof key);
        some |= (a < key) ^ (b < key);
    }
    return static_cast<unsigned>(some[0] != 0) | (static_cast<unsigned>(some[1] != 0) << 1);
}

// The edges the scan does not skip: every slanted edge, the level edges whose y lies strictly
// between the ends' y's and the plumb edges whose x lies strictly between their x's.
[[gnu::noinline]] bool crossed_by_index(const geom::EdgeIndex& ix, geom::P2 p, geom::P2 q, unsigned lines) noexcept {
    for (const geom::Edge& e : ix.slanted)
        if (crosses_properly(p, q, e.a, e.b)) return true;
    if ((lines & 1u) != 0 && crossed_on_lines(p, q, ix.level_y, ix.level, p.y, q.y)) return true;
    return (lines & 2u) != 0 && crossed_on_lines(p, q, ix.plumb_x, ix.plumb, p.x, q.x);
}

// `outline_crossed`, inlined into the sight tests.
[[gnu::always_inline]] inline bool crossed(const geom::Outline& outline, double px, double py, double qx,
                                           double qy) noexcept {
    if (outline.convex || outline.points.empty()) return false;
    const geom::P2 p{px, py};
    const geom::P2 q{qx, qy};
    const geom::EdgeIndex& ix = outline.edges;
    if (ix.edges != outline.points.size()) return crossed_by_scan(outline, p, q);
    // Mostly no wall line lies between the ends and no edge is slanted: nothing can be crossed.
    const unsigned lines = straddled(ix, p, q);
    if (lines == 0 && ix.slanted.empty()) return false;
    return crossed_by_index(ix, p, q, lines);
}

}  // namespace

bool outline_crossed(const geom::Outline& outline, double px, double py, double qx, double qy) noexcept {
    return crossed(outline, px, py, qx, qy);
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
        for (std::size_t k = 0; k < m; ++k) dist[i * m + k] = mark_sides(faces[ids_[k]], p, k, s);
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

Restricted::Restricted(const geom::Outline& outline, const std::vector<Face>& faces,
                       std::span<const std::size_t> ids) noexcept
    : outline_(&outline), faces_(&faces), ids_(ids), boxed_(std::min(ids.size(), boxed_max)) {
    for (std::size_t k = 0; k < boxed_; ++k) {
        const Face& f = faces[ids[k]];
        lo_[0][k] = f.min.x <= f.max.x ? f.min.x : NAN;
        lo_[1][k] = f.min.y;
        lo_[2][k] = f.min.z;
        hi_[0][k] = f.max.x - 1e-9;
        hi_[1][k] = f.max.y - 1e-9;
        hi_[2][k] = f.max.z - 1e-9;
    }
    if (boxed_ % 2 != 0) {
        for (int a = 0; a < 3; ++a) {
            lo_[a][boxed_] = NAN;
            hi_[a][boxed_] = NAN;
        }
    }
}

Restricted::Restricted(const Restricted& other) noexcept
    : Sight(other), outline_(other.outline_), faces_(other.faces_), ids_(other.ids_), boxed_(other.boxed_) {
    copy_boxes(other);
}

Restricted& Restricted::operator=(const Restricted& other) noexcept {
    if (this == &other) return *this;
    outline_ = other.outline_;
    faces_ = other.faces_;
    ids_ = other.ids_;
    boxed_ = other.boxed_;
    copy_boxes(other);
    return *this;
}

void Restricted::copy_boxes(const Restricted& other) noexcept {
    const std::size_t n = boxed_ + boxed_ % 2;
    for (int a = 0; a < 3; ++a) {
        std::copy_n(other.lo_[a], n, lo_[a]);
        std::copy_n(other.hi_[a], n, hi_[a]);
    }
}

[[gnu::always_inline]] inline bool Restricted::blocked(const geom::V3& p, const geom::V3& q) const noexcept {
    const Box b = segment_box(p, q);
    const std::vector<Face>& faces = *faces_;
    // `boxes_overlap` of two faces at a time with the segment's box, term by term and without
    // branches; only the faces that pass get the crossing test (the answer is an or over faces).
    if (b.min.x <= b.max.x) {
        const double tx = b.max.x - 1e-9, ty = b.max.y - 1e-9, tz = b.max.z - 1e-9;
        std::uint32_t pass = 0;
#if defined(__SSE2__)
        const __m128d t[6]{_mm_set1_pd(tx), _mm_set1_pd(ty), _mm_set1_pd(tz),
                           _mm_set1_pd(b.min.x), _mm_set1_pd(b.min.y), _mm_set1_pd(b.min.z)};
        for (std::size_t k = 0; k < boxed_; k += 2) {
            __m128d m = _mm_and_pd(_mm_cmplt_pd(_mm_load_pd(&lo_[0][k]), t[0]),
                                   _mm_cmplt_pd(t[3], _mm_load_pd(&hi_[0][k])));
            m = _mm_and_pd(m, _mm_and_pd(_mm_cmplt_pd(_mm_load_pd(&lo_[1][k]), t[1]),
                                         _mm_cmplt_pd(t[4], _mm_load_pd(&hi_[1][k]))));
            m = _mm_and_pd(m, _mm_and_pd(_mm_cmplt_pd(_mm_load_pd(&lo_[2][k]), t[2]),
                                         _mm_cmplt_pd(t[5], _mm_load_pd(&hi_[2][k]))));
            pass |= static_cast<std::uint32_t>(_mm_movemask_pd(m)) << k;
        }
#else
        for (std::size_t k = 0; k < boxed_; ++k) {
            const bool over = (lo_[0][k] < tx) & (b.min.x < hi_[0][k]) & (lo_[1][k] < ty) & (b.min.y < hi_[1][k]) &
                              (lo_[2][k] < tz) & (b.min.z < hi_[2][k]);
            pass |= static_cast<std::uint32_t>(over) << k;
        }
#endif
        while (pass != 0) {
            const auto k = static_cast<std::size_t>(std::countr_zero(pass));
            pass &= pass - 1;
            if (faces[ids_[k]].crossed_by(p, q)) return true;
        }
    }
    return boxed_ < ids_.size() && Occluders::blocked_by(faces, ids_.subspan(boxed_), p, q);
}

bool Restricted::visible(const geom::V3& p, const geom::V3& q) const noexcept {
    if (plan::crossed(*outline_, p.x, p.y, q.x, q.y)) return false;
    return !blocked(p, q);
}

bool Room::visible(const geom::V3& p, const geom::V3& q) const noexcept {
    if (plan::crossed(outline, p.x, p.y, q.x, q.y)) return false;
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
