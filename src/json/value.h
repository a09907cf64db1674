#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/number.h"

namespace oreth::json {

/// A buffered JSON value: the small ordered tree that holds the body of a tagged union until
/// its tag is known. Object members keep their text order and duplicates; numbers keep the
/// form the reader found (unsigned, signed or floating).
struct Value {
    enum class Kind : std::uint8_t { null, boolean, number, string, array, object };
    struct Member;

    Kind kind = Kind::null;
    bool boolean = false;
    Number number;
    std::string string;
    std::vector<Value> items;     ///< array elements
    std::vector<Member> members;  ///< object members in text order

    [[nodiscard]] static Value make_null() { return {}; }
    [[nodiscard]] static Value make_bool(bool b);
    [[nodiscard]] static Value make_number(Number n);
    [[nodiscard]] static Value make_string(std::string s);
    [[nodiscard]] static Value make_array(std::vector<Value> items);
    [[nodiscard]] static Value make_object(std::vector<Member> members);

    [[nodiscard]] bool is_null() const { return kind == Kind::null; }
};

struct Value::Member {
    std::string key;
    Value value;
};

/// How a found string is named in messages: "string " and the text in double quotes, with
/// quotes, backslashes and control characters escaped by a backslash.
[[nodiscard]] std::string describe_string(std::string_view s);

/// How a buffered value is named in "invalid type" and "invalid value" messages: "null",
/// "boolean `true`", "integer `5`", "floating point `2.5`", "string \"a\"", "sequence", "map".
[[nodiscard]] std::string describe(const Value& v);

}  // namespace oreth::json
