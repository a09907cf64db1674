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

/// The calculation options of a floor request: the common ones of `DocOptions` (without its
/// explicit points and surface maps), Monte Carlo options, and the ids of plan openings to
/// treat as closed. Same defaults.
struct FloorOptions : CommonOptions {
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
