#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace oreth::json {

/// Appends `s` as a JSON string: quotation mark and backslash escaped with a backslash;
/// backspace, form feed, line feed, carriage return and tab as \b \f \n \r \t; every other byte
/// below 0x20 as \u00XX (lower-case hex); everything else, the solidus and UTF-8 included, as is.
void write_string(std::string& out, std::string_view s);

/// Compact JSON writer into a string (no whitespace). Commas are placed by the writer: after
/// `key`, write exactly one value; inside arrays, write values one after another.
///
///     json::Writer w;
///     w.begin_object().key("x").number(1.0).key("ids").begin_array().unsigned_int(3).end_array().end_object();
///     // w.str() == R"({"x":1.0,"ids":[3]})"
class Writer {
public:
    Writer() = default;
    explicit Writer(std::size_t reserve) { out_.reserve(reserve); }

    /// `null`.
    Writer& null();
    /// `true` or `false`.
    Writer& boolean(bool v);
    /// A double (see `write_double`: shortest round-trip digits, ".0" when integral, null when
    /// not finite).
    Writer& number(double v);
    /// An optional double: null when absent.
    Writer& number(std::optional<double> v);
    /// An integer in decimal.
    Writer& unsigned_int(std::uint64_t v);
    Writer& signed_int(std::int64_t v);
    /// A string, escaped as `write_string` says.
    Writer& string(std::string_view s);
    /// Already written JSON text, spliced in as one value.
    Writer& raw(std::string_view json);

    /// Opens an object; members follow as `key` and one value each.
    Writer& begin_object();
    /// The key of the next member; the member's value follows.
    Writer& key(std::string_view k);
    /// Closes the innermost object.
    Writer& end_object();
    /// Opens an array; its values follow one after another.
    Writer& begin_array();
    /// Closes the innermost array.
    Writer& end_array();

    /// Shorthands for one member: key and value.
    Writer& member(std::string_view k, double v) { return key(k).number(v); }
    Writer& member(std::string_view k, std::optional<double> v) { return key(k).number(v); }
    Writer& member(std::string_view k, bool v) { return key(k).boolean(v); }
    Writer& member(std::string_view k, std::string_view v) { return key(k).string(v); }
    Writer& member(std::string_view k, const char* v) { return key(k).string(v); }
    Writer& member_unsigned(std::string_view k, std::uint64_t v) { return key(k).unsigned_int(v); }
    Writer& member_signed(std::string_view k, std::int64_t v) { return key(k).signed_int(v); }
    Writer& member_null(std::string_view k) { return key(k).null(); }
    /// `k` with an array of the texts as strings, in order.
    Writer& member_strings(std::string_view k, std::span<const std::string> texts) {
        key(k).begin_array();
        for (const std::string& t : texts) string(t);
        return end_array();
    }

    /// The text written so far.
    [[nodiscard]] const std::string& str() const { return out_; }
    /// Hands over the text written so far and starts empty.
    [[nodiscard]] std::string take();

private:
    void comma() {
        if (need_comma_) out_ += ',';
    }

    std::string out_;
    bool need_comma_ = false;
};

}  // namespace oreth::json
