#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "photometry/dto.h"
#include "space/room_dto.h"
#include "space/shared_text.h"

namespace oreth::space {

/// A point source at the light's position.
struct ShapePoint {
    friend bool operator==(const ShapePoint&, const ShapePoint&) = default;
};

/// A line along a plan path in millimetres, optionally closed, optionally of some width.
struct ShapeLine {
    std::vector<PointMm> path;
    bool closed = false;
    std::optional<double> width_mm;
    friend bool operator==(const ShapeLine&, const ShapeLine&) = default;
};

/// A luminous rectangle: length along C0, width along C90, millimetres.
struct ShapeRect {
    double length_mm = 0.0;
    double width_mm = 0.0;
    friend bool operator==(const ShapeRect&, const ShapeRect&) = default;
};

/// A luminous disk of the given diameter in millimetres.
struct ShapeDisk {
    double diameter_mm = 0.0;
    friend bool operator==(const ShapeDisk&, const ShapeDisk&) = default;
};

/// Where and how a light emits: a tagged union keyed by "kind".
struct ShapeDto {
    using Point = ShapePoint;
    using Line = ShapeLine;
    using Rect = ShapeRect;
    using Disk = ShapeDisk;

    std::variant<Point, Line, Rect, Disk> value;

    /// Reads a shape tagged by "kind" ("point", "line", "rect", "disk"): an object whose other
    /// members are the body, or an array [kind, body values...]. Body keys the variant does not
    /// know are dropped; faults in the body are reported just after the shape's closing bracket.
    [[nodiscard]] static json::Result<ShapeDto> deserialize(json::In& in);

    friend bool operator==(const ShapeDto&, const ShapeDto&) = default;
};

/// A built-in distribution with its beam angle in degrees.
struct PhotometryGeneric {
    photometry::GenericProfile profile{};
    double beam_deg = 0.0;
    friend bool operator==(const PhotometryGeneric&, const PhotometryGeneric&) = default;
};

/// A whole photometric file sent as text. The text is shared, never copied, by every copy of the
/// record (a document's lights that use one file hold one text between them).
struct PhotometryFile {
    photometry::FileFormat format{};
    SharedText text;
    friend bool operator==(const PhotometryFile&, const PhotometryFile&) = default;
};

/// An explicit intensity table.
struct PhotometryTable {
    photometry::TableDto table;
    friend bool operator==(const PhotometryTable&, const PhotometryTable&) = default;
};

/// A light's intensity distribution: a tagged union keyed by "kind".
struct PhotometryDto {
    using Generic = PhotometryGeneric;
    using File = PhotometryFile;
    using Table = PhotometryTable;

    std::variant<Generic, File, Table> value;

    /// Reads a photometry tagged by "kind" ("generic", "file", "table"), as `ShapeDto::deserialize`.
    [[nodiscard]] static json::Result<PhotometryDto> deserialize(json::In& in);

    friend bool operator==(const PhotometryDto&, const PhotometryDto&) = default;
};

/// The size of a light's luminous opening in millimetres, for glare when the photometry has none.
struct LuminousDto {
    std::optional<double> diameter_mm;
    std::optional<double> length_mm;
    std::optional<double> width_mm;

    /// Reads null (none) or an object or array of up to the three sizes (null stands for absent);
    /// keys outside the three are rejected.
    [[nodiscard]] static json::Result<std::optional<LuminousDto>> deserialize_option(json::In& in);

    friend bool operator==(const LuminousDto&, const LuminousDto&) = default;
};

/// One luminaire of a space request, in the JSON's own units (millimetres, degrees, lumens, watts).
struct LightDto {
    std::string id;
    ShapeDto shape;
    std::optional<PointMm> position;
    double mounting_height_mm = 0.0;
    double rotation_deg = 0.0;
    double tilt_deg = 0.0;
    double dimming = 0.0;
    std::optional<double> lumens;
    PhotometryDto photometry;
    bool cove = false;
    std::optional<double> watts;
    std::optional<LuminousDto> luminous;

    /// Reads the "lights" list: each light an object with strict keys or an array in key order.
    [[nodiscard]] static json::Result<std::vector<LightDto>> deserialize_vec(json::In& in);

    friend bool operator==(const LightDto&, const LightDto&) = default;
};

json::Status read_json(json::In& in, ShapeDto& out);
json::Status read_json(json::In& in, PhotometryDto& out);
json::Status read_json(json::In& in, LuminousDto& out);
json::Status read_json(json::In& in, LightDto& out);

}  // namespace oreth::space
