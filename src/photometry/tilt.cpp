/*
 * Pulls a lamp-tilt block off the token stream in its fixed order: geometry, pair count, all
 * angles, then all factors. Each read advances the shared Tokens object, so the steps cannot be
 * reordered. The first failure returns at once, with the tokens read so far already taken from the
 * stream.
 */
#include "photometry/tilt.h"

#include <string>

#include "base/format.h"
#include "photometry/ies.h"

namespace oreth::photometry::tilt {

PResult<Tilt> read(Tokens& tokens) {
    using K = PhotometryErrorKind;
    PResult<Whole> geometry = tokens.integer("tiltGeometry");
    if (!geometry) return base::Err{std::move(geometry).error()};
    // This check also guarantees that the later narrowing to std::uint8_t keeps the value.
    if (geometry->value < 1 || geometry->value > 3) {
        return base::Err{PhotometryError(K::Range, "tiltGeometry", geometry->line,
                                         base::fill("{} (must be 1, 2 or 3)", {std::to_string(geometry->value)}))};
    }
    PResult<std::int64_t> n = ies::count(tokens, "tiltPairCount", 1);
    if (!n) return base::Err{std::move(n).error()};
    const auto pairs = static_cast<std::size_t>(*n);

    PResult<std::vector<Num>> angles = tokens.many("tiltAngles", pairs);
    if (!angles) return base::Err{std::move(angles).error()};
    if (PResult<base::Unit> r = tokens::increasing("tiltAngles", *angles); !r) return base::Err{std::move(r).error()};
    PResult<std::vector<Num>> factors = tokens.many("tiltFactors", pairs);
    if (!factors) return base::Err{std::move(factors).error()};

    Tilt tilt;
    tilt.geometry = static_cast<std::uint8_t>(geometry->value);
    tilt.angles_deg.reserve(pairs);
    tilt.factors.reserve(pairs);
    for (const Num& a : *angles) tilt.angles_deg.push_back(a.value);
    // parse_num has already refused infinities and not-a-number, so only the sign is left to
    // check; a factor of 0 passes.
    for (const Num& f : *factors) {
        if (f.value < 0.0) {
            return base::Err{PhotometryError(K::Range, "tiltFactors", f.line,
                                             base::fill("{} is negative", {base::num(f.value)}))};
        }
        tilt.factors.push_back(f.value);
    }
    return tilt;
}

}  // namespace oreth::photometry::tilt
