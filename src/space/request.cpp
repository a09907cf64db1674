/*
 * Maps the JSON request and its nested records onto their structs. Each record has a table pairing
 * JSON keys with members, and its read_json overload hands the input to that table. The
 * deserialize functions and read_request are entry points that name the wanted type and leave the
 * work to the json templates. The tables only pair keys with members; they hold no ranges or
 * cross-checks between fields.
 */
#include "space/request.h"

#include "json/record.h"

namespace oreth::space {

namespace {

using json::defaulted;
using json::read_as;
using json::RecordSpec;

// The table is a function-local static: it is built on the first call, with initialisation that is
// thread-safe, and the returned reference stays valid for later reads. The other tables here work
// the same way.
const RecordSpec<ReflectanceDto>& reflectance_spec() {
    static const auto spec = RecordSpec<ReflectanceDto>("ReflectanceDto")
                                 .field("ceiling", &ReflectanceDto::ceiling)
                                 .field("walls", &ReflectanceDto::walls)
                                 .field("floor", &ReflectanceDto::floor)
                                 .field("perWall", &ReflectanceDto::per_wall, defaulted);
    return spec;
}

// Neither height is marked defaulted, and nothing here compares the two, so their order is not
// settled by reading.
const RecordSpec<WallBandDto>& wall_band_spec() {
    static const auto spec = RecordSpec<WallBandDto>("WallBandDto")
                                 .field("bottomMm", &WallBandDto::bottom_mm)
                                 .field("topMm", &WallBandDto::top_mm);
    return spec;
}

// The four factors carry no defaulted mark, although the maintenance record as a whole does in the
// settings table.
const RecordSpec<MaintenanceDto>& maintenance_spec() {
    static const auto spec = RecordSpec<MaintenanceDto>("MaintenanceDto")
                                 .field("llmf", &MaintenanceDto::llmf)
                                 .field("lsf", &MaintenanceDto::lsf)
                                 .field("lmf", &MaintenanceDto::lmf)
                                 .field("rsmf", &MaintenanceDto::rsmf);
    return spec;
}

// Only workPlaneMm and maintenanceFactor are without the defaulted mark. A new setting needs a
// deliberate choice here, since the mark alone sets it apart from those two. The quoted keys are
// the request format, so renaming a member is harmless to callers but renaming a key is not.
const RecordSpec<SettingsDto>& settings_spec() {
    static const auto spec = RecordSpec<SettingsDto>("SettingsDto")
                                 .field("workPlaneMm", &SettingsDto::work_plane_mm)
                                 .field("maintenanceFactor", &SettingsDto::maintenance_factor)
                                 .field("gridMm", &SettingsDto::grid_mm, defaulted)
                                 .field("borderMm", &SettingsDto::border_mm, defaulted)
                                 .field("interreflections", &SettingsDto::interreflections, defaulted)
                                 .field("patchMm", &SettingsDto::patch_mm, defaulted)
                                 .field("wallBand", &SettingsDto::wall_band, defaulted)
                                 .field("tolerance", &SettingsDto::tolerance, defaulted)
                                 .field("maxIterations", &SettingsDto::max_iterations, defaulted)
                                 .field("displayMm", &SettingsDto::display_mm, defaulted)
                                 .field("maintenance", &SettingsDto::maintenance, defaulted)
                                 .field("glare", &SettingsDto::glare, defaulted);
    return spec;
}

// The outline, ceiling height, reflectance, lights and settings are unmarked; the remaining seven
// fields are marked defaulted.
const RecordSpec<SpaceRequest>& request_spec() {
    static const auto spec = RecordSpec<SpaceRequest>("SpaceRequest")
                                 .field("outline", &SpaceRequest::outline)
                                 .field("ceilingHeightMm", &SpaceRequest::ceiling_height_mm)
                                 .field("reflectance", &SpaceRequest::reflectance)
                                 .field("lights", &SpaceRequest::lights)
                                 .field("settings", &SpaceRequest::settings)
                                 .field("ceilingDrop", &SpaceRequest::ceiling_drop, defaulted)
                                 .field("covePocket", &SpaceRequest::cove_pocket, defaulted)
                                 .field("apertures", &SpaceRequest::apertures, defaulted)
                                 .field("furniture", &SpaceRequest::furniture, defaulted)
                                 .field("obstacles", &SpaceRequest::obstacles, defaulted)
                                 .field("points", &SpaceRequest::points, defaulted)
                                 .field("fixedItems", &SpaceRequest::fixed_items, defaulted);
    return spec;
}

}  // namespace

// The type of out selects the overload. These stand outside the unnamed namespace, beside the
// record types, where argument-dependent lookup can find them from templates in json.
json::Status read_json(json::In& in, ReflectanceDto& out) { return reflectance_spec().read(in, out); }
json::Status read_json(json::In& in, WallBandDto& out) { return wall_band_spec().read(in, out); }
json::Status read_json(json::In& in, MaintenanceDto& out) { return maintenance_spec().read(in, out); }
json::Status read_json(json::In& in, SettingsDto& out) { return settings_spec().read(in, out); }
json::Status read_json(json::In& in, SpaceRequest& out) { return request_spec().read(in, out); }

json::Result<ReflectanceDto> ReflectanceDto::deserialize(json::In& in) { return read_as<ReflectanceDto>(in); }
// The optional is part of the type being read, so a caller sees three outcomes: an error, an empty
// optional or a value.
json::Result<std::optional<WallBandDto>> WallBandDto::deserialize_option(json::In& in) {
    return read_as<std::optional<WallBandDto>>(in);
}
json::Result<std::optional<MaintenanceDto>> MaintenanceDto::deserialize_option(json::In& in) {
    return read_as<std::optional<MaintenanceDto>>(in);
}
json::Result<SettingsDto> SettingsDto::deserialize(json::In& in) { return read_as<SettingsDto>(in); }
json::Result<SpaceRequest> SpaceRequest::deserialize(json::In& in) { return read_as<SpaceRequest>(in); }

// Starts from text, whereas the deserialize functions carry on from an input that is already open.
json::Result<SpaceRequest> read_request(std::string_view text) { return json::parse<SpaceRequest>(text); }

}  // namespace oreth::space
