#pragma once

#include <string_view>
#include <vector>

#include "json/error.h"
#include "json/read.h"
#include "json/writer.h"
#include "photometry/error.h"
#include "photometry/file.h"
#include "photometry/generic.h"
#include "photometry/table.h"

namespace oreth::photometry {

/// The JSON form of an intensity table: {"symmetry", "cDeg", "gammaDeg", "cdPerKlm"}, one row of
/// candela per 1000 lm per C-plane. Read from an object (other keys ignored) or from an array of
/// the four values in that order.
struct TableDto {
    Symmetry symmetry = Symmetry::Rotational;
    std::vector<double> c_deg;
    std::vector<double> gamma_deg;
    std::vector<std::vector<double>> cd_per_klm;

    /// Builds the table: one row per C angle (else kind plane_count at "cdPerKlm"), one value per
    /// gamma angle in each row (else kind plane_count at "cdPerKlm[i]"), then every check of
    /// `IntensityTable::make`, whose errors come back unchanged. Errors carry no line.
    [[nodiscard]] static PResult<IntensityTable> to_table(TableDto dto);

    /// The table's JSON form: its symmetry and angles, its values cut into one row per C-plane.
    [[nodiscard]] static TableDto from_table(const IntensityTable& table);

    /// Writes the member "table" with the object {"symmetry", "cDeg", "gammaDeg", "cdPerKlm"} into
    /// the enclosing object; non-finite numbers as null.
    static void serialize_table_field(json::Writer& w, const TableDto& dto);

    friend bool operator==(const TableDto&, const TableDto&) = default;
};

/// The JSON name of a symmetry: "rotational", "quadrant", "bilateralC0", "bilateralC90", "full".
[[nodiscard]] std::string_view json_name(Symmetry s) noexcept;
/// The JSON name of a file format: "ies", "ldt".
[[nodiscard]] std::string_view json_name(FileFormat f) noexcept;
/// The JSON name of a generic profile ("cosine-power" ... "line-washer").
[[nodiscard]] std::string_view json_name(GenericProfile p) noexcept;

/// Readers of the JSON forms, from body text or from a buffered value alike. An enumeration is a
/// string holding its exact-case name or an object with that name as its single key and null as
/// its value; another name fails with "unknown variant `{}`, expected {}", another kind of value
/// with "invalid type: {}, expected enum {type}" ("enum Symmetry", ...).
json::Status read_json(json::In& in, Symmetry& out);
json::Status read_json(json::In& in, FileFormat& out);
json::Status read_json(json::In& in, GenericProfile& out);
json::Status read_json(json::In& in, TableDto& out);

/// Writes the table object {"symmetry", "cDeg", "gammaDeg", "cdPerKlm"} as one value.
void write_json(json::Writer& w, const TableDto& dto);

}  // namespace oreth::photometry
