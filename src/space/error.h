#pragma once

#include <string_view>

#include "base/input_error.h"
#include "photometry/error.h"

namespace oreth::space {

using base::InputError;
using base::InputErrorKind;

/// A validating step's result: the value or the first input error met.
template <class T>
using Result = base::InputResult<T>;

using base::Err;

namespace error {

/// The value when it is finite and lo <= value <= hi; else a range error at `field` with the
/// message "{value} (must be {lo}–{hi})".
[[nodiscard]] Result<double> within(std::string_view field, double value, double lo, double hi);

/// The value when 0 < value < +inf; else a range error at `field` with "{value} (must be > 0)".
[[nodiscard]] Result<double> positive(std::string_view field, double value);

}  // namespace error

}  // namespace oreth::space
