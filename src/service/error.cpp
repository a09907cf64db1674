/*
 * Brings failures of JSON reading, input checks, photometry and unexpected faults into one error
 * value, then turns that value into an HTTP answer. The factories choose status and code, `body`
 * writes the JSON, and `into_response` joins the two.
 */
#include "service/error.h"

#include "json/writer.h"

namespace oreth::service {


ApiError ApiError::json(const json::Error& error) {
    return ApiError{400, "invalid_json", std::nullopt, error.line, error.to_string()};
}

// Braced initialisers run left to right, so status and code are read before `field` and `message`
// are moved out. Keep that order when adding a member.
ApiError ApiError::from(space::InputError error) {
    ApiError e{error.status(), std::string(error.code()), std::move(error.field), error.line(), std::move(error.message)};
    return e;
}

ApiError ApiError::photometry(const photometry::PhotometryError& error) {
    return ApiError{422, std::string(error.code()), error.field, error.line, error.message};
}

ApiError ApiError::internal(std::string message) {
    return ApiError{500, "internal", std::nullopt, std::nullopt, std::move(message)};
}

// A missing field or line is written as null, so a client finds the same four keys in every error.
// `write_string` supplies the quotes around its text.
std::string ApiError::body() const {
    std::string out;
    out.reserve(128);
    out += "{\"error\":{\"code\":";
    json::write_string(out, code);
    out += ",\"field\":";
    if (field) json::write_string(out, *field);
    else out += "null";
    out += ",\"line\":";
    if (line) out += std::to_string(*line);
    else out += "null";
    out += ",\"message\":";
    json::write_string(out, message);
    out += "}}";
    return out;
}

Response ApiError::into_response() const { return json_response(status, body()); }

}  // namespace oreth::service
