#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/read.h"
#include "json/writer.h"

namespace oreth::space {

/// A plan point or vector in millimetres, {"x", "y"}. Keys outside the two are read and dropped.
struct PointMm {
    double x = 0.0;
    double y = 0.0;

    /// Reads a point: an object {"x", "y"} (other keys are read and dropped) or an array [x, y].
    [[nodiscard]] static json::Result<PointMm> deserialize(json::In& in);
    /// Reads a list of points from a buffered value (the path of a line light): as `deserialize`
    /// element by element, except that a point array longer than two fails with
    /// "invalid length {n}, expected 2 elements in sequence".
    [[nodiscard]] static json::Result<std::vector<PointMm>> deserialize_content(json::In& buffered);
    /// Writes {"x":x,"y":y} without whitespace; shortest round-trip numbers, null when not finite.
    static void serialize(const PointMm& point, json::Writer& out);

    friend bool operator==(const PointMm&, const PointMm&) = default;
};

/// An explicit calculation point {"x", "y", "z"} in millimetres, z above the floor.
struct PointDto {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    /// Reads a list of explicit points ("points"): each {"x", "y", "z"} or [x, y, z], strict keys.
    [[nodiscard]] static json::Result<std::vector<PointDto>> deserialize_vec(json::In& in);

    friend bool operator==(const PointDto&, const PointDto&) = default;
};

/// The false ceiling: how far it hangs below the ceiling and its raised openings.
struct DropDto {
    double mm = 0.0;
    std::vector<std::vector<PointMm>> openings;

    /// Reads null (none) or a false ceiling {"mm", "openings"}.
    [[nodiscard]] static json::Result<std::optional<DropDto>> deserialize_option(json::In& in);

    friend bool operator==(const DropDto&, const DropDto&) = default;
};

/// The pocket along the raised ceiling openings that houses cove lights.
struct CovePocketDto {
    double drop_mm = 0.0;
    double depth_mm = 0.0;

    /// Reads null (none) or a cove pocket {"dropMm", "depthMm"}.
    [[nodiscard]] static json::Result<std::optional<CovePocketDto>> deserialize_option(json::In& in);

    friend bool operator==(const CovePocketDto&, const CovePocketDto&) = default;
};

/// One wall opening on outline edge `edge` (corner edge to corner edge + 1, the last back to 0).
struct ApertureDto {
    std::uint64_t edge = 0;
    double from_mm = 0.0;
    double to_mm = 0.0;
    double sill_mm = 0.0;
    double head_mm = 0.0;

    /// Reads a list of wall openings ("apertures"); null is not a list.
    [[nodiscard]] static json::Result<std::vector<ApertureDto>> deserialize_vec(json::In& in);

    friend bool operator==(const ApertureDto&, const ApertureDto&) = default;
};

/// The dimensions of a furniture box in millimetres.
struct SizeDto {
    double w = 0.0;
    double d = 0.0;
    double h = 0.0;

    /// Reads a box size {"w", "d", "h"}.
    [[nodiscard]] static json::Result<SizeDto> deserialize(json::In& in);

    friend bool operator==(const SizeDto&, const SizeDto&) = default;
};

/// One furniture box: footprint centre, rotation, size, optional mount height and reflectance.
struct BoxDto {
    std::optional<std::string> id;
    PointMm position;
    double rotation_deg = 0.0;
    SizeDto size;
    std::optional<double> mount_mm;
    std::optional<double> reflectance;

    /// Reads a list of furniture boxes ("items").
    [[nodiscard]] static json::Result<std::vector<BoxDto>> deserialize_vec(json::In& in);

    friend bool operator==(const BoxDto&, const BoxDto&) = default;
};

/// The furniture of a space: a shared reflectance and the boxes.
struct FurnitureDto {
    double reflectance = 0.0;
    std::vector<BoxDto> items;

    /// Reads null (none) or a furniture block {"reflectance", "items"}.
    [[nodiscard]] static json::Result<std::optional<FurnitureDto>> deserialize_option(json::In& in);

    friend bool operator==(const FurnitureDto&, const FurnitureDto&) = default;
};

/// A pillar or an inner room: an outline that rises to the ceiling.
struct ObstacleDto {
    std::optional<std::string> id;
    std::optional<std::string> name;
    std::vector<PointMm> outline;

    /// Reads a list of obstacles ("obstacles").
    [[nodiscard]] static json::Result<std::vector<ObstacleDto>> deserialize_vec(json::In& in);

    friend bool operator==(const ObstacleDto&, const ObstacleDto&) = default;
};

/// A fixed item standing on the floor or mounted above it.
struct FixedDto {
    std::optional<std::string> id;
    std::optional<std::string> name;
    std::vector<PointMm> outline;
    double height_mm = 0.0;
    std::optional<double> mount_mm;
    double reflectance = 0.0;

    /// Reads a list of fixed items ("fixedItems").
    [[nodiscard]] static json::Result<std::vector<FixedDto>> deserialize_vec(json::In& in);

    friend bool operator==(const FixedDto&, const FixedDto&) = default;
};

// Record readers, found by argument-dependent lookup from the generic readers of lists and
// optional values. Each reads the object form or the array form in key order; every record but
// `PointMm` rejects keys outside its table.
json::Status read_json(json::In& in, PointMm& out);
json::Status read_json(json::In& in, PointDto& out);
json::Status read_json(json::In& in, DropDto& out);
json::Status read_json(json::In& in, CovePocketDto& out);
json::Status read_json(json::In& in, ApertureDto& out);
json::Status read_json(json::In& in, SizeDto& out);
json::Status read_json(json::In& in, BoxDto& out);
json::Status read_json(json::In& in, FurnitureDto& out);
json::Status read_json(json::In& in, ObstacleDto& out);
json::Status read_json(json::In& in, FixedDto& out);

}  // namespace oreth::space
