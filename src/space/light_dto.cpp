#include "space/light_dto.h"

#include <utility>

#include "json/record.h"

namespace oreth::space {

namespace {

using json::defaulted;
using json::RecordSpec;
using json::UnionSpec;

template <class T>
json::Result<T> read_as(json::In& in) {
    T v{};
    ORETH_JSON_TRY(read_json(in, v));
    return v;
}

constexpr std::string_view symmetry_names[] = {"rotational", "quadrant", "bilateralC0", "bilateralC90", "full"};
constexpr std::string_view profile_names[] = {"cosine-power", "lambertian", "batwing", "washer", "up-down",
                                              "pendant", "step", "picture", "cabinet", "line-washer"};
constexpr std::string_view format_names[] = {"ies", "ldt"};

/// Reads an enumeration by its JSON name (a string, or a one-key object with a null value).
template <class E, std::size_t N>
json::Status read_enum(json::In& in, E& out, const std::string_view (&names)[N]) {
    auto index = json::read_name(in, names);
    if (!index.ok()) return base::Err{std::move(index).error()};
    out = static_cast<E>(*index);
    return json::ok();
}

json::Status read_symmetry(json::In& in, photometry::Symmetry& out) { return read_enum(in, out, symmetry_names); }
json::Status read_profile(json::In& in, photometry::GenericProfile& out) { return read_enum(in, out, profile_names); }
json::Status read_format(json::In& in, photometry::FileFormat& out) { return read_enum(in, out, format_names); }

const RecordSpec<TableDto>& table_spec() {
    static const auto spec = RecordSpec<TableDto>("TableDto", json::Unknown::skip)
                                 .field("symmetry", &TableDto::symmetry, json::required, read_symmetry)
                                 .field("cDeg", &TableDto::c_deg)
                                 .field("gammaDeg", &TableDto::gamma_deg)
                                 .field("cdPerKlm", &TableDto::cd_per_klm);
    return spec;
}

using Shape = decltype(ShapeDto::value);
using Photometry = decltype(PhotometryDto::value);

const UnionSpec<Shape>& shape_spec() {
    static const auto spec = [] {
        auto line = RecordSpec<ShapeDto::Line>::variant("ShapeDto", "Line")
                        .field("path", &ShapeDto::Line::path, json::required,
                               [](json::In& in, std::vector<PointMm>& out) -> json::Status {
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
        return UnionSpec<Shape>("ShapeDto")
            .unit_variant<ShapeDto::Point>("point")
            .variant("line", std::move(line))
            .variant("rect", std::move(rect))
            .variant("disk", std::move(disk));
    }();
    return spec;
}

const UnionSpec<Photometry>& photometry_spec() {
    static const auto spec = [] {
        auto generic = RecordSpec<PhotometryDto::Generic>::variant("PhotometryDto", "Generic")
                           .field("profile", &PhotometryDto::Generic::profile, json::required, read_profile)
                           .field("beamDeg", &PhotometryDto::Generic::beam_deg);
        auto file = RecordSpec<PhotometryDto::File>::variant("PhotometryDto", "File")
                        .field("format", &PhotometryDto::File::format, json::required, read_format)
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

const RecordSpec<LuminousDto>& luminous_spec() {
    static const auto spec = RecordSpec<LuminousDto>("LuminousDto")
                                 .field("diameterMm", &LuminousDto::diameter_mm, defaulted)
                                 .field("lengthMm", &LuminousDto::length_mm, defaulted)
                                 .field("widthMm", &LuminousDto::width_mm, defaulted);
    return spec;
}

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

json::Status read_json(json::In& in, TableDto& out) { return table_spec().read(in, out); }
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
