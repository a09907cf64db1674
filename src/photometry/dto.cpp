/*
 * Converts intensity tables and the photometry enumerations to and from JSON. Reading fills a
 * TableDto field by field without comparing the list lengths; to_table then checks the shape,
 * flattens the rows and leaves the remaining checks to IntensityTable::make. Writing goes the
 * other way, with from_table cutting the flat values into rows before write_json emits them.
 */
#include "photometry/dto.h"

#include <array>
#include <string>

#include "base/format.h"
#include "json/record.h"

namespace oreth::photometry {

namespace {

// These name lists are indexed by the enum's numeric value when writing, and the index found is
// cast back when reading. Their order must therefore follow the enum declarations, or names and
// values shift against each other.
constexpr std::array<std::string_view, symmetry_count> symmetry_names{"rotational", "quadrant", "bilateralC0",
                                                                      "bilateralC90", "full"};
constexpr std::array<std::string_view, 2> format_names{"ies", "ldt"};
constexpr std::array<std::string_view, generic_profile_count> profile_names{
    "cosine-power", "lambertian", "batwing", "washer", "up-down",
    "pendant",      "step",       "picture", "cabinet", "line-washer"};

template <class E, std::size_t N>
json::Status read_enum(json::In& in, E& out, const std::array<std::string_view, N>& names,
                       std::string_view expectation) {
    auto i = json::read_name(in, names, expectation);
    if (!i.ok()) return base::Err{std::move(i).error()};
    // The cast relies on the index counting from 0 in the order of the names: "ldt" is index 1 and
    // becomes FileFormat::Ldt.
    out = static_cast<E>(*i);
    return json::ok();
}

const json::RecordSpec<TableDto>& table_spec() {
    // Built on the first call and shared afterwards; initialisation of a local static is
    // thread-safe. The fields stand in the order in which the array form lists its values.
    static const auto spec = json::RecordSpec<TableDto>("TableDto", json::Unknown::skip)
                                 .field("symmetry", &TableDto::symmetry)
                                 .field("cDeg", &TableDto::c_deg)
                                 .field("gammaDeg", &TableDto::gamma_deg)
                                 .field("cdPerKlm", &TableDto::cd_per_klm);
    return spec;
}

void write_numbers(json::Writer& w, const double* first, std::size_t n) {
    w.begin_array();
    for (std::size_t i = 0; i < n; ++i) w.number(first[i]);
    w.end_array();
}

}  // namespace

std::string_view json_name(Symmetry s) noexcept {
    const auto i = static_cast<std::size_t>(s);
    // A value outside the enum gives an empty name instead of an access past the array.
    return i < symmetry_names.size() ? symmetry_names[i] : std::string_view{};
}

std::string_view json_name(FileFormat f) noexcept {
    const auto i = static_cast<std::size_t>(f);
    return i < format_names.size() ? format_names[i] : std::string_view{};
}

std::string_view json_name(GenericProfile p) noexcept {
    const auto i = static_cast<std::size_t>(p);
    return i < profile_names.size() ? profile_names[i] : std::string_view{};
}

json::Status read_json(json::In& in, Symmetry& out) { return read_enum(in, out, symmetry_names, "enum Symmetry"); }
json::Status read_json(json::In& in, FileFormat& out) { return read_enum(in, out, format_names, "enum FileFormat"); }
json::Status read_json(json::In& in, GenericProfile& out) { return read_enum(in, out, profile_names, "enum GenericProfile"); }
json::Status read_json(json::In& in, TableDto& out) { return table_spec().read(in, out); }

// Takes the DTO by value so that the angle lists can be moved into the table; a caller that still
// needs its DTO passes a copy.
PResult<IntensityTable> TableDto::to_table(TableDto dto) {
    using K = PhotometryErrorKind;
    const std::size_t nc = dto.c_deg.size();
    const std::size_t ng = dto.gamma_deg.size();
    if (dto.cd_per_klm.size() != nc) {
        return base::Err{PhotometryError(
            K::PlaneCount, "cdPerKlm", std::nullopt,
            base::fill("{} rows for {} C-planes", {std::to_string(dto.cd_per_klm.size()), std::to_string(nc)}))};
    }
    // Row lengths must be checked one by one before flattening. With two planes and four angles,
    // rows of 3 and 5 values also total 8, and the values would land at the wrong angles
    // unnoticed.
    for (std::size_t i = 0; i < nc; ++i) {
        if (dto.cd_per_klm[i].size() != ng) {
            return base::Err{PhotometryError(
                K::PlaneCount, base::fill("cdPerKlm[{}]", {std::to_string(i)}), std::nullopt,
                base::fill("{} values for {} \u03b3 angles", {std::to_string(dto.cd_per_klm[i].size()),
                                                               std::to_string(ng)}))};
        }
    }
    std::vector<double> values;
    // The checks above make nc * ng the exact total, so the inserts cause no reallocation.
    values.reserve(nc * ng);
    for (const std::vector<double>& row : dto.cd_per_klm) values.insert(values.end(), row.begin(), row.end());
    return IntensityTable::make(dto.symmetry, std::move(dto.c_deg), std::move(dto.gamma_deg), std::move(values));
}

TableDto TableDto::from_table(const IntensityTable& table) {
    TableDto dto;
    dto.symmetry = table.symmetry();
    dto.c_deg = table.c_deg();
    dto.gamma_deg = table.gamma_deg();
    const std::size_t ng = dto.gamma_deg.size();
    dto.cd_per_klm.reserve(dto.c_deg.size());
    for (std::size_t i = 0; i < dto.c_deg.size(); ++i) {
        // Values lie plane by plane, so with 3 gamma angles row 1 covers offsets 3 to 5.
        const auto first = table.values().begin() + static_cast<std::ptrdiff_t>(i * ng);
        dto.cd_per_klm.emplace_back(first, first + static_cast<std::ptrdiff_t>(ng));
    }
    return dto;
}

void write_json(json::Writer& w, const TableDto& dto) {
    w.begin_object();
    w.member("symmetry", json_name(dto.symmetry));
    w.key("cDeg");
    write_numbers(w, dto.c_deg.data(), dto.c_deg.size());
    w.key("gammaDeg");
    write_numbers(w, dto.gamma_deg.data(), dto.gamma_deg.size());
    w.key("cdPerKlm").begin_array();
    for (const std::vector<double>& row : dto.cd_per_klm) write_numbers(w, row.data(), row.size());
    w.end_array();
    w.end_object();
}

void TableDto::serialize_table_field(json::Writer& w, const TableDto& dto) {
    // Writes the key and then its value, so the writer must be inside an open object at this
    // point.
    w.key("table");
    write_json(w, dto);
}

}  // namespace oreth::photometry
