#pragma once

#include <string>
#include <string_view>

namespace oreth::base {

/// A double as messages print it with "{}": the shortest decimal that reads back to the same
/// double, positional, never an exponent, no fraction when integral ("3", "0.5", "-0",
/// "0.0000001", "NaN", "inf", "-inf").
[[nodiscard]] std::string num(double v);

/// A double with exactly `decimals` digits after the point ("{:.N}"), rounded to nearest from the
/// exact binary value (ties to even); no point at all when `decimals` is 0.
[[nodiscard]] std::string fixed(double v, int decimals);

/// Appends `num(v)` to `out`.
void append_num(std::string& out, double v);

/// Fills the "{}" placeholders of `pattern` in order with `args` (already text).
/// Extra placeholders stay as they are; extra arguments are ignored.
[[nodiscard]] std::string fill(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace oreth::base
