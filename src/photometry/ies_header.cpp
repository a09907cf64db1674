/*
 * Reads the text part of an IES file line by line with one cursor: the version line picks the
 * edition, keyword lines are collected until the TILT line, and the cursor's remainder becomes the
 * input of the numeric reader. An unknown version, a missing TILT line or an external tilt file
 * ends the read, while stray text and missing keywords only add warnings. The edition found first
 * decides which keywords are looked for at the end.
 */
#include "photometry/ies_header.h"

#include <array>
#include <optional>

#include "base/format.h"
#include "photometry/tokens.h"

namespace oreth::photometry::ies {

namespace {

using K = PhotometryErrorKind;

// The UTF-8 byte order mark; left in place, it would make the version comparison fail.
constexpr std::string_view bom = "\xEF\xBB\xBF";

// Changes only the bytes a to z, independent of the locale, so UTF-8 sequences come through
// intact.
std::string ascii_upper(std::string_view s) {
    std::string out(s);
    for (char& ch : out) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    return out;
}

// Folds case in place of building upper-case copies, so nothing is allocated for each keyword
// compared.
bool same_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// The returned span points at static arrays and stays valid after the call; for the 1995 edition
// it is empty, so no keyword is reported missing.
std::span<const std::string_view> required_keywords(Edition e) noexcept {
    static constexpr std::array<std::string_view, 4> e2019{"TEST", "TESTLAB", "ISSUEDATE", "MANUFAC"};
    static constexpr std::array<std::string_view, 2> e2002{"TEST", "MANUFAC"};
    switch (e) {
        case Edition::E2019:
            return e2019;
        case Edition::E2002:
            return e2002;
        case Edition::E1995:
            break;
    }
    return {};
}

}  // namespace

PResult<Header> read_header(std::string_view text) {
    LineCursor lines(text);
    Header h;

    // An empty text yields an empty version here and ends in the version error below.
    std::string_view version = tokens::trim(lines.next().value_or(std::string_view{}));
    while (version.starts_with(bom)) version.remove_prefix(bom.size());
    const std::string upper = ascii_upper(version);
    if (upper == "IES:LM-63-2019") {
        h.edition = Edition::E2019;
    } else if (upper == "IESNA:LM-63-2002") {
        h.edition = Edition::E2002;
    } else if (upper == "IESNA:LM-63-1995") {
        h.edition = Edition::E1995;
    } else {
        return base::Err{PhotometryError(
            K::Version, "version", 1,
            base::fill("'{}' is not IES:LM-63-2019, IESNA:LM-63-2002 or IESNA:LM-63-1995", {upper}))};
    }

    std::optional<std::string_view> tilt_value;
    while (const std::optional<std::string_view> raw = lines.next()) {
        const std::string_view line = tokens::trim(*raw);
        if (line.empty()) continue;
        // Tested before the keyword form, and the match is case-sensitive although the value after
        // it is not. Leaving the loop here keeps the cursor just behind this line, which `rest`
        // relies on.
        if (line.starts_with("TILT=")) {
            tilt_value = line.substr(5);
            h.tilt_line = lines.count();
            break;
        }
        // For "[TEST] 123" the bracket closes at index 5, giving the key "TEST" and the value
        // "123". A repeated keyword adds another entry.
        const std::size_t close = line.find(']');
        if (line.front() == '[' && close != std::string_view::npos) {
            h.keywords.emplace_back(std::string(tokens::trim(line.substr(1, close - 1))),
                                    std::string(tokens::trim(line.substr(close + 1))));
        } else {
            h.warnings.push_back(
                base::fill("line {}: header text outside a [KEYWORD]", {std::to_string(lines.count())}));
        }
    }
    if (!tilt_value) {
        return base::Err{PhotometryError(K::MissingTilt, "TILT", lines.count(),
                                         "no TILT= line before the photometric data")};
    }

    const std::string_view value = tokens::trim(*tilt_value);
    const std::string mode = ascii_upper(value);
    if (mode == "NONE") {
        h.tilt = TiltMode::None;
    } else if (mode == "INCLUDE") {
        h.tilt = TiltMode::Include;
    } else {
        // The message quotes the value in its original case, since it may be a file name.
        return base::Err{PhotometryError(K::Unsupported, "TILT", h.tilt_line,
                                         base::fill("external tilt file '{}' is not supported", {value}))};
    }

    // Only presence counts: a keyword with an empty value satisfies the check.
    for (const std::string_view required : required_keywords(h.edition)) {
        bool found = false;
        for (const Keyword& k : h.keywords) found = found || same_ignoring_ascii_case(k.first, required);
        if (!found) h.warnings.push_back(base::fill("required keyword [{}] is missing", {required}));
    }
    // A view into the caller's text, not a copy, so that text must outlive the header.
    h.rest = lines.rest();
    return h;
}

}  // namespace oreth::photometry::ies
