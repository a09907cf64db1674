#include "room/occlude.h"

#include <algorithm>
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
