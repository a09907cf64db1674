#pragma once

#include <optional>
#include <string_view>

#include "json/error.h"
#include "json/read.h"
#include "space/error.h"

namespace oreth::space {
struct SpaceModel;
}

namespace oreth::maps {

/// The JSON map options: {"texelMm": number or null}, no other key; also an array of exactly
/// that one value.
struct MapOptionsDto {
    std::optional<double> texel_mm;  ///< base texel size, mm; absent and null both mean automatic

    /// Reads one options value and leaves the reader just after it. Fails with the reader's
    /// errors for a foreign or repeated key, a wrong type or an array that is not of length 1.
    [[nodiscard]] static json::Result<MapOptionsDto> deserialize(json::In& in);

    friend bool operator==(const MapOptionsDto&, const MapOptionsDto&) = default;
};

json::Status read_json(json::In& in, MapOptionsDto& out);

/// Smallest and largest texel size a client may ask for, mm.
inline constexpr double kMinTexelMm = 5.0;
inline constexpr double kMaxTexelMm = 500.0;
/// Texels aimed at when the texel size is chosen automatically.
inline constexpr double kAutoTexels = 300000.0;

/// The map options in model units.
struct MapOptions {
    std::optional<double> texel;  ///< base texel size, m; absent: chosen from the room

    /// The options of a client's record: "texelMm" must be finite and within 5–500 mm, else a
    /// `Range` error at "{prefix}.texelMm" with "{value} (must be 5–500 mm)"; a valid value is
    /// divided by 1000, an absent one stays automatic.
    [[nodiscard]] static space::Result<MapOptions> from_dto(const MapOptionsDto& dto, std::string_view prefix);

    /// The base texel size in metres. The weighted area adds every face but the apertures, a
    /// horizontal face (|normal.z| > 0.5) once and any other four times. A given texel t is kept
    /// when the weighted area / t² and the texel grids it gives over every face's box hold at
    /// most 1 500 000 texels; otherwise a `Range` error at "{prefix}.texelMm" with "{t mm} mm
    /// gives {count} texels (at most 1500000); use larger texels". Without one the size is
    /// max(√(weighted area / 300 000), 0.05 m), refused the same way when its grids would pass
    /// the cap (a long diagonal face whose box is far larger than its area).
    [[nodiscard]] static space::Result<double> texel_for(const MapOptions& options, const space::SpaceModel& model,
                                                         std::string_view prefix);
};

}  // namespace oreth::maps
