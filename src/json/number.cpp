/*
 * Turns numbers into text, for messages and for JSON output, and parsed numbers into doubles. The
 * two texts differ on purpose: float_text stays positional at every size, while write_double
 * switches to an exponent for very small and very large values.
 */
#include "json/number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/format.h"

namespace oreth::json {

// The kind decides which field counts; the factories leave the other two at zero. Integers beyond
// 2^53 may lose their low digits.
double Number::to_double() const {
    switch (kind) {
        case Kind::unsigned_int: return static_cast<double>(u);
        case Kind::signed_int: return static_cast<double>(i);
        case Kind::floating: break;
    }
    return f;
}


std::string float_text(double v) {
    if (!std::isfinite(v)) return base::num(v);
    if (v == 0.0) return std::signbit(v) ? "-0.0" : "0.0";
    std::string s = base::num(v);
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

std::string describe_number(const Number& n) {
    std::string s;
    switch (n.kind) {
        case Number::Kind::unsigned_int:
            s = "integer `";
            write_unsigned(s, n.u);
            break;
        case Number::Kind::signed_int:
            s = "integer `";
            write_signed(s, n.i);
            break;
        case Number::Kind::floating:
            s = "floating point `" + float_text(n.f);
            break;
    }
    s += '`';
    return s;
}

void write_double(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    if (v == 0.0) {
        out += std::signbit(v) ? "-0.0" : "0.0";
        return;
    }
    char buf[64];
    const double a = std::fabs(v);
    // The range also bounds the length: a sign, leading zeros and at most 17 significant digits
    // fit the buffer, whereas 1e300 in fixed form would need 301 characters.
    if (a >= 1e-5 && a < 1e16) {
        // Below 1e16 the shortest fixed digits are the shortest round-trip digits.
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        out.append(buf, r.ptr);
        if (std::char_traits<char>::find(buf, static_cast<std::size_t>(r.ptr - buf), '.') == nullptr) out += ".0";
        return;
    }
    // Scientific digits come as "d.ddde-07"; the exponent is written without sign padding.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    const std::size_t e = s.find('e');
    out += s.substr(0, e);
    out += 'e';
    std::size_t k = e + 1;
    if (s[k] == '-') out += '-';
    // Steps over the sign, then drops leading zeros but keeps the last digit: "e-07" becomes "e-7"
    // and "e+16" becomes "e16".
    if (s[k] == '-' || s[k] == '+') ++k;
    while (k + 1 < s.size() && s[k] == '0') ++k;
    out += s.substr(k);
}

void write_unsigned(std::string& out, std::uint64_t v) {
    // Enough for the longest value, 18446744073709551615, which has 20 digits; the signed minimum
    // also takes 20 characters with its sign.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void write_signed(std::string& out, std::int64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

}  // namespace oreth::json
