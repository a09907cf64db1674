/*
 * Maps the JSON of the room part of a request to its records. Each record has one table of keys
 * and members, built on first use and then shared by every read. A static `deserialize` function
 * calls `read_as`, which reaches the `read_json` overload of the record, and that overload hands
 * the reader to the table; nested records and lists come back through the same overloads. Values
 * such as negative sizes are not judged here, since `space::room` checks the ranges.
 */
#include "space/room_dto.h"

#include "json/record.h"

namespace oreth::space {

namespace {

using json::defaulted;
using json::read_as;
using json::RecordSpec;

// Skipping unknown keys applies to the point alone. In an obstacle, an outline point
// {"x":1,"y":2,"z":3} is accepted, while an extra key beside "outline" is rejected by the
// obstacle's own table.
const RecordSpec<PointMm>& point_mm_spec() {
    // A function-local static is initialised once, even with concurrent first calls, and does not
    // depend on the order in which other globals are set up. The order of the `field` calls is
    // part of the input format, because the array form is read by position; the same holds for the
    // tables below.
    static const auto spec = RecordSpec<PointMm>("PointMm", json::Unknown::skip)
                                 .field("x", &PointMm::x)
                                 .field("y", &PointMm::y);
    return spec;
}

// Here z is required and unknown keys are rejected, so a plan point and a calculation point are
// not interchangeable although both have x and y.
const RecordSpec<PointDto>& point_dto_spec() {
    static const auto spec = RecordSpec<PointDto>("PointDto")
                                 .field("x", &PointDto::x)
                                 .field("y", &PointDto::y)
                                 .field("z", &PointDto::z);
    return spec;
}

const RecordSpec<DropDto>& drop_spec() {
    static const auto spec = RecordSpec<DropDto>("DropDto")
                                 .field("mm", &DropDto::mm)
                                 .field("openings", &DropDto::openings);
    return spec;
}

const RecordSpec<CovePocketDto>& cove_pocket_spec() {
    static const auto spec = RecordSpec<CovePocketDto>("CovePocketDto")
                                 .field("dropMm", &CovePocketDto::drop_mm)
                                 .field("depthMm", &CovePocketDto::depth_mm);
    return spec;
}

const RecordSpec<ApertureDto>& aperture_spec() {
    static const auto spec = RecordSpec<ApertureDto>("ApertureDto")
                                 .field("edge", &ApertureDto::edge)
                                 .field("fromMm", &ApertureDto::from_mm)
                                 .field("toMm", &ApertureDto::to_mm)
                                 .field("sillMm", &ApertureDto::sill_mm)
                                 .field("headMm", &ApertureDto::head_mm);
    return spec;
}

const RecordSpec<SizeDto>& size_spec() {
    static const auto spec = RecordSpec<SizeDto>("SizeDto")
                                 .field("w", &SizeDto::w)
                                 .field("d", &SizeDto::d)
                                 .field("h", &SizeDto::h);
    return spec;
}

// In the array form the optional entries keep their places, with null for an absent optional:
// [null, [2000,1000], 90, [1200,600,750], null, null] is an unnamed box turned by 90° without a
// mount height or reflectance of its own.
const RecordSpec<BoxDto>& box_spec() {
    static const auto spec = RecordSpec<BoxDto>("BoxDto")
                                 .field("id", &BoxDto::id, defaulted)
                                 .field("position", &BoxDto::position)
                                 .field("rotationDeg", &BoxDto::rotation_deg, defaulted)
                                 .field("size", &BoxDto::size)
                                 .field("mountMm", &BoxDto::mount_mm, defaulted)
                                 .field("reflectance", &BoxDto::reflectance, defaulted);
    return spec;
}

// Neither key is marked as defaulted, so a block without furniture still has to give an empty
// "items" list; leaving out the whole block is a separate case, handled by the optional reader.
const RecordSpec<FurnitureDto>& furniture_spec() {
    static const auto spec = RecordSpec<FurnitureDto>("FurnitureDto")
                                 .field("reflectance", &FurnitureDto::reflectance)
                                 .field("items", &FurnitureDto::items);
    return spec;
}

// Only the outline is required. No height is read, since an obstacle reaches the ceiling.
const RecordSpec<ObstacleDto>& obstacle_spec() {
    static const auto spec = RecordSpec<ObstacleDto>("ObstacleDto")
                                 .field("id", &ObstacleDto::id, defaulted)
                                 .field("name", &ObstacleDto::name, defaulted)
                                 .field("outline", &ObstacleDto::outline);
    return spec;
}

// "mountMm" may be left out but stands between two required keys, so moving it would change the
// meaning of every array that has been written by position.
const RecordSpec<FixedDto>& fixed_spec() {
    static const auto spec = RecordSpec<FixedDto>("FixedDto")
                                 .field("id", &FixedDto::id, defaulted)
                                 .field("name", &FixedDto::name, defaulted)
                                 .field("outline", &FixedDto::outline)
                                 .field("heightMm", &FixedDto::height_mm)
                                 .field("mountMm", &FixedDto::mount_mm, defaulted)
                                 .field("reflectance", &FixedDto::reflectance);
    return spec;
}

}  // namespace

// These overloads must stay in the namespace of the records, outside the unnamed one, to match the
// header's declarations. A new record needs its table, its overload here and a declaration there.
json::Status read_json(json::In& in, PointMm& out) { return point_mm_spec().read(in, out); }
json::Status read_json(json::In& in, PointDto& out) { return point_dto_spec().read(in, out); }
json::Status read_json(json::In& in, DropDto& out) { return drop_spec().read(in, out); }
json::Status read_json(json::In& in, CovePocketDto& out) { return cove_pocket_spec().read(in, out); }
json::Status read_json(json::In& in, ApertureDto& out) { return aperture_spec().read(in, out); }
json::Status read_json(json::In& in, SizeDto& out) { return size_spec().read(in, out); }
json::Status read_json(json::In& in, BoxDto& out) { return box_spec().read(in, out); }
json::Status read_json(json::In& in, FurnitureDto& out) { return furniture_spec().read(in, out); }
json::Status read_json(json::In& in, ObstacleDto& out) { return obstacle_spec().read(in, out); }
json::Status read_json(json::In& in, FixedDto& out) { return fixed_spec().read(in, out); }

json::Result<PointMm> PointMm::deserialize(json::In& in) { return read_as<PointMm>(in); }

json::Result<std::vector<PointMm>> PointMm::deserialize_content(json::In& buffered) {
    // A buffered record's array form reports surplus elements by count rather than as trailing
    // characters; the record reader does that for every buffered value.
    return read_as<std::vector<PointMm>>(buffered);
}

// Writes x before y, the order the point table uses, so the output reads back through
// `deserialize` as long as both numbers are finite.
void PointMm::serialize(const PointMm& point, json::Writer& out) {
    out.begin_object().member("x", point.x).member("y", point.y).end_object();
}

json::Result<std::vector<PointDto>> PointDto::deserialize_vec(json::In& in) {
    return read_as<std::vector<PointDto>>(in);
}
// The optional form tells null apart from a record: null gives an empty optional, while an object
// or array must satisfy the whole table. The other `deserialize_option` functions work the same
// way.
json::Result<std::optional<DropDto>> DropDto::deserialize_option(json::In& in) {
    return read_as<std::optional<DropDto>>(in);
}
json::Result<std::optional<CovePocketDto>> CovePocketDto::deserialize_option(json::In& in) {
    return read_as<std::optional<CovePocketDto>>(in);
}
json::Result<std::vector<ApertureDto>> ApertureDto::deserialize_vec(json::In& in) {
    return read_as<std::vector<ApertureDto>>(in);
}
json::Result<SizeDto> SizeDto::deserialize(json::In& in) { return read_as<SizeDto>(in); }
json::Result<std::vector<BoxDto>> BoxDto::deserialize_vec(json::In& in) { return read_as<std::vector<BoxDto>>(in); }
json::Result<std::optional<FurnitureDto>> FurnitureDto::deserialize_option(json::In& in) {
    return read_as<std::optional<FurnitureDto>>(in);
}
json::Result<std::vector<ObstacleDto>> ObstacleDto::deserialize_vec(json::In& in) {
    return read_as<std::vector<ObstacleDto>>(in);
}
// One malformed item fails the whole list; no partial list is returned.
json::Result<std::vector<FixedDto>> FixedDto::deserialize_vec(json::In& in) {
    return read_as<std::vector<FixedDto>>(in);
}

}  // namespace oreth::space
