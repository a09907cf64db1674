/*
 * Builds HTTP responses and looks after their header list, in which `set` keeps one entry per
 * exactly matching name.
 */
#include "service/response.h"

#include <algorithm>

namespace oreth::service {

// Replacing a header moves it to the end of the list.
void Response::set(std::string_view name, std::string value) {
    std::erase_if(headers, [name](const auto& h) { return h.first == name; });
    headers.emplace_back(std::string(name), std::move(value));
}

// The pointer refers into `headers`, so a later `set` may invalidate it.
const std::string* Response::header(std::string_view name) const noexcept {
    for (const auto& h : headers)
        if (h.first == name) return &h.second;
    return nullptr;
}

Response empty_response(unsigned status) {
    Response r;
    r.status = status;
    return r;
}

Response text_response(unsigned status, std::string body) {
    Response r;
    r.status = status;
    r.set("content-type", "text/plain; charset=utf-8");
    r.body = std::move(body);
    return r;
}

Response json_response(unsigned status, std::string body) {
    Response r;
    r.status = status;
    r.set("content-type", "application/json");
    r.body = std::move(body);
    return r;
}

// Rejects control characters such as CR and LF but accepts an empty value. Without the unsigned
// cast, bytes from 0x80 up would be negative where `char` is signed and fail the range test.
bool is_header_value(std::string_view value) noexcept {
    return std::all_of(value.begin(), value.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c == '\t' || (c >= 0x20 && c != 0x7F);
    });
}

}  // namespace oreth::service
