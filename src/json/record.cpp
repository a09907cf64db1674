/*
 * Turns JSON objects and arrays into records and into unions tagged by `kind`, with no knowledge
 * of the C++ types being filled: each value is handed to a callback together with the index of its
 * key or variant. Both cores choose on entry between a live reader, which must consume every byte
 * in order, and an already buffered tree. A union on live text bridges the two: it reads the tag,
 * buffers what the body may need, then runs the variant's callback on that buffer. Because of
 * this, a record used as a variant body goes through the buffered path even when the input is
 * text.
 */
#include "json/record.h"

#include <cstdlib>

namespace oreth::json {

namespace detail {

namespace {

constexpr std::size_t npos = static_cast<std::size_t>(-1);

std::string quoted(std::string_view what, std::string_view name) {
    std::string m(what);
    m += " `";
    m += name;
    m += '`';
    return m;
}

std::string elements_in_sequence(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " element in sequence" : " elements in sequence");
}

}  // namespace

// Names, presence and whole flags are parallel tables, and a key's position in them is the index
// passed to the field callback. Callers that keep their own reader table must therefore append to
// it in the same order. The 64th key is accepted and a 65th aborts, which keeps every later shift
// by a key index below 64.
void RecordCore::add(std::string_view key, Presence p, bool whole) {
    // The keys given are tracked in one 64-bit mask.
    if (names_.size() >= 64) std::abort();
    names_.emplace_back(key);
    presence_.push_back(p);
    whole_.push_back(whole);
    // Rebuilt on each addition, so the list in unknown-field messages covers all keys whenever the
    // table stops growing.
    key_list_ = name_list(std::span<const std::string>(names_));
}

// Presence is left out because the record checks it itself when it reads the held body. Setting
// `described` is what separates a record with no keys from a body read by a custom reader.
BodyKeys RecordCore::body_keys() const {
    BodyKeys keys;
    keys.described = true;
    keys.reject_unknown = unknown_ == Unknown::reject;
    keys.names = names_;
    keys.whole = whole_;
    return keys;
}

// Counts every key, defaulted ones included, so the message names the full length even where a
// shorter array would be accepted.
std::string RecordCore::array_expecting() const {
    return array_prefix_ + " with " + std::to_string(names_.size()) + (names_.size() == 1 ? " element" : " elements");
}

// Returns the table index, or `npos` for an unknown key. Callers must test for `npos` before using
// the result as a shift count or an index.
std::size_t RecordCore::find(std::string_view key) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == key) return i;
    return npos;
}

Status RecordCore::read(In& in, FieldCall field) const {
    if (in.buffered()) return read_buffered(in, field);
    return read_text(in.reader(), in, field);
}

// The field callback receives the same `In` that wraps this reader, and has to consume exactly one
// value; otherwise the following `next_key` or `next_element` would start in the wrong place.
Status RecordCore::read_text(Reader& r, In& in, FieldCall field) const {
    auto next = r.peek();
    if (!next.ok()) return base::Err{std::move(next).error()};
    const std::size_t n = names_.size();
    if (*next == Reader::Next::object) {
        ORETH_JSON_TRY(r.begin_object(expecting_));
        std::uint64_t seen = 0;
        for (;;) {
            auto key = r.next_key();
            if (!key.ok()) return base::Err{std::move(key).error()};
            if (!*key) break;
            const std::size_t i = find(**key);
            if (i == npos) {
                if (unknown_ == Unknown::reject) {
                    // The key view lasts only until the next reader call, so its text is copied
                    // into the message before the reader is used again.
                    std::string m = quoted("unknown field", **key) + ", expected " + key_list_;
                    return base::Err{r.error_after_whitespace(std::move(m))};
                }
                ORETH_JSON_TRY(r.colon());
                ORETH_JSON_TRY(r.skip());
                continue;
            }
            // One bit per table index: with keys a, b, c, reading b sets binary 010. A repeated
            // key is refused before its value is read, so the first value is not overwritten.
            const std::uint64_t bit = std::uint64_t{1} << i;
            if (seen & bit) return base::Err{r.error_after_whitespace(quoted("duplicate field", names_[i]))};
            seen |= bit;
            ORETH_JSON_TRY(r.colon());
            ORETH_JSON_TRY(field(i, in));
        }
        ORETH_JSON_TRY(r.end_object());
        // Runs after the closing brace is consumed, so the error sits just past the object. The
        // first absent required key in table order is reported, and `needed_in_array` keys pass
        // here.
        for (std::size_t i = 0; i < n; ++i)
            if (presence_[i] == Presence::required && !(seen & (std::uint64_t{1} << i)))
                return base::Err{r.error(quoted("missing field", names_[i]))};
        return ok();
    }
    if (*next == Reader::Next::array) {
        ORETH_JSON_TRY(r.begin_array(expecting_));
        for (std::size_t i = 0; i < n; ++i) {
            auto more = r.next_element();
            if (!more.ok()) return base::Err{std::move(more).error()};
            if (!*more) {
                // The array ended before element i. The reported length is the index of the first
                // key that may not be left out, not the count of elements: with keys required,
                // defaulted, required and one element given, j passes 1 and stops at 2, giving
                // "invalid length 2". If all remaining keys are defaulted, the loop finishes and
                // the array is accepted.
                for (std::size_t j = i; j < n; ++j) {
                    if (needed(j)) {
                        ORETH_JSON_TRY(r.end_array());
                        return base::Err{r.error("invalid length " + std::to_string(j) + ", expected " +
                                                 array_expecting())};
                    }
                }
                break;
            }
            ORETH_JSON_TRY(field(i, in));
        }
        // After n elements no further `next_element` call is made, so a surplus element is caught
        // here as a syntax fault rather than as an invalid length.
        return r.end_array();
    }
    return base::Err{r.invalid_type(expecting_)};
}

// Follows the same key rules as the text path, but the tree is already parsed, so an unknown key
// needs no skipping and errors come from `in.fail` instead of a reader position.
Status RecordCore::read_buffered(In& in, FieldCall field) const {
    const Value& v = in.value();
    const std::size_t n = names_.size();
    if (v.kind == Value::Kind::object) {
        std::uint64_t seen = 0;
        for (const Value::Member& m : v.members) {
            const std::size_t i = find(m.key);
            if (i == npos) {
                if (unknown_ == Unknown::reject)
                    return base::Err{in.fail(quoted("unknown field", m.key) + ", expected " + key_list_)};
                continue;
            }
            const std::uint64_t bit = std::uint64_t{1} << i;
            if (seen & bit) return base::Err{in.fail(quoted("duplicate field", names_[i]))};
            seen |= bit;
            In part = in.at(m.value);
            ORETH_JSON_TRY(field(i, part));
        }
        for (std::size_t i = 0; i < n; ++i)
            if (presence_[i] == Presence::required && !(seen & (std::uint64_t{1} << i)))
                return base::Err{in.fail(quoted("missing field", names_[i]))};
        return ok();
    }
    if (v.kind == Value::Kind::array) {
        for (std::size_t i = 0; i < n; ++i) {
            if (i >= v.items.size()) {
                for (std::size_t j = i; j < n; ++j)
                    if (needed(j))
                        return base::Err{in.fail("invalid length " + std::to_string(j) + ", expected " +
                                                 array_expecting())};
                return ok();
            }
            In part = in.at(v.items[i]);
            ORETH_JSON_TRY(field(i, part));
        }
        // Checked after the fields are read, so a fault inside one of the first n elements wins
        // over the length. Five items for three keys give "invalid length 5, expected 3 elements
        // in sequence".
        if (v.items.size() > n)
            return base::Err{in.fail("invalid length " + std::to_string(v.items.size()) + ", expected " +
                                     elements_in_sequence(n))};
        return ok();
    }
    return base::Err{in.fail("invalid type: " + describe(v) + ", expected " + expecting_)};
}

// Variant order fixes the index shared by `names_`, `bodies_` and the variant callback. The body's
// keys are also folded into `merged_`, where the stricter need wins: a key that one variant holds
// in outline and another whole ends up whole. An undescribed body adds no keys, only the flag that
// forces everything to be held. `keys` is moved from last, after the merge has read it.
void UnionCore::add(std::string_view name, BodyKeys keys) {
    names_.emplace_back(name);
    if (!keys.described) {
        any_undescribed_ = true;
    } else {
        merged_.reject_unknown = merged_.reject_unknown || keys.reject_unknown;
        for (std::size_t i = 0; i < keys.names.size(); ++i) {
            std::size_t j = 0;
            while (j < merged_.names.size() && merged_.names[j] != keys.names[i]) ++j;
            if (j == merged_.names.size()) {
                merged_.names.push_back(keys.names[i]);
                merged_.whole.push_back(keys.whole[i]);
            } else if (keys.whole[i]) {
                merged_.whole[j] = true;
            }
        }
    }
    bodies_.push_back(std::move(keys));
}

// Once the tag is known its own body decides; until then the merged keys do, since any variant may
// still follow. A marker requested on behalf of one refusing variant does no harm to a variant
// that skips unknown keys, as that record ignores the member.
UnionCore::Hold UnionCore::hold(const std::optional<std::size_t>& kind, std::string_view key) const {
    const BodyKeys* body = &merged_;
    if (kind) {
        body = &bodies_[*kind];
        if (!body->described) return Hold::whole;
    } else if (any_undescribed_) {
        return Hold::whole;
    }
    for (std::size_t i = 0; i < body->names.size(); ++i)
        if (body->names[i] == key) return body->whole[i] ? Hold::whole : Hold::outline;
    return body->reject_unknown ? Hold::marker : Hold::drop;
}

// The index returned refers to `names_`, and so to `bodies_` and the variant callback as well.
Result<std::size_t> UnionCore::read_kind(In& in) const {
    std::vector<std::string_view> views(names_.begin(), names_.end());
    return read_name(in, views, "variant identifier", false);
}

Status UnionCore::read(In& in, VariantCall variant) const {
    if (in.buffered()) return read_buffered(in, variant);
    return read_text(in.reader(), variant);
}

Status UnionCore::read_text(Reader& r, VariantCall variant) const {
    auto next = r.peek();
    if (!next.ok()) return base::Err{std::move(next).error()};
    In in(r);
    std::optional<std::size_t> kind;
    Value body;
    // Array elements after the tag that the variant's fields do not take: counted, not held.
    std::size_t surplus = 0;
    std::size_t fields = 0;
    if (*next == Reader::Next::object) {
        ORETH_JSON_TRY(r.begin_object(expecting_));
        std::vector<Value::Member> members;
        // A refusing body fails at the first key it does not name, so one marker of a key that
        // no body names is enough.
        bool marked = false;
        for (;;) {
            auto key = r.next_key();
            if (!key.ok()) return base::Err{std::move(key).error()};
            if (!*key) break;
            // The tag is read straight from the text, so it may stand anywhere among the members.
            // The earlier it comes, the less has to be buffered for other variants.
            if (**key == "kind") {
                if (kind) return base::Err{r.error_after_whitespace("duplicate field `kind`")};
                ORETH_JSON_TRY(r.colon());
                auto k = read_kind(in);
                if (!k.ok()) return base::Err{std::move(k).error()};
                kind = *k;
                continue;
            }
            Hold how = hold(kind, **key);
            if (how == Hold::marker && marked) how = Hold::drop;
            if (how == Hold::drop) {
                ORETH_JSON_TRY(r.colon());
                ORETH_JSON_TRY(r.skip());
                continue;
            }
            // Copies the key before `colon` moves the reader and ends the view's validity. A
            // marker keeps the default value, since only its key matters to the refusal.
            Value::Member m{std::string(**key), {}};
            ORETH_JSON_TRY(r.colon());
            if (how == Hold::marker) {
                marked = true;
                ORETH_JSON_TRY(r.skip());
            } else {
                auto v = how == Hold::whole ? r.capture() : r.capture_outline();
                if (!v.ok()) return base::Err{std::move(v).error()};
                m.value = std::move(*v);
            }
            // Repeated keys are all appended, in input order, so the record reading the body can
            // still detect duplicates.
            members.push_back(std::move(m));
        }
        ORETH_JSON_TRY(r.end_object());
        if (!kind) return base::Err{r.error("missing field `kind`")};
        body = Value::make_object(std::move(members));
    } else if (*next == Reader::Next::array) {
        ORETH_JSON_TRY(r.begin_array(expecting_));
        auto more = r.next_element();
        if (!more.ok()) return base::Err{std::move(more).error()};
        if (!*more) {
            ORETH_JSON_TRY(r.end_array());
            return base::Err{r.error("missing field `kind`")};
        }
        auto k = read_kind(in);
        if (!k.ok()) return base::Err{std::move(k).error()};
        kind = *k;
        const BodyKeys& keys = bodies_[*kind];
        // An undescribed body gets the largest possible limit, so none of its elements count as
        // surplus. A unit variant has no names, hence a limit of 0, and all elements after the tag
        // are surplus.
        fields = keys.described ? keys.names.size() : static_cast<std::size_t>(-1);
        std::vector<Value> items;
        for (;;) {
            auto again = r.next_element();
            if (!again.ok()) return base::Err{std::move(again).error()};
            if (!*again) break;
            if (items.size() >= fields) {
                ++surplus;
                ORETH_JSON_TRY(r.skip());
                continue;
            }
            // In range because `items.size()` is below `fields` here, and `fields` equals the
            // number of described keys.
            const bool whole = !keys.described || keys.whole[items.size()];
            auto v = whole ? r.capture() : r.capture_outline();
            if (!v.ok()) return base::Err{std::move(v).error()};
            items.push_back(std::move(*v));
        }
        ORETH_JSON_TRY(r.end_array());
        body = Value::make_array(std::move(items));
    } else {
        return base::Err{r.invalid_type(expecting_)};
    }
    // Faults of the body are reported just after the union's closing brace or bracket.
    In held(body, r.text(), r.position().offset);
    // The variant runs before the surplus check, so a fault in a held element is reported first.
    // With 2 fields and 5 elements after the tag, 3 are surplus and the message says "invalid
    // length 5, expected 2 elements in sequence"; the tag is not counted.
    ORETH_JSON_TRY(variant(*kind, held));
    if (surplus > 0)
        return base::Err{held.fail("invalid length " + std::to_string(fields + surplus) + ", expected " +
                                   elements_in_sequence(fields))};
    return ok();
}

// Nothing is filtered by `hold` here: every member except the tag is copied into a new body,
// leaving the caller's tree unchanged. `body` has to outlive `held`, so the variant is called
// before this function returns.
Status UnionCore::read_buffered(In& in, VariantCall variant) const {
    const Value& v = in.value();
    std::optional<std::size_t> kind;
    Value body;
    if (v.kind == Value::Kind::object) {
        std::vector<Value::Member> members;
        for (const Value::Member& m : v.members) {
            if (m.key == "kind") {
                if (kind) return base::Err{in.fail("duplicate field `kind`")};
                In part = in.at(m.value);
                auto k = read_kind(part);
                if (!k.ok()) return base::Err{std::move(k).error()};
                kind = *k;
                continue;
            }
            members.push_back(m);
        }
        if (!kind) return base::Err{in.fail("missing field `kind`")};
        body = Value::make_object(std::move(members));
    } else if (v.kind == Value::Kind::array) {
        if (v.items.empty()) return base::Err{in.fail("missing field `kind`")};
        In part = in.at(v.items[0]);
        auto k = read_kind(part);
        if (!k.ok()) return base::Err{std::move(k).error()};
        kind = *k;
        // The emptiness check above guarantees a first item, so starting one past it is valid; a
        // lone tag gives an empty body.
        body = Value::make_array(std::vector<Value>(v.items.begin() + 1, v.items.end()));
    } else {
        return base::Err{in.fail("invalid type: " + describe(v) + ", expected " + expecting_)};
    }
    In held = in.at(body);
    return variant(*kind, held);
}

}  // namespace detail

// On live text the value is skipped whatever its kind, with no length check. The array check
// applies to buffered bodies, and other buffered kinds are accepted unread.
Status read_unit_body(In& body) {
    if (!body.buffered()) return skip(body);
    const Value& v = body.value();
    if (v.kind == Value::Kind::array && !v.items.empty())
        return base::Err{body.fail("invalid length " + std::to_string(v.items.size()) +
                                   ", expected 0 elements in sequence")};
    return ok();
}

}  // namespace oreth::json
