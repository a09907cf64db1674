#pragma once

// Typed reading on top of the pull reader: the source `In` (the body text, or a buffered value
// inside a tagged union), the readers of the value kinds (number, count, flag, text, optional,
// list, names of an enumeration) and `parse`, which reads a whole text as one value.
//
// A reader of a type is an overload `Status read_json(In&, T&)`; records declare theirs next to
// the record (found by argument-dependent lookup), usually as one line over a `RecordSpec`
// (json/record.h).

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/error.h"
#include "json/reader.h"
#include "json/value.h"

namespace oreth::json {

/// Where a reader takes its value from: the pull reader over the body text, or one buffered
/// value (the body of a tagged union). Every fault met in a buffered value is reported at the
/// one position the buffered cursor carries (just after the union's closing brace or bracket).
class In {
public:
    explicit In(Reader& reader) : reader_(&reader) {}
    /// A cursor over a buffered value whose faults are reported at `line` and `column`.
    In(const Value& value, std::uint64_t line, std::uint64_t column)
        : value_(&value), line_(line), column_(column) {}
    /// A cursor over a buffered value whose faults are reported at byte `offset` of `text`; the
    /// line and column are counted only when a fault is made.
    In(const Value& value, std::string_view text, std::size_t offset)
        : value_(&value), text_(text), offset_(offset), lazy_(true) {}

    [[nodiscard]] bool buffered() const { return reader_ == nullptr; }
    /// The pull reader (text mode only).
    [[nodiscard]] Reader& reader() const { return *reader_; }
    /// The buffered value (buffered mode only).
    [[nodiscard]] const Value& value() const { return *value_; }
    /// A cursor over a part of the buffered value, reporting at the same position.
    [[nodiscard]] In at(const Value& part) const {
        In in = *this;
        in.value_ = &part;
        return in;
    }

    /// An error at the current position: the reader's offset in text mode (just after the value
    /// last read), the fixed position in buffered mode.
    [[nodiscard]] Error fail(std::string description) const;

private:
    Reader* reader_ = nullptr;
    const Value* value_ = nullptr;
    std::uint64_t line_ = 0;
    std::uint64_t column_ = 0;
    std::string_view text_;
    std::size_t offset_ = 0;
    bool lazy_ = false;
};

/// "invalid type: {found}, expected {expectation}" for the value at `in` (text mode reads a
/// scalar to describe it; its own syntax faults win).
[[nodiscard]] Error invalid_type(In& in, std::string_view expectation);

/// "`a`", "`a` or `b`", or "one of `a`, `b`, `c`": the key or name list of messages.
[[nodiscard]] std::string name_list(std::span<const std::string_view> names);
[[nodiscard]] std::string name_list(std::span<const std::string> names);

/// A number: any JSON number as the nearest double (expectation "f64").
[[nodiscard]] Result<double> read_f64(In& in);
/// A count: a JSON integer from 0 to 2^64 - 1. A negative integer fails with "invalid value";
/// a fraction, an exponent or 2^64 and beyond fail with "invalid type" as a floating point.
[[nodiscard]] Result<std::uint64_t> read_count(In& in, std::string_view expectation = "usize");
/// A signed integer from -2^63 to 2^63 - 1 (expectation "i64").
[[nodiscard]] Result<std::int64_t> read_i64(In& in);
/// A flag: true or false (expectation "a boolean").
[[nodiscard]] Result<bool> read_bool(In& in);
/// A text: a JSON string with its escapes resolved (expectation "a string").
[[nodiscard]] Result<std::string> read_string(In& in);
/// True when the value is null, which is then consumed; a misspelt null fails "expected ident".
[[nodiscard]] Result<bool> take_null(In& in);
/// Any value, kept as a buffered tree.
[[nodiscard]] Result<Value> read_value(In& in);
/// Reads any value and drops it (its nesting counted).
[[nodiscard]] Status skip(In& in);

/// One of a closed set of names, given as a JSON string (or, when `unit_map_form`, as an object
/// whose single key is the name and whose value is null). Returns the name's index. An unknown
/// name fails with "unknown variant `{}`, expected {name list}"; another kind of value with
/// "invalid type: {}, expected {expectation}" (the name list when `expectation` is empty).
[[nodiscard]] Result<std::size_t> read_name(In& in, std::span<const std::string_view> names,
                                            std::string_view expectation = {},
                                            bool unit_map_form = true);

/// An enumeration E whose values 0, 1, ... are named by `names` in order, read as `read_name`
/// says (string or single-key object with null).
template <class E>
[[nodiscard]] Status read_enum(In& in, E& out, std::span<const std::string_view> names,
                               std::string_view expectation = {}) {
    auto i = read_name(in, names, expectation);
    if (!i.ok()) return base::Err{std::move(i).error()};
    out = static_cast<E>(*i);
    return ok();
}

/// A key reader for `RecordSpec::field` that reads an enumeration by its names; `names` must
/// outlive the reader (a static array):
///     .field("format", &PhotometryFile::format, json::required, json::enum_reader<FileFormat>(format_names))
template <class E>
[[nodiscard]] auto enum_reader(std::span<const std::string_view> names) {
    return [names](In& in, E& out) -> Status { return read_enum(in, out, names); };
}

/// A key reader for a count whose messages name `expectation` (such as "u64").
[[nodiscard]] inline auto count_reader(std::string_view expectation) {
    return [expectation](In& in, std::uint64_t& out) -> Status {
        auto v = read_count(in, expectation);
        if (!v.ok()) return base::Err{std::move(v).error()};
        out = *v;
        return ok();
    };
}

/// Reads the elements of a list one by one with `element(In&)` -> Status (called once per
/// element, in order). Null and other kinds fail with "invalid type: {}, expected a sequence".
template <class F>
[[nodiscard]] Status read_seq(In& in, F&& element);

Status read_json(In& in, double& out);
Status read_json(In& in, std::uint64_t& out);  ///< a count, expectation "usize"
Status read_json(In& in, std::int64_t& out);
Status read_json(In& in, bool& out);
Status read_json(In& in, std::string& out);
Status read_json(In& in, Value& out);
/// An optional X: null is none, anything else is read as X.
template <class T>
Status read_json(In& in, std::optional<T>& out);
/// A list of X: a JSON array; each element read as X.
template <class T>
Status read_json(In& in, std::vector<T>& out);
/// A map from texts to X: a JSON object (expectation "a map"), each value read as X. A key given
/// twice keeps its last value; each insertion costs O(log n).
template <class T>
Status read_json(In& in, std::map<std::string, T>& out);

/// Reads one value of type T from `in` by its `read_json`.
template <class T>
[[nodiscard]] Result<T> read_as(In& in);

/// Reads `text` as exactly one value of type T (by its `read_json`) followed only by
/// whitespace.
template <class T>
[[nodiscard]] Result<T> parse(std::string_view text);

/// Reads `text` as exactly one value with `read(In&, T&)` -> Status.
template <class T, class F>
[[nodiscard]] Result<T> parse_with(std::string_view text, F&& read);

// ---- implementation ----

template <class F>
Status read_seq(In& in, F&& element) {
    if (in.buffered()) {
        const Value& v = in.value();
        if (v.kind != Value::Kind::array) return base::Err{in.fail(
            "invalid type: " + describe(v) + ", expected a sequence")};
        for (const Value& item : v.items) {
            In part = in.at(item);
            ORETH_JSON_TRY(element(part));
        }
        return ok();
    }
    Reader& r = in.reader();
    ORETH_JSON_TRY(r.begin_array("a sequence"));
    for (;;) {
        auto more = r.next_element();
        if (!more.ok()) return base::Err{std::move(more).error()};
        if (!*more) break;
        ORETH_JSON_TRY(element(in));
    }
    return r.end_array();
}

template <class T>
Status read_json(In& in, std::optional<T>& out) {
    auto null = take_null(in);
    if (!null.ok()) return base::Err{std::move(null).error()};
    if (*null) {
        out.reset();
        return ok();
    }
    T v{};
    ORETH_JSON_TRY(read_json(in, v));
    out = std::move(v);
    return ok();
}

template <class T>
Status read_json(In& in, std::vector<T>& out) {
    out.clear();
    return read_seq(in, [&out](In& e) -> Status {
        T v{};
        ORETH_JSON_TRY(read_json(e, v));
        out.push_back(std::move(v));
        return ok();
    });
}

template <class T>
Status read_json(In& in, std::map<std::string, T>& out) {
    out.clear();
    if (in.buffered()) {
        const Value& v = in.value();
        if (v.kind != Value::Kind::object) return base::Err{in.fail(
            "invalid type: " + describe(v) + ", expected a map")};
        for (const Value::Member& m : v.members) {
            In part = in.at(m.value);
            T item{};
            ORETH_JSON_TRY(read_json(part, item));
            out.insert_or_assign(out.end(), m.key, std::move(item));
        }
        return ok();
    }
    Reader& r = in.reader();
    ORETH_JSON_TRY(r.begin_object("a map"));
    for (;;) {
        auto key = r.next_key();
        if (!key.ok()) return base::Err{std::move(key).error()};
        if (!*key) break;
        std::string name(**key);
        ORETH_JSON_TRY(r.colon());
        T item{};
        ORETH_JSON_TRY(read_json(in, item));
        // Keys written in order (the usual case) insert at the end hint in constant time.
        out.insert_or_assign(out.end(), std::move(name), std::move(item));
    }
    return r.end_object();
}

template <class T, class F>
Result<T> parse_with(std::string_view text, F&& read) {
    Reader r(text);
    In in(r);
    T v{};
    ORETH_JSON_TRY(read(in, v));
    ORETH_JSON_TRY(r.finish());
    return v;
}

template <class T>
Result<T> read_as(In& in) {
    T v{};
    ORETH_JSON_TRY(read_json(in, v));
    return v;
}

template <class T>
Result<T> parse(std::string_view text) {
    return parse_with<T>(text, [](In& in, T& v) { return read_json(in, v); });
}

}  // namespace oreth::json
