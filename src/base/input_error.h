#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/photometry_error.h"

namespace oreth::base {

/// The kind of an input error; `Photometry` carries a whole photometry error and
/// `PhotometryCoded` only a photometry kind. The order is the numbering.
class InputErrorKind {
public:
    enum class Tag : std::uint8_t { Photometry, Range, Geometry, NotFound, Unsupported, PhotometryCoded, Numeric };

    static constexpr Tag Range = Tag::Range;
    static constexpr Tag Geometry = Tag::Geometry;
    static constexpr Tag NotFound = Tag::NotFound;
    static constexpr Tag Unsupported = Tag::Unsupported;
    static constexpr Tag Numeric = Tag::Numeric;

    /// A plain kind (any tag but the two photometry ones).
    InputErrorKind(Tag t) : tag_(t) {}  // NOLINT: implicit on purpose
    static InputErrorKind photometry(PhotometryError e);
    static InputErrorKind photometry_coded(PhotometryErrorKind k);

    [[nodiscard]] Tag tag() const noexcept { return tag_; }
    /// The carried photometry error, or null for every other kind.
    [[nodiscard]] const PhotometryError* photometry_error() const noexcept {
        return error_ ? &*error_ : nullptr;
    }
    [[nodiscard]] PhotometryError* photometry_error() noexcept { return error_ ? &*error_ : nullptr; }
    /// The carried photometry kind of `Photometry` and `PhotometryCoded`.
    [[nodiscard]] PhotometryErrorKind photometry_kind() const noexcept { return coded_; }

    friend bool operator==(const InputErrorKind&, const InputErrorKind&) = default;
    bool operator==(Tag t) const noexcept { return tag_ == t; }

private:
    Tag tag_;
    std::optional<PhotometryError> error_;
    PhotometryErrorKind coded_{};
};

/// The one failure value of the calculation side: what kind of fault, where in the JSON input
/// (dotted and bracketed path) and why (lower-case, no final full stop).
struct InputError {
    InputErrorKind kind;
    std::string field;
    std::string message;

    InputError(InputErrorKind k, std::string f, std::string m)
        : kind(std::move(k)), field(std::move(f)), message(std::move(m)) {}

    /// Wraps a photometry error: the field becomes "{prefix}.{error field}", both here and inside
    /// the carried error; kind, line and message are kept.
    static InputError photometry(std::string_view prefix, PhotometryError e);
    static InputError range(std::string_view field, std::string message);
    static InputError geometry(std::string_view field, std::string message);
    static InputError not_found(std::string_view field, std::string message);
    /// Not found with the field "floorId".
    static InputError not_found(std::string message);
    static InputError unsupported(std::string_view field, std::string message);
    static InputError numeric(std::string_view field, std::string message);

    /// The API code of this error's kind ("range", "geometry", ..., a photometry code, "numeric").
    [[nodiscard]] std::string_view code() const noexcept;
    /// 500 for `Numeric`, 422 for every other kind.
    [[nodiscard]] std::uint16_t status() const noexcept;
    /// The photometric text's line, for the `Photometry` kind when it has one.
    [[nodiscard]] std::optional<std::uint64_t> line() const noexcept;

    friend bool operator==(const InputError&, const InputError&) = default;
};

/// A validating step's result: the value or the first input error met.
template <class T>
using InputResult = Result<T, InputError>;

}  // namespace oreth::base
