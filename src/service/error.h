#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/error.h"
#include "photometry/error.h"
#include "service/response.h"
#include "space/error.h"

namespace oreth::service {

/// An error answer: HTTP status, machine-readable code, the offending input's path or file field,
/// the 1-based line of the request body or photometric file, and an English message.
struct ApiError {
    std::uint16_t status = 500;
    std::string code;
    std::optional<std::string> field;
    std::optional<std::uint64_t> line;
    std::string message;

    /// A JSON reading failure of a request body: 400 "invalid_json", no field, the line at which
    /// reading stopped, and the reader's complete message (description and position).
    static ApiError json(const json::Error& error);
    /// An input error: code and status by its kind (422, or 500 for the numeric kind), its field
    /// and message, and the carried photometric line for the photometry kind.
    static ApiError from(space::InputError error);
    /// A photometry error met by a photometry route: 422, its kind's code, its own field, line and
    /// message.
    static ApiError photometry(const photometry::PhotometryError& error);
    /// An unexpected fault: 500 "internal", no field, no line.
    static ApiError internal(std::string message);

    /// The compact error body {"error":{"code":..,"field":..,"line":..,"message":..}}.
    [[nodiscard]] std::string body() const;
    /// The answer: this status, "content-type" "application/json" and the error body.
    [[nodiscard]] Response into_response() const;

    friend bool operator==(const ApiError&, const ApiError&) = default;
};

}  // namespace oreth::service
