#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "json/read.h"

#include "space/light_dto.h"
#include "space/room_dto.h"

namespace oreth::space {

/// Reflectances of ceiling, walls and floor; `per_wall` gives one optional entry per outline edge.
struct ReflectanceDto {
    double ceiling = 0.0;
    double walls = 0.0;
    double floor = 0.0;
    std::optional<std::vector<std::optional<double>>> per_wall;

    /// Reads the reflectances {"ceiling", "walls", "floor", "perWall"}; strict keys.
    [[nodiscard]] static json::Result<ReflectanceDto> deserialize(json::In& in);

    friend bool operator==(const ReflectanceDto&, const ReflectanceDto&) = default;
};

/// The wall band: its lower and upper edge above the floor, millimetres.
struct WallBandDto {
    double bottom_mm = 0.0;
    double top_mm = 0.0;

    /// Reads null (none) or a wall band {"bottomMm", "topMm"}; strict keys.
    [[nodiscard]] static json::Result<std::optional<WallBandDto>> deserialize_option(json::In& in);

    friend bool operator==(const WallBandDto&, const WallBandDto&) = default;
};

/// The four factors behind the maintenance factor.
struct MaintenanceDto {
    double llmf = 0.0;
    double lsf = 0.0;
    double lmf = 0.0;
    double rsmf = 0.0;

    /// Reads null (none) or the factors {"llmf", "lsf", "lmf", "rsmf"}; strict keys.
    [[nodiscard]] static json::Result<std::optional<MaintenanceDto>> deserialize_option(json::In& in);

    friend bool operator==(const MaintenanceDto&, const MaintenanceDto&) = default;
};

/// The calculation settings of a space request.
struct SettingsDto {
    double work_plane_mm = 0.0;
    double maintenance_factor = 0.0;
    std::optional<double> grid_mm;
    double border_mm = 0.0;
    bool interreflections = true;
    std::optional<double> patch_mm;
    std::optional<WallBandDto> wall_band;
    double tolerance = 1e-6;
    std::uint64_t max_iterations = 500;
    std::optional<double> display_mm;
    std::optional<MaintenanceDto> maintenance;
    bool glare = false;

    /// Reads the settings; only "workPlaneMm" and "maintenanceFactor" are required, strict keys.
    [[nodiscard]] static json::Result<SettingsDto> deserialize(json::In& in);

    friend bool operator==(const SettingsDto&, const SettingsDto&) = default;
};

/// The request for the lighting of one space, as read from JSON (shape checked, values not yet).
struct SpaceRequest {
    std::vector<PointMm> outline;
    double ceiling_height_mm = 0.0;
    ReflectanceDto reflectance;
    std::vector<LightDto> lights;
    SettingsDto settings;
    std::optional<DropDto> ceiling_drop;
    std::optional<CovePocketDto> cove_pocket;
    std::vector<ApertureDto> apertures;
    std::optional<FurnitureDto> furniture;
    std::vector<ObstacleDto> obstacles;
    std::vector<PointDto> points;
    std::vector<FixedDto> fixed_items;

    /// Reads one request value (object with strict keys, or array in key order) and leaves the
    /// reader just after it. Only the shape is checked: values are judged at validation.
    [[nodiscard]] static json::Result<SpaceRequest> deserialize(json::In& in);
    /// An independent deep copy: every list, text and nested record in new storage, except the
    /// photometric file texts, which never change and are shared by every copy.
    [[nodiscard]] SpaceRequest clone() const { return *this; }

    friend bool operator==(const SpaceRequest&, const SpaceRequest&) = default;
};

json::Status read_json(json::In& in, ReflectanceDto& out);
json::Status read_json(json::In& in, WallBandDto& out);
json::Status read_json(json::In& in, MaintenanceDto& out);
json::Status read_json(json::In& in, SettingsDto& out);
json::Status read_json(json::In& in, SpaceRequest& out);

/// Reads a whole request text: exactly one `SpaceRequest` followed only by whitespace
/// ("trailing characters" otherwise). The error carries the reader's message, line and column.
[[nodiscard]] json::Result<SpaceRequest> read_request(std::string_view text);

}  // namespace oreth::space
