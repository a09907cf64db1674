/*
 * Lays out the places where a space is evaluated and flattens them into one receiver list. The
 * work-plane grid comes first, because the spacing it settles on drives the floor and the wall
 * band. The remaining groups follow, then counts() sizes the list and the groups are appended.
 * That append order must match the order documented for Points, since receivers carry no group
 * tag.
 */
#include "results/points.h"

#include <cmath>

#include "space/model.h"

namespace oreth::results::points {

using geom::V3;

Points::Counts Points::counts() const noexcept {
    Counts c;
    c.work_plane = work_plane.usable();
    c.floor = floor.usable();
    if (band)
        for (const WallBand& w : *band) c.band += w.points.size();
    if (activity) c.activity = activity->usable();
    // Only the coarse display grid yields receivers; the fine one is kept in Points but not
    // counted.
    if (display) c.coarse = display->coarse.usable();
    for (bool dropped : point_in_solid)
        if (!dropped) ++c.explicit_points;
    c.observers = observers.size();
    return c;
}

namespace {

// The larger of a and b where a NaN operand loses.
double max_number(double a, double b) noexcept {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return a < b ? b : a;
}

// Unusable cells are skipped, so a receiver's index is not its cell index; mapping back means
// walking the mask in the same order.
void append_cells(std::vector<Receiver>& out, const Grid& g) {
    for (std::size_t i = 0; i < g.mask.size(); ++i)
        if (g.mask[i]) out.push_back(Receiver{g.centre(i), V3{0.0, 0.0, 1.0}});
}

}  // namespace

// The area terms hold the fine grid near 20000 cells and the coarse near 4000. With d = 0.1 and
// 2000 m², display is sqrt(0.1) ≈ 0.316 and coarse sqrt(0.5) ≈ 0.707; with d = 0.05 and 20 m²,
// they are 0.05 and 0.15.
DisplaySpacing display_spacing(double d, double area) noexcept {
    DisplaySpacing s;
    s.display = max_number(d, std::sqrt(area / 20000.0));
    s.coarse = max_number(max_number(std::sqrt(area / 4000.0), 0.15), s.display);
    return s;
}

space::Result<Points> points(const space::SpaceModel& model) {
    const room::Room& room = model.room;
    const space::Settings& set = model.settings;
    const geom::Outline& outline = room.outline;
    const double wp = set.work_plane;
    const grid::Blocked at_work_plane = [&room, wp](double x, double y) { return room.blocked(x, y, wp); };
    const grid::Blocked at_floor = [&room](double x, double y) { return room.blocked(x, y, 0.0); };
    const band::InSolid in_solid = [&room](double x, double y) { return room.in_solid(x, y); };

    const bool given = set.grid.has_value();
    // The 0.0 is never used as a spacing: given is false then, and build_grid takes its default.
    const double spacing = set.grid.value_or(0.0);
    auto work = grid::build_grid(outline, given, at_work_plane, wp, spacing, set.border);
    if (!work) return space::Err{std::move(work).error()};
    Points p;
    p.work_plane = std::move(work).value();

    // Passes the spacing as given, since a default worked out afresh without the border could
    // differ.
    auto floor = grid::build_grid(outline, true, at_floor, 0.0, p.work_plane.spacing, 0.0);
    if (!floor) return space::Err{std::move(floor).error()};
    p.floor = std::move(floor).value();

    if (set.wall_band)
        p.band = band::build_band(outline, in_solid, set.wall_band->first, set.wall_band->second,
                                  p.work_plane.spacing);

    // A failure here only leaves the activity area empty, unlike the other grids, whose errors are
    // returned.
    auto activity = grid::build_grid(outline, given, at_work_plane, wp, spacing, max_number(set.border, 0.5));
    if (activity) p.activity = std::move(activity).value();

    if (set.display) {
        const double area = (outline.max.x - outline.min.x) * (outline.max.y - outline.min.y);
        const DisplaySpacing ds = display_spacing(*set.display, area);
        auto fine = grid::build_grid(outline, true, at_work_plane, wp, ds.display, 0.0);
        if (!fine) return space::Err{std::move(fine).error()};
        auto coarse = grid::build_grid(outline, true, at_work_plane, wp, ds.coarse, 0.0);
        if (!coarse) return space::Err{std::move(coarse).error()};
        p.display = Display{std::move(fine).value(), std::move(coarse).value()};
    }

    // Keeps one flag per explicit point, so the flags stay parallel to model.points and dropped
    // points can still be placed.
    p.point_in_solid.reserve(model.points.size());
    for (const V3& q : model.points) p.point_in_solid.push_back(room.in_solid(q.x, q.y));

    if (set.glare) p.observers = glare::observers::observers(model);

    // Has to follow the layout of every group, as it reads them all.
    const Points::Counts c = p.counts();
    p.receivers.reserve(c.work_plane + c.floor + c.band + c.activity + c.coarse + c.explicit_points + c.observers);
    append_cells(p.receivers, p.work_plane);
    append_cells(p.receivers, p.floor);
    if (p.band)
        for (const WallBand& w : *p.band) p.receivers.insert(p.receivers.end(), w.points.begin(), w.points.end());
    if (p.activity) append_cells(p.receivers, *p.activity);
    if (p.display) append_cells(p.receivers, p.display->coarse);
    for (std::size_t i = 0; i < model.points.size(); ++i)
        if (!p.point_in_solid[i]) p.receivers.push_back(Receiver{model.points[i], V3{0.0, 0.0, 1.0}});
    for (const glare::Observer& o : p.observers) p.receivers.push_back(Receiver{o.eye, o.view});
    return p;
}

}  // namespace oreth::results::points
