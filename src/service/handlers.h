#pragma once

#include <string_view>

#include "service/response.h"

namespace oreth::service::handlers {

/// The service version reported by the health route.
inline constexpr std::string_view version = "0.1.0";

/// The health answer: 200, "application/json",
/// {"service":"oreth","status":"ok","version":"0.1.0"}.
[[nodiscard]] Response health();

}  // namespace oreth::service::handlers
