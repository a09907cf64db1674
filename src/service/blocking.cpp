/*
 * Words the internal errors for tasks that threw or were cancelled, escaping the exception's text
 * so that it stays on one line.
 */
#include "service/blocking.h"

namespace oreth::service {

ApiError Blocking::panicked(std::uint64_t task, std::optional<std::string_view> text) {
    std::string m = "task " + std::to_string(task) + " panicked";
    if (!text) return ApiError::internal(std::move(m));
    static constexpr char hex[] = "0123456789abcdef";
    m += " with message \"";
    for (char ch : *text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
        // characters below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': m += "\\\""; break;
            case '\\': m += "\\\\"; break;
            case '\'': m += "\\'"; break;
            case '\n': m += "\\n"; break;
            case '\r': m += "\\r"; break;
            case '\t': m += "\\t"; break;
            case '\0': m += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    m += "\\u{";
                    if (c >= 0x10) m += hex[c >> 4];
                    m += hex[c & 0xF];
                    m += '}';
                } else {
                    m += ch;
                }
        }
    }
    m += '"';
    return ApiError::internal(std::move(m));
}

ApiError Blocking::cancelled(std::uint64_t task) {
    return ApiError::internal("task " + std::to_string(task) + " was cancelled");
}

}  // namespace oreth::service
