#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "photometry/error.h"
#include "photometry/table.h"
#include "photometry/tilt.h"

namespace oreth::photometry {

/// The photometric file formats the readers accept; the order is the numbering.
enum class FileFormat : std::uint8_t {
    Ies,  ///< IES LM-63 text, editions 1995, 2002 and 2019 (JSON "ies")
    Ldt,  ///< EULUMDAT text (JSON "ldt")
};

/// One (keyword, value) pair of a file's header.
using Keyword = std::pair<std::string, std::string>;

/// A photometric file as read: its distribution and the facts of the file the system reports.
struct ParsedFile {
    IntensityTable table;                  ///< the distribution in candela per 1000 lm
    std::optional<double> lamp_lumens;     ///< rated lamp lumens; absent for absolute photometry
    std::optional<double> watts;           ///< input watts
    std::vector<Keyword> keywords;         ///< header keywords in file order
    std::vector<std::string> warnings;     ///< non-fatal findings in the order found
    std::optional<Tilt> tilt;              ///< IES TILT=INCLUDE data
    double luminaire_lumens = 0.0;         ///< flux of the intensities as read (the luminaire's lumens)
    std::array<double, 3> opening_mm{};    ///< luminous opening: width, length, height in millimetres
    FileFormat format = FileFormat::Ies;   ///< the format that was read
};

namespace file {

/// Reads a photometric text of the given format (IES LM-63 or EULUMDAT) into its intensity table
/// and file facts. Pure. A malformed text gives the first failure found, with its kind, field and,
/// where it concerns a place in the text, its 1-based line.
[[nodiscard]] PResult<ParsedFile> parse_file(FileFormat format, std::string_view text);

}  // namespace file

}  // namespace oreth::photometry
