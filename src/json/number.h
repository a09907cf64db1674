#pragma once

#include <cstdint>
#include <string>

namespace oreth::json {

/// A JSON number as the reader found it: a non-negative integer that fits 64 bits, a negative
/// integer that fits 64 bits, or anything else (fraction, exponent, "-0", integers beyond those
/// ranges) as the nearest double.
struct Number {
    enum class Kind : std::uint8_t { unsigned_int, signed_int, floating };
    Kind kind = Kind::unsigned_int;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0.0;

    [[nodiscard]] static Number from_unsigned(std::uint64_t v) { return {Kind::unsigned_int, v, 0, 0.0}; }
    [[nodiscard]] static Number from_signed(std::int64_t v) { return {Kind::signed_int, 0, v, 0.0}; }
    [[nodiscard]] static Number from_double(double v) { return {Kind::floating, 0, 0, v}; }

    /// The number as a double (integers rounded to nearest).
    [[nodiscard]] double to_double() const;
};

/// The floating-point text of a reader message: shortest round-trip digits, positional, with
/// ".0" when integral ("2.5", "300.0", "-0.0").
[[nodiscard]] std::string float_text(double v);

/// How a found number is named in "invalid type" and "invalid value" messages:
/// "integer `{}`" for integers, "floating point `{}`" otherwise.
[[nodiscard]] std::string describe_number(const Number& n);

/// Appends `v` as a JSON number: shortest round-trip digits; positional for
/// 1e-5 <= |v| < 1e16 with ".0" when integral ("0.00001", "1000000000000000.0", "-0.0"), else
/// exponent form without "+" or padding ("1e-6", "1.5e-7", "1e16"); null when not finite.
void write_double(std::string& out, double v);

/// Appends an unsigned or signed integer in decimal.
void write_unsigned(std::string& out, std::uint64_t v);
void write_signed(std::string& out, std::int64_t v);

}  // namespace oreth::json
