/*
 * Checks and decodes JSON text in one forward pass over `text_`, moving a single cursor `pos_` and
 * building no tree unless a caller captures a value. A typed read peeks at the first byte, then
 * either consumes the value or turns the mismatch into an error naming what was found. Containers
 * follow a fixed call order: begin, then next_element or next_key (with colon after each key)
 * around one value read at a time, then the matching end call. `first_` tells for each open level
 * whether a separator is due, `depth_` limits nesting, and `scratch_` holds the last string that
 * contained escapes. Positions are kept as byte offsets and become line and column only when an
 * error is made.
 */
#include "json/reader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

namespace oreth::json {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for a byte that is not a hex digit, which hex4 relies on to refuse the escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Encodes one code point in one to four bytes: U+20AC takes the three-byte branch and becomes E2
// 82 AC. There is no check for surrogates here; parse_escape rules them out before calling.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

/// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s) {
    // Unsigned bytes are needed for the range tests, since plain char may be signed and would make
    // bytes from 0x80 up negative.
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::size_t n = 0;
        // Range allowed for the second byte only; later bytes always take 80 to BF. Four lead
        // bytes narrow it: E0 and F0 raise the lower bound to exclude overlong forms, ED lowers
        // the upper bound to exclude surrogates, and F4 lowers it to stop at U+10FFFF.
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            // Reached by a stray continuation byte (80 to BF), by C0 and C1, which could only
            // start overlong forms, and by F5 and above.
            return false;
        }
        // The sequence needs n + 1 bytes including the lead, so E2 with only one byte after it
        // fails here, before p[2] would be read past the end.
        if (static_cast<std::size_t>(end - p) <= n) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (std::size_t k = 2; k <= n; ++k)
            if (p[k] < 0x80 || p[k] > 0xBF) return false;
        p += n + 1;
    }
    return true;
}

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

}  // namespace

// Counts lines from the start of the text, so the cost is linear in the offset but paid only on
// failure. The column is the number of bytes between the line start and `offset`, which makes it
// the 1-based column of the byte just before `offset`. An offset right after a newline gives
// column 0 of the new line.
Error make_error(std::string_view text, std::size_t offset, std::string description) {
    if (offset > text.size()) offset = text.size();
    std::uint64_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return Error{std::move(description), line, offset - line_start};
}

// Points at the last byte consumed, so code that wants to blame a byte must step over it first.
Error Reader::error(std::string description) const { return make_error(text_, pos_, std::move(description)); }

// Points at the byte about to be read without consuming it: in "[1 2]" the cursor stands at offset
// 3 and the reported column is 4. At the end of the text it falls back to the last byte.
Error Reader::peek_error(std::string description) const {
    return make_error(text_, pos_ < text_.size() ? pos_ + 1 : text_.size(), std::move(description));
}

Error Reader::error_after_whitespace(std::string description) {
    skip_ws();
    return error(std::move(description));
}

Error Reader::error_at(Position p, std::string description) const {
    return make_error(text_, p.offset, std::move(description));
}

void Reader::skip_ws() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
}

// Classifies the value by its first byte alone and leaves that byte unconsumed. The answer is only
// a promise: "nope" peeks as null and fails later in ident. After success the cursor is on a real
// byte, so callers may use cur() without testing for the end.
Result<Reader::Next> Reader::peek() {
    skip_ws();
    if (at_end()) return base::Err{peek_error("EOF while parsing a value")};
    switch (cur()) {
        case 'n': return Next::null;
        case 't':
        case 'f': return Next::boolean;
        case '"': return Next::string;
        case '[': return Next::array;
        case '{': return Next::object;
        case '-': return Next::number;
        default: return is_digit(cur()) ? Next::number : Next::other;
    }
}

// `depth_` counts down the nesting still allowed, and the limit is hit when it reaches zero. The
// test comes before the cursor moves so that the error points at the bracket that went too deep.
// The flag is set after the decrement, because it belongs to the level just opened.
Status Reader::enter() {
    if (--depth_ == 0) return base::Err{peek_error("recursion limit exceeded")};
    ++pos_;
    first_[level()] = true;
    return ok();
}

// Expects the first letter to be consumed already. A wrong byte is stepped over before the
// comparison, so "nulx" is reported at column 4. Whatever follows the word is not examined: in
// "nullx" the x is left for the next structural check to refuse.
Status Reader::ident(std::string_view rest) {
    for (const char expected : rest) {
        if (at_end()) return base::Err{error("EOF while parsing a value")};
        if (text_[pos_++] != expected) return base::Err{error("expected ident")};
    }
    return ok();
}

Status Reader::null(std::string_view expectation) {
    auto next = peek();
    if (!next.ok()) return base::Err{std::move(next).error()};
    // Nothing but whitespace has been consumed yet, so invalid_type can read the value again from
    // its first byte to describe it.
    if (cur() != 'n') return base::Err{invalid_type(expectation)};
    ++pos_;
    return ident("ull");
}

// When the value is not null only whitespace is consumed, so the caller can go on to read the same
// value as another type.
Result<bool> Reader::take_null() {
    auto next = peek();
    if (!next.ok()) return base::Err{std::move(next).error()};
    if (cur() != 'n') return false;
    ++pos_;
    ORETH_JSON_TRY(ident("ull"));
    return true;
}

Result<bool> Reader::boolean(std::string_view expectation) {
    auto next = peek();
    if (!next.ok()) return base::Err{std::move(next).error()};
    if (cur() == 't') {
        ++pos_;
        ORETH_JSON_TRY(ident("rue"));
        return true;
    }
    if (cur() == 'f') {
        ++pos_;
        ORETH_JSON_TRY(ident("alse"));
        return false;
    }
    return base::Err{invalid_type(expectation)};
}

Result<Number> Reader::number(std::string_view expectation) {
    auto next = peek();
    if (!next.ok()) return base::Err{std::move(next).error()};
    if (*next != Next::number) return base::Err{invalid_type(expectation)};
    return parse_number();
}

// The returned view may point into `scratch_` and is then overwritten by the next string or key
// read; copy it before reading on.
Result<std::string_view> Reader::string(std::string_view expectation) {
    auto next = peek();
    if (!next.ok()) return base::Err{std::move(next).error()};
    if (*next != Next::string) return base::Err{invalid_type(expectation)};
    ++pos_;
    return parse_string();
}

// Requires the cursor on '-' or a digit. One scan checks the grammar and gathers integral digits,
// then the cheapest exact conversion is picked. With `want_value` false the grammar is still
// enforced, but floating values come back as 0.0 and are not range checked beyond the exponent
// test in the scan, so 1e400 passes when skipped and is refused when read.
Result<Number> Reader::parse_number(bool want_value) {
    // Local cursors: a store through `pos_` could otherwise alias every byte load of the text.
    const char* const base = text_.data();
    const char* const end = base + text_.size();
    const char* const start = base + pos_;
    const char* p = start;
    // The scan works on local pointers, so a failure has to store its position in `pos_` before
    // building the error. Passing one past the offending byte makes the column point at that byte.
    auto fail = [&](const char* at, const char* what) -> Result<Number> {
        pos_ = static_cast<std::size_t>(at - base);
        return base::Err{error(what)};
    };
    const bool negative = *p == '-';
    if (negative) ++p;
    if (p == end) return fail(p, "EOF while parsing a value");
    const char* const digits = p;
    const char first = *p++;
    std::uint64_t mantissa = 0;
    bool wide = false;  // integral digits beyond 64 bits
    if (first == '0') {
        // JSON forbids leading zeros: "01" fails with the column on the 1.
        if (p != end && is_digit(*p)) return fail(p + 1, "invalid number");
    } else if (first >= '1' && first <= '9') {
        while (p != end && is_digit(*p)) ++p;
        const auto count = p - digits;
        // Up to 19 digits always fit; 20 digits fit up to 2^64 - 1.
        wide = count > 20;
        for (const char* q = digits; q != p && !wide; ++q) {
            const auto digit = static_cast<std::uint64_t>(*q - '0');
            constexpr std::uint64_t tenth = std::numeric_limits<std::uint64_t>::max() / 10;
            // The test runs before the multiplication, so a wrap is detected in advance. For
            // 18446744073709551615 the mantissa before the last digit equals `tenth` and the digit
            // 5 still fits; a final 6 sets `wide`. The mantissa is meaningless once `wide` is set,
            // and the paths below that use it exclude that case.
            if (mantissa > tenth || (mantissa == tenth && digit > 5)) wide = true;
            mantissa = mantissa * 10 + digit;
        }
    } else {
        return fail(p, "invalid number");
    }
    const char* const int_end = p;
    bool floating = wide;
    const char* fraction = p;
    if (p != end && *p == '.') {
        floating = true;
        ++p;
        if (p == end) return fail(end, "EOF while parsing a value");
        if (!is_digit(*p)) return fail(p + 1, "invalid number");
        fraction = p;
        while (p != end && is_digit(*p)) ++p;
    }
    const char* const fraction_end = p;
    const bool had_exponent = p != end && (*p == 'e' || *p == 'E');
    // The decimal point lies inside the scanned range but is not between '1' and '9', so it needs
    // no special treatment.
    auto significand_is_zero = [&] {
        for (const char* q = digits; q != fraction_end; ++q)
            if (*q >= '1' && *q <= '9') return false;
        return true;
    };
    bool exponent_overflow = false;
    if (had_exponent) {
        floating = true;
        ++p;
        bool exponent_negative = false;
        if (p != end && (*p == '+' || *p == '-')) exponent_negative = *p++ == '-';
        if (p == end) return fail(p, "EOF while parsing a value");
        const char d = *p++;
        if (!is_digit(d)) return fail(p, "invalid number");
        std::int64_t exp = d - '0';
        while (p != end && is_digit(*p)) {
            exp = exp * 10 + (*p++ - '0');
            // Checked after each digit, which keeps `exp` far below the 64-bit limit however long
            // the exponent is. The value serves only this test; the conversion below reads the
            // exponent from the text again.
            if (exp > std::numeric_limits<std::int32_t>::max()) {
                // An exponent beyond any double: infinity is refused, the rest reads as zero.
                if (!significand_is_zero() && !exponent_negative) return fail(p, "number out of range");
                // Reached by 0e9999999999 and 1e-9999999999, which both become zero, while
                // 1e9999999999 has failed above. The remaining digits are consumed so that the
                // cursor ends after the whole number.
                exponent_overflow = true;
                while (p != end && is_digit(*p)) ++p;
                break;
            }
        }
    }
    // Stored before converting, so a range error from the conversion is reported at the end of the
    // number.
    pos_ = static_cast<std::size_t>(p - base);
    if (!floating) {
        if (!negative) return Number::from_unsigned(mantissa);
        // An integer cannot carry the sign of "-0", so it is kept as a double.
        if (mantissa == 0) return Number::from_double(-0.0);
        // The subtraction is done in unsigned arithmetic, where it wraps without undefined
        // behaviour. This also covers a mantissa of exactly 2^63, whose negative is the smallest
        // signed value although 2^63 itself does not fit. Larger negatives become the nearest
        // double.
        if (mantissa <= (std::uint64_t{1} << 63))
            return Number::from_signed(static_cast<std::int64_t>(0 - mantissa));
        return Number::from_double(-static_cast<double>(mantissa));
    }
    if (!want_value) return Number::from_double(0.0);
    if (exponent_overflow) return Number::from_double(negative ? -0.0 : 0.0);
    if (!had_exponent && !wide && (int_end - digits) + (fraction_end - fraction) <= 15) {
        // At most 15 digits are exact in a double, and so is the power of ten: one division
        // rounds correctly.
        static constexpr double pow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        std::uint64_t exact = mantissa;
        // Appends the fraction digits to the integral ones: 12.34 starts from 12, becomes 1234 and
        // is divided by 10^2.
        for (const char* q = fraction; q != fraction_end; ++q) exact = exact * 10 + static_cast<std::uint64_t>(*q - '0');
        const double v = static_cast<double>(exact) / pow10[fraction_end - fraction];
        return Number::from_double(negative ? -v : v);
    }
    double v = 0.0;
    // Starts at the sign, so the result is already negative where needed.
    auto r = std::from_chars(start, p, v);
    if (r.ec == std::errc::result_out_of_range || r.ptr != p) {
        // Tell overflow from underflow (which reads as the nearest subnormal or zero).
        const std::string copy(start, p);
        // strtod needs a terminated string, hence the copy. It returns infinity for 1e309, which
        // is refused, and zero for 1e-400, which is accepted.
        v = std::strtod(copy.c_str(), nullptr);
        if (std::isinf(v)) return base::Err{error("number out of range")};
    }
    return Number::from_double(v);
}

Result<std::uint16_t> Reader::hex4() {
    unsigned n = 0;
    for (int k = 0; k < 4; ++k) {
        if (at_end()) return base::Err{error("EOF while parsing a string")};
        const int h = hex_value(text_[pos_++]);
        if (h < 0) return base::Err{error("invalid escape")};
        n = (n << 4) | static_cast<unsigned>(h);
    }
    return static_cast<std::uint16_t>(n);
}

// Called with the cursor just after the backslash; appends the decoded bytes to `scratch_` and
// leaves the cursor after the escape.
Status Reader::parse_escape() {
    if (at_end()) return base::Err{error("EOF while parsing a string")};
    switch (text_[pos_++]) {
        case '"': scratch_ += '"'; return ok();
        case '\\': scratch_ += '\\'; return ok();
        case '/': scratch_ += '/'; return ok();
        case 'b': scratch_ += '\b'; return ok();
        case 'f': scratch_ += '\f'; return ok();
        case 'n': scratch_ += '\n'; return ok();
        case 'r': scratch_ += '\r'; return ok();
        case 't': scratch_ += '\t'; return ok();
        case 'u': break;
        default: return base::Err{error("invalid escape")};
    }
    auto n1 = hex4();
    if (!n1.ok()) return base::Err{std::move(n1).error()};
    const unsigned hi = *n1;
    // A low surrogate is only valid as the second half of a pair, so meeting one first is an
    // error.
    if (hi >= 0xDC00 && hi <= 0xDFFF) return base::Err{error("lone leading surrogate in hex escape")};
    if (hi < 0xD800 || hi > 0xDBFF) {
        append_utf8(scratch_, hi);
        return ok();
    }
    for (const char want : {'\\', 'u'}) {
        if (at_end()) return base::Err{error("EOF while parsing a string")};
        if (text_[pos_++] != want) return base::Err{error("unexpected end of hex escape")};
    }
    auto n2 = hex4();
    if (!n2.ok()) return base::Err{std::move(n2).error()};
    const unsigned lo = *n2;
    if (lo < 0xDC00 || lo > 0xDFFF) return base::Err{error("lone leading surrogate in hex escape")};
    // Each half carries ten bits above the 0x10000 base: D83D and DE00 give (0x3D << 10) | 0x200 =
    // 0xF600, and adding 0x10000 yields U+1F600.
    append_utf8(scratch_, (((hi - 0xD800) << 10) | (lo - 0xDC00)) + 0x10000);
    return ok();
}

// Starts after the opening quote and consumes the closing one. A string without escapes is
// returned as a view of the text with no copying; the first escape switches to building it in
// `scratch_`. Clearing `scratch_` here is what ends the life of an earlier escaped string's view.
Result<std::string_view> Reader::parse_string() {
    scratch_.clear();
    bool escaped = false;
    // Beginning of the raw run not yet copied. For a\nb the run "a" is appended at the backslash,
    // the escape adds a newline, `start` moves to the b, and the closing quote appends the last
    // run.
    std::size_t start = pos_;
    const std::size_t n = text_.size();
    for (;;) {
        while (pos_ < n) {
            // Without the unsigned cast, bytes of multi-byte characters could be negative and be
            // taken for control characters.
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++pos_;
        }
        if (pos_ >= n) return base::Err{error("EOF while parsing a string")};
        const char c = text_[pos_];
        if (c == '"') {
            std::string_view s;
            if (escaped) {
                scratch_.append(text_.substr(start, pos_ - start));
                s = scratch_;
            } else {
                s = text_.substr(start, pos_ - start);
            }
            ++pos_;
            // Checked once on the whole decoded string, after the closing quote is consumed, so
            // the error points at that quote rather than at the bad byte.
            if (!valid_utf8(s)) return base::Err{error("invalid unicode code point")};
            return s;
        }
        if (c == '\\') {
            scratch_.append(text_.substr(start, pos_ - start));
            escaped = true;
            ++pos_;
            ORETH_JSON_TRY(parse_escape());
            start = pos_;
            continue;
        }
        ++pos_;
        return base::Err{error("control character (\\u0000-\\u001F) found while parsing a string")};
    }
}

// Scalars are read in full to describe them, so a malformed one yields its own syntax error
// instead. For `true` where a list is wanted, the result is "invalid type: boolean `true`,
// expected a sequence" at column 4. A list or map is named from its bracket alone and the cursor
// stays on that bracket.
Error Reader::invalid_type(std::string_view expectation) {
    skip_ws();
    if (at_end()) return peek_error("EOF while parsing a value");
    std::string found;
    switch (cur()) {
        case 'n': {
            ++pos_;
            auto s = ident("ull");
            if (!s.ok()) return std::move(s).error();
            found = "null";
            break;
        }
        case 't':
        case 'f': {
            const bool t = cur() == 't';
            ++pos_;
            auto s = ident(t ? "rue" : "alse");
            if (!s.ok()) return std::move(s).error();
            found = t ? "boolean `true`" : "boolean `false`";
            break;
        }
        case '"': {
            ++pos_;
            auto s = parse_string();
            if (!s.ok()) return std::move(s).error();
            found = describe_string(*s);
            break;
        }
        case '[': found = "sequence"; break;
        case '{': found = "map"; break;
        default: {
            if (cur() != '-' && !is_digit(cur())) return peek_error("expected value");
            auto num = parse_number();
            if (!num.ok()) return std::move(num).error();
            found = describe_number(*num);
        }
    }
    std::string m = "invalid type: ";
    m += found;
    m += ", expected ";
    m += expectation;
    return error(std::move(m));
}

Status Reader::begin_array(std::string_view expectation) {
    auto next = peek();
    if (!next.ok()) return base::Err{std::move(next).error()};
    if (*next != Next::array) return base::Err{invalid_type(expectation)};
    return enter();
}

// True leaves the cursor before an element, which the caller must consume before calling again.
// False leaves the `]` in place for end_array.
Result<bool> Reader::next_element() {
    skip_ws();
    if (at_end()) return base::Err{peek_error("EOF while parsing a list")};
    const char c = cur();
    if (c == ']') return false;
    // No comma is due before the first element. Whether a value really starts here is left to the
    // element's own reader, so "[,1]" fails there.
    if (first_[level()]) {
        first_[level()] = false;
        return true;
    }
    if (c != ',') return base::Err{peek_error("expected `,` or `]`")};
    ++pos_;
    skip_ws();
    if (at_end()) return base::Err{peek_error("EOF while parsing a value")};
    // Caught here because the caller would otherwise be told that an element follows.
    if (cur() == ']') return base::Err{peek_error("trailing comma")};
    return true;
}

// Also serves callers that stop before next_element returns false, as when a fixed number of
// elements is wanted; leftover elements are then an error.
Status Reader::end_array() {
    skip_ws();
    if (at_end()) return base::Err{peek_error("EOF while parsing a list")};
    if (cur() == ']') {
        ++pos_;
        leave();
        return ok();
    }
    if (cur() == ',') {
        ++pos_;
        // Looks past the comma to tell "[1,]" from a list with more elements than were read; the
        // latter is reported at the extra element.
        skip_ws();
        if (!at_end() && cur() == ']') return base::Err{peek_error("trailing comma")};
    }
    return base::Err{peek_error("trailing characters")};
}

Status Reader::begin_object(std::string_view expectation) {
    auto next = peek();
    if (!next.ok()) return base::Err{std::move(next).error()};
    if (*next != Next::object) return base::Err{invalid_type(expectation)};
    return enter();
}

// An empty optional means `}` was reached and left for end_object. A returned key follows the same
// rule as any string view: it may lie in `scratch_`, so copy it before reading the value.
Result<std::optional<std::string_view>> Reader::next_key() {
    skip_ws();
    if (at_end()) return base::Err{peek_error("EOF while parsing an object")};
    const char c = cur();
    if (c == '}') return std::optional<std::string_view>{};
    // A comma counts as a separator only after the first member. In "{,}" it falls to the next
    // branch and is refused below as not being a string.
    if (c == ',' && !first_[level()]) {
        ++pos_;
        skip_ws();
    } else if (first_[level()]) {
        first_[level()] = false;
    } else {
        return base::Err{peek_error("expected `,` or `}`")};
    }
    if (at_end()) return base::Err{peek_error("EOF while parsing a value")};
    if (cur() == '"') {
        ++pos_;
        auto s = parse_string();
        if (!s.ok()) return base::Err{std::move(s).error()};
        return std::optional<std::string_view>{*s};
    }
    // Only reachable after a comma, since a `}` met at the start has already returned.
    if (cur() == '}') return base::Err{peek_error("trailing comma")};
    return base::Err{peek_error("key must be a string")};
}

Status Reader::colon() {
    skip_ws();
    if (at_end()) return base::Err{peek_error("EOF while parsing an object")};
    if (cur() != ':') return base::Err{peek_error("expected `:`")};
    ++pos_;
    return ok();
}

Status Reader::end_object() {
    skip_ws();
    if (at_end()) return base::Err{peek_error("EOF while parsing an object")};
    if (cur() == '}') {
        ++pos_;
        leave();
        return ok();
    }
    if (cur() == ',') return base::Err{peek_error("trailing comma")};
    return base::Err{peek_error("trailing characters")};
}

// Applies the same checks as reading: strings are decoded and validated, and nested containers
// count against the depth limit, which also bounds this recursion.
Status Reader::skip() {
    auto next = peek();
    if (!next.ok()) return base::Err{std::move(next).error()};
    switch (*next) {
        case Next::null: ++pos_; return ident("ull");
        case Next::boolean: {
            const bool t = cur() == 't';
            ++pos_;
            return ident(t ? "rue" : "alse");
        }
        case Next::number: {
            auto n = parse_number(false);
            if (!n.ok()) return base::Err{std::move(n).error()};
            return ok();
        }
        case Next::string: {
            ++pos_;
            auto s = parse_string();
            if (!s.ok()) return base::Err{std::move(s).error()};
            return ok();
        }
        case Next::array: {
            ORETH_JSON_TRY(enter());
            for (;;) {
                auto more = next_element();
                if (!more.ok()) return base::Err{std::move(more).error()};
                if (!*more) break;
                ORETH_JSON_TRY(skip());
            }
            return end_array();
        }
        case Next::object: {
            ORETH_JSON_TRY(enter());
            for (;;) {
                auto key = next_key();
                if (!key.ok()) return base::Err{std::move(key).error()};
                if (!*key) break;
                ORETH_JSON_TRY(colon());
                ORETH_JSON_TRY(skip());
            }
            return end_object();
        }
        case Next::other: break;
    }
    return base::Err{peek_error("expected value")};
}

// Builds the tree recursively, bounded by the same depth limit. Members keep their text order and
// repeated keys are all kept, so resolving duplicates is up to whoever reads the tree.
Result<Value> Reader::capture() {
    auto next = peek();
    if (!next.ok()) return base::Err{std::move(next).error()};
    switch (*next) {
        case Next::null:
            ++pos_;
            ORETH_JSON_TRY(ident("ull"));
            return Value::make_null();
        case Next::boolean: {
            auto b = boolean();
            if (!b.ok()) return base::Err{std::move(b).error()};
            return Value::make_bool(*b);
        }
        case Next::number: {
            auto n = parse_number();
            if (!n.ok()) return base::Err{std::move(n).error()};
            return Value::make_number(*n);
        }
        case Next::string: {
            ++pos_;
            auto s = parse_string();
            if (!s.ok()) return base::Err{std::move(s).error()};
            return Value::make_string(std::string(*s));
        }
        case Next::array: {
            ORETH_JSON_TRY(enter());
            std::vector<Value> items;
            for (;;) {
                auto more = next_element();
                if (!more.ok()) return base::Err{std::move(more).error()};
                if (!*more) break;
                auto v = capture();
                if (!v.ok()) return base::Err{std::move(v).error()};
                items.push_back(std::move(*v));
            }
            ORETH_JSON_TRY(end_array());
            return Value::make_array(std::move(items));
        }
        case Next::object: {
            ORETH_JSON_TRY(enter());
            std::vector<Value::Member> members;
            for (;;) {
                auto key = next_key();
                if (!key.ok()) return base::Err{std::move(key).error()};
                if (!*key) break;
                // The key is copied before the value is captured, because a string inside the
                // value could overwrite `scratch_`.
                Value::Member m{std::string(**key), {}};
                ORETH_JSON_TRY(colon());
                auto v = capture();
                if (!v.ok()) return base::Err{std::move(v).error()};
                m.value = std::move(*v);
                members.push_back(std::move(m));
            }
            ORETH_JSON_TRY(end_object());
            return Value::make_object(std::move(members));
        }
        case Next::other: break;
    }
    return base::Err{peek_error("expected value")};
}

// Checks the whole value but keeps only its shape, avoiding a tree for large bodies.
// {"a":[1,2],"b":3,"c":4} becomes an object whose member a is an empty list, whose member b has a
// default value, and which lacks c. Two members are enough to tell an empty object, a single-key
// object and a larger one apart.
Result<Value> Reader::capture_outline() {
    auto next = peek();
    if (!next.ok()) return base::Err{std::move(next).error()};
    // Scalars are kept in full; a list or object is skipped and replaced by an empty one of its
    // kind, so emptiness in the result says nothing about the text.
    auto kind_only = [this](Next n) -> Result<Value> {
        if (n != Next::array && n != Next::object) return capture();
        ORETH_JSON_TRY(skip());
        return n == Next::array ? Value::make_array({}) : Value::make_object({});
    };
    if (*next == Next::array) return kind_only(*next);
    if (*next != Next::object) return capture();
    ORETH_JSON_TRY(enter());
    std::vector<Value::Member> members;
    for (;;) {
        auto key = next_key();
        if (!key.ok()) return base::Err{std::move(key).error()};
        if (!*key) break;
        // Later members still have to be consumed and checked, or end_object would not find the
        // closing brace.
        if (members.size() >= 2) {
            ORETH_JSON_TRY(colon());
            ORETH_JSON_TRY(skip());
            continue;
        }
        Value::Member m{std::string(**key), {}};
        ORETH_JSON_TRY(colon());
        if (members.empty()) {
            auto value_next = peek();
            if (!value_next.ok()) return base::Err{std::move(value_next).error()};
            auto v = kind_only(*value_next);
            if (!v.ok()) return base::Err{std::move(v).error()};
            m.value = std::move(*v);
        } else {
            ORETH_JSON_TRY(skip());
        }
        members.push_back(std::move(m));
    }
    ORETH_JSON_TRY(end_object());
    return Value::make_object(std::move(members));
}

// To be called after the outermost value; without it "1 2" would be accepted as 1.
Status Reader::finish() {
    skip_ws();
    if (!at_end()) return base::Err{peek_error("trailing characters")};
    return ok();
}

std::string Error::to_string() const {
    return description + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace oreth::json
