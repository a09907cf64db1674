/*
 * Derives what blocks a space from the inside: the columns that cover part of it and the other
 * spaces of the floor that lie within it. derive first adds the columns through pillars, then
 * tests each candidate space, grows its outline outwards by the thickness of its walls and adds it
 * as an obstacle. Rooms later answers whether points lie in such inner rooms. Outlines and most
 * grids are in metres, while plan walls, their grid and the finished obstacles are in millimetres.
 * Obstacles and labels are parallel lists, but rooms leaves out the columns, so its positions
 * differ from theirs.
 */
#include "document/solids.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/format.h"
#include "document/walls.h"
#include "geom/offset.h"
#include "geom/poly2.h"
#include "space/obstacle.h"

namespace oreth::document::solids {

namespace {

using geom::P2;

constexpr double kPillarArea = 1e-4;      // m²
constexpr double kRoomTolerance = 0.001;  // m
// Cross products within this band of zero count as on the line, so edges that only touch or
// overlap do not cross.
constexpr double kDeadBand = 1e-10;
// An inner room must be smaller than this share of the space, or a second space drawn on the same
// outline would fill it. In a space of 20 m², the room must stay below 19.99998 m².
constexpr double kAreaRatio = 0.999999;
constexpr double kDefaultWallMm = 150.0;

// The 2 mm margin lets a query on or just past a room's edge still find the room; the exact test
// follows.
std::vector<Box> room_boxes(const std::vector<geom::Outline>& rooms) {
    std::vector<Box> boxes;
    boxes.reserve(rooms.size());
    for (const geom::Outline& r : rooms) boxes.push_back(Box::around(r.points, 0.002));
    return boxes;
}

bool finite(const space::PointMm& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

int side(double v) { return v > kDeadBand ? 1 : (v < -kDeadBand ? -1 : 0); }

// Does the room edge p-q cross the outline edge r-s (both pairs of ends on opposite sides)?
bool crosses(P2 p, P2 q, P2 r, P2 s) {
    // With p (0, 0), q (2, 0), r (1, -1), s (1, 1), the sides are -1 and 1 for r and s, and 1 and
    // -1 for p and q, so the edges cross. Moving s to (1, 0) makes its side 0, which is a touch
    // and no crossing.
    const int sr = side(geom::cross(q - p, r - p));
    const int ss = side(geom::cross(q - p, s - p));
    const int sp = side(geom::cross(s - r, p - r));
    const int sq = side(geom::cross(s - r, q - r));
    return sr * ss == -1 && sp * sq == -1;
}

// Some room edge crosses some edge of the (not convex) space outline; only outline edges whose
// boxes come near the room edge's are tested.
bool crosses_outline(const std::vector<P2>& room, const geom::Outline& outline, const BoxGrid& outline_edges) {
    const std::vector<P2>& o = outline.points;
    std::vector<std::size_t> near;
    for (std::size_t i = 0; i < room.size(); ++i) {
        const P2 p = room[i], q = room[(i + 1) % room.size()];
        const P2 ends[2] = {p, q};
        outline_edges.find(Box::around(ends, 1e-6), near);
        for (std::size_t k : near)
            if (crosses(p, q, o[k], o[(k + 1) % o.size()])) return true;
    }
    return false;
}

// Box k belongs to the edge from corner k to the next one; crosses_outline relies on this
// numbering.
BoxGrid edge_grid(const geom::Outline& outline, Lookup lookup) {
    const std::vector<P2>& o = outline.points;
    std::vector<Box> boxes;
    boxes.reserve(o.size());
    for (std::size_t k = 0; k < o.size(); ++k) {
        const P2 ends[2] = {o[k], o[(k + 1) % o.size()]};
        boxes.push_back(Box::around(ends, 1e-6));
    }
    return BoxGrid(std::move(boxes), lookup);
}

std::string label(std::string_view pattern, std::size_t floor_at, std::size_t at) {
    return base::fill(pattern, {std::to_string(floor_at), std::to_string(at)});
}

void pillars(const DocFloor& floor, std::size_t floor_at, const geom::Outline& outline, const OutlineIndex& index,
             std::span<const std::size_t> columns, Lookup lookup, Derived& out) {
    const Box space_box = lookup == Lookup::plain ? Box{NAN, NAN, NAN, NAN} : Box::around(outline.points, 0.0);
    for (const std::size_t k : columns) {
        const DocColumn& column = floor.plan.columns[k];
        std::string name = label("doc.floors[{}].plan.columns[{}]", floor_at, k);
        if (column.outline.empty()) continue;
        std::vector<P2> poly;
        poly.reserve(column.outline.size());
        bool all_finite = true;
        bool inside = false;
        for (const space::PointMm& c : column.outline) {
            const P2 p{c.x / 1000.0, c.y / 1000.0};
            poly.push_back(p);
            if (!finite(c)) {
                all_finite = false;
                continue;
            }
            if (!inside && index.inside(p.x, p.y)) inside = true;
        }
        // The note is written only when a finite corner lies in this space, so a broken column
        // elsewhere on the floor is left out without one.
        if (column.outline.size() < 3 || !all_finite) {
            if (inside) out.notes.push_back(name + ": not a polygon with numbers for corners; left out");
            continue;
        }
        // A column clear of the space's box covers none of it and has no corner inside.
        if (!Box::around(poly, 1e-6).overlaps(space_box)) continue;
        const double area = space::obstacle::area_inside(outline, poly);
        // Slivers up to 1 cm² are dropped: a 5 by 5 mm overlap is 0.000025 m². A column whose area
        // comes out as exactly 0 still counts if one of its corners is inside.
        if (!(area > kPillarArea || (area == 0.0 && inside))) continue;
        space::ObstacleDto obstacle;
        obstacle.id = column.id;
        // The number follows the column's position on the floor, so a space that takes columns 0
        // and 2 has "Pillar 1" and "Pillar 3".
        obstacle.name = "Pillar " + std::to_string(k + 1);
        obstacle.outline = column.outline;
        out.obstacles.push_back(std::move(obstacle));
        out.labels.push_back(std::move(name));
    }
}

}  // namespace

// Takes the upper median, so the result is a thickness that was really found and not an average:
// 100, 150, 200, 300 give 200.
std::optional<double> typical_thickness(std::vector<double> found) {
    if (found.empty()) return std::nullopt;
    std::sort(found.begin(), found.end());
    return found[found.size() / 2];
}

// Only a pointer to the rooms is kept, so the vector must outlive this object and stay unchanged;
// the grid's numbers are positions in it.
Rooms::Rooms(const std::vector<geom::Outline>& rooms, Lookup lookup)
    : rooms_(&rooms), grid_(room_boxes(rooms), lookup) {}

// True only when a single room holds all the points; points spread over two rooms give false. No
// points at all give true as soon as there is a room. The grid is in metres, hence the converted
// copy, and metres_ and near_ are scratch members that each call overwrites.
bool Rooms::hold_all(std::span<const geom::P2> points_mm) const {
    if (points_mm.empty()) return !rooms_->empty();
    metres_.clear();
    for (const P2& q : points_mm) {
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;  // held by no room
        metres_.push_back({q.x / 1000.0, q.y / 1000.0});
    }
    grid_.find(Box::around(metres_, 0.0), near_);
    for (std::size_t r : near_)
        if (geom::any_holds_all(std::span<const std::vector<P2>>(&(*rooms_)[r].points, 1), points_mm)) return true;
    return false;
}

// Unlike hold_all, this takes metres and uses the plain even-odd test.
bool Rooms::inside_any(double x, double y) const {
    const P2 p[1] = {{x, y}};
    grid_.find(Box::around(p, 0.0), near_);
    for (std::size_t r : near_)
        if (geom::inside_even_odd((*rooms_)[r].points, x, y)) return true;
    return false;
}

// The boxes are in millimetres and in the order of the plan walls, so derive must be given the
// grid made from the same floor's walls.
BoxGrid wall_reach(const std::vector<DocWall>& plan_walls, Lookup lookup) {
    std::vector<Box> reach;
    reach.reserve(plan_walls.size());
    for (const DocWall& w : plan_walls) reach.push_back(walls::along_reach(w));
    return BoxGrid(std::move(reach), lookup);
}

Derived derive(const DocFloor& floor, std::size_t floor_at, const DocSpace& space, const geom::Outline& outline,
               const OutlineIndex& index, std::span<const std::size_t> columns, std::span<const std::size_t> spaces,
               const BoxGrid& wall_grid, Lookup lookup) {
    Derived out;
    pillars(floor, floor_at, outline, index, columns, lookup, out);

    // With plain lookup the box is NaN, so the quick box test below is bypassed and index.holds
    // alone decides.
    const Box space_box = lookup == Lookup::plain ? Box{NAN, NAN, NAN, NAN}
                                                  : Box::around(outline.points, 2.0 * kRoomTolerance);
    std::optional<BoxGrid> outline_edges;  // built when a room reaches the crossing test
    std::vector<std::size_t> near;

    for (const std::size_t j : spaces) {
        const DocSpace& other = floor.spaces[j];
        // Comparing ids also skips another space that repeats the id of this one.
        if (other.id == space.id) continue;
        const std::vector<space::PointMm>& pts = other.outline;
        if (pts.size() < 3 || !std::all_of(pts.begin(), pts.end(), finite)) continue;
        std::vector<P2> room;
        room.reserve(pts.size());
        for (const space::PointMm& p : pts) room.push_back({p.x / 1000.0, p.y / 1000.0});
        // A room reaching past the space's box has a point the space cannot hold.
        const Box room_box = Box::around(room, 0.0);
        if (space_box.finite() && !(room_box.x0 >= space_box.x0 && room_box.y0 >= space_box.y0 &&
                                    room_box.x1 <= space_box.x1 && room_box.y1 <= space_box.y1))
            continue;
        if (!std::all_of(room.begin(), room.end(),
                         [&](const P2& p) { return index.holds(p.x, p.y, kRoomTolerance); }))
            continue;
        if (!geom::is_simple(room)) continue;
        // In a convex outline, corners inside mean edges inside. In an L-shaped one, an edge
        // between corners in the two arms can cut across the notch, which only the crossing test
        // finds.
        if (!outline.convex) {
            if (!outline_edges) outline_edges.emplace(edge_grid(outline, lookup));
            if (crosses_outline(room, outline, *outline_edges)) continue;
        }
        const double signed_area = geom::signed_area(room);
        if (!(std::fabs(signed_area) < kAreaRatio * outline.area)) continue;
        const bool ccw = signed_area > 0.0;

        // Per edge, the thickness of the best-fitting plan wall along it.
        std::vector<std::optional<double>> edge_mm(pts.size());
        std::vector<double> found;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const P2 a{pts[i].x, pts[i].y};
            const P2 b{pts[(i + 1) % pts.size()].x, pts[(i + 1) % pts.size()].y};
            const P2 m = (a + b) / 2.0;
            const P2 d = (b - a) / geom::len(b - a);
            // The normal has to point out of the room, which depends on the corner order. For a
            // counter-clockwise edge from (0, 0) to (4000, 0), d is (1, 0) and n is (0, -1), away
            // from the interior above it.
            const P2 n = ccw ? P2{d.y, -d.x} : P2{-d.y, d.x};
            const P2 at[1] = {m};
            wall_grid.find(Box::around(at, 0.0), near);
            std::optional<walls::Fit> best;
            for (std::size_t w : near) {
                const std::optional<walls::Fit> fit = walls::along(m, n, d, floor.plan.walls[w]);
                // The smallest deviation wins, and on a tie the wall met first stays.
                if (fit && (!best || fit->deviation_mm < best->deviation_mm)) best = fit;
            }
            if (best) {
                edge_mm[i] = best->thickness_mm;
                found.push_back(best->thickness_mm);
            }
        }
        const std::string room_name = other.name ? *other.name : other.id;
        std::optional<std::string> note;
        double typical = kDefaultWallMm;
        // The thickness for edges without a wall comes from the walls found on the other edges,
        // then from the space's own statement, then from the default. Only the last two leave a
        // note.
        if (const std::optional<double> t = typical_thickness(found)) {
            typical = *t;
        } else if (other.wall_thickness_mm && *other.wall_thickness_mm > 0.0 && std::isfinite(*other.wall_thickness_mm)) {
            typical = *other.wall_thickness_mm;
            note = base::fill("{}: no plan wall runs along it; its walls taken as {} mm, as the space states",
                              {room_name, base::fixed(typical, 0)});
        } else {
            note = base::fill("{}: no plan wall runs along it; its walls taken as {} mm",
                              {room_name, base::fixed(typical, 0)});
        }
        std::vector<double> distances(pts.size());
        // With walls of 100, 200 and 200 mm on three edges, the fourth takes their median of 200
        // and grows by 0.2 m.
        for (std::size_t i = 0; i < pts.size(); ++i) distances[i] = edge_mm[i].value_or(typical) / 1000.0;
        std::vector<P2> grown;
        if (std::optional<std::vector<P2>> g = geom::grow(room, distances)) {
            grown = std::move(*g);
        } else {
            const double t = typical / 1000.0;
            // A room box of 2 by 3 m at the origin with 150 mm walls becomes -0.15 to 2.15 by
            // -0.15 to 3.15. The note here replaces one about missing walls.
            grown = {{room_box.x0 - t, room_box.y0 - t},
                     {room_box.x1 + t, room_box.y0 - t},
                     {room_box.x1 + t, room_box.y1 + t},
                     {room_box.x0 - t, room_box.y1 + t}};
            note = room_name + ": its outline is too tight to grow by its walls; its bounding box is used";
        }
        space::ObstacleDto obstacle;
        obstacle.id = other.id;
        obstacle.name = room_name;
        obstacle.outline.reserve(grown.size());
        for (const P2& p : grown) obstacle.outline.push_back({p.x * 1000.0, p.y * 1000.0});
        out.obstacles.push_back(std::move(obstacle));
        out.labels.push_back(label("doc.floors[{}].spaces[{}]", floor_at, j));
        // The room is stored as drawn, not grown, so its walls are part of the obstacle but not of
        // the room. It is moved from here and must not be read afterwards.
        out.rooms.push_back(geom::Outline::make(std::move(room)));
        if (note) out.notes.push_back(std::move(*note));
    }
    return out;
}

}  // namespace oreth::document::solids
