/*
 * Reads a project document and its options from JSON into the Doc structs. Each type has a
 * function holding one static spec that pairs JSON names with members; the read_json overloads
 * hand the input to the spec of their type, and the deserialize members return the outcome as a
 * result. The specs describe shape only: rules that join records, such as a light naming an
 * existing fixture, are left to the adapter. Several names here also occur in the error paths
 * written by Adapted::relabel and FloorAdapter, so renaming one means changing those strings too.
 */
#include "document/doc.h"

#include <utility>

#include "json/record.h"
#include "photometry/dto.h"

namespace oreth::document {

namespace {

using json::defaulted;
using json::needed_in_array;
using json::read_as;
using json::RecordSpec;
using json::UnionSpec;
using json::Unknown;

using Distribution = decltype(DocDistribution::value);

// The local static is built on the first call, which C++ makes thread-safe, and later calls return
// the same object; the other specs below follow this pattern. These three names are the ones
// Adapted::relabel places under "doc.settings.", so a new document setting needs an entry here, in
// settings() of adapter.cpp and in relabel.
const RecordSpec<DocSettings>& settings_spec() {
    static const auto spec = RecordSpec<DocSettings>("DocSettings", Unknown::skip)
                                 .field("workPlaneMm", &DocSettings::work_plane_mm)
                                 .field("maintenanceFactor", &DocSettings::maintenance_factor)
                                 .field("gridMm", &DocSettings::grid_mm, defaulted);
    return spec;
}

// No rule here ties the sizes to the shape. A panel without sizes is reported later, when a space
// is adapted, where the error can name its place in the document.
const RecordSpec<DocBody>& body_spec() {
    static const auto spec = RecordSpec<DocBody>("DocBody", Unknown::skip)
                                 .field("shape", &DocBody::shape)
                                 .field("diameterMm", &DocBody::diameter_mm, needed_in_array)
                                 .field("widthMm", &DocBody::width_mm, needed_in_array)
                                 .field("lengthMm", &DocBody::length_mm, needed_in_array);
    return spec;
}

// The spec is typed on the `value` member rather than on DocDistribution, so its read_json
// overload passes out.value where the others pass the whole record. Taking the type with decltype
// keeps the two in step if the member's type changes.
const UnionSpec<Distribution>& distribution_spec() {
    // The lambda lets both variant specs be built as named locals and moved into the union; it
    // runs once, when the static is initialised.
    static const auto spec = [] {
        // fileId only refers to a text. The texts travel apart from the document in
        // DocRequest::files, and the adapter reports a missing one at "files.{id}".
        auto file = RecordSpec<DocDistribution::File>::variant("DocDistribution", "File")
                        .field("format", &DocDistribution::File::format)
                        .field("fileId", &DocDistribution::File::file_id);
        auto generic = RecordSpec<DocDistribution::Generic>::variant("DocDistribution", "Generic")
                           .field("profile", &DocDistribution::Generic::profile)
                           .field("beamDeg", &DocDistribution::Generic::beam_deg);
        return UnionSpec<Distribution>("DocDistribution")
            .variant("file", std::move(file))
            .variant("generic", std::move(generic));
    }();
    return spec;
}

// Whether perMetre makes sense cannot be judged here, because the path it needs belongs to
// DocLight. The adapter reports per-metre lumens without a path.
const RecordSpec<DocPhotometry>& photometry_spec() {
    static const auto spec = RecordSpec<DocPhotometry>("DocPhotometry", Unknown::skip)
                                 .field("lumens", &DocPhotometry::lumens)
                                 .field("watts", &DocPhotometry::watts, defaulted)
                                 .field("perMetre", &DocPhotometry::per_metre)
                                 .field("distribution", &DocPhotometry::distribution);
    return spec;
}

const RecordSpec<DocFixture>& fixture_spec() {
    static const auto spec = RecordSpec<DocFixture>("DocFixture", Unknown::skip)
                                 .field("id", &DocFixture::id)
                                 .field("family", &DocFixture::family)
                                 .field("mounting", &DocFixture::mounting, defaulted)
                                 .field("body", &DocFixture::body)
                                 .field("photometry", &DocFixture::photometry);
    return spec;
}

// Neither field is marked defaulted, while the ceiling's own "drop" is: leaving a drop out is
// decided one level up, for the record as a whole.
const RecordSpec<DocDrop>& drop_spec() {
    static const auto spec = RecordSpec<DocDrop>("DocDrop", Unknown::skip)
                                 .field("mm", &DocDrop::mm)
                                 .field("openings", &DocDrop::openings);
    return spec;
}

const RecordSpec<DocCovePocket>& cove_pocket_spec() {
    static const auto spec = RecordSpec<DocCovePocket>("DocCovePocket", Unknown::skip)
                                 .field("dropMm", &DocCovePocket::drop_mm)
                                 .field("depthMm", &DocCovePocket::depth_mm);
    return spec;
}

// The space request uses flat names for these values, and Adapted::relabel maps them back to the
// nested ones. An error at "ceilingHeightMm" for space 1 of floor 0 becomes
// "doc.floors[0].spaces[1].ceiling.heightMm".
const RecordSpec<DocCeiling>& ceiling_spec() {
    static const auto spec = RecordSpec<DocCeiling>("DocCeiling", Unknown::skip)
                                 .field("heightMm", &DocCeiling::height_mm)
                                 .field("drop", &DocCeiling::drop, defaulted)
                                 .field("covePocket", &DocCeiling::cove_pocket, defaulted);
    return spec;
}

// The outline is in millimetres and its point count is not tested here. The adapter divides by
// 1000 for its look-ups, so an x of 2500 becomes 2.5, and with fewer than three points it skips
// pillars and inner rooms.
const RecordSpec<DocSpace>& space_spec() {
    static const auto spec = RecordSpec<DocSpace>("DocSpace", Unknown::skip)
                                 .field("id", &DocSpace::id)
                                 .field("name", &DocSpace::name, defaulted)
                                 .field("outline", &DocSpace::outline)
                                 .field("ceiling", &DocSpace::ceiling)
                                 .field("reflectance", &DocSpace::reflectance)
                                 .field("wallThicknessMm", &DocSpace::wall_thickness_mm, defaulted);
    return spec;
}

const RecordSpec<DocOverrides>& overrides_spec() {
    static const auto spec = RecordSpec<DocOverrides>("DocOverrides", Unknown::skip)
                                 .field("lumens", &DocOverrides::lumens, needed_in_array)
                                 .field("watts", &DocOverrides::watts, defaulted)
                                 .field("beamDeg", &DocOverrides::beam_deg, needed_in_array);
    return spec;
}

// A light holds "path" directly, whereas request errors speak of "shape.path"; this difference is
// why indexed() shortens ".shape.path" to ".path".
const RecordSpec<DocLight>& light_spec() {
    static const auto spec = RecordSpec<DocLight>("DocLight", Unknown::skip)
                                 .field("id", &DocLight::id)
                                 .field("fixtureId", &DocLight::fixture_id)
                                 .field("position", &DocLight::position)
                                 .field("path", &DocLight::path, needed_in_array)
                                 .field("closed", &DocLight::closed, needed_in_array)
                                 .field("mountingHeightMm", &DocLight::mounting_height_mm)
                                 .field("rotationDeg", &DocLight::rotation_deg)
                                 .field("tiltDeg", &DocLight::tilt_deg)
                                 .field("dimming", &DocLight::dimming)
                                 .field("overrides", &DocLight::overrides, needed_in_array);
    return spec;
}

const RecordSpec<DocSize>& size_spec() {
    static const auto spec = RecordSpec<DocSize>("DocSize", Unknown::skip)
                                 .field("w", &DocSize::w)
                                 .field("d", &DocSize::d)
                                 .field("h", &DocSize::h);
    return spec;
}

const RecordSpec<DocFurniture>& furniture_spec() {
    static const auto spec = RecordSpec<DocFurniture>("DocFurniture", Unknown::skip)
                                 .field("id", &DocFurniture::id)
                                 .field("spaceId", &DocFurniture::space_id, defaulted)
                                 .field("position", &DocFurniture::position)
                                 .field("rotationDeg", &DocFurniture::rotation_deg)
                                 .field("size", &DocFurniture::size)
                                 .field("mountMm", &DocFurniture::mount_mm, defaulted);
    return spec;
}

// The order of these lists carries meaning. An item's position is the index in its label, as in
// "doc.floors[0].lights[7]", so dropping or sorting items after reading would make error paths
// point at the wrong element.
const RecordSpec<DocFloor>& floor_spec() {
    static const auto spec = RecordSpec<DocFloor>("DocFloor", Unknown::skip)
                                 .field("id", &DocFloor::id)
                                 .field("plan", &DocFloor::plan, defaulted)
                                 .field("spaces", &DocFloor::spaces)
                                 .field("lights", &DocFloor::lights)
                                 .field("furniture", &DocFloor::furniture, defaulted);
    return spec;
}

// The schema string is read as plain data; FloorAdapter::adapt compares it before its other
// checks, so a document of another schema can be read and fail only there. The version is given
// its own count reader, and adapt does not consult it.
const RecordSpec<ProjectDoc>& project_spec() {
    static const auto spec = RecordSpec<ProjectDoc>("ProjectDoc", Unknown::skip)
                                 .field("schema", &ProjectDoc::schema)
                                 .field("version", &ProjectDoc::version, defaulted, json::count_reader("u64"))
                                 .field("settings", &ProjectDoc::settings)
                                 .field("fixtures", &ProjectDoc::fixtures)
                                 .field("floors", &ProjectDoc::floors);
    return spec;
}

// The two option records are declared without the Unknown::skip argument that the document records
// pass, so members that are not listed are not handled under that same setting.
const RecordSpec<FixedOption>& fixed_option_spec() {
    static const auto spec = RecordSpec<FixedOption>("FixedOption")
                                 .field("include", &FixedOption::include, defaulted)
                                 .field("reflectance", &FixedOption::reflectance, defaulted);
    return spec;
}

// Every field is defaulted, so a new option should be too if existing requests are to keep
// reading. Names shared with the request's settings must match them: relabel turns
// "settings.borderMm" into "options.borderMm" by swapping the prefix alone. adapt does not copy
// maps or montecarlo into the space request.
const RecordSpec<DocOptions>& options_spec() {
    static const auto spec = RecordSpec<DocOptions>("DocOptions")
                                 .field("interreflections", &DocOptions::interreflections, defaulted)
                                 .field("borderMm", &DocOptions::border_mm, defaulted)
                                 .field("patchMm", &DocOptions::patch_mm, defaulted)
                                 .field("wallBand", &DocOptions::wall_band, defaulted)
                                 .field("tolerance", &DocOptions::tolerance, defaulted)
                                 .field("maxIterations", &DocOptions::max_iterations, defaulted)
                                 .field("displayMm", &DocOptions::display_mm, defaulted)
                                 .field("furniture", &DocOptions::furniture, defaulted)
                                 .field("fixedItems", &DocOptions::fixed_items, defaulted)
                                 .field("walls", &DocOptions::walls, defaulted)
                                 .field("points", &DocOptions::points, defaulted)
                                 .field("maps", &DocOptions::maps, defaulted)
                                 .field("maintenance", &DocOptions::maintenance, defaulted)
                                 .field("glare", &DocOptions::glare, defaulted)
                                 .field("montecarlo", &DocOptions::montecarlo, defaulted);
    return spec;
}

}  // namespace

// The type of `out` selects the overload, and the overload selects the spec. A new record
// therefore needs both a spec function and an overload here.
json::Status read_json(json::In& in, DocSettings& out) { return settings_spec().read(in, out); }
json::Status read_json(json::In& in, DocBody& out) { return body_spec().read(in, out); }
json::Status read_json(json::In& in, DocDistribution& out) { return distribution_spec().read(in, out.value); }
json::Status read_json(json::In& in, DocPhotometry& out) { return photometry_spec().read(in, out); }
json::Status read_json(json::In& in, DocFixture& out) { return fixture_spec().read(in, out); }
json::Status read_json(json::In& in, DocDrop& out) { return drop_spec().read(in, out); }
json::Status read_json(json::In& in, DocCovePocket& out) { return cove_pocket_spec().read(in, out); }
json::Status read_json(json::In& in, DocCeiling& out) { return ceiling_spec().read(in, out); }
json::Status read_json(json::In& in, DocSpace& out) { return space_spec().read(in, out); }
json::Status read_json(json::In& in, DocOverrides& out) { return overrides_spec().read(in, out); }
json::Status read_json(json::In& in, DocLight& out) { return light_spec().read(in, out); }
json::Status read_json(json::In& in, DocSize& out) { return size_spec().read(in, out); }
json::Status read_json(json::In& in, DocFurniture& out) { return furniture_spec().read(in, out); }
json::Status read_json(json::In& in, DocFloor& out) { return floor_spec().read(in, out); }
json::Status read_json(json::In& in, ProjectDoc& out) { return project_spec().read(in, out); }
json::Status read_json(json::In& in, FixedOption& out) { return fixed_option_spec().read(in, out); }
json::Status read_json(json::In& in, DocOptions& out) { return options_spec().read(in, out); }

// These return the record, or the error, instead of filling an argument. The return type follows
// how the record is held: bare for single records, a vector for the repeated ones such as lights
// and spaces, and an optional for those that may be absent.
json::Result<DocSettings> DocSettings::deserialize(json::In& in) { return read_as<DocSettings>(in); }
json::Result<DocBody> DocBody::deserialize(json::In& in) { return read_as<DocBody>(in); }
json::Result<DocDistribution> DocDistribution::deserialize(json::In& in) { return read_as<DocDistribution>(in); }
json::Result<DocPhotometry> DocPhotometry::deserialize(json::In& in) { return read_as<DocPhotometry>(in); }
json::Result<std::vector<DocFixture>> DocFixture::deserialize_vec(json::In& in) {
    return read_as<std::vector<DocFixture>>(in);
}
// The optional keeps an absent drop distinct from one whose mm is 0; the adapter tests for
// presence before it makes a DropDto.
json::Result<std::optional<DocDrop>> DocDrop::deserialize(json::In& in) { return read_as<std::optional<DocDrop>>(in); }
json::Result<std::optional<DocCovePocket>> DocCovePocket::deserialize(json::In& in) {
    return read_as<std::optional<DocCovePocket>>(in);
}
json::Result<DocCeiling> DocCeiling::deserialize(json::In& in) { return read_as<DocCeiling>(in); }
json::Result<std::vector<DocSpace>> DocSpace::deserialize_vec(json::In& in) {
    return read_as<std::vector<DocSpace>>(in);
}
json::Result<std::optional<DocOverrides>> DocOverrides::deserialize(json::In& in) {
    return read_as<std::optional<DocOverrides>>(in);
}
json::Result<std::vector<DocLight>> DocLight::deserialize_vec(json::In& in) {
    return read_as<std::vector<DocLight>>(in);
}
json::Result<DocSize> DocSize::deserialize(json::In& in) { return read_as<DocSize>(in); }
json::Result<std::vector<DocFurniture>> DocFurniture::deserialize_vec(json::In& in) {
    return read_as<std::vector<DocFurniture>>(in);
}
json::Result<std::vector<DocFloor>> DocFloor::deserialize_vec(json::In& in) {
    return read_as<std::vector<DocFloor>>(in);
}
json::Result<ProjectDoc> ProjectDoc::deserialize(json::In& in) { return read_as<ProjectDoc>(in); }
json::Result<FixedOption> FixedOption::deserialize(json::In& in) { return read_as<FixedOption>(in); }
json::Result<DocOptions> DocOptions::deserialize(json::In& in) { return read_as<DocOptions>(in); }

// Success means only that the text has the shape of a project document. The schema, the floor and
// space ids and the references between records are checked when a space is adapted.
json::Result<ProjectDoc> read_project_doc(std::string_view text) { return json::parse<ProjectDoc>(text); }

}  // namespace oreth::document
