/*
 * Turns the solved light of one space into its result record. `assemble` cuts the flat receiver
 * list into consecutive stretches, using the sizes from `points.counts()`, and hands each stretch
 * to a helper that puts its values back on cells or points. Patch values need no cutting: they run
 * parallel to the patch list by index and feed the surface averages and the energy sums. The
 * helpers share no state, so what must stay in step is the order of the stretches. Most maintained
 * figures are the initial ones times one factor, while the maintained-exact block takes its own
 * values unscaled.
 */
#include "results/assemble.h"

#include <algorithm>
#include <limits>
#include <variant>
#include <vector>

#include "glare/scene.h"
#include "room/face.h"
#include "space/model.h"

namespace oreth::results::assemble {

namespace {

using radiosity::patch::Patch;
using room::FaceKind;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The stretch [from, from + count) of a receiver list, cut short where the list ends.
std::span<const double> slice(std::span<const double> v, std::size_t from, std::size_t count) {
    // Without this guard a start past the end would wrap the unsigned subtraction below and ask
    // `subspan` for a stretch outside the list. With 10 values, from 8 and count 5 give the last
    // 2; from 10 gives an empty span.
    if (from >= v.size()) return {};
    return v.subspan(from, std::min(count, v.size() - from));
}

// Faces of solids count as wall surface here, whereas the per-wall averages in `surfaces` take
// Wall patches alone.
bool is_wall(const Patch& p) { return p.kind == FaceKind::Wall || p.kind == FaceKind::Solid; }
bool is_floor(const Patch& p) { return p.kind == FaceKind::Floor; }
bool is_ceiling(const Patch& p) { return p.kind == FaceKind::Ceiling; }

Series<double> scaled(double initial, double factor) { return {initial, initial * factor}; }

// Half the sum of x_k·y_(k+1) − y_k·x_(k+1) over the polygon, closing edge included.
double shoelace(const std::vector<geom::P2>& poly) {
    // The sign follows the winding: positive for counter-clockwise, negative for clockwise. The
    // rectangle (0,0), (2,0), (2,3), (0,3) gives terms 0, 6, 6, 0, so 12 / 2 = 6. `power`
    // subtracts the result as it stands, so it relies on counter-clockwise outlines.
    double sum = 0.0;
    const std::size_t n = poly.size();
    for (std::size_t k = 0; k < n; ++k) {
        const geom::P2& a = poly[k];
        // The modulo makes the last vertex pair with the first, which closes the polygon. An empty
        // outline never reaches it, so there is no division by zero and the area is 0.
        const geom::P2& b = poly[(k + 1) % n];
        sum += a.x * b.y - a.y * b.x;
    }
    return 0.5 * sum;
}

// Each position takes NaN inside a solid, else the next band value (NaN once they run out).
std::optional<BandResult> wall_band(const space::Settings& settings, const points::Points& points,
                                    std::span<const double> values, double factor) {
    // Both are needed: the points give the positions, the settings give the heights of the band's
    // edges.
    if (!points.band || !settings.wall_band) return std::nullopt;
    BandResult band;
    band.bottom_mm = settings.wall_band->first * 1000.0;
    band.top_mm = settings.wall_band->second * 1000.0;
    // Declared outside the wall loop because one value list serves all walls in turn; resetting it
    // per wall would repeat the first wall's values.
    std::size_t next = 0;
    for (const band::WallBand& wb : *points.band) {
        BandWall w;
        w.wall = wb.wall;
        w.ns = wb.ns;
        w.nz = wb.nz;
        const std::size_t n = wb.ns * wb.nz;
        w.initial.resize(n);
        w.maintained.resize(n);
        w.in_solid.assign(n, false);
        for (std::size_t k = 0; k < n; ++k) {
            // A position beyond the end of the solid flags counts as free.
            const bool solid = k < wb.in_solid.size() && wb.in_solid[k];
            w.in_solid[k] = solid;
            double v = kNaN;
            // Only a free position uses up a value. Flags free, solid, free with values 300, 500
            // give 300, NaN, 500. NaN also stays NaN when multiplied by the factor, so both series
            // mark the same gaps.
            if (!solid && next < values.size()) v = values[next++];
            w.initial[k] = v;
            w.maintained[k] = v * factor;
        }
        band.walls.push_back(std::move(w));
    }
    // Taken from the value list itself, so the NaN placeholders of solid positions do not enter
    // the statistics.
    band.stats = stats::series(values, factor);
    return band;
}

std::optional<PointsResult> explicit_points(const space::SpaceModel& model, const points::Points& points,
                                            std::span<const double> values, double factor) {
    if (model.points.empty()) return std::nullopt;
    PointsResult r;
    const std::size_t n = model.points.size();
    r.initial.resize(n);
    r.maintained.resize(n);
    r.in_solid.assign(n, false);
    // Counts values used, while `i` counts the model's points; the two drift apart by one at each
    // point inside a solid.
    std::size_t next = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const bool solid = i < points.point_in_solid.size() && points.point_in_solid[i];
        r.in_solid[i] = solid;
        double v = kNaN;
        if (!solid && next < values.size()) v = values[next++];
        r.initial[i] = v;
        r.maintained[i] = v * factor;
    }
    return r;
}

}  // namespace

GridResult grid_result(const grid::Grid& grid, std::span<const double> values, double factor) {
    GridResult g;
    g.initial.resize(grid.mask.size());
    g.maintained.resize(grid.mask.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < grid.mask.size(); ++i) {
        // `next` moves only on usable cells. Mask 1, 0, 1 with values 300, 500 and factor 0.8
        // gives 300 and 240 in the first cell, nothing in the second, 500 and 400 in the third.
        if (grid.mask[i] && next < values.size()) {
            g.initial[i] = values[next];
            g.maintained[i] = values[next] * factor;
            ++next;
        }
    }
    g.stats = stats::series(values, factor);
    g.height_mm = grid.height * 1000.0;
    g.border_mm = grid.border * 1000.0;
    g.origin_mm = {grid.first.x * 1000.0, grid.first.y * 1000.0};
    g.spacing_mm = {grid.cell.x * 1000.0, grid.cell.y * 1000.0};
    g.nx = grid.nx;
    g.ny = grid.ny;
    return g;
}

SurfacesResult surfaces(std::span<const Patch> patches, std::span<const double> b, double factor,
                        std::size_t walls) {
    SurfacesResult s;
    s.floor = scaled(average(patches, b, is_floor), factor);
    s.walls = scaled(average(patches, b, is_wall), factor);
    s.ceiling = scaled(average(patches, b, is_ceiling), factor);
    s.per_wall.reserve(walls);
    for (std::size_t w = 0; w < walls; ++w) {
        // Testing the kind as well as the index keeps a Solid patch with the same index out of
        // this wall. The overall wall average can therefore differ from the area-weighted mean of
        // these entries.
        const double avg = average(patches, b, [w](const Patch& p) { return p.kind == FaceKind::Wall && p.index == w; });
        s.per_wall.push_back(scaled(avg, factor));
    }
    return s;
}

EnergyResult energy(const space::SpaceModel& model, std::span<const Patch> patches, std::span<const double> rho,
                    std::span<const double> b, std::span<const double> direct) {
    EnergyResult e;
    // The shortest list sets the limit, so patches without a reflectance or a value are left out
    // of both sums.
    const std::size_t n = std::min({rho.size(), b.size(), patches.size()});
    for (std::size_t i = 0; i < n; ++i) {
        // Illuminance times area gives lumens: 2 m² at 300 lx receive 600 lm, of which a surface
        // with reflectance 0.7 absorbs 180 lm.
        const double light = patches[i].area * b[i];
        if (patches[i].kind == FaceKind::Aperture)
            e.escaped_lm += light;
        else
            e.absorbed_lm += light * (1.0 - rho[i]);
    }
    // Negative zero is the exact neutral element of floating-point addition: adding to it returns
    // the other term with its sign kept. With no emitters the result stays −0.0, which compares
    // equal to 0.
    double emitted = -0.0;
    for (const direct::Emitter& em : model.emitters) {
        double lm = em.scale * 1000.0;
        if (const auto* path = std::get_if<direct::Path>(&em.shape)) {
            double length = 0.0;
            for (const direct::Segment& s : path->segments) length += s.length;
            // For a path the scale counts per unit of length: scale 1.2 with segments of 0.5 and
            // 1.5 gives 1200 × 2 = 2400 lm.
            lm *= length;
        }
        emitted += lm;
    }
    e.emitted_lm = emitted;
    double on_surfaces = -0.0;
    // Bounded separately from the sums above, since this one needs neither reflectances nor solved
    // patch values.
    const std::size_t m = std::min(direct.size(), patches.size());
    for (std::size_t i = 0; i < m; ++i) on_surfaces += patches[i].area * direct[i];
    e.direct_on_surfaces_lm = on_surfaces;
    return e;
}

MaintenanceResult maintenance(const space::Settings& settings) {
    MaintenanceResult m;
    m.factor = settings.maintenance_factor;
    if (settings.maintenance) {
        m.llmf = settings.maintenance->llmf;
        m.lsf = settings.maintenance->lsf;
        m.lmf = settings.maintenance->lmf;
        m.rsmf = settings.maintenance->rsmf;
    }
    return m;
}

PowerResult power(const space::SpaceModel& model) {
    PowerResult p;
    p.installed_w = model.installed_w;
    p.lights_without_watts = model.lights_without_watts;
    double area = model.room.outline.area;
    for (const room::Solid& s : model.room.solids) area -= shoelace(s.outline);
    p.floor_area_m2 = area;
    // An outline of 30 m² with a 2 m² solid leaves 28 m², so 280 W gives 10 W/m². The area test
    // also fails for NaN, which leaves the density unset.
    if (area > 0.0 && p.lights_without_watts == 0) p.lpd_w_per_m2 = p.installed_w / area;
    return p;
}

// No factor is applied here, because the exact values are already maintained ones; the lamp factor
// and `rsmf` are only carried along. The offsets must match those in `assemble`, as both lists
// follow the same receiver order.
ExactMaintained maintained_exact(const ExactLight& exact, const points::Points& points,
                                 std::span<const Patch> patches) {
    const points::Points::Counts c = points.counts();
    const std::span<const double> values = exact.values;
    ExactMaintained m;
    m.lamp_factor = exact.lamp_factor;
    m.rsmf = exact.rsmf;
    m.work_plane = exact::grid(points.work_plane.mask, slice(values, 0, c.work_plane));
    if (points.activity)
        m.activity_area = exact::grid(points.activity->mask, slice(values, c.work_plane + c.floor + c.band, c.activity));
    m.floor = exact::grid(points.floor.mask, slice(values, c.work_plane, c.floor));
    const std::span<const double> p = exact.patch;
    m.surfaces.floor = average(patches, p, is_floor);
    m.surfaces.walls = average(patches, p, is_wall);
    m.surfaces.ceiling = average(patches, p, is_ceiling);
    return m;
}

SpaceResult assemble(const space::SpaceModel& model, const points::Points& points, std::span<const Patch> patches,
                     std::span<const double> rho, std::span<const double> direct, const LightView& light) {
    const double factor = model.settings.maintenance_factor;
    // The receiver order is work plane, floor, wall band, activity area, coarse, then explicit
    // points. Each start is the sum of the counts before it, so a new group has to be added to
    // every later offset here and in `maintained_exact`.
    const points::Points::Counts c = points.counts();
    const std::size_t wp = c.work_plane;
    const std::size_t fl = c.floor;
    const std::size_t band = c.band;
    const std::size_t act = c.activity;
    const std::size_t coarse = c.coarse;

    SpaceResult r;
    r.work_plane = grid_result(points.work_plane, slice(light.total, 0, wp), factor);
    if (points.activity) r.activity_area = grid_result(*points.activity, slice(light.total, wp + fl + band, act), factor);
    // Display values come in a list of their own and take no part in the receiver offsets.
    if (points.display) r.display = grid_result(points.display->grid, light.display, factor);
    r.floor = grid_result(points.floor, slice(light.total, wp, fl), factor);
    r.wall_band = wall_band(model.settings, points, slice(light.total, wp + fl, band), factor);
    r.surfaces = surfaces(patches, light.patch, factor, model.room.outline.points.size());
    if (light.interreflection) r.interreflection = *light.interreflection;
    r.energy = energy(model, patches, rho, light.patch, direct);
    r.maintenance = maintenance(model.settings);
    if (light.exact) r.maintained_exact = maintained_exact(*light.exact, points, patches);

    if (model.settings.glare) {
        std::vector<std::optional<double>> areas;
        areas.reserve(model.reports.size());
        for (const space::LightReport& l : model.reports) areas.push_back(l.luminous);
        // The observers' values are the last entries of the reflected list. Taking the smaller
        // size keeps the subtraction below from wrapping when the list is shorter than the
        // observers.
        const std::size_t eyes = std::min(points.observers.size(), light.reflected.size());
        r.glare = glare::scene::space_glare(model, model.emitters, areas, points.observers,
                                            light.reflected.subspan(light.reflected.size() - eyes));
    }

    r.power = power(model);
    // The coarse values are stepped over here and not reported as a grid.
    const std::size_t after_coarse = wp + fl + band + act + coarse;
    // The list's full size serves as a count meaning "all the rest", which `slice` trims. Entries
    // left after the last explicit point are ignored.
    r.points = explicit_points(model, points, slice(light.total, after_coarse, light.total.size()), factor);
    r.notes = model.notes;
    r.lights = model.reports;
    return r;
}

}  // namespace oreth::results::assemble
