/*
 * Turns the furniture boxes into room faces and records the apertures, and the box sides that
 * stand on walls, in the cut list shared with the later wall stage. Each box has to pass its
 * checks before any of its faces is appended. When a box fails, the caller's lists still hold the
 * aperture cuts and whatever earlier boxes added, so they are of use only after success.
 */
#include "room/boxes.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "room/occlude.h"

namespace oreth::room {
namespace {

using geom::P2;

bool is_excluded(const RoomSpec& spec, std::size_t i) {
    for (auto e : spec.excluded)
        if (static_cast<std::size_t>(e) == i) return true;
    return false;
}

// Projection interval of a polygon on a unit axis.
void project(std::span<const P2> poly, double ax, double ay, double& lo, double& hi) noexcept {
    lo = INFINITY;
    hi = -INFINITY;
    for (const P2& p : poly) {
        const double t = p.x * ax + p.y * ay;
        lo = std::fmin(lo, t);
        hi = std::fmax(hi, t);
    }
}

// True when one of `edges_of`'s edge normals separates the two polygons (within 1e-10 m).
bool separated_by_edges(std::span<const P2> edges_of, std::span<const P2> a, std::span<const P2> b) noexcept {
    const std::size_t n = edges_of.size();
    for (std::size_t k = 0; k < n; ++k) {
        const P2 p = edges_of[k];
        const P2 q = edges_of[(k + 1) % n];
        const double dx = q.x - p.x, dy = q.y - p.y;
        const double len = std::hypot(dx, dy);
        // A repeated corner gives an edge without a direction, and dividing by its length would
        // yield no usable axis.
        if (!(len > 1e-12)) continue;
        const double ax = dy / len, ay = -dx / len;
        double alo, ahi, blo, bhi;
        project(a, ax, ay, alo, ahi);
        project(b, ax, ay, blo, bhi);
        // Each interval must reach more than 1e-10 into the other. With a on 0 to 1 and b on 1 to
        // 2, the test 1 < 1 - 1e-10 fails, so polygons that only touch count as separated.
        if (!(alo < bhi - 1e-10 && blo < ahi - 1e-10)) return true;
    }
    return false;
}

P2 centre(const std::array<P2, 4>& c) noexcept {
    return P2{(c[0].x + c[1].x + c[2].x + c[3].x) / 4.0, (c[0].y + c[1].y + c[2].y + c[3].y) / 4.0};
}

}  // namespace

Face horizontal(FaceKind kind, std::size_t index, double z, bool up, std::vector<P2> outline,
                std::vector<std::vector<P2>> holes) {
    // u and v stay the world x and y axes for both directions, so plan points serve as outline
    // coordinates unchanged. Only the normal flips.
    const FaceFrame frame{geom::V3{0.0, 0.0, z}, geom::V3{1.0, 0.0, 0.0}, geom::V3{0.0, 1.0, 0.0},
                          geom::V3{0.0, 0.0, up ? 1.0 : -1.0}};
    return Face::make(kind, index, frame, std::move(outline), std::move(holes));
}

bool footprints_overlap(std::span<const P2> a, std::span<const P2> b) noexcept {
    if (a.size() < 2 || b.size() < 2) return false;
    // Two convex polygons are apart exactly when an edge normal of one of them separates them, so
    // both edge lists have to be tried. For a concave polygon this could report an overlap where
    // there is none.
    return !separated_by_edges(a, a, b) && !separated_by_edges(b, a, b);
}

base::InputResult<base::Unit> add_boxes(const RoomSpec& spec, double soffit, std::vector<Face>& faces,
                                    std::vector<Cut>& cuts) {
    for (const Aperture& a : spec.apertures)
        cuts.push_back(Cut{a.name, static_cast<std::size_t>(a.edge), a.from, a.to, a.sill, a.head, true, false});

    const geom::Outline& outline = spec.outline;
    const std::vector<P2>& op = outline.points;
    const std::size_t n = op.size();
    for (std::size_t i = 0; i < spec.boxes.size(); ++i) {
        if (is_excluded(spec, i)) continue;
        const BoxItem& box = spec.boxes[i];
        const std::array<P2, 4>& c = box.corners;

        for (const P2& p : c)
            if (!outline.holds(p.x, p.y, 0.001))
                return base::Err{base::InputError::geometry(box.name, "the furniture item stands outside the space outline")};
        // In a non-convex outline all four corners can lie inside while a side bridges a notch, so
        // the sides are also tested against the outline's edges. Between points of a convex
        // outline no side can leave it.
        if (!outline.convex) {
            for (std::size_t k = 0; k < 4; ++k)
                for (std::size_t e = 0; e < n; ++e)
                    if (plan::crosses_properly(c[k], c[(k + 1) % 4], op[e], op[(e + 1) % n]))
                        return base::Err{base::InputError::geometry(
                            box.name, "the furniture item stands outside the space outline")};
        }
        if (box.top >= soffit)
            return base::Err{base::InputError::geometry(box.name, "the furniture item reaches the ceiling")};

        // Looking only at earlier boxes tests each pair once and puts the error on the later item.
        // Flat items are compared with flat ones and standing with standing, so a standing box may
        // share its floor area with a flat item.
        for (std::size_t j = 0; j < i; ++j) {
            const BoxItem& other = spec.boxes[j];
            if (is_excluded(spec, j) || other.flat != box.flat) continue;
            // Strict comparisons allow stacking: a box from 0.7 to 1.0 on one from 0 to 0.7 fails
            // 0.7 < 0.7 and is skipped.
            if (!(box.bottom < other.top && other.bottom < box.top)) continue;
            if (footprints_overlap(c, other.corners))
                return base::Err{base::InputError::geometry(box.name, "overlaps the furniture item at " + other.name)};
        }
        // A flat item takes part in the checks above but adds no faces or cuts here.
        if (box.flat) continue;

        std::vector<P2> ring(c.begin(), c.end());
        Face top = horizontal(FaceKind::Furniture, i, box.top, true, ring, {});
        top.occluder = true;
        faces.push_back(std::move(top));
        if (box.bottom > 1e-9) {
            Face bottom = horizontal(FaceKind::Furniture, i, box.bottom, false, ring, {});
            bottom.occluder = true;
            faces.push_back(std::move(bottom));
        }
        const P2 mid = centre(c);
        // Taken before the side loop, so it keeps marking where this box's own cuts begin even
        // after one of its sides has added some.
        const std::size_t first_cut = cuts.size();
        for (std::size_t k = 0; k < 4; ++k) {
            const P2 a = c[k];
            const P2 b = c[(k + 1) % 4];
            // A side against a wall gets no face of its own and is passed on as a cut of that wall
            // instead.
            if (auto wall = flush_wall(outline, a, b)) {
                add_side_cut(outline, *wall, a, b, box.bottom, box.top, box.name, first_cut, cuts);
                continue;
            }
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double len = std::hypot(dx, dy);
            if (!(len > 0.0)) continue;  // repeated corner: no side there
            double nx = dy / len, ny = -dx / len;
            const double sx = (a.x + b.x) * 0.5 - mid.x, sy = (a.y + b.y) * 0.5 - mid.y;
            // The corners may run either way round, so the direction from the centre to the side's
            // midpoint decides. For a clockwise unit square, the side (0,0) to (0,1) first gives
            // (1,0); its midpoint lies at (-0.5,0) from the centre, the product is -0.5, and the
            // normal becomes (-1,0).
            if (nx * sx + ny * sy < 0) {
                nx = -nx;
                ny = -ny;
            }
            Face side = Face::upright(FaceKind::Furniture, i, a, b, box.bottom, box.top, nx, ny);
            side.occluder = true;
            faces.push_back(std::move(side));
        }
    }
    return base::Unit{};
}

}  // namespace oreth::room
