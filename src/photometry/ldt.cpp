/*
 * Reads an LDT (EULUMDAT) file into an intensity table in candela. The first part is positional,
 * one field per line, so even unused fields are read to keep the place; from the C angles on, the
 * text is read as a token stream instead. The symmetry number decides which planes have
 * intensities, and the summed lamp flux converts these from candela per 1000 lm. A final
 * comparison with the file's own output ratio only produces a warning.
 */
#include "photometry/ldt.h"

#include <cmath>
#include <string>

#include "base/format.h"
#include "photometry/ldt_planes.h"

namespace oreth::photometry::ldt {

namespace {

using K = PhotometryErrorKind;

// The UTF-8 byte order mark, stripped before the first line is taken so that it does not end up in
// the company keyword.
constexpr std::string_view bom = "\xEF\xBB\xBF";

// Unwraps a result into `decl` or returns its error from the enclosing function. Being several
// statements, it needs a braced block; loop bodies can reuse a name because each pass has its own
// scope.
#define ORETH_TRY(decl, expr)                                      \
    auto decl##_r = (expr);                                        \
    if (!decl##_r) return base::Err{std::move(decl##_r).error()}; \
    auto decl = std::move(*decl##_r)

}  // namespace

PResult<std::string_view> Lines::text(std::string_view field) {
    const std::optional<std::string_view> line = cursor_.next();
    // At the end of the text the error names the line after the last one read, where the field was
    // expected.
    if (!line) return base::Err{PhotometryError(K::UnexpectedEnd, field, cursor_.count() + 1, "the file ends here")};
    return tokens::trim(*line);
}

PResult<double> Lines::num(std::string_view field) {
    ORETH_TRY(t, text(field));
    return tokens::parse_num(t, field, line());
}

// Goes through num(), so a line that is not a number fails there before the whole-number and range
// checks run.
PResult<std::int64_t> Lines::integer(std::string_view field, std::int64_t lo, std::int64_t hi) {
    ORETH_TRY(v, num(field));
    ORETH_TRY(w, tokens::as_int(field, line(), v));
    if (w < lo || w > hi) {
        return base::Err{PhotometryError(
            K::Range, field, line(),
            base::fill("{} (must be {}\u2013{})", {std::to_string(w), std::to_string(lo), std::to_string(hi)}))};
    }
    return w;
}

PResult<double> positive(Lines& lines, std::string_view field) {
    ORETH_TRY(v, lines.num(field));
    if (v > 0.0) return v;
    return base::Err{PhotometryError(K::Range, field, lines.line(), base::fill("{} (must be > 0)", {base::num(v)}))};
}

// The data is grouped by field, not by set: for two sets the file gives both lamp counts, then
// both types, then both fluxes and so on. That is why each field has its own loop, in this order.
PResult<LampSets> lamp_sets(Lines& lines) {
    ORETH_TRY(n, lines.integer("lampSets", 1, 20));
    LampSets sets;
    for (std::int64_t i = 0; i < n; ++i) {
        ORETH_TRY(v, lines.num("numberOfLamps"));
        ORETH_TRY(lamps, tokens::as_int("numberOfLamps", lines.line(), v));
        // One negative lamp count marks the whole file as absolute; the size of the count is not
        // used.
        if (lamps < 0) sets.absolute = true;
    }
    for (std::int64_t i = 0; i < n; ++i) {
        ORETH_TRY(type, lines.text("lampType"));
        (void)type;
    }
    for (std::int64_t i = 0; i < n; ++i) {
        ORETH_TRY(flux, positive(lines, "lampFlux"));
        // Each flux is positive and there is at least one set, so the total is above zero and can
        // serve as a divisor in read().
        sets.flux += flux;
    }
    for (std::int64_t i = 0; i < n; ++i) {
        ORETH_TRY(cct, lines.text("colourTemperature"));
        (void)cct;
    }
    for (std::int64_t i = 0; i < n; ++i) {
        ORETH_TRY(cri, lines.text("colourRendering"));
        (void)cri;
    }
    for (std::int64_t i = 0; i < n; ++i) {
        ORETH_TRY(w, lines.num("watts"));
        if (w < 0.0) {
            return base::Err{
                PhotometryError(K::Range, "watts", lines.line(), base::fill("{} is negative", {base::num(w)}))};
        }
        sets.watts += w;
    }
    return sets;
}

PResult<ParsedFile> read(std::string_view text) {
    while (text.starts_with(bom)) text.remove_prefix(bom.size());
    Lines lines(text);
    std::vector<Keyword> keywords;

    {
        PResult<std::string_view> company = lines.text("company");
        if (!company) return base::Err{PhotometryError(K::UnexpectedEnd, "company", 1, "the file ends here")};
        keywords.emplace_back("company", std::string(*company));
    }
    ORETH_TRY(ityp, lines.integer("ityp", 0, 3));
    (void)ityp;
    // Selects further down which C planes are stored.
    ORETH_TRY(isym, lines.integer("isym", 0, 4));
    ORETH_TRY(mc, lines.integer("mc", 1, 3600));
    // The angle steps are read only to keep the place; the angles themselves come from the
    // explicit lists.
    ORETH_TRY(dc, lines.num("dc"));
    ORETH_TRY(ng, lines.integer("ng", 2, 3600));
    ORETH_TRY(dg, lines.num("dg"));
    (void)dc, (void)dg;
    for (const std::string_view name : {"reportNumber", "luminaireName", "luminaireNumber", "fileName", "dateUser"}) {
        ORETH_TRY(value, lines.text(name));
        keywords.emplace_back(std::string(name), std::string(value));
    }
    // The file gives length before width, while `opening_mm` takes width first. The values are
    // used as millimetres without conversion.
    ORETH_TRY(length, lines.num("length"));
    ORETH_TRY(width, lines.num("width"));
    ORETH_TRY(height, lines.num("height"));
    for (const std::string_view name : {"lumLength", "lumWidth", "lumHeightC0", "lumHeightC90", "lumHeightC180",
                                        "lumHeightC270", "dff"}) {
        ORETH_TRY(unused, lines.num(name));
        (void)unused;
    }
    // Kept only for the comparison with the integrated flux near the end.
    ORETH_TRY(lorl, lines.num("lorl"));
    ORETH_TRY(conversion, positive(lines, "conversionFactor"));
    ORETH_TRY(tilt, lines.num("tilt"));
    (void)tilt;
    ORETH_TRY(sets, lamp_sets(lines));
    // These ten lines must be consumed, since the angle list begins right after them.
    for (int i = 0; i < 10; ++i) {
        ORETH_TRY(ratio, lines.num("directRatios"));
        (void)ratio;
    }

    // Line-based reading ends here, so the lists may wrap over lines freely. Commas do not
    // separate tokens in this format, unlike in the IES reader.
    Tokens tokens(lines.rest(), lines.line() + 1, Split::WhiteSpace);
    ORETH_TRY(c_angles, tokens.many("cAngles", static_cast<std::size_t>(mc)));
    ORETH_TRY(gamma_angles, tokens.many("gammaAngles", static_cast<std::size_t>(ng)));
    ORETH_TRY(c_inc, tokens::increasing("cAngles", c_angles));
    ORETH_TRY(g_inc, tokens::increasing("gammaAngles", gamma_angles));
    (void)c_inc, (void)g_inc;
    // The last plane must stay below 360 because a full table is closed back to plane 0 during
    // integration.
    const double c_first = c_angles.front().value;
    const double c_last = c_angles.back().value;
    if (std::fabs(c_first) > 1e-9 || c_last >= 360.0) {
        return base::Err{PhotometryError(K::PlaneCount, "cAngles", c_angles.front().line,
                                         base::fill("C angles run {}\u2026{} (must start at 0 and stay below 360)",
                                                    {base::num(c_first), base::num(c_last)}))};
    }
    // The C angle list has `mc` entries whatever the symmetry, but intensities follow only for the
    // stored planes, so their number has to be known before the next read.
    ORETH_TRY(stored, ldt_planes::stored_planes(isym, c_angles));
    ORETH_TRY(intensities, tokens::candela(tokens, stored.size() * static_cast<std::size_t>(ng), "intensities"));
    ORETH_TRY(done, tokens::finished(tokens, "intensities"));
    (void)done;

    // With conversion factor 1 and 3000 lm of lamps the scale is 3, so 200 cd per 1000 lm becomes
    // 600 cd.
    const double scale = conversion * sets.flux / 1000.0;
    ORETH_TRY(table, ldt_planes::build_table(scale, isym, c_angles, gamma_angles, stored, std::move(intensities)));

    std::vector<std::string> warnings;
    // Compares percentages: 2400 lm out of 3000 lm of lamps is 80 %, so a stated 85 warns and 81
    // does not. Absolute files are skipped.
    if (!sets.absolute) {
        const double integrated = 100.0 * table.flux() / sets.flux;
        if (std::fabs(integrated - lorl) > 2.0) {
            warnings.push_back(base::fill("LORL in the file is {} %, the intensities integrate to {} %",
                                          {base::fixed(lorl, 1), base::fixed(integrated, 1)}));
        }
    }
    // Taken before the table is moved into the result.
    const double flux = table.flux();
    ParsedFile out{
        .table = std::move(table),
        .lamp_lumens = sets.absolute ? std::nullopt : std::optional<double>(sets.flux),
        .watts = sets.watts,
        .keywords = std::move(keywords),
        .warnings = std::move(warnings),
        .tilt = std::nullopt,
        .luminaire_lumens = flux,
        .opening_mm = {width, length, height},
        .format = FileFormat::Ldt,
    };
    return out;
}

#undef ORETH_TRY

}  // namespace oreth::photometry::ldt
