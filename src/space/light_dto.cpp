/*
 * Reads the lights of a space request from JSON, driven by tables that tie key names to struct
 * members. `light_spec` describes a whole light, whose shape, photometry and luminous size have
 * specs of their own; shape and photometry first pick a variant alternative by its tag. The
 * `read_json` overloads connect each type to its spec, and the `deserialize` functions enter
 * through `read_as`. Numbers keep the JSON's units and no range is set here, so code that uses a
 * `LightDto` has to check them.
 */
#include "space/light_dto.h"

#include <utility>

#include "json/record.h"

namespace oreth::space {

namespace {

using json::defaulted;
using json::read_as;
using json::RecordSpec;
using json::UnionSpec;

using Shape = decltype(ShapeDto::value);
using Photometry = decltype(PhotometryDto::value);

// The spec is built on the first call and shared by later ones; a function-local static makes that
// first build thread-safe. The other specs below work the same way.
const UnionSpec<Shape>& shape_spec() {
    static const auto spec = [] {
        auto line = RecordSpec<ShapeDto::Line>::variant("ShapeDto", "Line")
                        .field("path", &ShapeDto::Line::path, json::required,
                               [](json::In& in, std::vector<PointMm>& out) -> json::Status {
                                   // The path has its own reader, which returns a result instead
                                   // of filling `out`; `out` is assigned only once the whole path
                                   // has been read, so an error leaves it untouched.
                                   auto path = PointMm::deserialize_content(in);
                                   if (!path.ok()) return base::Err{std::move(path).error()};
                                   out = std::move(*path);
                                   return json::ok();
                               })
                        .field("closed", &ShapeDto::Line::closed, defaulted)
                        .field("widthMm", &ShapeDto::Line::width_mm, defaulted);
        auto rect = RecordSpec<ShapeDto::Rect>::variant("ShapeDto", "Rect")
                        .field("lengthMm", &ShapeDto::Rect::length_mm)
                        .field("widthMm", &ShapeDto::Rect::width_mm);
        auto disk = RecordSpec<ShapeDto::Disk>::variant("ShapeDto", "Disk")
                        .field("diameterMm", &ShapeDto::Disk::diameter_mm);
        // The tags are part of the request format. A point has no body members, so it is
        // registered as a unit variant without a record spec.
        return UnionSpec<Shape>("ShapeDto")
            .unit_variant<ShapeDto::Point>("point")
            .variant("line", std::move(line))
            .variant("rect", std::move(rect))
            .variant("disk", std::move(disk));
    }();
    return spec;
}

// Each alternative names its own required members: a generic profile needs both "profile" and
// "beamDeg", a file both "format" and "text".
const UnionSpec<Photometry>& photometry_spec() {
    static const auto spec = [] {
        auto generic = RecordSpec<PhotometryDto::Generic>::variant("PhotometryDto", "Generic")
                           .field("profile", &PhotometryDto::Generic::profile)
                           .field("beamDeg", &PhotometryDto::Generic::beam_deg);
        auto file = RecordSpec<PhotometryDto::File>::variant("PhotometryDto", "File")
                        .field("format", &PhotometryDto::File::format)
                        .field("text", &PhotometryDto::File::text);
        auto table = RecordSpec<PhotometryDto::Table>::variant("PhotometryDto", "Table")
                         .field("table", &PhotometryDto::Table::table);
        return UnionSpec<Photometry>("PhotometryDto")
            .variant("generic", std::move(generic))
            .variant("file", std::move(file))
            .variant("table", std::move(table));
    }();
    return spec;
}

// The three sizes are independent here: a diameter beside a length, or a width alone, is accepted,
// and choosing between them is left to the code that uses the record.
const RecordSpec<LuminousDto>& luminous_spec() {
    static const auto spec = RecordSpec<LuminousDto>("LuminousDto")
                                 .field("diameterMm", &LuminousDto::diameter_mm, defaulted)
                                 .field("lengthMm", &LuminousDto::length_mm, defaulted)
                                 .field("widthMm", &LuminousDto::width_mm, defaulted);
    return spec;
}

// The order of the fields is also the order of values when a light is sent as an array, so a new
// key in the middle would shift the meaning of the values after it. Keys marked `defaulted` may be
// absent and then leave the member's initial value, such as a rotation of 0 or no lumens;
// "dimming" is not among them, so its initial 0.0 is no fallback for a missing key.
const RecordSpec<LightDto>& light_spec() {
    static const auto spec = RecordSpec<LightDto>("LightDto")
                                 .field("id", &LightDto::id)
                                 .field("shape", &LightDto::shape)
                                 .field("position", &LightDto::position, defaulted)
                                 .field("mountingHeightMm", &LightDto::mounting_height_mm)
                                 .field("rotationDeg", &LightDto::rotation_deg, defaulted)
                                 .field("tiltDeg", &LightDto::tilt_deg, defaulted)
                                 .field("dimming", &LightDto::dimming)
                                 .field("lumens", &LightDto::lumens, defaulted)
                                 .field("photometry", &LightDto::photometry)
                                 .field("cove", &LightDto::cove, defaulted)
                                 .field("watts", &LightDto::watts, defaulted)
                                 .field("luminous", &LightDto::luminous, defaulted);
    return spec;
}

}  // namespace

// The two unions read into the wrapped variant `out.value`, while the plain records are filled
// member by member.
json::Status read_json(json::In& in, ShapeDto& out) { return shape_spec().read(in, out.value); }
json::Status read_json(json::In& in, PhotometryDto& out) { return photometry_spec().read(in, out.value); }
json::Status read_json(json::In& in, LuminousDto& out) { return luminous_spec().read(in, out); }
json::Status read_json(json::In& in, LightDto& out) { return light_spec().read(in, out); }

json::Result<ShapeDto> ShapeDto::deserialize(json::In& in) { return read_as<ShapeDto>(in); }
json::Result<PhotometryDto> PhotometryDto::deserialize(json::In& in) { return read_as<PhotometryDto>(in); }
json::Result<std::optional<LuminousDto>> LuminousDto::deserialize_option(json::In& in) {
    return read_as<std::optional<LuminousDto>>(in);
}
json::Result<std::vector<LightDto>> LightDto::deserialize_vec(json::In& in) {
    return read_as<std::vector<LightDto>>(in);
}

}  // namespace oreth::space
