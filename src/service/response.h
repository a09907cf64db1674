#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace oreth::service {

/// An HTTP answer as a handler makes it: status, headers in the order set (names in lower case)
/// and body. The connection adds "content-length" and "connection" when it writes it.
struct Response {
    unsigned status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    /// Sets a header, replacing every earlier value of the same name; the name must be lower case.
    void set(std::string_view name, std::string value);
    /// The value of a header, or null when it is not set.
    [[nodiscard]] const std::string* header(std::string_view name) const noexcept;
};

/// An answer with an empty body and no header.
[[nodiscard]] Response empty_response(unsigned status);

/// An answer with a "text/plain; charset=utf-8" body.
[[nodiscard]] Response text_response(unsigned status, std::string body);

/// An answer with an "application/json" body.
[[nodiscard]] Response json_response(unsigned status, std::string body);

/// True when every byte is a tab or lies in 0x20-0xFF other than 0x7F (a valid header value).
[[nodiscard]] bool is_header_value(std::string_view value) noexcept;

}  // namespace oreth::service
