#pragma once

// Declarative readers of records and tagged unions.
//
// A record is one key table in declaration order. Each key is required (a missing key fails
// with "missing field `{}`"; in the array form a too-short array fails with "invalid length
// {}, expected struct X with N elements"), defaulted (absent keeps the value the record was
// default-constructed with, so defaults live in the member initialisers; the array may end
// before it), or needed in arrays (absent from an object keeps the default like a defaulted
// key, but the array form must still hold its element, null for an optional member). A key given twice
// fails with "duplicate field `{}`"; an unknown key is rejected with "unknown field `{}`,
// expected {key list}" or skipped, as the record chooses. Values are read by `read_json` of the
// member's type, or by a reader given with the key.
//
//     struct WallBandDto { double bottom_mm = 0.0; double top_mm = 0.0; };
//
//     const json::RecordSpec<WallBandDto>& wall_band_spec() {
//         static const auto spec = json::RecordSpec<WallBandDto>("WallBandDto")
//             .field("bottomMm", &WallBandDto::bottom_mm)
//             .field("topMm", &WallBandDto::top_mm);
//         return spec;
//     }
//     json::Status read_json(json::In& in, WallBandDto& out) { return wall_band_spec().read(in, out); }
//
// A tagged union is keyed by "kind": the object's other members (or the array's later
// elements) are held as a buffered body and read again as the named variant, with the faults
// of the body reported just after the union's closing brace or bracket. Only what a variant
// can read is held: members that no variant names are skipped (read and dropped), a value read
// as a number, flag, text or enumeration is held only as far as its messages need, and array
// elements past a variant's fields are counted, not kept:
//
//     static const auto shape = json::UnionSpec<ShapeDto>("ShapeDto")
//         .unit_variant<PointShape>("point", "Point")
//         .variant("line", line_spec())       // a RecordSpec<LineShape>, made with
//         ...;                                //   RecordSpec<LineShape>::variant("ShapeDto", "Line")

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/error.h"
#include "json/read.h"

namespace oreth::json {

/// What a record does with a key outside its table.
enum class Unknown : std::uint8_t { reject, skip };

/// Whether a key must be given: always, never (the array form may end before it), or only in
/// the array form (an object may leave it out).
enum class Presence : std::uint8_t { required, defaulted, needed_in_array };
inline constexpr Presence required = Presence::required;
inline constexpr Presence defaulted = Presence::defaulted;
inline constexpr Presence needed_in_array = Presence::needed_in_array;

namespace detail {

/// Members whose readers take a scalar or a single-key object with a null value only (numbers,
/// flags, texts, enumerations, and optional ones of those): a held union body keeps such a
/// value only as far as a message about it needs.
template <class F>
struct scalar_member : std::bool_constant<std::is_arithmetic_v<F> || std::is_enum_v<F> ||
                                          std::is_same_v<F, std::string>> {};
template <class F>
struct scalar_member<std::optional<F>> : scalar_member<F> {};

/// What a tagged union must hold of one variant's body: its key names in table order, whether
/// each value is held whole, and whether a key outside them is refused. A body read by a
/// custom reader is not described (`described` false) and is held whole.
struct BodyKeys {
    bool described = false;
    bool reject_unknown = false;
    std::vector<std::string> names;
    std::vector<bool> whole;
};

/// A borrowed callable `Status(std::size_t key, In&)`.
struct FieldCall {
    void* self;
    Status (*call)(void* self, std::size_t key, In& in);
    Status operator()(std::size_t key, In& in) const { return call(self, key, in); }
};

/// The untyped part of a record reader: key names, presence, messages.
class RecordCore {
public:
    RecordCore(std::string expecting, std::string array_prefix, Unknown unknown)
        : expecting_(std::move(expecting)), array_prefix_(std::move(array_prefix)), unknown_(unknown) {}

    /// Adds a key; `whole` says that a held union body must keep the key's value whole.
    void add(std::string_view key, Presence p, bool whole = true);
    [[nodiscard]] Status read(In& in, FieldCall field) const;
    /// The keys a tagged union holds for this record as a variant body.
    [[nodiscard]] BodyKeys body_keys() const;
    [[nodiscard]] const std::string& expecting() const { return expecting_; }
    [[nodiscard]] std::string array_expecting() const;
    [[nodiscard]] std::size_t size() const { return names_.size(); }

private:
    Status read_text(Reader& r, In& in, FieldCall field) const;
    Status read_buffered(In& in, FieldCall field) const;
    std::size_t find(std::string_view key) const;
    bool needed(std::size_t i) const { return presence_[i] != Presence::defaulted; }

    std::string expecting_;
    std::string array_prefix_;
    Unknown unknown_;
    std::vector<std::string> names_;
    std::vector<Presence> presence_;
    std::vector<bool> whole_;
    std::string key_list_;
};

/// A borrowed callable `Status(std::size_t variant, In& body)`.
using VariantCall = FieldCall;

/// The untyped part of a union reader.
class UnionCore {
public:
    explicit UnionCore(std::string expecting) : expecting_(std::move(expecting)) {}
    /// Adds a variant whose body needs `keys` held.
    void add(std::string_view name, BodyKeys keys);
    [[nodiscard]] Status read(In& in, VariantCall variant) const;

    /// How one member of an object body is held before the variant reads it.
    enum class Hold : std::uint8_t { drop, outline, whole, marker };

private:
    Status read_text(Reader& r, VariantCall variant) const;
    Status read_buffered(In& in, VariantCall variant) const;
    Result<std::size_t> read_kind(In& in) const;
    Hold hold(const std::optional<std::size_t>& kind, std::string_view key) const;

    std::string expecting_;
    std::vector<std::string> names_;
    std::vector<BodyKeys> bodies_;
    // Before the tag is known: the keys of every described body (held whole when any body
    // holds them whole), whether some body refuses other keys, and whether some body is not
    // described (everything is then held whole).
    BodyKeys merged_;
    bool any_undescribed_ = false;
};

}  // namespace detail

/// The reader of one record type T (default-constructible), built as a key table.
template <class T>
class RecordSpec {
public:
    /// A record named "struct {name}" in messages ("struct {name} with N elements" for the
    /// array form).
    explicit RecordSpec(std::string_view name, Unknown unknown = Unknown::reject)
        : core_("struct " + std::string(name), "struct " + std::string(name), unknown) {}

    /// The body of a variant of a tagged union: "struct variant {union}::{variant}"; unknown
    /// keys are skipped unless `unknown` says otherwise.
    [[nodiscard]] static RecordSpec variant(std::string_view union_name, std::string_view variant_name,
                                            Unknown unknown = Unknown::skip) {
        std::string n = "struct variant " + std::string(union_name) + "::" + std::string(variant_name);
        return RecordSpec(Named{}, n, unknown);
    }

    /// A key read into `member` (of T or of a base of T) by `read_json` of the member's type.
    template <class F, class B>
        requires std::is_base_of_v<B, T>
    RecordSpec& field(std::string_view key, F B::*member, Presence p = required) {
        core_.add(key, p, !detail::scalar_member<F>::value);
        readers_.push_back([member](In& in, T& out) -> Status { return read_json(in, out.*member); });
        return *this;
    }

    /// A key read into `member` (of T or of a base of T) by `read(In&, F&)` -> Status.
    template <class F, class B, class Fn>
        requires std::is_base_of_v<B, T>
    RecordSpec& field(std::string_view key, F B::*member, Presence p, Fn read) {
        core_.add(key, p);
        readers_.push_back([member, read](In& in, T& out) -> Status { return read(in, out.*member); });
        return *this;
    }

    /// A key read by `read(In&, T&)` -> Status into the whole record.
    template <class Fn>
    RecordSpec& field_with(std::string_view key, Presence p, Fn read) {
        core_.add(key, p);
        readers_.push_back(Reader_(std::move(read)));
        return *this;
    }

    /// Reads a record into `out` (which holds the defaults of absent keys on entry).
    [[nodiscard]] Status read(In& in, T& out) const {
        struct Ctx {
            const RecordSpec* spec;
            T* out;
        } ctx{this, &out};
        detail::FieldCall call{&ctx, [](void* self, std::size_t key, In& part) -> Status {
                                   auto* c = static_cast<Ctx*>(self);
                                   return c->spec->readers_[key](part, *c->out);
                               }};
        return core_.read(in, call);
    }

    /// Reads a record, starting from a default-constructed T.
    [[nodiscard]] Result<T> read(In& in) const {
        T out{};
        ORETH_JSON_TRY(read(in, out));
        return out;
    }

    /// The record's name in "invalid type" messages ("struct X").
    [[nodiscard]] const std::string& expecting() const { return core_.expecting(); }
    /// The array form's name ("struct X with N elements").
    [[nodiscard]] std::string array_expecting() const { return core_.array_expecting(); }
    /// What a tagged union holds of this record as a variant body.
    [[nodiscard]] detail::BodyKeys body_keys() const { return core_.body_keys(); }

private:
    struct Named {};
    RecordSpec(Named, const std::string& n, Unknown unknown) : core_(n, n, unknown) {}
    using Reader_ = std::function<Status(In&, T&)>;

    detail::RecordCore core_;
    std::vector<Reader_> readers_;
};

/// The body of a unit variant of a tagged union: an object body is ignored whole; an array
/// body must be empty, else "invalid length {}, expected 0 elements in sequence".
[[nodiscard]] Status read_unit_body(In& body);

/// The reader of a tagged union T keyed by "kind" (named "internally tagged enum {name}").
/// The "kind" value must be a string ("invalid type: {}, expected variant identifier") naming
/// a variant ("unknown variant `{}`, expected {names}"); an object without it, or an empty
/// array, fails with "missing field `kind`", a second one with "duplicate field `kind`".
template <class T>
class UnionSpec {
public:
    explicit UnionSpec(std::string_view name) : core_("internally tagged enum " + std::string(name)) {}

    /// A variant whose body is read by `read(In& body, T& out)` -> Status; its whole body is
    /// held.
    template <class Fn>
    UnionSpec& variant_with(std::string_view name, Fn read) {
        return add(name, detail::BodyKeys{}, Reader_(std::move(read)));
    }

    /// A variant whose body is the record V (T must be assignable from V, e.g. a std::variant);
    /// only the members V names are held.
    template <class V>
    UnionSpec& variant(std::string_view name, RecordSpec<V> spec) {
        detail::BodyKeys keys = spec.body_keys();
        return add(name, std::move(keys), [spec = std::move(spec)](In& body, T& out) -> Status {
            V v{};
            ORETH_JSON_TRY(spec.read(body, v));
            out = std::move(v);
            return ok();
        });
    }

    /// A variant without a body: `out` becomes V{}; nothing of an object body is held.
    template <class V>
    UnionSpec& unit_variant(std::string_view name) {
        detail::BodyKeys none;
        none.described = true;
        return add(name, std::move(none), [](In& body, T& out) -> Status {
            ORETH_JSON_TRY(read_unit_body(body));
            out = V{};
            return ok();
        });
    }

    /// Reads the union into `out`.
    [[nodiscard]] Status read(In& in, T& out) const {
        struct Ctx {
            const UnionSpec* spec;
            T* out;
        } ctx{this, &out};
        detail::VariantCall call{&ctx, [](void* self, std::size_t v, In& body) -> Status {
                                     auto* c = static_cast<Ctx*>(self);
                                     return c->spec->readers_[v](body, *c->out);
                                 }};
        return core_.read(in, call);
    }

    [[nodiscard]] Result<T> read(In& in) const {
        T out{};
        ORETH_JSON_TRY(read(in, out));
        return out;
    }

private:
    using Reader_ = std::function<Status(In&, T&)>;
    UnionSpec& add(std::string_view name, detail::BodyKeys keys, Reader_ read) {
        core_.add(name, std::move(keys));
        readers_.push_back(std::move(read));
        return *this;
    }
    detail::UnionCore core_;
    std::vector<Reader_> readers_;
};

}  // namespace oreth::json
