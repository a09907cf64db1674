#pragma once

#include <string_view>

#include "json/error.h"
#include "json/read.h"
#include "montecarlo/answer.h"
#include "space/request.h"

namespace oreth::montecarlo {

/// The body of POST "/v1/oreth/montecarlo": {"space": SpaceRequest, "montecarlo": MonteCarloDto},
/// "montecarlo" optional (absent means every default; null is an error), no other key; also an
/// array of the two in that order.
struct MonteCarloRequest {
    space::SpaceRequest space;
    MonteCarloDto montecarlo;
};

/// Reads a `MonteCarloRequest` (object or array form); fails with the reader's shape error.
json::Status read_json(json::In& in, MonteCarloRequest& out);

/// Reads a whole body as one `MonteCarloRequest` followed only by white space.
[[nodiscard]] json::Result<MonteCarloRequest> read_montecarlo_request(std::string_view text);

}  // namespace oreth::montecarlo
