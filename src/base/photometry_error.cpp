/*
 * Maps a photometry error kind to its API code by using the enumerator's number as a table index.
 */
#include "base/photometry_error.h"

#include <array>

namespace oreth::base {

namespace {
// The strings follow the enumerator order, so both lists must change together.
constexpr std::array<std::string_view, photometry_error_kind_count> codes{
    "version",          "missing_tilt", "unexpected_end", "not_a_number", "not_an_integer",
    "non_monotonic",    "negative_candela", "plane_count", "size",         "range",
    "unsupported",      "trailing_data", "zero_flux",
};
}  // namespace

std::string_view code(PhotometryErrorKind kind) noexcept {
    const auto i = static_cast<std::size_t>(kind);
    // A number past the table, such as 13, gives "internal".
    return i < codes.size() ? codes[i] : std::string_view("internal");
}

}  // namespace oreth::base
