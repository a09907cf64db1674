#pragma once

#include <cstdint>
#include <string_view>

#include "photometry/error.h"
#include "photometry/file.h"
#include "photometry/tokens.h"

namespace oreth::photometry::ldt {

/// The value lines of a EULUMDAT text, read one after another. A value's line number is its
/// 1-based position in the text; every line is trimmed of white space before use.
class Lines {
public:
    explicit Lines(std::string_view text) noexcept : cursor_(text) {}

    /// The next line, trimmed; at the end kind unexpected_end at `field` with the number the
    /// missing line would have ("the file ends here").
    [[nodiscard]] PResult<std::string_view> text(std::string_view field);
    /// The next line as a whole number within lo..hi, else kind range ("{} (must be {}–{})").
    [[nodiscard]] PResult<std::int64_t> integer(std::string_view field, std::int64_t lo, std::int64_t hi);
    /// The next line as a number.
    [[nodiscard]] PResult<double> num(std::string_view field);
    /// The 1-based number of the line read last.
    [[nodiscard]] std::uint64_t line() const noexcept { return cursor_.count(); }
    /// The text after the line read last.
    [[nodiscard]] std::string_view rest() const noexcept { return cursor_.rest(); }

private:
    LineCursor cursor_;
};

/// What the lamp sets of a file add up to.
struct LampSets {
    double flux = 0.0;      ///< sum of the sets' lamp fluxes in lumens
    double watts = 0.0;     ///< sum of the sets' watts
    bool absolute = false;  ///< some set has a negative number of lamps
};

/// The next line as a number > 0, else kind range ("{} (must be > 0)").
[[nodiscard]] PResult<double> positive(Lines& lines, std::string_view field);

/// Reads the lamp-set count (1 to 20) and its six blocks of one line per set: numbers of lamps,
/// lamp types, lamp fluxes (> 0), colour temperatures, colour renderings and watts (>= 0).
[[nodiscard]] PResult<LampSets> lamp_sets(Lines& lines);

/// Reads a EULUMDAT text.
[[nodiscard]] PResult<ParsedFile> read(std::string_view text);

}  // namespace oreth::photometry::ldt
