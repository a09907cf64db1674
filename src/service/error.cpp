#include "service/error.h"

namespace oreth::service {

namespace {

void append_string(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

}  // namespace

ApiError ApiError::json(std::uint64_t line, std::string message) {
    return ApiError{400, "invalid_json", std::nullopt, line, std::move(message)};
}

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

std::string ApiError::body() const {
    std::string out;
    out.reserve(128);
    out += "{\"error\":{\"code\":";
    append_string(out, code);
    out += ",\"field\":";
    if (field) append_string(out, *field);
    else out += "null";
    out += ",\"line\":";
    if (line) out += std::to_string(*line);
    else out += "null";
    out += ",\"message\":";
    append_string(out, message);
    out += "}}";
    return out;
}

Response ApiError::into_response() const { return json_response(status, body()); }

}  // namespace oreth::service
