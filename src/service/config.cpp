/*
 * Reads the listening endpoint from two variables and falls back to loopback and the default port.
 * Values come through a Lookup, which can be the process environment or any other callable, then
 * pass a UTF-8 check, Unicode trimming and a strict parser for the host or port. The parsers
 * report failure as an empty optional, and read turns that into a message quoting the value. The
 * text functions go the other way and write an endpoint with a compressed IPv6 form. Nothing here
 * keeps state between calls.
 */
#include "service/config.h"

#include <array>
#include <cstdlib>
#include <vector>

namespace oreth::service::config {

namespace asio = boost::asio;

namespace {

/// Decodes the code point that starts at `i`; sets `len` to its byte count, 0 when malformed.
char32_t decode(std::string_view s, std::size_t i, std::size_t& len) noexcept {
    // The caller must pass i below s.size(). Success shows in len alone, since a returned 0 is
    // also the valid code point NUL.
    const auto b0 = static_cast<unsigned char>(s[i]);
    len = 0;
    if (b0 < 0x80) {
        len = 1;
        return b0;
    }
    std::size_t n = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // Lead bytes 0xC0 and 0xC1 could only start overlong forms, and those above 0xF4 only values
    // past 0x10FFFF, so they fall through to the malformed case.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Catches what the lead byte alone cannot: E0 80 80 decodes to 0, below the minimum 0x800 for
    // three bytes, and is refused as overlong. Surrogates are refused too.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    len = n;
    return cp;
}

// The code points with the Unicode White_Space property.
bool is_white_space(char32_t c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

int hex_digit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// Appends the colon-separated groups of `s` to `out`; the last one may be a dotted IPv4 literal
/// (two groups) when `v4_tail` allows it. An empty text holds no group.
bool parse_groups(std::string_view s, bool v4_tail, std::vector<std::uint16_t>& out) {
    if (s.empty()) return true;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = s.find(':', start);
        const std::string_view part = s.substr(start, colon == std::string_view::npos ? s.npos : colon - start);
        const bool last = colon == std::string_view::npos;
        // An empty part comes from a leading, trailing or doubled colon; after a trailing colon,
        // start equals the size and substr gives an empty view.
        if (part.empty()) return false;
        if (last && v4_tail && part.find('.') != std::string_view::npos) {
            const auto v4 = parse_ipv4(part);
            if (!v4) return false;
            const auto b = v4->to_bytes();
            // Two bytes form one group, high byte first: 1 and 2 give 0x0102.
            out.push_back(static_cast<std::uint16_t>(b[0] << 8 | b[1]));
            out.push_back(static_cast<std::uint16_t>(b[2] << 8 | b[3]));
            return true;
        }
        // At most four hex digits keep the value within 0xFFFF, so the cast below loses nothing.
        if (part.size() > 4) return false;
        unsigned value = 0;
        for (char c : part) {
            const int d = hex_digit(c);
            if (d < 0) return false;
            value = value * 16 + static_cast<unsigned>(d);
        }
        out.push_back(static_cast<std::uint16_t>(value));
        if (last) return true;
        start = colon + 1;
    }
}

void append_hex(std::string& out, std::uint16_t v) {
    static constexpr char digits[] = "0123456789abcdef";
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
        const unsigned d = (v >> shift) & 0xF;
        // Leading zeros are skipped, but the last digit is always written: 0x00A0 gives "a0" and 0
        // gives "0".
        if (d != 0 || started || shift == 0) {
            out += digits[d];
            started = true;
        }
    }
}

/// Reads one variable: unset or not UTF-8 gives nothing; otherwise the raw value.
std::optional<std::string> raw(const Lookup& lookup, std::string_view name) {
    auto value = lookup(name);
    if (!value || !is_utf8(*value)) return std::nullopt;
    return value;
}

std::string invalid(std::string_view name, std::string_view value) {
    std::string m;
    // The 16 extra characters are the fixed text: two before the value and fourteen after it.
    m.reserve(name.size() + value.size() + 16);
    m.append(name).append("='").append(value).append("' is not valid");
    return m;
}

}  // namespace

Lookup process_environment() {
    return [](std::string_view name) -> std::optional<std::string> {
        // getenv needs a terminated string, which a string_view does not promise, hence the copy
        // of the name.
        const char* v = std::getenv(std::string(name).c_str());
        if (v == nullptr) return std::nullopt;
        return std::string(v);
    };
}

bool is_utf8(std::string_view bytes) noexcept {
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t len = 0;
        // Only the length matters here; a length of 0 also has to stop the loop, as i would no
        // longer advance.
        decode(bytes, i, len);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string_view trim_unicode(std::string_view text) noexcept {
    // begin at the text's size means that no content was found yet. One forward pass sets begin at
    // the first content and moves end past each later one: for "  a b " they end as 2 and 5,
    // giving "a b". Text of white space alone leaves begin above end or equal to it and gives an
    // empty view.
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 0;
        const char32_t c = decode(text, i, len);
        const bool malformed = len == 0;
        if (malformed) len = 1;  // a malformed byte counts as content
        if (malformed || !is_white_space(c)) {
            if (begin == text.size()) begin = i;
            end = i + len;
        }
        i += len;
    }
    if (begin >= end) return text.substr(0, 0);
    return text.substr(begin, end - begin);
}

std::optional<asio::ip::address_v4> parse_ipv4(std::string_view text) noexcept {
    asio::ip::address_v4::bytes_type bytes{};
    std::size_t part = 0;
    std::size_t i = 0;
    while (true) {
        const std::size_t start = i;
        unsigned value = 0;
        // Reads three digits at most, so a fourth one is left over and fails the test for a dot or
        // for the end of the text.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
            ++i;
        }
        const std::size_t digits = i - start;
        // A lone "0" is accepted, but "01" is not, which rules out any octal reading.
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return std::nullopt;
        bytes[part++] = static_cast<unsigned char>(value);
        if (part == 4) break;
        if (i >= text.size() || text[i] != '.') return std::nullopt;
        ++i;
    }
    if (i != text.size()) return std::nullopt;
    return asio::ip::address_v4(bytes);
}

std::optional<asio::ip::address_v6> parse_ipv6(std::string_view text) noexcept {
    // The vectors may throw when memory runs out, and this function is noexcept; such a failure is
    // reported like malformed text.
    try {
        std::vector<std::uint16_t> head;
        std::vector<std::uint16_t> tail;
        const std::size_t gap = text.find("::");
        if (gap == std::string_view::npos) {
            // Without a gap all eight groups must be written out, a dotted tail counting as two.
            if (!parse_groups(text, true, head) || head.size() != 8) return std::nullopt;
        } else {
            const std::string_view after = text.substr(gap + 2);
            if (after.find("::") != std::string_view::npos) return std::nullopt;
            // Refuses three colons in a row, which the search for a second "::" misses when only
            // one colon is left after the gap.
            if (!after.empty() && after.front() == ':') return std::nullopt;
            // A dotted IPv4 part may only end the whole address, so it is not allowed before the
            // gap.
            if (!parse_groups(text.substr(0, gap), false, head) || !parse_groups(after, true, tail)) return std::nullopt;
            // "::" stands for at least one zero group.
            if (head.size() + tail.size() > 7) return std::nullopt;
        }
        asio::ip::address_v6::bytes_type bytes{};
        auto put = [&bytes](std::size_t group, std::uint16_t v) {
            bytes[2 * group] = static_cast<unsigned char>(v >> 8);
            bytes[2 * group + 1] = static_cast<unsigned char>(v & 0xFF);
        };
        for (std::size_t g = 0; g < head.size(); ++g) put(g, head[g]);
        // The tail is aligned to the end and the zeros between stay from the initialisation: one
        // head group and two tail groups land in groups 0, 6 and 7.
        for (std::size_t g = 0; g < tail.size(); ++g) put(8 - tail.size() + g, tail[g]);
        return asio::ip::address_v6(bytes, 0);
    } catch (...) {
        return std::nullopt;
    }
}

// Accepts address literals only; a name such as localhost is not resolved and gives nothing.
std::optional<asio::ip::address> parse_host(std::string_view text) noexcept {
    if (auto v4 = parse_ipv4(text)) return asio::ip::address(*v4);
    if (auto v6 = parse_ipv6(text)) return asio::ip::address(*v6);
    return std::nullopt;
}

std::optional<std::uint16_t> parse_port(std::string_view text) noexcept {
    // One leading plus is accepted, but a plus alone is not. Leading zeros are fine, so "0080"
    // reads as 80, and so is port 0.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Tested after each digit, so the value cannot overflow however long the text is.
        if (value > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::string ipv6_text(const asio::ip::address_v6& address) {
    const auto b = address.to_bytes();
    std::array<std::uint16_t, 8> g{};
    for (std::size_t i = 0; i < 8; ++i) g[i] = static_cast<std::uint16_t>(b[2 * i] << 8 | b[2 * i + 1]);
    std::string out;
    // IPv4-mapped addresses keep their last four bytes in dotted decimal.
    if (g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0 && g[4] == 0 && g[5] == 0xFFFF) {
        out = "::ffff:";
        for (std::size_t i = 12; i < 16; ++i) {
            if (i > 12) out += '.';
            out += std::to_string(static_cast<unsigned>(b[i]));
        }
        return out;
    }
    std::size_t best_start = 0, best_len = 0;
    for (std::size_t i = 0; i < 8;) {
        if (g[i] != 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < 8 && g[j] == 0) ++j;
        // The strict comparison keeps the first of several equally long zero runs.
        if (j - i > best_len) best_start = i, best_len = j - i;
        i = j;
    }
    // A single zero group is written as 0; only two or more are shortened to "::".
    if (best_len < 2) best_len = 0;
    for (std::size_t i = 0; i < 8;) {
        if (best_len != 0 && i == best_start) {
            out += "::";
            i += best_len;
            continue;
        }
        // After "::" no further colon is needed. Groups 1, six zeros and 2 give "1", then "1::",
        // then "1::2".
        if (!out.empty() && out.back() != ':') out += ':';
        append_hex(out, g[i]);
        ++i;
    }
    return out;
}

std::string endpoint_text(const asio::ip::tcp::endpoint& endpoint) {
    const auto a = endpoint.address();
    std::string out;
    if (a.is_v4()) {
        out = a.to_v4().to_string();
    } else {
        // The brackets keep the address's own colons apart from the one before the port.
        out.append("[").append(ipv6_text(a.to_v6())).append("]");
    }
    out.append(":").append(std::to_string(endpoint.port()));
    return out;
}

// An unset variable, or one that is not UTF-8, keeps its default, while a value that is set but
// blank or unreadable is an error. The host is checked first, so when both are wrong only the host
// is reported. The message quotes the value as it was before trimming.
base::Result<asio::ip::tcp::endpoint, std::string> read(const Lookup& lookup) {
    asio::ip::address host = asio::ip::address_v4::loopback();
    if (auto value = raw(lookup, host_variable)) {
        const auto parsed = parse_host(trim_unicode(*value));
        if (!parsed) return base::Err{invalid(host_variable, *value)};
        host = *parsed;
    }
    std::uint16_t port = default_port;
    if (auto value = raw(lookup, port_variable)) {
        const auto parsed = parse_port(trim_unicode(*value));
        if (!parsed) return base::Err{invalid(port_variable, *value)};
        port = *parsed;
    }
    return asio::ip::tcp::endpoint(host, port);
}

}  // namespace oreth::service::config
