#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "photometry/error.h"

namespace oreth::photometry {

/// One piece of a photometric text's numeric block, with the 1-based line it stands on.
struct Token {
    std::string_view text;
    std::uint64_t line = 0;
};

/// A number read from a token, with the token's line.
struct Num {
    double value = 0.0;
    std::uint64_t line = 0;
};

/// A whole number read from a token, with the token's line.
struct Whole {
    std::int64_t value = 0;
    std::uint64_t line = 0;
};

/// Where a numeric block breaks into tokens.
enum class Split : std::uint8_t {
    WhiteSpaceAndCommas,  ///< IES: Unicode white space and commas
    WhiteSpace,           ///< EULUMDAT: Unicode white space only, so "0,85" stays one token
};

/// The lines of a text, split at line feeds; a carriage return before a line feed is dropped and a
/// final line feed does not start an extra line. Lines are numbered from 1.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) noexcept : text_(text) {}

    /// The next line without its line ending, or nothing when the text is used up.
    [[nodiscard]] std::optional<std::string_view> next() noexcept;
    /// How many lines `next` has returned: the number of the last one.
    [[nodiscard]] std::uint64_t count() const noexcept { return count_; }
    /// The text after the last returned line (empty when none is left).
    [[nodiscard]] std::string_view rest() const noexcept { return text_.substr(pos_); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::uint64_t count_ = 0;
};

/// The numeric token stream over the lines of a text's numeric block. Tokens are slices of the
/// text, found as they are read; the text must outlive the stream.
class Tokens {
public:
    /// The stream over `block`, whose first line has the number `first_line`. The stream's last
    /// line is the number of the last line of `block`, or 0 when `block` holds no line.
    Tokens(std::string_view block, std::uint64_t first_line, Split split) noexcept;

    /// The next token, or nothing at the end of the stream.
    [[nodiscard]] std::optional<Token> next() noexcept;
    /// The next token without taking it.
    [[nodiscard]] std::optional<Token> peek() const noexcept;
    /// How many tokens are left.
    [[nodiscard]] std::size_t remaining() const noexcept { return total_ - taken_; }
    /// The number of the last line read into the stream (0 when none was).
    [[nodiscard]] std::uint64_t last_line() const noexcept { return last_line_; }

    /// The next token as a finite number; at the end of the stream kind unexpected_end at the
    /// stream's last line ("the file ends before this value").
    [[nodiscard]] PResult<Num> f64(std::string_view field);
    /// `f64`, then `as_int`.
    [[nodiscard]] PResult<Whole> integer(std::string_view field);
    /// `n` numbers read as by `f64`. Never reserves more than the tokens left can fill.
    [[nodiscard]] PResult<std::vector<Num>> many(std::string_view field, std::size_t n);

    /// The error for reading past the end of the stream.
    [[nodiscard]] PhotometryError end_error(std::string_view field) const;

private:
    [[nodiscard]] std::size_t skip(std::size_t pos, std::uint64_t& line) const noexcept;
    [[nodiscard]] std::size_t token_end(std::size_t pos) const noexcept;

    std::string_view block_;
    Split split_;
    std::size_t pos_ = 0;
    std::uint64_t line_ = 0;
    std::size_t total_ = 0;
    std::size_t taken_ = 0;
    std::uint64_t last_line_ = 0;
};

namespace tokens {

/// Byte length of the Unicode White_Space character that starts at `s[i]`, or 0.
[[nodiscard]] std::size_t white_space_at(std::string_view s, std::size_t i) noexcept;

/// `s` without leading and trailing Unicode white space.
[[nodiscard]] std::string_view trim(std::string_view s) noexcept;

/// Reads a decimal number: the text is trimmed, every comma becomes a decimal point, and the rest
/// must be an optional sign, digits with at most one point (at least one digit) and an optional
/// exponent, of finite value. Else kind not_a_number at `line`: "'{}' is not a number".
[[nodiscard]] PResult<double> parse_num(std::string_view text, std::string_view field, std::uint64_t line);

/// The value as a whole number when |value| <= 1e9 and it has no fractional part, else kind
/// not_an_integer: "{} is not a whole number".
[[nodiscard]] PResult<std::int64_t> as_int(std::string_view field, std::uint64_t line, double value);

/// `n` intensity values. A value below 0 is kind negative_candela at its line ("value {} is {}");
/// running out is kind plane_count at the stream's last line ("expected {} intensity values,
/// found {}"). Never reserves more than the tokens left can fill.
[[nodiscard]] PResult<std::vector<double>> candela(Tokens& tokens, std::size_t n, std::string_view field);

/// Nothing when the stream is used up, else kind trailing_data at the first remaining token's
/// line: "{} value(s) after the last intensity, starting with '{}'".
[[nodiscard]] PResult<base::Unit> finished(const Tokens& tokens, std::string_view field);

/// Nothing when the values strictly increase, else kind non_monotonic at the line of the first
/// entry not above its predecessor: "angle {} ({}) is not greater than angle {} ({})".
[[nodiscard]] PResult<base::Unit> increasing(std::string_view field, const std::vector<Num>& list);

}  // namespace tokens

}  // namespace oreth::photometry
