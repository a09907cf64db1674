#pragma once

// The body of the floor route: a project document, the floor to compute, the photometric file
// texts it refers to and the floor options. Both records reject keys they do not name.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/doc.h"
#include "document/plan.h"
#include "json/read.h"
#include "montecarlo/answer.h"
#include "space/request.h"

namespace oreth::document {

/// The calculation options of a floor request: those of `DocOptions` less the explicit points
/// and the surface maps, plus the ids of plan openings to treat as closed. Same defaults.
struct FloorOptions {
    bool interreflections = true;
    double border_mm = 0.0;
    std::optional<double> patch_mm;
    std::optional<space::WallBandDto> wall_band;
    double tolerance = 1e-6;
    std::uint64_t max_iterations = 500;
    std::optional<double> display_mm = 100.0;  ///< an explicit null gives none
    std::optional<FurnitureOption> furniture;
    FixedOption fixed_items;
    std::map<std::string, double> walls;  ///< plan wall id to reflectance
    std::optional<space::MaintenanceDto> maintenance;
    bool glare = false;
    std::optional<montecarlo::MonteCarloDto> montecarlo;
    std::vector<std::string> closed;  ///< ids of plan openings that join no spaces

    /// Reads the options (object with strict keys, or array in key order).
    [[nodiscard]] static json::Result<FloorOptions> deserialize(json::In& in);

    /// The document options every space of the floor is adapted with: each shared member
    /// copied (maps deep), no points, no map options, no Monte Carlo options. Cannot fail.
    [[nodiscard]] DocOptions doc_options() const;

    friend bool operator==(const FloorOptions&, const FloorOptions&) = default;
};

/// The floor route's request.
struct FloorRequest {
    ProjectDoc doc;
    std::string floor_id;
    std::map<std::string, std::string> files;  ///< file id to photometric file text
    FloorOptions options;

    /// Reads {"doc", "floorId", "files", "options"} or its array form (at least two values).
    [[nodiscard]] static json::Result<FloorRequest> deserialize(json::In& in);

    friend bool operator==(const FloorRequest&, const FloorRequest&) = default;
};

json::Status read_json(json::In& in, FloorOptions& out);
json::Status read_json(json::In& in, FloorRequest& out);

/// Reads a whole body as one `FloorRequest` followed only by whitespace. Every failure is the
/// reader's error (message, line, column); no partial request is returned.
[[nodiscard]] json::Result<FloorRequest> read_floor_request(std::string_view text);

}  // namespace oreth::document
