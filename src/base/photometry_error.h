#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace oreth::base {

/// What went wrong in a photometric text, table or profile; the order is the numbering.
enum class PhotometryErrorKind : std::uint8_t {
    Version,
    MissingTilt,
    UnexpectedEnd,
    NotANumber,
    NotAnInteger,
    NonMonotonic,
    NegativeCandela,
    PlaneCount,
    Size,
    Range,
    Unsupported,
    TrailingData,
    ZeroFlux,
};

inline constexpr std::size_t photometry_error_kind_count = 13;

/// The API code of a kind ("version" ... "zero_flux").
[[nodiscard]] std::string_view code(PhotometryErrorKind kind) noexcept;

/// The failure of every photometric reader, table check and profile generator.
struct PhotometryError {
    PhotometryErrorKind kind{};
    std::optional<std::uint64_t> line;  ///< 1-based line of the photometric text, when known
    std::string field;                  ///< the file's field name ("verticalAngles", "cDeg", ...)
    std::string message;                ///< lower-case, no final full stop

    /// Builds an error; `field` is copied, `message` taken over or copied.
    PhotometryError(PhotometryErrorKind k, std::string_view f, std::optional<std::uint64_t> ln, std::string msg)
        : kind(k), line(ln), field(f), message(std::move(msg)) {}
    PhotometryError(PhotometryErrorKind k, std::string_view f, std::optional<std::uint64_t> ln, std::string_view msg)
        : kind(k), line(ln), field(f), message(msg) {}
    PhotometryError(PhotometryErrorKind k, std::string_view f, std::optional<std::uint64_t> ln, const char* msg)
        : kind(k), line(ln), field(f), message(msg) {}

    [[nodiscard]] std::string_view code() const noexcept { return base::code(kind); }

    friend bool operator==(const PhotometryError&, const PhotometryError&) = default;
};

/// A photometric result: the value or the first error met.
template <class T>
using PResult = Result<T, PhotometryError>;

}  // namespace oreth::base
