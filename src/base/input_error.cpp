/*
 * Builds input errors, each joining a kind, a field path and a message, and translates the kind
 * into a code and a status. Photometry errors can carry the full underlying error or just its
 * kind; the other factories set only a plain tag. The code, status and line are worked out from
 * the kind on request, so a new tag has to be handled in code() too.
 */
#include "base/input_error.h"


namespace oreth::base {

InputErrorKind InputErrorKind::photometry(PhotometryError e) {
    InputErrorKind k(Tag::Photometry);
    // Copied before e is moved from on the next line.
    k.coded_ = e.kind;
    k.error_ = std::move(e);
    return k;
}

// Stores the kind without a PhotometryError behind it, so error_ is not set here.
InputErrorKind InputErrorKind::photometry_coded(PhotometryErrorKind kind) {
    InputErrorKind k(Tag::PhotometryCoded);
    k.coded_ = kind;
    return k;
}

// Prefix "a" and field "b" give the path "a.b", which is also written back into e so that the
// nested error and the outer one name the same field. An empty field leaves a trailing point.
InputError InputError::photometry(std::string_view prefix, PhotometryError e) {
    std::string path;
    path.reserve(prefix.size() + 1 + e.field.size());
    path.append(prefix).append(".").append(e.field);
    e.field = path;
    // Copied out first, because e is moved into the kind in the return statement.
    std::string message = e.message;
    return InputError(InputErrorKind::photometry(std::move(e)), std::move(path), std::move(message));
}

InputError InputError::range(std::string_view field, std::string message) {
    return InputError(InputErrorKind::Range, std::string(field), std::move(message));
}

InputError InputError::geometry(std::string_view field, std::string message) {
    return InputError(InputErrorKind::Geometry, std::string(field), std::move(message));
}

InputError InputError::not_found(std::string_view field, std::string message) {
    return InputError(InputErrorKind::NotFound, std::string(field), std::move(message));
}

InputError InputError::not_found(std::string message) { return not_found("floorId", std::move(message)); }

InputError InputError::unsupported(std::string_view field, std::string message) {
    return InputError(InputErrorKind::Unsupported, std::string(field), std::move(message));
}

InputError InputError::numeric(std::string_view field, std::string message) {
    return InputError(InputErrorKind::Numeric, std::string(field), std::move(message));
}

std::string_view InputError::code() const noexcept {
    using Tag = InputErrorKind::Tag;
    switch (kind.tag()) {
        case Tag::Photometry:
        // Both photometry factories fill coded_, so the two tags share the photometry code text.
        case Tag::PhotometryCoded: return base::code(kind.photometry_kind());
        case Tag::Range: return "range";
        case Tag::Geometry: return "geometry";
        case Tag::NotFound: return "not_found";
        case Tag::Unsupported: return "unsupported";
        case Tag::Numeric: return "numeric";
    }
    // Reached only if the tag holds none of the values listed above.
    return "internal";
}

// Only a numeric error counts as a server failure; the rest, not_found included, give 422.
std::uint16_t InputError::status() const noexcept { return kind.tag() == InputErrorKind::Numeric ? 500 : 422; }

// Only an error that kept its PhotometryError can supply a line.
std::optional<std::uint64_t> InputError::line() const noexcept {
    if (const auto* e = kind.photometry_error()) return e->line;
    return std::nullopt;
}

}  // namespace oreth::base
