/*
 * Maps the JSON of the two photometry routes to structs and back. A request body is read through a
 * record specification that ties each key to a struct member. Once the photometry code has run, an
 * `of` function copies its facts into the response struct, derives the peak or light output ratio,
 * and adds the rounded spread and the table. `write_json` then writes that struct, its call order
 * being the key order of the answer.
 */
#include "service/dto.h"

#include <cmath>

#include "json/record.h"

namespace oreth::service {

namespace {

// The function-local static is built on the first call, which C++ makes thread-safe, and later
// requests share it read-only. The fields are added in the order of the array form: format, then
// text.
const json::RecordSpec<ParseRequest>& parse_request_spec() {
    static const auto spec = json::RecordSpec<ParseRequest>("ParseRequest")
                                 .field("format", &ParseRequest::format)
                                 .field("text", &ParseRequest::text);
    return spec;
}

// `json::defaulted` lets "lumens" be left out, so `GenericRequest::lumens` stays empty; the other
// two fields are required.
const json::RecordSpec<GenericRequest>& generic_request_spec() {
    static const auto spec = json::RecordSpec<GenericRequest>("GenericRequest")
                                 .field("profile", &GenericRequest::profile)
                                 .field("beamDeg", &GenericRequest::beam_deg)
                                 .field("lumens", &GenericRequest::lumens, json::defaulted);
    return spec;
}

// Scales, rounds and scales back: 25.126 becomes 2512.6, then 2513, then 25.13. A missing angle
// stays missing, so it cannot be mistaken for an angle of 0.
std::optional<double> hundredths(std::optional<double> deg) {
    if (!deg) return std::nullopt;
    return std::round(*deg * 100.0) / 100.0;
}

void write_numbers(json::Writer& w, const std::vector<double>& values) {
    w.begin_array();
    for (double v : values) w.number(v);
    w.end_array();
}

}  // namespace

json::Status read_json(json::In& in, ParseRequest& out) { return parse_request_spec().read(in, out); }
json::Status read_json(json::In& in, GenericRequest& out) { return generic_request_spec().read(in, out); }

photometry::BeamSpread rounded_spread(const photometry::IntensityTable& table) {
    using photometry::beam::spread_angle;
    // The values fill `BeamSpread` by position: 0 and 90 degrees at 0.5, then the same pair at
    // 0.1. All four have the same type, so a swapped pair would still compile.
    return photometry::BeamSpread{
        hundredths(spread_angle(table, 0.0, 0.5)),
        hundredths(spread_angle(table, 90.0, 0.5)),
        hundredths(spread_angle(table, 0.0, 0.1)),
        hundredths(spread_angle(table, 90.0, 0.1)),
    };
}

ParseResponse ParseResponse::of(const photometry::ParsedFile& file) {
    ParseResponse r;
    r.format = file.format;
    r.luminaire_lumens = file.table.flux();
    r.lamp_lumens = file.lamp_lumens;
    // Without lamp lumens there is nothing to divide by and the ratio stays absent. A flux of 800
    // lm from 1000 lamp lumens gives 0.8, a fraction and not a percentage.
    if (file.lamp_lumens) r.light_output_ratio = r.luminaire_lumens / *file.lamp_lumens;
    r.watts = file.watts;
    r.opening_mm = file.opening_mm;
    r.keywords.assign(file.keywords.begin(), file.keywords.end());
    r.warnings = file.warnings;
    r.tilt = file.tilt;
    r.spread = rounded_spread(file.table);
    r.table = photometry::TableDto::from_table(file.table);
    return r;
}

GenericResponse GenericResponse::of(const GenericRequest& request, const photometry::Generic& generic) {
    GenericResponse r;
    // Starting at 0 fixes the result for an empty table, or for one with no positive value: the
    // peak is then 0.
    double peak = 0.0;
    for (double v : generic.table.values())
        if (v > peak) peak = v;  // NaN compares false and is skipped
    r.peak_cd_per_klm = peak;
    // Table values are per 1000 lumens, hence the division: a peak of 500 cd/klm at 2000 lm gives
    // 1000 cd. Without lumens only the relative peak is answered.
    if (request.lumens) r.peak_cd = peak * *request.lumens / 1000.0;
    r.profile = request.profile;
    r.beam_deg = request.beam_deg;
    r.exponent = generic.exponent;
    r.kick_deg = generic.kick_deg;
    r.spread = rounded_spread(generic.table);
    r.table = photometry::TableDto::from_table(generic.table);
    return r;
}

void write_json(json::Writer& w, const ParseResponse& r) {
    w.begin_object();
    w.member("format", photometry::json_name(r.format));
    w.member("luminaireLumens", r.luminaire_lumens);
    w.member("lampLumens", r.lamp_lumens);
    w.member("lightOutputRatio", r.light_output_ratio);
    w.member("watts", r.watts);
    w.key("openingMm").begin_array();
    for (double v : r.opening_mm) w.number(v);
    w.end_array();
    w.key("keywords").begin_array();
    // Each keyword becomes a two-element array [key, value] instead of an object member, so a
    // repeated key and the order of the list both survive.
    for (const auto& [k, v] : r.keywords) w.begin_array().string(k).string(v).end_array();
    w.end_array();
    w.member_strings("warnings", r.warnings);
    // Without tilt data the "tilt" key is left out altogether, not written as null.
    if (r.tilt) {
        w.key("tilt").begin_object();
        w.member_unsigned("geometry", r.tilt->geometry);
        w.key("anglesDeg");
        write_numbers(w, r.tilt->angles_deg);
        w.key("factors");
        write_numbers(w, r.tilt->factors);
        w.end_object();
    }
    // The spread and the table write their own keys into the open object, so no `key` call goes
    // before them.
    r.spread.serialize_spread_field(w);
    photometry::TableDto::serialize_table_field(w, r.table);
    w.end_object();
}

void write_json(json::Writer& w, const GenericResponse& r) {
    w.begin_object();
    w.member("profile", photometry::json_name(r.profile));
    w.member("beamDeg", r.beam_deg);
    w.member("exponent", r.exponent);
    w.member("kickDeg", r.kick_deg);
    w.member("peakCdPerKlm", r.peak_cd_per_klm);
    w.member("peakCd", r.peak_cd);
    r.spread.serialize_spread_field(w);
    photometry::TableDto::serialize_table_field(w, r.table);
    w.end_object();
}

}  // namespace oreth::service
