/*
 * Cuts a block of text into tokens and turns them into checked numbers that carry their line.
 * Everything rests on skip, which passes separators and counts line feeds, and token_end, which
 * finds where a token stops. The constructor runs the pair over the whole block to count the
 * tokens, and next runs it again to hand them out. The number readers take tokens through next and
 * convert them with parse_num, so a token that fails to convert is already consumed.
 */
#include "photometry/tokens.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

#include "base/format.h"

namespace oreth::photometry {

namespace {

using K = PhotometryErrorKind;

// The cast matters where char is signed: a byte such as 0xC2 would otherwise be negative and fail
// the comparisons with 0x80 and above.
constexpr unsigned char byte(std::string_view s, std::size_t i) noexcept { return static_cast<unsigned char>(s[i]); }

/// Length of a multi-byte White_Space character encoded at s[i] (first byte 0xC2, 0xE1, 0xE2 or 0xE3).
std::size_t wide_white_space(std::string_view s, std::size_t i) noexcept {
    const unsigned char b0 = byte(s, i);
    if (b0 == 0xC2) {
        // Decided ahead of the three-byte length check, so a two-byte space at the very end of the
        // text is still recognised.
        if (i + 1 < s.size() && (byte(s, i + 1) == 0x85 || byte(s, i + 1) == 0xA0)) return 2;
        return 0;
    }
    // A sequence cut off by the end of the text is not white space; its bytes stay part of the
    // token.
    if (i + 2 >= s.size()) return 0;
    const unsigned char b1 = byte(s, i + 1);
    const unsigned char b2 = byte(s, i + 2);
    switch (b0) {
        case 0xE1:  // U+1680
            return b1 == 0x9A && b2 == 0x80 ? 3 : 0;
        case 0xE2:  // U+2000-200A, U+2028, U+2029, U+202F, U+205F
            if (b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) return 3;
            return b1 == 0x81 && b2 == 0x9F ? 3 : 0;
        case 0xE3:  // U+3000
            return b1 == 0x80 && b2 == 0x80 ? 3 : 0;
        default:
            return 0;
    }
}

// The range 0x09 to 0x0D takes in the line feed, so a token cannot span two lines.
constexpr bool ascii_white_space(unsigned char b) noexcept { return b == ' ' || (b >= 0x09 && b <= 0x0D); }

PhotometryError not_a_number(std::string_view field, std::uint64_t line, std::string_view text) {
    return {K::NotANumber, field, line, base::fill("'{}' is not a number", {text})};
}

/// Whether `s` is an optional sign, digits with at most one point and at least one digit, and an
/// optional exponent (e or E, optional sign, at least one digit). A comma counts as the point.
bool decimal_grammar(std::string_view s) noexcept {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char ch = s[i];
        if (ch >= '0' && ch <= '9') {
            ++digits;
        } else if ((ch == '.' || ch == ',') && !point) {
            // Point and comma share one flag, so "1,5" passes while "1.234,5" stops at the comma
            // and is refused below, where only an exponent may follow.
            point = true;
        } else {
            break;
        }
    }
    // Lets "5." and ".5" through but not a lone sign or point.
    if (digits == 0) return false;
    if (i == s.size()) return true;
    if (s[i] != 'e' && s[i] != 'E') return false;
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t first = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    // Refuses an exponent mark without digits, as in "2e" or "2e+", and anything that follows the
    // exponent.
    return i > first && i == s.size();
}

}  // namespace

std::optional<std::string_view> LineCursor::next() noexcept {
    // An empty line in the middle comes back as an empty view, so callers must test the optional,
    // not the view, to find the end.
    if (pos_ >= text_.size()) return std::nullopt;
    const std::size_t nl = text_.find('\n', pos_);
    std::string_view line;
    if (nl == std::string_view::npos) {
        // A last line without a line feed is returned as it stands, including a carriage return at
        // its end.
        line = text_.substr(pos_);
        pos_ = text_.size();
    } else {
        line = text_.substr(pos_, nl - pos_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos_ = nl + 1;
    }
    ++count_;
    return line;
}

Tokens::Tokens(std::string_view block, std::uint64_t first_line, Split split) noexcept
    : block_(block), split_(split), line_(first_line) {
    // One counting pass up front: the stream then knows how many tokens remain, so no list is
    // ever sized beyond what the text can fill.
    std::uint64_t line = first_line;
    // The local line is a scratch counter that skip demands; line_ must stay at first_line for the
    // real reads.
    std::size_t pos = skip(0, line);
    while (pos < block_.size()) {
        ++total_;
        // skip stops inside the block only at a byte that starts a token, so token_end moves at
        // least one byte and the loop ends.
        pos = skip(token_end(pos), line);
    }
    if (!block_.empty()) {
        const auto feeds = static_cast<std::uint64_t>(std::count(block_.begin(), block_.end(), '\n'));
        // An unfinished last line counts too: with first_line 5, a block of two lines gives
        // last_line_ 6 whether or not it ends in a line feed.
        const std::uint64_t lines = feeds + (block_.back() == '\n' ? 0 : 1);
        last_line_ = first_line + lines - 1;
    }
}

std::size_t Tokens::skip(std::size_t pos, std::uint64_t& line) const noexcept {
    while (pos < block_.size()) {
        const unsigned char b = byte(block_, pos);
        if (b == '\n') {
            ++line;
            ++pos;
        } else if (ascii_white_space(b) || (b == ',' && split_ == Split::WhiteSpaceAndCommas)) {
            // Separators in a row collapse: where commas separate, "1,,2" yields two tokens and no
            // empty one between them.
            ++pos;
        } else if (b >= 0x80) {
            const std::size_t n = wide_white_space(block_, pos);
            // Other bytes from 0x80 up start a token, which decimal_grammar would refuse as a
            // number.
            if (n == 0) return pos;
            pos += n;
        } else {
            return pos;
        }
    }
    return pos;
}

std::size_t Tokens::token_end(std::size_t pos) const noexcept {
    while (pos < block_.size()) {
        const unsigned char b = byte(block_, pos);
        if (ascii_white_space(b) || (b == ',' && split_ == Split::WhiteSpaceAndCommas)) return pos;
        // Testing at each byte is enough, because a UTF-8 continuation byte (0x80 to 0xBF) is not
        // one of the lead bytes the test accepts.
        if (b >= 0x80 && wide_white_space(block_, pos) != 0) return pos;
        ++pos;
    }
    return pos;
}

std::optional<Token> Tokens::peek() const noexcept {
    // Works on copies of the line number and position, so the following next returns the same
    // token and line.
    std::uint64_t line = line_;
    const std::size_t start = skip(pos_, line);
    if (start >= block_.size()) return std::nullopt;
    return Token{block_.substr(start, token_end(start) - start), line};
}

std::optional<Token> Tokens::next() noexcept {
    const std::size_t start = skip(pos_, line_);
    if (start >= block_.size()) {
        // line_ already counts the line feeds just passed; unless pos_ moves as well, another call
        // would count them twice.
        pos_ = start;
        return std::nullopt;
    }
    const std::size_t end = token_end(start);
    pos_ = end;
    // Counted only when a token is returned, and found with the same two helpers as in the
    // constructor, so taken_ cannot pass total_ and remaining() cannot wrap.
    ++taken_;
    return Token{block_.substr(start, end - start), line_};
}

PhotometryError Tokens::end_error(std::string_view field) const {
    return {K::UnexpectedEnd, field, last_line_, "the file ends before this value"};
}

PResult<Num> Tokens::f64(std::string_view field) {
    const std::optional<Token> t = next();
    if (!t) return base::Err{end_error(field)};
    PResult<double> v = tokens::parse_num(t->text, field, t->line);
    if (!v) return base::Err{std::move(v).error()};
    return Num{*v, t->line};
}

PResult<Whole> Tokens::integer(std::string_view field) {
    PResult<Num> n = f64(field);
    if (!n) return base::Err{std::move(n).error()};
    // Since the token was read by f64, "3.0" and "3e0" are accepted as 3, while "3.5" fails here.
    PResult<std::int64_t> w = tokens::as_int(field, n->line, n->value);
    if (!w) return base::Err{std::move(w).error()};
    return Whole{*w, n->line};
}

PResult<std::vector<Num>> Tokens::many(std::string_view field, std::size_t n) {
    std::vector<Num> out;
    // With n at 10000 and four tokens left this reserves 4, and the loop then fails on its fifth
    // read.
    out.reserve(std::min(n, remaining()));
    for (std::size_t i = 0; i < n; ++i) {
        PResult<Num> v = f64(field);
        if (!v) return base::Err{std::move(v).error()};
        out.push_back(*v);
    }
    return out;
}

namespace tokens {

std::size_t white_space_at(std::string_view s, std::size_t i) noexcept {
    if (i >= s.size()) return 0;
    const unsigned char b = byte(s, i);
    if (ascii_white_space(b)) return 1;
    return b >= 0x80 ? wide_white_space(s, i) : 0;
}

std::string_view trim(std::string_view s) noexcept {
    std::size_t start = 0;
    while (start < s.size()) {
        const std::size_t n = white_space_at(s, start);
        if (n == 0) break;
        start += n;
    }
    s.remove_prefix(start);
    // The end is scanned without decoding the text: the last byte, the last two and the last three
    // are tried in turn as one white space character.
    while (!s.empty()) {
        const std::size_t last = s.size() - 1;
        if (ascii_white_space(byte(s, last))) {
            s.remove_suffix(1);
        } else if (s.size() >= 2 && wide_white_space(s, last - 1) == 2) {
            s.remove_suffix(2);
        } else if (s.size() >= 3 && wide_white_space(s, last - 2) == 3) {
            // The length must be exactly 3, because a two-byte space followed by some other last
            // byte would return 2 here.
            s.remove_suffix(3);
        } else {
            break;
        }
    }
    return s;
}

PResult<double> parse_num(std::string_view text, std::string_view field, std::uint64_t line) {
    const std::string_view t = trim(text);
    // The grammar is checked first because from_chars would also take words such as "inf" and
    // "nan".
    if (!decimal_grammar(t)) return base::Err{not_a_number(field, line, t)};
    // from_chars reads no leading '+' and only a full stop as the decimal point.
    std::string_view body = t;
    if (!body.empty() && body.front() == '+') body.remove_prefix(1);
    // buf is declared at this level because body may point into it until the conversion is done.
    std::string buf;
    if (body.find(',') != std::string_view::npos) {
        buf.assign(body);
        // At most one comma can be present, since decimal_grammar allows a single decimal
        // separator.
        std::replace(buf.begin(), buf.end(), ',', '.');
        body = buf;
    }
    double v = 0.0;
    const auto r = std::from_chars(body.data(), body.data() + body.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large (infinite, rejected below) or too small (reads as zero or a subnormal).
        const std::string z(body);
        // strtod needs the terminating zero that z supplies; body may be a slice from the middle
        // of a longer text.
        v = std::strtod(z.c_str(), nullptr);
    } else if (r.ec != std::errc() || r.ptr != body.data() + body.size()) {
        return base::Err{not_a_number(field, line, t)};
    }
    // Thus "1e400" is refused, while "1e-400" passes as 0.
    if (!std::isfinite(v)) return base::Err{not_a_number(field, line, t)};
    return v;
}

PResult<std::int64_t> as_int(std::string_view field, std::uint64_t line, double value) {
    // Written as a negated <= so that not-a-number fails too; the bound also keeps the cast below
    // within the range of std::int64_t.
    if (!(std::fabs(value) <= 1e9) || std::trunc(value) != value) {
        return base::Err{PhotometryError(K::NotAnInteger, field, line,
                                         base::fill("{} is not a whole number", {base::num(value)}))};
    }
    return static_cast<std::int64_t>(value);
}

PResult<std::vector<double>> candela(Tokens& tokens, std::size_t n, std::string_view field) {
    std::vector<double> out;
    out.reserve(std::min(n, tokens.remaining()));
    for (std::size_t i = 0; i < n; ++i) {
        // Reads through next instead of f64 so that running out reports the counts: 5 wanted with
        // 3 present gives "expected 5 intensity values, found 3".
        const std::optional<Token> t = tokens.next();
        if (!t) {
            return base::Err{PhotometryError(
                K::PlaneCount, field, tokens.last_line(),
                base::fill("expected {} intensity values, found {}", {std::to_string(n), std::to_string(i)}))};
        }
        PResult<double> v = parse_num(t->text, field, t->line);
        if (!v) return base::Err{std::move(v).error()};
        // The position given in the message counts from 0.
        if (*v < 0.0) {
            return base::Err{PhotometryError(K::NegativeCandela, field, t->line,
                                             base::fill("value {} is {}", {std::to_string(i), base::num(*v)}))};
        }
        out.push_back(*v);
    }
    return out;
}

PResult<base::Unit> finished(const Tokens& tokens, std::string_view field) {
    // peek leaves the stream where it is, so remaining() below still includes the token quoted in
    // the message.
    const std::optional<Token> t = tokens.peek();
    if (!t) return base::Unit{};
    return base::Err{PhotometryError(
        K::TrailingData, field, t->line,
        base::fill("{} value(s) after the last intensity, starting with '{}'",
                   {std::to_string(tokens.remaining()), t->text}))};
}

PResult<base::Unit> increasing(std::string_view field, const std::vector<Num>& list) {
    // Comparing i + 1 with the size avoids a wrap below zero on an empty list; zero or one entry
    // passes. For 0, 10, 10 the message names angle 2 against angle 1, both counted from 0.
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        if (list[i].value >= list[i + 1].value) {
            return base::Err{PhotometryError(
                K::NonMonotonic, field, list[i + 1].line,
                base::fill("angle {} ({}) is not greater than angle {} ({})",
                           {std::to_string(i + 1), base::num(list[i + 1].value), std::to_string(i),
                            base::num(list[i].value)}))};
        }
    }
    return base::Unit{};
}

}  // namespace tokens

}  // namespace oreth::photometry
