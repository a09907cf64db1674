#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "photometry/dto.h"
#include "photometry/file.h"
#include "photometry/generic.h"
#include "photometry/table.h"
#include "photometry/tilt.h"
#include "space/error.h"
#include "space/light_dto.h"

namespace oreth::space::resolve {

/// The resolved photometry of one light: its shared table and the facts only a file gives.
/// A copy shares the table.
struct Resolved {
    std::optional<double> file_lumens;                   ///< the file's luminaire lumens (files only)
    std::optional<double> luminous_area;                 ///< the file's luminous opening, m², when positive and finite
    std::optional<photometry::Tilt> tilt;                ///< the file's TILT=INCLUDE data
    std::shared_ptr<const photometry::IntensityTable> table;
    std::string_view kind;                               ///< "generic", "file" or "table"
};

/// Memo key of a generic profile: the profile and the bit pattern of its beam angle, so that 0
/// and −0 are different keys.
struct GenericKey {
    photometry::GenericProfile profile{};
    std::uint64_t beam = 0;
    friend auto operator<=>(const GenericKey&, const GenericKey&) = default;
};

/// Memo key of a photometric file: its format and its whole text, shared with the request.
struct FileKey {
    photometry::FileFormat format{};
    SharedText text;
    friend auto operator<=>(const FileKey&, const FileKey&) = default;
};

/// Every generic key sorts before every file key.
using Key = std::variant<GenericKey, FileKey>;

/// The distinct photometries of one request, resolved once each. Explicit tables are never stored.
using PhotometryMemo = std::map<Key, Resolved>;

/// The key of a generic profile with beam angle `beam_deg` (its bit pattern).
[[nodiscard]] Key generic_key(photometry::GenericProfile profile, double beam_deg);

/// The generated profile (kind "generic"). A rejected profile gives a photometry error at
/// "{prefix}.{field}" (for a bad beam, "{prefix}.beamDeg").
[[nodiscard]] Result<Resolved> build_generic(photometry::GenericProfile profile, double beam_deg,
                                             std::string_view prefix);

/// The parsed file (kind "file") with its luminaire lumens, TILT data and luminous area (when the
/// opening gives a positive finite area; a round opening for an EULUMDAT width of 0 or for an IES
/// width and length both negative). A rejected file gives a photometry error at
/// "{prefix}.text.{field}" with the file's line.
[[nodiscard]] Result<Resolved> build_file(photometry::FileFormat format, std::string_view text,
                                          std::string_view prefix);

/// The explicit table (kind "table"). A rejected table gives a photometry error at
/// "{prefix}.table.{field}".
[[nodiscard]] Result<Resolved> build_table(photometry::TableDto table, std::string_view prefix);

/// Luminous area in m² of a reported opening (width, length in millimetres) of a file of the given
/// format, when it is positive and finite.
[[nodiscard]] std::optional<double> opening_area(photometry::FileFormat format, double width_mm, double length_mm);

/// The memo entry under `key`, a copy sharing its table; on a miss `make()` builds it and a
/// success is stored under the key. A failure stores nothing.
template <class Make>
[[nodiscard]] Result<Resolved> through(PhotometryMemo& memo, Key key, Make&& make) {
    if (auto it = memo.find(key); it != memo.end()) return it->second;
    Result<Resolved> built = make();
    if (built.ok()) memo.emplace(std::move(key), built.value());
    return built;
}

/// A light's photometry resolved afresh, by its kind; `prefix` is the light's photometry path
/// ("lights[{i}].photometry"). Errors as `build_generic`, `build_file` and `build_table`.
[[nodiscard]] Result<Resolved> build(const PhotometryDto& photometry, std::string_view prefix);

/// A light's photometry through the request's memo: a generic profile and beam or a file format
/// and text already resolved gives a copy sharing the stored table; otherwise it is built and,
/// when it succeeds, stored. Explicit tables are built each time and never stored.
[[nodiscard]] Result<Resolved> lookup(PhotometryMemo& memo, const PhotometryDto& photometry, std::string_view prefix);

}  // namespace oreth::space::resolve
