/*
 * Appends JSON tokens to one growing string, with a single flag deciding where commas go. A value,
 * key or opening bracket first writes a comma if the flag is set; a finished value or closing
 * bracket sets it, while a key or opening bracket clears it. No nesting stack is kept, so the
 * caller must pair brackets and give each key one value.
 */
#include "json/writer.h"

#include <utility>

#include "json/number.h"

namespace oreth::json {

void write_string(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        // Flushes the plain run before the escape: for a"b this appends a at index 1, and the
        // append after the loop adds b.
        out.append(s.data() + start, i - start);
        start = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xf];
        }
    }
    out.append(s.data() + start, s.size() - start);
    out += '"';
}

Writer& Writer::null() {
    comma();
    out_ += "null";
    need_comma_ = true;
    return *this;
}

Writer& Writer::boolean(bool v) {
    comma();
    out_ += v ? "true" : "false";
    need_comma_ = true;
    return *this;
}

Writer& Writer::number(double v) {
    comma();
    write_double(out_, v);
    need_comma_ = true;
    return *this;
}

Writer& Writer::number(std::optional<double> v) {
    if (!v) return null();
    return number(*v);
}

Writer& Writer::unsigned_int(std::uint64_t v) {
    comma();
    write_unsigned(out_, v);
    need_comma_ = true;
    return *this;
}

Writer& Writer::signed_int(std::int64_t v) {
    comma();
    write_signed(out_, v);
    need_comma_ = true;
    return *this;
}

Writer& Writer::string(std::string_view s) {
    comma();
    write_string(out_, s);
    need_comma_ = true;
    return *this;
}

Writer& Writer::raw(std::string_view json) {
    comma();
    // The text is neither parsed nor escaped, so the caller must pass exactly one complete value.
    out_ += json;
    need_comma_ = true;
    return *this;
}

Writer& Writer::begin_object() {
    comma();
    out_ += '{';
    need_comma_ = false;
    return *this;
}

Writer& Writer::key(std::string_view k) {
    comma();
    write_string(out_, k);
    out_ += ':';
    need_comma_ = false;
    return *this;
}

Writer& Writer::end_object() {
    out_ += '}';
    need_comma_ = true;
    return *this;
}

Writer& Writer::begin_array() {
    comma();
    out_ += '[';
    need_comma_ = false;
    return *this;
}

Writer& Writer::end_array() {
    out_ += ']';
    need_comma_ = true;
    return *this;
}

std::string Writer::take() {
    std::string s = std::move(out_);
    // A moved-from string has unspecified contents, so clearing it guarantees an empty start.
    out_.clear();
    need_comma_ = false;
    return s;
}

}  // namespace oreth::json
