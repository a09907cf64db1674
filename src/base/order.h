#pragma once

#include <bit>
#include <cstdint>
#include <compare>

namespace oreth::base {

/// The IEEE 754 total order of doubles: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
/// Returns a negative, zero or positive number as a sorts before, equal to or after b.
[[nodiscard]] inline std::strong_ordering total_cmp(double a, double b) noexcept {
    auto key = [](double v) {
        auto i = std::bit_cast<std::int64_t>(v);
        i ^= static_cast<std::int64_t>(static_cast<std::uint64_t>(i >> 63) >> 1);
        return i;
    };
    return key(a) <=> key(b);
}

/// True when a sorts strictly before b in the total order.
[[nodiscard]] inline bool total_less(double a, double b) noexcept { return total_cmp(a, b) < 0; }

}  // namespace oreth::base
