/*
 * Checks a request step by step and turns it into the metre-based model, stopping at the first
 * failure. The outline and ceiling height come first because they set limits for the settings, the
 * false ceiling and everything placed inside. Coves, apertures, furniture, obstacles and fixed
 * items follow, each using results of earlier steps, and are gathered into one room specification.
 * Lights, calculation points and power come last, since they need the built room or the finished
 * emitters. Non-fatal findings are collected as notes along the way and appended at the end.
 */
#include "space/model.h"

#include <cmath>
#include <string>

#include "base/format.h"
#include "room/ring.h"
#include "space/cove.h"
#include "space/fixed.h"
#include "space/lights.h"
#include "space/obstacle.h"
#include "space/obstacle/lights.h"
#include "space/obstacle/merge.h"
#include "space/power.h"
#include "space/room.h"
#include "space/validate.h"

namespace oreth::space {

namespace {

using geom::P2;

/// A settings length in metres after its range check.
Result<double> length(std::string_view field, double mm, double lo, double hi) {
    // The limits and the error stay in the request's millimetres and only an accepted value is
    // converted, so 750 becomes 0.75.
    auto r = error::within(field, mm, lo, hi);
    if (!r) return Err{std::move(r).error()};
    return *r * 0.001;
}

// Upper limits here use the full ceiling, as the room is not built yet. The wall band is compared
// with the soffit later, in from_request.
Result<Settings> check_settings(const SettingsDto& s, double ceiling_mm) {
    Settings out;
    auto work = length("settings.workPlaneMm", s.work_plane_mm, 0.0, ceiling_mm);
    if (!work) return Err{std::move(work).error()};
    out.work_plane = *work;

    const double mf = s.maintenance_factor;
    // Written as a negated condition so that NaN is refused too. Zero is refused and exactly 1 is
    // accepted.
    if (!(std::isfinite(mf) && mf > 0.0 && mf <= 1.0)) {
        return Err{InputError::range("settings.maintenanceFactor", base::fill("{} (must be 0 < MF \u2264 1)", {base::num(mf)}))};
    }
    out.maintenance_factor = mf;
    if (s.maintenance) {
        const MaintenanceDto& m = *s.maintenance;
        const struct {
            const char* key;
            double value;
        } factors[] = {{"llmf", m.llmf}, {"lsf", m.lsf}, {"lmf", m.lmf}, {"rsmf", m.rsmf}};
        for (const auto& f : factors) {
            if (!(std::isfinite(f.value) && f.value > 0.0 && f.value <= 1.0)) {
                return Err{InputError::range(std::string("settings.maintenance.") + f.key,
                                             base::fill("{} (must be 0 < x \u2264 1)", {base::num(f.value)}))};
            }
        }
        // The single factor must agree with the product of the four, not just with its rounded
        // form. For 0.9, 1, 0.9 and 0.95 the product is 0.7695, so a maintenance factor of 0.77 is
        // off by 0.0005 and is refused.
        const double product = ((m.llmf * m.lsf) * m.lmf) * m.rsmf;
        if (std::fabs(product - mf) > 1e-6) {
            return Err{InputError::range("settings.maintenanceFactor",
                                         base::fill("{} differs from LLMF\u00b7LSF\u00b7LMF\u00b7RSMF = {}",
                                                    {base::num(mf), base::num(product)}))};
        }
        out.maintenance = Maintenance{m.llmf, m.lsf, m.lmf, m.rsmf};
    }
    // An absent grid, display or patch size stays empty in the settings; no default is filled in
    // here.
    if (s.grid_mm) {
        auto r = length("settings.gridMm", *s.grid_mm, 10.0, 10000.0);
        if (!r) return Err{std::move(r).error()};
        out.grid = *r;
    }
    if (s.display_mm) {
        auto r = length("settings.displayMm", *s.display_mm, 20.0, 2000.0);
        if (!r) return Err{std::move(r).error()};
        out.display = *r;
    }
    if (s.patch_mm) {
        auto r = length("settings.patchMm", *s.patch_mm, 100.0, 5000.0);
        if (!r) return Err{std::move(r).error()};
        out.patch = *r;
    }
    auto border = length("settings.borderMm", s.border_mm, 0.0, 10000.0);
    if (!border) return Err{std::move(border).error()};
    out.border = *border;
    if (s.wall_band) {
        auto bottom = length("settings.wallBand.bottomMm", s.wall_band->bottom_mm, 0.0, ceiling_mm);
        if (!bottom) return Err{std::move(bottom).error()};
        // The lower limit follows the bottom edge, so the band is at least 1 mm high: with a
        // bottom at 800 mm the top must be 801 mm or more.
        auto top = length("settings.wallBand.topMm", s.wall_band->top_mm, s.wall_band->bottom_mm + 1.0, ceiling_mm);
        if (!top) return Err{std::move(top).error()};
        out.wall_band = std::pair{*bottom, *top};
    }
    auto tolerance = error::positive("settings.tolerance", s.tolerance);
    if (!tolerance) return Err{std::move(tolerance).error()};
    out.tolerance = *tolerance;
    if (s.max_iterations > 10000) {
        return Err{InputError::range("settings.maxIterations",
                                     base::fill("{} (at most 10000)", {std::to_string(s.max_iterations)}))};
    }
    out.max_iterations = s.max_iterations;
    out.interreflections = s.interreflections;
    out.glare = s.glare;
    return out;
}

/// The false ceiling with its checked openings, or none without "ceilingDrop".
Result<std::optional<oreth::room::Drop>> false_ceiling(const std::optional<DropDto>& drop, const geom::Outline& outline,
                                                       double ceiling_mm, double ceiling, double work_plane) {
    // No false ceiling is a success holding an empty optional. The caller therefore tests twice:
    // the result for an error, then its value for presence.
    if (!drop) return std::optional<oreth::room::Drop>{};
    auto mm = error::within("ceilingDrop.mm", drop->mm, 1.0, ceiling_mm - 1.0);
    if (!mm) return Err{std::move(mm).error()};
    const double depth = *mm * 0.001;
    // A soffit level with the work plane is refused as well. With a 3000 mm ceiling, a drop of
    // 2300 mm leaves 0.7 m, which fails against a work plane at 0.75 m.
    if (ceiling - depth <= work_plane) {
        return Err{InputError::range("ceilingDrop.mm", "the false ceiling comes down to the work plane")};
    }
    oreth::room::Drop out;
    out.depth = depth;
    for (std::size_t i = 0; i < drop->openings.size(); ++i) {
        const std::string name = "ceilingDrop.openings[" + std::to_string(i) + "]";
        auto poly = room::polygon(name, drop->openings[i]);
        if (!poly) return Err{std::move(poly).error()};
        const std::vector<P2>& opening = *poly;
        bool outside = false;
        // Corners may lie up to 1 mm outside. For a convex outline, testing the corners is enough,
        // because the edges between them cannot leave it. Around a recess an edge can leave and
        // return between two inside corners, so a non-convex outline also needs the crossing test.
        for (const P2 p : opening) outside = outside || !outline.holds(p.x, p.y, 0.001);
        if (!outside && !outline.convex) outside = obstacle::merge::any_crossing(opening, outline.points);
        if (outside) return Err{InputError::geometry(name, "the opening runs outside the space outline")};
        // Comparing only with openings already accepted covers each pair once, and the error names
        // the later of the two.
        for (const std::vector<P2>& earlier : out.openings) {
            bool overlaps = obstacle::merge::any_crossing(opening, earlier);
            // One opening can lie wholly inside another without any edges crossing, so corners are
            // tested in both directions. The loops stop at the first hit.
            for (std::size_t k = 0; !overlaps && k < opening.size(); ++k) {
                overlaps = geom::inside_even_odd(earlier, opening[k].x, opening[k].y);
            }
            for (std::size_t k = 0; !overlaps && k < earlier.size(); ++k) {
                overlaps = geom::inside_even_odd(opening, earlier[k].x, earlier[k].y);
            }
            if (overlaps) return Err{InputError::geometry(name, "overlaps another ceiling opening")};
        }
        // `opening` refers to this same polygon, so it can be moved away only after the last
        // comparison.
        out.openings.push_back(std::move(*poly));
    }
    return std::optional<oreth::room::Drop>{std::move(out)};
}

// Compares the lumens used with those of the measured file. Lights whose photometry has no file
// lumens are skipped, and the note keeps the light's index in the request.
std::vector<std::string> scale_notes(const std::vector<LightReport>& reports) {
    std::vector<std::string> notes;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        if (!reports[i].file_lumens) continue;
        const double l = reports[i].lumens;
        const double f = *reports[i].file_lumens;
        // The margin is 1 %: 1005 lm against a file's 1000 lm gives 0.005 and no note, while 1200
        // lm gives 0.2 and a note.
        if (std::fabs(l / f - 1.0) > 0.01) {
            notes.push_back(base::fill("lights[{}]: {} lm scale the measured file's distribution (the file itself gives {} lm)",
                                       {std::to_string(i), base::fixed(l, 0), base::fixed(f, 0)}));
        }
    }
    return notes;
}

void append(std::vector<std::string>& to, std::vector<std::string>&& from) {
    for (std::string& s : from) to.push_back(std::move(s));
}

}  // namespace

Result<SpaceModel> SpaceModel::from_request(const SpaceRequest& request) {
    auto outline_points = room::polygon("outline", request.outline);
    if (!outline_points) return Err{std::move(outline_points).error()};
    // Copied before the points are moved into the outline. The apertures and the wall count below
    // rely on this plan, with one wall per outline point.
    const std::vector<P2> plan = *outline_points;
    const geom::Outline outline = geom::Outline::make(std::move(*outline_points));
    const std::size_t walls = plan.size();

    auto height = error::within("ceilingHeightMm", request.ceiling_height_mm, 500.0, 100000.0);
    if (!height) return Err{std::move(height).error()};
    const double ceiling = *height * 0.001;
    // Bounds are printed from the metre value, as every length after validation.
    const double ceiling_mm = ceiling / 0.001;

    Reflectances reflectance;
    {
        const struct {
            const char* key;
            double value;
        } surfaces[] = {{"ceiling", request.reflectance.ceiling},
                        {"walls", request.reflectance.walls},
                        {"floor", request.reflectance.floor}};
        for (const auto& s : surfaces) {
            auto r = validate::rho(std::string("reflectance.") + s.key, s.value);
            if (!r) return Err{std::move(r).error()};
        }
        reflectance.ceiling = request.reflectance.ceiling;
        reflectance.walls = request.reflectance.walls;
        reflectance.floor = request.reflectance.floor;
    }

    // Must run before the false ceiling, which is checked against the work plane in metres.
    auto checked = check_settings(request.settings, ceiling_mm);
    if (!checked) return Err{std::move(checked).error()};

    auto drop = false_ceiling(request.ceiling_drop, outline, ceiling_mm, ceiling, checked->work_plane);
    if (!drop) return Err{std::move(drop).error()};

    // One ring per opening, in the same order. Without a false ceiling the list stays empty and
    // the coves get a depth of 0.
    std::vector<oreth::room::Ring> rings;
    if (*drop) {
        for (const auto& opening : (*drop)->openings) rings.push_back(oreth::room::Ring::make(opening));
    }
    auto coves = cove::coves(request, rings, ceiling, *drop ? (*drop)->depth : 0.0);
    if (!coves) return Err{std::move(coves).error()};

    auto apertures = room::apertures(request.apertures, plan);
    if (!apertures) return Err{std::move(apertures).error()};

    auto per_wall = validate::per_wall(request.reflectance.per_wall, walls);
    if (!per_wall) return Err{std::move(per_wall).error()};
    reflectance.per_wall = std::move(*per_wall);

    auto furniture = room::furniture(request.furniture);
    if (!furniture) return Err{std::move(furniture).error()};
    auto box_rho = validate::box_rho(request.furniture, furniture->reflectance);
    if (!box_rho) return Err{std::move(box_rho).error()};
    reflectance.furniture = furniture->reflectance;
    reflectance.furniture_items = std::move(*box_rho);

    // Needs the false ceiling and the furniture boxes, and the fixed items after it need the
    // resulting solids. That is why none of these are moved into the specification until all the
    // checks have read them.
    auto obstacles = obstacle::obstacles(request.obstacles, outline, *drop, furniture->boxes, request.furniture);
    if (!obstacles) return Err{std::move(obstacles).error()};

    auto fixed = fixed::fixed_items(request.fixed_items, outline, obstacles->solids, furniture->boxes);
    if (!fixed) return Err{std::move(fixed).error()};
    reflectance.fixed_items = std::move(fixed->reflectances);

    // Joins the two lists of left-out furniture without repeating an index the obstacles already
    // excluded: {2, 5} and {5, 7} give {2, 5, 7}.
    std::vector<std::size_t> excluded = obstacles->excluded;
    for (const std::size_t j : fixed->excluded) {
        bool held = false;
        for (const std::size_t k : obstacles->excluded) held = held || k == j;
        if (!held) excluded.push_back(j);
    }

    // From here on the parts are moved out of their results. The notes and the cove's pocket_of
    // list stay behind, because they are still needed below.
    oreth::room::RoomSpec spec;
    spec.outline = outline;
    spec.pockets = std::move(coves->pockets);
    spec.apertures = std::move(*apertures);
    spec.boxes = std::move(furniture->boxes);
    spec.prisms = std::move(fixed->prisms);
    spec.solids = std::move(obstacles->solids);
    spec.excluded = std::move(excluded);
    spec.drop = std::move(*drop);
    spec.ceiling = ceiling;
    auto built = oreth::room::Room::build(spec);
    if (!built) return Err{std::move(built).error()};

    // The soffit is known only now. With a full ceiling at 3000 mm and a soffit at 2700 mm, a band
    // top of 2800 mm passes the settings check but fails here. The 1e-9 m allowance absorbs
    // rounding from the conversion to metres.
    if (checked->wall_band && checked->wall_band->second > built->soffit + 1e-9) {
        return Err{InputError::range("settings.wallBand.topMm",
                                     base::fill("{} mm is above the soffit", {base::num(checked->wall_band->second / 0.001)}))};
    }

    auto placed = lights::place(request, coves->pocket_of, *built);
    if (!placed) return Err{std::move(placed).error()};

    // Both kinds of note read the reports, room and emitters, so they are made before those move
    // into the model.
    std::vector<std::string> scale = scale_notes(placed->reports);
    std::vector<std::string> in_solids = obstacle::lights::in_solids(*built, placed->emitters);

    auto points = validate::points(request.points, *built);
    if (!points) return Err{std::move(points).error()};

    // Receives the request's lights and the emitters side by side; lights::place keeps both in the
    // same order.
    auto power = power::installed(request.lights, placed->emitters);
    if (!power) return Err{std::move(power).error()};

    // The model is filled only after the last check has passed, so a failure never hands out a
    // partial one. The order of the appends fixes the order in which notes appear.
    SpaceModel model;
    append(model.notes, std::move(coves->notes));
    append(model.notes, std::move(obstacles->notes));
    append(model.notes, std::move(fixed->notes));
    append(model.notes, std::move(in_solids));
    append(model.notes, std::move(scale));
    model.room = std::move(*built);
    model.settings = std::move(*checked);
    model.reflectance = std::move(reflectance);
    model.emitters = std::move(placed->emitters);
    model.reports = std::move(placed->reports);
    model.points = std::move(*points);
    model.installed_w = power->watts;
    model.lights_without_watts = power->without_watts;
    return model;
}

}  // namespace oreth::space
