#pragma once

// The plan of a floor (walls, openings, columns, fixed items) and the furniture option of the
// document requests. Plan records skip keys they do not name; `FurnitureOption` rejects them.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/read.h"
#include "space/room_dto.h"

namespace oreth::document {

/// The curvature of a wall: the signed sagitta of its arc over the chord from "a" to "b", mm.
struct DocArc {
    double sagitta_mm = 0.0;

    /// Reads null (none) or an arc {"sagittaMm"} / [sagittaMm].
    [[nodiscard]] static json::Result<std::optional<DocArc>> deserialize(json::In& in);

    friend bool operator==(const DocArc&, const DocArc&) = default;
};

/// One plan wall: its centre line from `a` to `b` (mm), its thickness and optional arc.
struct DocWall {
    std::string id;
    space::PointMm a;
    space::PointMm b;
    double thickness_mm = 0.0;
    std::optional<DocArc> arc;

    /// Reads a list of walls.
    [[nodiscard]] static json::Result<std::vector<DocWall>> deserialize_vec(json::In& in);

    friend bool operator==(const DocWall&, const DocWall&) = default;
};

/// One opening cut into the wall `wall_id`, spanning `offset_mm` to `offset_mm + width_mm` from
/// the wall's end "a", between `sill_mm` and `head_mm` above the floor.
struct DocOpening {
    std::string id;
    std::string wall_id;
    std::optional<std::string> kind;
    double offset_mm = 0.0;
    double width_mm = 0.0;
    double sill_mm = 0.0;
    double head_mm = 0.0;

    /// Reads a list of openings.
    [[nodiscard]] static json::Result<std::vector<DocOpening>> deserialize_vec(json::In& in);

    friend bool operator==(const DocOpening&, const DocOpening&) = default;
};

/// One column: the corners of its cross-section, mm; the id is empty when not given.
struct DocColumn {
    std::string id;
    std::vector<space::PointMm> outline;

    /// Reads a list of columns.
    [[nodiscard]] static json::Result<std::vector<DocColumn>> deserialize_vec(json::In& in);

    friend bool operator==(const DocColumn&, const DocColumn&) = default;
};

/// One fixed item of the plan: its footprint (mm), optional height, kind word and label.
struct DocFixedItem {
    std::string id;
    std::optional<std::string> kind;
    std::vector<space::PointMm> outline;
    std::optional<double> height_mm;
    std::optional<std::string> label;

    /// Reads a list of fixed items.
    [[nodiscard]] static json::Result<std::vector<DocFixedItem>> deserialize_vec(json::In& in);

    friend bool operator==(const DocFixedItem&, const DocFixedItem&) = default;
};

/// The plan of one floor; every list empty when not given.
struct DocPlan {
    std::vector<DocWall> walls;
    std::vector<DocOpening> openings;
    std::vector<DocColumn> columns;
    std::vector<DocFixedItem> fixed_items;

    /// Reads a plan {"walls", "openings", "columns", "fixedItems"} or its array form.
    [[nodiscard]] static json::Result<DocPlan> deserialize(json::In& in);

    friend bool operator==(const DocPlan&, const DocPlan&) = default;
};

/// Whether the floor's furniture enters a space request: the reflectance of the furniture block
/// and the own reflectance of pieces by furniture id (ordered by key, compared byte for byte).
struct FurnitureOption {
    double reflectance = 0.0;
    std::map<std::string, double> items;

    /// Reads null (none) or {"reflectance", "items"}; unknown keys rejected, "reflectance" required.
    [[nodiscard]] static json::Result<std::optional<FurnitureOption>> deserialize(json::In& in);

    friend bool operator==(const FurnitureOption&, const FurnitureOption&) = default;
};

json::Status read_json(json::In& in, DocArc& out);
json::Status read_json(json::In& in, DocWall& out);
json::Status read_json(json::In& in, DocOpening& out);
json::Status read_json(json::In& in, DocColumn& out);
json::Status read_json(json::In& in, DocFixedItem& out);
json::Status read_json(json::In& in, DocPlan& out);
json::Status read_json(json::In& in, FurnitureOption& out);

}  // namespace oreth::document
