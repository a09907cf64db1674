/*
 * Reads typed values from an In, which stands either on a streaming reader or on a value already
 * held in memory. Most readers therefore have two branches, and the wording of errors has to agree
 * between them, so that a caller cannot tell which source was used. The read_ functions return a
 * Result, and the read_json overloads wrap them to fill a caller's variable. Numbers pass through
 * number_at first, and the caller then decides which kinds it accepts.
 */
#include "json/read.h"

#include <limits>

namespace oreth::json {

namespace {

// One name gives `a`, two give `a` or `b`, and three give one of `a`, `b`, `c`. The template
// serves both string types accepted by name_list.
template <class S>
std::string list_of(std::span<const S> names) {
    if (names.empty()) return "there are no fields";
    std::string out;
    if (names.size() == 1) {
        out += '`';
        out += names[0];
        out += '`';
        return out;
    }
    if (names.size() == 2) {
        out += '`';
        out += names[0];
        out += "` or `";
        out += names[1];
        out += '`';
        return out;
    }
    out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += '`';
        out += names[i];
        out += '`';
    }
    return out;
}

std::string type_message(std::string_view found, std::string_view expectation) {
    std::string m = "invalid type: ";
    m += found;
    m += ", expected ";
    m += expectation;
    return m;
}

std::string value_message(std::string_view found, std::string_view expectation) {
    std::string m = "invalid value: ";
    m += found;
    m += ", expected ";
    m += expectation;
    return m;
}

/// The number at `in`, or the error of a value of another kind.
Result<Number> number_at(In& in, std::string_view expectation) {
    // The streaming reader gets the expectation because it builds its own mismatch error; the
    // buffered branch has to compose the message itself.
    if (!in.buffered()) return in.reader().number(expectation);
    const Value& v = in.value();
    if (v.kind != Value::Kind::number) return base::Err{in.fail(type_message(describe(v), expectation))};
    return v.number;
}

}  // namespace

// The position comes from one of three places: the live reader, a text and offset handed to
// make_error when the failure occurs, or a line and column stored with the buffered value.
Error In::fail(std::string description) const {
    if (!buffered()) return reader_->error(std::move(description));
    if (lazy_) return make_error(text_, offset_, std::move(description));
    return Error{std::move(description), line_, column_};
}

Error invalid_type(In& in, std::string_view expectation) {
    if (!in.buffered()) return in.reader().invalid_type(expectation);
    return in.fail(type_message(describe(in.value()), expectation));
}

std::string name_list(std::span<const std::string_view> names) { return list_of(names); }
std::string name_list(std::span<const std::string> names) { return list_of(names); }

// Integers are accepted too, so 3 reads as 3.0.
Result<double> read_f64(In& in) {
    auto n = number_at(in, "f64");
    if (!n.ok()) return base::Err{std::move(n).error()};
    return n->to_double();
}

Result<std::uint64_t> read_count(In& in, std::string_view expectation) {
    auto n = number_at(in, expectation);
    if (!n.ok()) return base::Err{std::move(n).error()};
    switch (n->kind) {
        case Number::Kind::unsigned_int: return n->u;
        // A negative integer has the right type but lies out of range, hence "invalid value". A
        // floating number falls through to "invalid type", even a whole one such as 3.0 or an
        // integer too large for 64 bits.
        case Number::Kind::signed_int: return base::Err{in.fail(value_message(describe_number(*n), expectation))};
        case Number::Kind::floating: break;
    }
    return base::Err{in.fail(type_message(describe_number(*n), expectation))};
}

Result<std::int64_t> read_i64(In& in) {
    auto n = number_at(in, "i64");
    if (!n.ok()) return base::Err{std::move(n).error()};
    switch (n->kind) {
        case Number::Kind::unsigned_int:
            // Non-negative numbers arrive unsigned, so the limit is checked before the cast:
            // 9223372036854775807 passes and 9223372036854775808 is an invalid value.
            if (n->u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                return base::Err{in.fail(value_message(describe_number(*n), "i64"))};
            return static_cast<std::int64_t>(n->u);
        case Number::Kind::signed_int: return n->i;
        case Number::Kind::floating: break;
    }
    return base::Err{in.fail(type_message(describe_number(*n), "i64"))};
}

Result<bool> read_bool(In& in) {
    if (!in.buffered()) return in.reader().boolean("a boolean");
    const Value& v = in.value();
    if (v.kind != Value::Kind::boolean) return base::Err{in.fail(type_message(describe(v), "a boolean"))};
    return v.boolean;
}

Result<std::string> read_string(In& in) {
    if (!in.buffered()) {
        auto s = in.reader().string("a string");
        if (!s.ok()) return base::Err{std::move(s).error()};
        // Copies the characters, so the result owns its text independently of the reader.
        return std::string(*s);
    }
    const Value& v = in.value();
    if (v.kind != Value::Kind::string) return base::Err{in.fail(type_message(describe(v), "a string"))};
    return v.string;
}

Result<bool> take_null(In& in) {
    if (!in.buffered()) return in.reader().take_null();
    // A buffered value is only inspected, never consumed, so after a false answer the caller can
    // still read it through the same In.
    return in.value().is_null();
}

Result<Value> read_value(In& in) {
    if (!in.buffered()) return in.reader().capture();
    return in.value();
}

Status skip(In& in) {
    if (!in.buffered()) return in.reader().skip();
    // A buffered value has already been parsed in full, so there is no input to move past.
    return ok();
}

// Returns the index of the matching name, so the order of names is part of the contract with the
// caller. With unit_map_form, an object such as {"name": null} is accepted as well as the plain
// string. A custom expectation replaces the list in type errors, but an unknown name is still
// answered with the full list.
Result<std::size_t> read_name(In& in, std::span<const std::string_view> names, std::string_view expectation,
                              bool unit_map_form) {
    const std::string list = name_list(names);
    const std::string_view expecting = expectation.empty() ? std::string_view(list) : expectation;
    auto find = [&](std::string_view s) -> Result<std::size_t> {
        // If a name occurs twice, the first index wins.
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == s) return i;
        std::string m = "unknown variant `";
        m += s;
        m += "`, expected ";
        m += list;
        return base::Err{in.fail(std::move(m))};
    };
    if (in.buffered()) {
        const Value& v = in.value();
        if (v.kind == Value::Kind::string) return find(v.string);
        if (v.kind == Value::Kind::object && unit_map_form) {
            // Both an empty object and one with several members are turned away. The key is looked
            // up before its value is examined, so an unknown name is reported even if the value is
            // wrong too.
            if (v.members.size() != 1) return base::Err{in.fail(value_message("map", "map with a single key"))};
            auto i = find(v.members[0].key);
            if (!i.ok()) return i;
            if (!v.members[0].value.is_null())
                return base::Err{in.fail(type_message(describe(v.members[0].value), "unit"))};
            return i;
        }
        return base::Err{in.fail(type_message(describe(v), expecting))};
    }
    Reader& r = in.reader();
    auto next = r.peek();
    if (!next.ok()) return base::Err{std::move(next).error()};
    if (*next == Reader::Next::string) {
        auto s = r.string();
        if (!s.ok()) return base::Err{std::move(s).error()};
        return find(*s);
    }
    if (*next == Reader::Next::object && unit_map_form) {
        // These calls follow the text order of {"name": null}: brace, key, colon, null, brace. An
        // early return leaves the reader in the middle of the object, so the caller must treat the
        // error as final for this input.
        ORETH_JSON_TRY(r.begin_object());
        auto key = r.next_key();
        if (!key.ok()) return base::Err{std::move(key).error()};
        // No key means the object closed at once, as in {}.
        if (!*key) return base::Err{r.peek_error("expected value")};
        auto i = find(**key);
        if (!i.ok()) return i;
        ORETH_JSON_TRY(r.colon());
        ORETH_JSON_TRY(r.null("unit"));
        ORETH_JSON_TRY(r.end_object());
        return i;
    }
    return base::Err{r.invalid_type(expecting)};
}

// As in the overloads below, out is assigned only after a successful read, so a failure leaves the
// caller's previous value in place.
Status read_json(In& in, double& out) {
    auto v = read_f64(in);
    if (!v.ok()) return base::Err{std::move(v).error()};
    out = *v;
    return ok();
}

Status read_json(In& in, std::uint64_t& out) {
    auto v = read_count(in);
    if (!v.ok()) return base::Err{std::move(v).error()};
    out = *v;
    return ok();
}

Status read_json(In& in, std::int64_t& out) {
    auto v = read_i64(in);
    if (!v.ok()) return base::Err{std::move(v).error()};
    out = *v;
    return ok();
}

Status read_json(In& in, bool& out) {
    auto v = read_bool(in);
    if (!v.ok()) return base::Err{std::move(v).error()};
    out = *v;
    return ok();
}

Status read_json(In& in, std::string& out) {
    // The streaming branch assigns straight into out, which can reuse its capacity and avoids the
    // temporary string that read_string would build.
    if (!in.buffered()) {
        auto s = in.reader().string("a string");
        if (!s.ok()) return base::Err{std::move(s).error()};
        out.assign(s->data(), s->size());
        return ok();
    }
    auto v = read_string(in);
    if (!v.ok()) return base::Err{std::move(v).error()};
    out = std::move(*v);
    return ok();
}

Status read_json(In& in, Value& out) {
    auto v = read_value(in);
    if (!v.ok()) return base::Err{std::move(v).error()};
    // Moves the value out of the result, sparing a second copy of a possibly large tree.
    out = std::move(*v);
    return ok();
}

}  // namespace oreth::json
