#include "document/floor_index.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "document/solids.h"

namespace oreth::document {

namespace {

using geom::P2;

// Room (metres) around a space's box for the point tests: twice the largest tolerance they use
// (2 mm around an inner room), with a share of the coordinates for their rounding.
constexpr double kNearMetres = 0.004;

double largest(std::span<const P2> points) {
    double m = 0.0;
    for (const P2& p : points) m = std::max({m, std::fabs(p.x), std::fabs(p.y)});
    return m;
}

Box point_box(const space::PointMm& p) {
    const P2 at[1] = {{p.x / 1000.0, p.y / 1000.0}};
    return Box::around(at, 0.0);
}

Box points_box(const std::vector<space::PointMm>& pts, bool finite_only) {
    std::vector<P2> m;
    m.reserve(pts.size());
    for (const space::PointMm& p : pts)
        if (!finite_only || (std::isfinite(p.x) && std::isfinite(p.y))) m.push_back({p.x / 1000.0, p.y / 1000.0});
    return Box::around(m, 0.0);
}

std::vector<Box> light_boxes(const DocFloor& floor) {
    std::vector<Box> out;
    out.reserve(floor.lights.size());
    for (const DocLight& l : floor.lights) out.push_back(l.path ? points_box(*l.path, false) : point_box(l.position));
    return out;
}

std::vector<Box> column_boxes(const DocFloor& floor) {
    std::vector<Box> out;
    out.reserve(floor.plan.columns.size());
    // Only a finite corner can stand in a space, and a column all of whose corners are finite
    // covers none of a space its corners' box misses.
    for (const DocColumn& c : floor.plan.columns) out.push_back(points_box(c.outline, true));
    return out;
}

std::vector<Box> space_boxes(const DocFloor& floor) {
    std::vector<Box> out;
    out.reserve(floor.spaces.size());
    for (const DocSpace& s : floor.spaces) out.push_back(points_box(s.outline, false));
    return out;
}

std::vector<Box> fixed_boxes(const DocFloor& floor) {
    std::vector<Box> out;
    out.reserve(floor.plan.fixed_items.size());
    for (const DocFixedItem& item : floor.plan.fixed_items) {
        // The centre as the adapter takes it: the corner sums over the count, in metres.
        const std::size_t n = item.outline.size();
        double sx = 0.0, sy = 0.0;
        for (const space::PointMm& p : item.outline) {
            sx += p.x;
            sy += p.y;
        }
        const double d = static_cast<double>(std::max<std::size_t>(n, 1));
        const P2 at[1] = {{sx / d / 1000.0, sy / d / 1000.0}};
        out.push_back(Box::around(at, 0.0));
    }
    return out;
}

}  // namespace

FloorIndex::FloorIndex(const DocFloor& floor, const std::vector<DocFixture>& fixtures,
                       const std::map<std::string, double>& wall_reflectances, Lookup lookup, Filing filing)
    : catalogue_(fixtures),
      lights_(light_boxes(floor), lookup, filing),
      columns_(column_boxes(floor), lookup, filing),
      spaces_(space_boxes(floor), lookup, filing),
      openings_({}, lookup, filing),
      placed_grid_({}, lookup, filing),
      fixed_(fixed_boxes(floor), lookup, filing),
      wall_reach_(solids::wall_reach(floor.plan.walls, lookup)),
      named_(floor.plan.walls, wall_reflectances, lookup) {
    // Openings by their wall, the first wall of each id.
    std::unordered_map<std::string_view, std::size_t> wall_by_id;
    wall_by_id.reserve(floor.plan.walls.size());
    for (std::size_t w = 0; w < floor.plan.walls.size(); ++w) wall_by_id.emplace(floor.plan.walls[w].id, w);
    std::vector<Box> reach;
    reach.reserve(floor.plan.openings.size());
    wall_of_.reserve(floor.plan.openings.size());
    for (std::size_t k = 0; k < floor.plan.openings.size(); ++k) {
        const DocOpening& o = floor.plan.openings[k];
        const auto wall = wall_by_id.find(o.wall_id);
        if (wall == wall_by_id.end()) {
            if (!without_wall_) without_wall_ = k;
            wall_of_.push_back(0);
            reach.push_back(Box{NAN, NAN, NAN, NAN});
            continue;
        }
        wall_of_.push_back(wall->second);
        reach.push_back(walls::opening_reach(floor.plan.walls[wall->second], o.offset_mm, o.width_mm));
    }
    openings_ = BoxGrid(std::move(reach), lookup, filing);

    // Furniture: given to a space by id, or placed where it stands.
    std::vector<Box> placed;
    for (std::size_t k = 0; k < floor.furniture.size(); ++k) {
        const DocFurniture& piece = floor.furniture[k];
        if (piece.space_id) {
            given_[*piece.space_id].push_back(k);
            continue;
        }
        placed_.push_back(k);
        placed.push_back(point_box(piece.position));
    }
    placed_grid_ = BoxGrid(std::move(placed), lookup, filing);
}

Box FloorIndex::near_metres(const geom::Outline& outline) {
    return Box::around(outline.points, kNearMetres + 1e-9 * largest(outline.points));
}

Box FloorIndex::near_mm(const std::vector<space::PointMm>& outline) {
    std::vector<P2> pts;
    pts.reserve(outline.size());
    for (const space::PointMm& p : outline) pts.push_back({p.x, p.y});
    // Each edge's box is grown by 1 mm and a billionth of its largest coordinate.
    return Box::around(pts, 2.0 + 2e-9 * largest(pts));
}

void FloorIndex::furniture(const Box& metres, std::string_view space_id, std::vector<std::size_t>& out) const {
    std::vector<std::size_t> near;
    placed_grid_.find(metres, near);
    for (std::size_t& i : near) i = placed_[i];
    out.clear();
    const auto given = given_.find(space_id);
    if (given == given_.end()) {
        out = std::move(near);
        return;
    }
    std::merge(near.begin(), near.end(), given->second.begin(), given->second.end(), std::back_inserter(out));
}

}  // namespace oreth::document
