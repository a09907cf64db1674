/*
 * Serializes a space result to JSON by streaming keys and values straight into one writer, with no
 * intermediate tree. SpaceResult::serialize opens the top-level object and fixes the field order,
 * calling one field writer per part; those share small helpers for points, arrays, series and
 * statistics. Each writer assumes that its caller has an object open and closes whatever it opens
 * itself. Values go out as stored, without rounding or unit conversion here.
 */
#include "results/json.h"

namespace oreth::results {

namespace {

void point_mm(json::Writer& w, std::string_view key, const PointMm& p) {
    w.key(key).begin_object().member("x", p.x).member("y", p.y).end_object();
}

// One array element goes out per entry, present or not, so an element's position in the array
// stays its index in the vector.
void optional_values(json::Writer& w, std::string_view key, const std::vector<std::optional<double>>& v) {
    w.key(key).begin_array();
    for (const auto& x : v) w.number(x);
    w.end_array();
}

// Takes plain doubles, where a missing value is marked by NaN instead of by an empty optional.
void values(json::Writer& w, std::string_view key, const std::vector<double>& v) {
    w.key(key).begin_array();
    for (const double x : v) w.number(x);  // NaN goes out as null
    w.end_array();
}

void series(json::Writer& w, std::string_view key, const Series<double>& s) {
    w.key(key);
    s.serialize(w);
}

// Writes only the value; write_stats puts the key in front. The ratios u0 and ud are written under
// their keys even when they hold no value, so the object keeps the same shape.
void stats_object(json::Writer& w, const Stats& s) {
    w.begin_object()
        .member_unsigned("points", s.points)
        .member("avg", s.avg)
        .member("min", s.min)
        .member("max", s.max)
        .member("u0", s.u0)
        .member("ud", s.ud)
        .end_object();
}

void grid(json::Writer& w, std::string_view key, const GridResult& g) {
    w.key(key);
    g.serialize(w);
}

void exact_grid(json::Writer& w, std::string_view key, const ExactGrid& g) {
    w.key(key);
    g.serialize(w);
}

void light(json::Writer& w, const space::LightReport& l) {
    w.begin_object().member("id", l.id).member("photometry", l.photometry).member("shape", l.shape);
    w.member("lumens", l.lumens);
    // An absent file value drops the key altogether, and so does an absent tilt below; a reader
    // must test for the key, not for null.
    if (l.file_lumens) w.member("fileLumens", *l.file_lumens);
    if (l.tilt) {
        w.key("tilt").begin_object();
        // Goes through the shared writer so that the key name and integer form match those used
        // elsewhere. It relies on the tilt object opened just above.
        write_tilt_geometry(w, l.tilt->geometry);
        w.member("lampTiltDeg", l.tilt->lamp_tilt_deg).member("factor", l.tilt->factor).end_object();
    }
    w.end_object();
}

void observer(json::Writer& w, const GlareObserver& o) {
    w.begin_object().member_unsigned("wall", o.wall);
    point_mm(w, "eyeMm", o.eye_mm);
    w.member("viewDeg", o.view_deg).member("ugr", o.ugr);
    // Unlike the optional light fields, the reason key is always there, null when no reason was
    // recorded.
    if (o.reason)
        w.member("reason", glare_reason_name(*o.reason));
    else
        w.member_null("reason");
    w.member("background", o.background).member_unsigned("sources", o.sources).end_object();
}

}  // namespace

// The switch has no default, which lets a compiler warn when a new enumerator lacks a name. The
// final return covers a value outside the enumeration, so the result is never a null pointer.
const char* glare_reason_name(GlareReason r) noexcept {
    switch (r) {
        case GlareReason::NoSourceInView: return "noSourceInView";
        case GlareReason::DarkBackground: return "darkBackground";
    }
    return "noSourceInView";
}

// Gives a flat pair: initial 500 and maintained 400 become {"initial":500,"maintained":400}.
template <>
void Series<double>::serialize(json::Writer& w) const {
    w.begin_object().member("initial", initial).member("maintained", maintained).end_object();
}

// Here each member is itself a statistics object, so the two go through write_stats rather than
// being written as numbers.
template <>
void Series<Stats>::serialize(json::Writer& w) const {
    w.begin_object();
    write_stats(w, "initial", initial);
    write_stats(w, "maintained", maintained);
    w.end_object();
}

// The value arrays are flat and carry no coordinates, so origin, spacing and the counts nx and ny
// go out with them. Statistics come last, nested under "stats".
void GridResult::serialize(json::Writer& w) const {
    w.begin_object().member("heightMm", height_mm).member("borderMm", border_mm);
    point_mm(w, "originMm", origin_mm);
    point_mm(w, "spacingMm", spacing_mm);
    w.member_unsigned("nx", nx).member_unsigned("ny", ny);
    optional_values(w, "initial", initial);
    optional_values(w, "maintained", maintained);
    write_stats_pair(w, stats);
    w.end_object();
}

// Holds a single set of values and one statistics object, not an initial and maintained pair. It
// has no geometry of its own.
void ExactGrid::serialize(json::Writer& w) const {
    w.begin_object();
    optional_values(w, "values", values);
    write_stats(w, "stats", stats);
    w.end_object();
}

void write_stats(json::Writer& w, std::string_view key, const Stats& s) {
    w.key(key);
    stats_object(w, s);
}

void write_stats_pair(json::Writer& w, const Series<Stats>& s) {
    w.key("stats");
    s.serialize(w);
}

void write_surfaces(json::Writer& w, const SurfacesResult& s) {
    w.key("surfaces").begin_object();
    series(w, "floor", s.floor);
    series(w, "walls", s.walls);
    series(w, "ceiling", s.ceiling);
    w.key("perWall").begin_array();
    // Entries carry no wall number; only their position in the array tells them apart, so the
    // order of per_wall must be kept.
    for (const auto& p : s.per_wall) p.serialize(w);
    w.end_array().end_object();
}

// An absent band still produces its key, with null, and returns before the optional is
// dereferenced.
void write_wall_band(json::Writer& w, const std::optional<BandResult>& band) {
    if (!band) {
        w.member_null("wallBand");
        return;
    }
    w.key("wallBand").begin_object().member("bottomMm", band->bottom_mm).member("topMm", band->top_mm);
    w.key("walls").begin_array();
    for (const BandWall& b : band->walls) {
        // Each wall states its own number and its own ns and nz, so the reader need not assume
        // that walls share one layout or that the list covers every wall.
        w.begin_object().member_unsigned("wall", b.wall).member_unsigned("ns", b.ns).member_unsigned("nz", b.nz);
        values(w, "initial", b.initial);
        values(w, "maintained", b.maintained);
        w.end_object();
    }
    w.end_array();
    // Written after the walls array is closed but before the band object is, so these statistics
    // belong to the band as a whole.
    write_stats_pair(w, band->stats);
    w.end_object();
}

void write_interreflection(json::Writer& w, const std::optional<InterreflectionResult>& r) {
    if (!r) {
        w.member_null("interreflection");
        return;
    }
    w.key("interreflection")
        .begin_object()
        .member_unsigned("patches", r->patches)
        .member("patchSizeMm", r->patch_size_mm)
        .member_unsigned("iterations", r->iterations)
        .member("residual", r->residual)
        .member("converged", r->converged)
        .member("formFactorRowError", r->form_factor_row_error)
        .end_object();
}

void write_energy(json::Writer& w, const EnergyResult& e) {
    w.key("energy")
        .begin_object()
        .member("emittedLm", e.emitted_lm)
        .member("directOnSurfacesLm", e.direct_on_surfaces_lm)
        .member("absorbedLm", e.absorbed_lm)
        .member("escapedLm", e.escaped_lm)
        .end_object();
}

void write_maintenance(json::Writer& w, const MaintenanceResult& m) {
    w.key("maintenance")
        .begin_object()
        .member("factor", m.factor)
        .member("llmf", m.llmf)
        .member("lsf", m.lsf)
        .member("lmf", m.lmf)
        .member("rsmf", m.rsmf)
        .end_object();
}

// Handles absence with null, yet SpaceResult::serialize calls it only when a value is present; the
// null branch serves callers that want the key regardless. The same holds for write_glare and
// write_points.
void write_maintained_exact(json::Writer& w, const std::optional<ExactMaintained>& m) {
    if (!m) {
        w.member_null("maintainedExact");
        return;
    }
    w.key("maintainedExact").begin_object().member("lampFactor", m->lamp_factor).member("rsmf", m->rsmf);
    exact_grid(w, "workPlane", m->work_plane);
    // Left out rather than null when absent, matching how the top level treats its activity area.
    if (m->activity_area) exact_grid(w, "activityArea", *m->activity_area);
    exact_grid(w, "floor", m->floor);
    // Written by hand because these surfaces are single numbers, whereas write_surfaces emits
    // series and a per-wall list.
    w.key("surfaces")
        .begin_object()
        .member("floor", m->surfaces.floor)
        .member("walls", m->surfaces.walls)
        .member("ceiling", m->surfaces.ceiling)
        .end_object();
    w.end_object();
}

void write_glare(json::Writer& w, const std::optional<GlareResult>& g) {
    if (!g) {
        w.member_null("glare");
        return;
    }
    w.key("glare").begin_object().member("ugr", g->ugr).member("eyeHeightMm", g->eye_height_mm);
    w.key("observers").begin_array();
    for (const GlareObserver& o : g->observers) observer(w, o);
    w.end_array();
    w.member_strings("lightsWithoutSize", g->lights_without_size).end_object();
}

// The power density is optional in the record, but its key is written in either case.
void write_power(json::Writer& w, const PowerResult& p) {
    w.key("power")
        .begin_object()
        .member("installedW", p.installed_w)
        .member("floorAreaM2", p.floor_area_m2)
        .member("lpdWPerM2", p.lpd_w_per_m2)
        .member_unsigned("lightsWithoutWatts", p.lights_without_watts)
        .end_object();
}

void write_points(json::Writer& w, const std::optional<PointsResult>& p) {
    if (!p) {
        w.member_null("points");
        return;
    }
    w.key("points").begin_object();
    values(w, "initial", p->initial);
    values(w, "maintained", p->maintained);
    w.end_object();
}

void write_lights(json::Writer& w, std::span<const space::LightReport> lights) {
    w.key("lights").begin_array();
    for (const space::LightReport& l : lights) light(w, l);
    w.end_array();
}

void write_tilt_geometry(json::Writer& w, std::uint8_t geometry) { w.member_unsigned("geometry", geometry); }

// Absence takes two forms here. The wall band and interreflection always get a key, null when
// absent; the activity area, display, maintained-exact values, glare and points are omitted
// entirely. Moving a guard changes what readers see, even though the writers themselves accept an
// empty optional.
void SpaceResult::serialize(json::Writer& w) const {
    w.begin_object();
    grid(w, "workPlane", work_plane);
    if (activity_area) grid(w, "activityArea", *activity_area);
    if (display) grid(w, "display", *display);
    grid(w, "floor", floor);
    write_wall_band(w, wall_band);
    write_surfaces(w, surfaces);
    write_interreflection(w, interreflection);
    write_energy(w, energy);
    write_maintenance(w, maintenance);
    if (maintained_exact) write_maintained_exact(w, maintained_exact);
    if (glare) write_glare(w, glare);
    write_power(w, power);
    if (points) write_points(w, points);
    w.member_strings("notes", notes);
    write_lights(w, lights);
    w.end_object();
}

// Forwards to the free writer, so that output reached through the class cannot drift from the
// field in the full result.
void SpaceResult::serialize_energy_field(json::Writer& w, const EnergyResult& e) { write_energy(w, e); }

void SpaceResult::serialize_interreflection_field(json::Writer& w, const std::optional<InterreflectionResult>& r) {
    write_interreflection(w, r);
}

// Does not round: call rounded() on the result first if output precision is wanted.
std::string to_json(const SpaceResult& r) {
    json::Writer w(4096);
    r.serialize(w);
    return w.take();
}

}  // namespace oreth::results
