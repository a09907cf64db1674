#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace oreth::space {

/// The TILT correction applied to a light: the file's lamp geometry (1, 2 or 3), the lamp's tilt
/// in degrees and the factor its light was multiplied by.
struct TiltReport {
    std::uint8_t geometry = 0;
    double lamp_tilt_deg = 0.0;
    double factor = 1.0;
};

/// What the result states about one light.
struct LightReport {
    std::string id;
    std::string_view photometry;  ///< "generic", "file" or "table"
    std::string_view shape;       ///< "point", "line", "rect" or "disk"
    double lumens = 0.0;          ///< the lumens computed with (per metre for a line), before dimming and TILT
    std::optional<double> file_lumens;
    std::optional<TiltReport> tilt;
    std::optional<double> luminous;  ///< m² for point, rect and disk; strip width in m for a line
};

}  // namespace oreth::space
