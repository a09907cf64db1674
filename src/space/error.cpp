/*
 * Range checks that hand the value back unchanged on success, or a range error quoting the value
 * and what was allowed; NaN and infinity fail both, and the bounds of `within` are inclusive.
 */
#include "space/error.h"

#include <cmath>

#include "base/format.h"

namespace oreth::space {

namespace error {

Result<double> within(std::string_view field, double value, double lo, double hi) {
    if (std::isfinite(value) && value >= lo && value <= hi) return value;
    return Err{InputError::range(field, base::num(value) + " (must be " + base::num(lo) + "\u2013" + base::num(hi) + ")")};
}

Result<double> positive(std::string_view field, double value) {
    if (value > 0.0 && std::isfinite(value)) return value;
    return Err{InputError::range(field, base::num(value) + " (must be > 0)")};
}

}  // namespace error

}  // namespace oreth::space
