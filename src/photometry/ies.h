#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "photometry/error.h"
#include "photometry/file.h"
#include "photometry/table.h"
#include "photometry/tokens.h"

namespace oreth::photometry::ies {

/// Length unit of the luminous opening.
enum class Units : std::uint8_t { Feet, Metres };

/// A count: the next token as a whole number within `min`..10000, else kind size at its line
/// ("{} (must be {}–10000)").
[[nodiscard]] PResult<std::int64_t> count(Tokens& tokens, std::string_view field, std::int64_t min);

/// The next token as a number > 0, else kind range ("{} (must be > 0)").
[[nodiscard]] PResult<double> positive(Tokens& tokens, std::string_view field);

/// The value when > 0, else kind range at `line`: "{} (must be > 0)".
[[nodiscard]] PResult<double> checked_positive(std::string_view field, std::uint64_t line, double value);

/// Photometric type C (1) passes; types B and A (2, 3) are kind unsupported, anything else kind
/// range.
[[nodiscard]] PResult<base::Unit> photometric_type(Tokens& tokens);

/// Units type 1 (feet) or 2 (metres), else kind range.
[[nodiscard]] PResult<Units> units(Tokens& tokens);

/// The first vertical angle must be exactly 0 or 90 and the last exactly 90 or 180, else kind
/// plane_count at field "verticalAngles" and the offending angle's line.
[[nodiscard]] PResult<base::Unit> check_vertical(const std::vector<Num>& list);

/// The symmetry the exact first and last horizontal angles stand for (0 alone, 0–90, 0–180, 0–360,
/// 90–270), else kind plane_count at field "horizontalAngles" and the last angle's line.
[[nodiscard]] PResult<Symmetry> horizontal_symmetry(const std::vector<Num>& list);

/// Reads an IES LM-63 text (editions 1995, 2002, 2019; photometric type C; TILT=NONE or INCLUDE).
[[nodiscard]] PResult<ParsedFile> read(std::string_view text);

}  // namespace oreth::photometry::ies
