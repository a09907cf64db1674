#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "photometry/error.h"
#include "photometry/file.h"

namespace oreth::photometry::ies {

/// The LM-63 editions the reader accepts.
enum class Edition : std::uint8_t { E1995, E2002, E2019 };

/// What the TILT line says.
enum class TiltMode : std::uint8_t { None, Include };

/// The header of an IES text: everything up to and including the TILT line.
struct Header {
    Edition edition = Edition::E2019;
    std::vector<Keyword> keywords;      ///< [KEYWORD] value pairs in file order, case kept
    std::vector<std::string> warnings;  ///< free header text, then missing required keywords
    TiltMode tilt = TiltMode::None;
    std::uint64_t tilt_line = 0;        ///< 1-based line of the TILT line
    std::string_view rest;              ///< the text after the TILT line
};

/// Reads the version line, the keyword lines and the TILT line. Fails with kind version (line 1)
/// for an unknown first line, missing_tilt when no line starts with "TILT=", and unsupported for a
/// TILT value other than NONE or INCLUDE; header text outside keywords only warns.
[[nodiscard]] PResult<Header> read_header(std::string_view text);

}  // namespace oreth::photometry::ies
