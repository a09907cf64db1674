/*
 * Turns doubles into text and puts ready text into message patterns. num wraps append_num, which
 * takes the shortest round-trip digits in scientific form and lays them out again without an
 * exponent. fixed instead asks for a set number of decimals, and fill works on text alone, so
 * numbers must be formatted before they reach it.
 */
#include "base/format.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace oreth::base {

void append_num(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "NaN";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-inf" : "inf";
        return;
    }
    if (v == 0.0) {
        out += std::signbit(v) ? "-0" : "0";
        return;
    }
    // Shortest round-trip digits come from the scientific form ("1.8446744073709552e+19");
    // they are then laid out positionally: digits, then zeros up to the point, or "0." and
    // zeros before them.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    const std::size_t e = s.find('e');
    int exp = 0;
    // from_chars rejects a leading plus sign, so it is skipped; a minus sign is parsed as part of
    // the exponent.
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);
    std::string digits;
    std::size_t k = 0;
    if (s[0] == '-') {
        out += '-';
        k = 1;
    }
    for (; k < e; ++k)
        if (s[k] != '.') digits += s[k];
    const int n = static_cast<int>(digits.size());
    // Three layouts by where the point falls: 1.25e-03 gives "0." + "00" + "125", 1.5e+03 gives
    // "15" + "00", and 1.2345e+03 gives "1234" + "." + "5".
    if (exp < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exp - 1), '0');
        out += digits;
    } else if (exp + 1 >= n) {
        out += digits;
        out.append(static_cast<std::size_t>(exp + 1 - n), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(exp + 1));
        out += '.';
        out.append(digits, static_cast<std::size_t>(exp + 1), std::string::npos);
    }
}

std::string num(double v) {
    std::string s;
    append_num(s, v);
    return s;
}

std::string fixed(double v, int decimals) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    if (decimals < 0) decimals = 0;
    // The largest double has 309 digits before the point, so 330 extra characters also cover the
    // sign and the point.
    std::string buf(static_cast<std::size_t>(decimals) + 330, '\0');
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    buf.resize(static_cast<std::size_t>(r.ptr - buf.data()));
    return buf;
}

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size() + 16 * args.size());
    auto arg = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Inserted text is not scanned again, so a "{}" inside an argument stays literal. With the
        // single argument "a", "{}-{}" becomes "a-{}".
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' && arg != args.end()) {
            out += *arg++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace oreth::base
