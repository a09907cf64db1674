#pragma once

#include <string>
#include <string_view>

#include "service/response.h"

namespace oreth::service::handlers {

/// The service version reported by the health route.
inline constexpr std::string_view version = "0.1.0";

/// The health answer: 200, "application/json",
/// {"service":"oreth","status":"ok","version":"0.1.0"}.
[[nodiscard]] Response health();

/// POST "/v1/photometry/parse": reads a `ParseRequest`, parses the file text and answers its
/// `ParseResponse` (200), 400 "invalid_json" for a body that does not read, or 422 with the
/// photometry error of a file that does not parse.
[[nodiscard]] Response photometry_parse(std::string_view body);

/// POST "/v1/photometry/generic": reads a `GenericRequest`, checks the lumens (422 "range" at
/// "lumens" unless finite and > 0), generates the profile and answers its `GenericResponse`
/// (200), 400 "invalid_json", or 422 with the generator's photometry error.
[[nodiscard]] Response photometry_generic(std::string_view body);

/// A 200 answer of the photometry routes: the JSON body and the fixed headers "content-type"
/// "application/json", "x-oreth-cache" "miss" and "server-timing" "oreth;dur=0.00".
[[nodiscard]] Response photometry_answer(std::string body);

}  // namespace oreth::service::handlers
