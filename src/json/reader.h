#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/error.h"
#include "json/number.h"
#include "json/value.h"

namespace oreth::json {

/// A byte offset into the text, turned into a line and column only when an error is made.
struct Position {
    std::size_t offset = 0;
};

/// One-pass pull reader over JSON text (RFC 8259, UTF-8), without a document tree.
///
/// Every call skips leading whitespace itself. Arrays and objects take one level of a nesting
/// budget of 128 each (also inside skipped or buffered values): entering the 128th level fails
/// with "recursion limit exceeded". Failures come back as `Error` values positioned as the
/// messages require: a fault found by looking at a byte points just after it; a value of the
/// wrong kind points just after the value, or just before its bracket for arrays and objects.
class Reader {
public:
    /// What the next value starts with.
    enum class Next : std::uint8_t { null, boolean, number, string, array, object, other };

    static constexpr int nesting_budget = 128;

    explicit Reader(std::string_view text) : text_(text) {}

    /// Skips whitespace and names the next value; fails at the end of the text with
    /// "EOF while parsing a value".
    [[nodiscard]] Result<Next> peek();

    /// Reads `null`.
    [[nodiscard]] Status null(std::string_view expectation = "unit");
    /// True when the next value is `null`; consumes it then (a misspelt null fails "expected ident").
    [[nodiscard]] Result<bool> take_null();
    /// Reads `true` or `false`.
    [[nodiscard]] Result<bool> boolean(std::string_view expectation = "a boolean");
    /// Reads any number.
    [[nodiscard]] Result<Number> number(std::string_view expectation = "f64");
    /// Reads a string with its escapes resolved. The view stays valid until the next call.
    [[nodiscard]] Result<std::string_view> string(std::string_view expectation = "a string");

    /// Enters an array (one nesting level); a value of another kind fails with
    /// "invalid type: {}, expected {}" naming `expectation`.
    [[nodiscard]] Status begin_array(std::string_view expectation = "a sequence");
    /// True when another element follows; handles the commas, "trailing comma" and the ends.
    [[nodiscard]] Result<bool> next_element();
    /// Leaves the array after the elements a fixed-length reader took: the closing bracket must
    /// follow ("trailing characters" / "trailing comma" / "EOF while parsing a list").
    [[nodiscard]] Status end_array();

    /// Enters an object (one nesting level), as `begin_array`.
    [[nodiscard]] Status begin_object(std::string_view expectation = "a map");
    /// The next key, or none at the closing brace (which stays for `end_object`). The view
    /// stays valid until the next call. Call `colon` before reading the member's value.
    [[nodiscard]] Result<std::optional<std::string_view>> next_key();
    /// Reads the colon between a key and its value.
    [[nodiscard]] Status colon();
    /// Leaves the object at its closing brace.
    [[nodiscard]] Status end_object();

    /// Reads one value of any kind to its end and drops it.
    [[nodiscard]] Status skip();
    /// Reads one value of any kind into a buffered tree.
    [[nodiscard]] Result<Value> capture();
    /// Reads one value of any kind (its syntax and nesting checked throughout) but keeps only
    /// what a message about a scalar's value needs: a scalar whole; an array without its
    /// elements; an object with its first member (a nested array or object without content)
    /// and, when more follow, the second member's key with a null value.
    [[nodiscard]] Result<Value> capture_outline();
    /// After the top-level value: only whitespace may follow ("trailing characters").
    [[nodiscard]] Status finish();

    /// The "invalid type: {found}, expected {expectation}" error for the next value: a scalar is
    /// read to describe it (and its own syntax faults win); arrays and objects are not entered.
    [[nodiscard]] Error invalid_type(std::string_view expectation);

    /// An error positioned at the current offset, or just after the next byte.
    [[nodiscard]] Error error(std::string description) const;
    [[nodiscard]] Error peek_error(std::string description) const;
    /// An error at the current offset after skipping whitespace (the position of key faults).
    [[nodiscard]] Error error_after_whitespace(std::string description);
    /// An error at a position taken earlier.
    [[nodiscard]] Error error_at(Position p, std::string description) const;

    [[nodiscard]] Position position() const { return {pos_}; }
    [[nodiscard]] std::string_view text() const { return text_; }

private:
    bool at_end() const { return pos_ >= text_.size(); }
    char cur() const { return text_[pos_]; }
    void skip_ws();
    Status enter();
    void leave() { ++depth_; }
    Status ident(std::string_view rest);
    Result<Number> parse_number(bool want_value = true);
    Result<std::string_view> parse_string();
    Status parse_escape();
    Result<std::uint16_t> hex4();
    std::size_t level() const { return static_cast<std::size_t>(nesting_budget - depth_); }

    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_ = nesting_budget;
    std::string scratch_;
    std::bitset<nesting_budget + 1> first_;  // per open level: no element or member read yet
};

/// Line and column of a byte offset: line = 1 + line feeds before it, column = bytes since the
/// last line feed.
[[nodiscard]] Error make_error(std::string_view text, std::size_t offset, std::string description);

}  // namespace oreth::json
