#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/read.h"
#include "json/writer.h"
#include "photometry/beam.h"
#include "photometry/dto.h"
#include "photometry/file.h"
#include "photometry/generic.h"
#include "photometry/tilt.h"

namespace oreth::service {

/// The body of POST "/v1/photometry/parse": {"format", "text"} (both required, other keys
/// rejected), or the array [format, text].
struct ParseRequest {
    photometry::FileFormat format = photometry::FileFormat::Ies;
    std::string text;
};

/// The body of POST "/v1/photometry/generic": {"profile", "beamDeg", "lumens"?} (null lumens
/// counts as absent; other keys rejected), or the array [profile, beamDeg, lumens?].
struct GenericRequest {
    photometry::GenericProfile profile = photometry::GenericProfile::CosinePower;
    double beam_deg = 0.0;
    std::optional<double> lumens;
};

json::Status read_json(json::In& in, ParseRequest& out);
json::Status read_json(json::In& in, GenericRequest& out);

/// The four spread angles of a table, each rounded to hundredths of a degree (halves away from
/// zero); absent angles stay absent.
[[nodiscard]] photometry::BeamSpread rounded_spread(const photometry::IntensityTable& table);

/// The answer of the parse route: the file's facts, its spread and its normalised table.
struct ParseResponse {
    photometry::FileFormat format = photometry::FileFormat::Ies;
    double luminaire_lumens = 0.0;               ///< lm, the flux of the file's intensities
    std::optional<double> lamp_lumens;           ///< lm; absent for absolute photometry
    std::optional<double> light_output_ratio;    ///< luminaire / lamp lumens, a fraction
    std::optional<double> watts;
    std::array<double, 3> opening_mm{};          ///< width, length, height
    std::vector<std::pair<std::string, std::string>> keywords;
    std::vector<std::string> warnings;
    std::optional<photometry::Tilt> tilt;
    photometry::BeamSpread spread;
    photometry::TableDto table;

    /// The answer for a parsed file.
    [[nodiscard]] static ParseResponse of(const photometry::ParsedFile& file);
};

/// The answer of the generic route: the request's profile and beam, the generated shape values,
/// peak, spread and table.
struct GenericResponse {
    photometry::GenericProfile profile = photometry::GenericProfile::CosinePower;
    double beam_deg = 0.0;
    double exponent = 0.0;
    double kick_deg = 0.0;
    double peak_cd_per_klm = 0.0;  ///< largest table value, never below 0
    std::optional<double> peak_cd; ///< peak x lumens / 1000, when lumens were given
    photometry::BeamSpread spread;
    photometry::TableDto table;

    /// The answer for a request and its generated distribution.
    [[nodiscard]] static GenericResponse of(const GenericRequest& request, const photometry::Generic& generic);
};

/// Writes the answers as compact JSON objects with their keys in answer order ("tilt" only when
/// the file has tilt data).
void write_json(json::Writer& w, const ParseResponse& r);
void write_json(json::Writer& w, const GenericResponse& r);

}  // namespace oreth::service
