/*
 * Turns the text of an IES photometric file into a scaled intensity table with its lamp data. The
 * header reader takes everything through the TILT line, and one token stream then serves the
 * numeric part, so the reads must keep the file's order: a skipped or swapped read shifts each
 * later value. Values are checked close to where they are read, and the first failure ends the
 * read with its field and line. Once the angles have fixed the symmetry, the candela values are
 * multiplied by the file's factors and handed to the table, whose flux is integrated last.
 */
#include "photometry/ies.h"

#include <string>

#include "base/format.h"
#include "photometry/ies_header.h"
#include "photometry/tilt.h"

namespace oreth::photometry::ies {

namespace {

using K = PhotometryErrorKind;

PhotometryError range_error(std::string_view field, std::uint64_t line, std::string message) {
    return {K::Range, field, line, std::move(message)};
}

// Drops the line numbers, which only error messages need, and keeps the order.
std::vector<double> values_of(const std::vector<Num>& list) {
    std::vector<double> out;
    out.reserve(list.size());
    for (const Num& n : list) out.push_back(n.value);
    return out;
}

}  // namespace

// The upper bound also limits what the angle and candela reads can be asked for: at most 10000 x
// 10000 values.
PResult<std::int64_t> count(Tokens& tokens, std::string_view field, std::int64_t min) {
    PResult<Whole> w = tokens.integer(field);
    if (!w) return base::Err{std::move(w).error()};
    if (w->value < min || w->value > 10000) {
        return base::Err{PhotometryError(
            K::Size, field, w->line,
            base::fill("{} (must be {}\u201310000)", {std::to_string(w->value), std::to_string(min)}))};
    }
    return w->value;
}

PResult<double> positive(Tokens& tokens, std::string_view field) {
    PResult<Num> n = tokens.f64(field);
    if (!n) return base::Err{std::move(n).error()};
    return checked_positive(field, n->line, n->value);
}

PResult<double> checked_positive(std::string_view field, std::uint64_t line, double value) {
    // Written as a positive test so that NaN, which fails the comparison, is rejected together
    // with zero and negative values.
    if (value > 0.0) return value;
    return base::Err{range_error(field, line, base::fill("{} (must be > 0)", {base::num(value)}))};
}

PResult<base::Unit> photometric_type(Tokens& tokens) {
    PResult<Whole> w = tokens.integer("photometricType");
    if (!w) return base::Err{std::move(w).error()};
    if (w->value == 1) return base::Unit{};
    if (w->value == 2 || w->value == 3) {
        return base::Err{PhotometryError(K::Unsupported, "photometricType", w->line, "only Type C (1) is supported")};
    }
    return base::Err{range_error("photometricType", w->line,
                                 base::fill("{} (must be 1, 2 or 3)", {std::to_string(w->value)}))};
}

PResult<Units> units(Tokens& tokens) {
    PResult<Whole> w = tokens.integer("unitsType");
    if (!w) return base::Err{std::move(w).error()};
    if (w->value == 1) return Units::Feet;
    if (w->value == 2) return Units::Metres;
    return base::Err{range_error("unitsType", w->line,
                                 base::fill("{} (must be 1 = feet or 2 = metres)", {std::to_string(w->value)}))};
}

// The list must not be empty. In read() the minimum count of 2 ensures that, and the order check
// made before this call turns the two ends into the smallest and largest angle.
PResult<base::Unit> check_vertical(const std::vector<Num>& list) {
    const Num& first = list.front();
    if (first.value != 0.0 && first.value != 90.0) {
        return base::Err{PhotometryError(K::PlaneCount, "verticalAngles", first.line,
                                         base::fill("first angle {} (must be 0 or 90)", {base::num(first.value)}))};
    }
    const Num& last = list.back();
    if (last.value != 90.0 && last.value != 180.0) {
        return base::Err{PhotometryError(K::PlaneCount, "verticalAngles", last.line,
                                         base::fill("last angle {} (must be 90 or 180)", {base::num(last.value)}))};
    }
    return base::Unit{};
}

// Exact comparison is intended: a list ending at 359.9 is rejected, not rounded to a full circle.
// A single plane is accepted only at 0; a lone 90 has 90 as its last angle too and falls through
// to the error.
PResult<Symmetry> horizontal_symmetry(const std::vector<Num>& list) {
    const double first = list.front().value;
    const double last = list.back().value;
    if (first == 0.0) {
        if (list.size() == 1) return Symmetry::Rotational;
        if (last == 90.0) return Symmetry::Quadrant;
        if (last == 180.0) return Symmetry::BilateralC0;
        if (last == 360.0) return Symmetry::Full;
    } else if (first == 90.0 && last == 270.0) {
        return Symmetry::BilateralC90;
    }
    return base::Err{PhotometryError(
        K::PlaneCount, "horizontalAngles", list.back().line,
        base::fill("{}\u2026{} (must be 0, 0\u201390, 0\u2013180, 0\u2013360 or 90\u2013270)",
                   {base::num(first), base::num(last)}))};
}

PResult<ParsedFile> read(std::string_view text) {
    PResult<Header> header = read_header(text);
    if (!header) return base::Err{std::move(header).error()};
    Header& h = *header;
    // The remaining text starts on the line after TILT, so counting from there makes token errors
    // report lines of the whole file.
    Tokens tokens(h.rest, h.tilt_line + 1, Split::WhiteSpaceAndCommas);

    std::optional<Tilt> tilt;
    // Included tilt data stands before the lamp count in the same stream and has to be consumed
    // here, or its numbers would be read as the fields below.
    if (h.tilt == TiltMode::Include) {
        PResult<Tilt> t = tilt::read(tokens);
        if (!t) return base::Err{std::move(t).error()};
        tilt = std::move(*t);
    }

// Declares `decl` and a helper `decl_r` in the current scope and returns from the function on
// failure. It expands to several statements, so it needs a braced block and a name not yet used
// there.
#define ORETH_TRY(decl, expr)                              \
    auto decl##_r = (expr);                                \
    if (!decl##_r) return base::Err{std::move(decl##_r).error()}; \
    auto decl = std::move(*decl##_r)

    ORETH_TRY(lamps, tokens.integer("numberOfLamps"));
    if (lamps.value < 1) {
        return base::Err{range_error("numberOfLamps", lamps.line,
                                     base::fill("{} (must be at least 1)", {std::to_string(lamps.value)}))};
    }
    ORETH_TRY(lumens, tokens.f64("lumensPerLamp"));
    // -1 is matched exactly as the marker for absolute photometry; 0, other negative values and
    // NaN fail.
    if (!(lumens.value == -1.0 || lumens.value > 0.0)) {
        return base::Err{range_error("lumensPerLamp", lumens.line,
                                     base::fill("{} (must be > 0, or -1 for absolute)", {base::num(lumens.value)}))};
    }
    ORETH_TRY(multiplier, positive(tokens, "candelaMultiplier"));
    // Two vertical angles are the least that span a band to integrate over, while a single
    // horizontal angle is enough for a rotational table.
    ORETH_TRY(n_vertical, count(tokens, "verticalAngleCount", 2));
    ORETH_TRY(n_horizontal, count(tokens, "horizontalAngleCount", 1));
    ORETH_TRY(type_ok, photometric_type(tokens));
    (void)type_ok;
    ORETH_TRY(unit, units(tokens));
    // The opening dimensions get no range check here, and a sign in the file is carried into
    // `opening_mm`.
    ORETH_TRY(width, tokens.f64("width"));
    ORETH_TRY(length, tokens.f64("length"));
    ORETH_TRY(height, tokens.f64("height"));
    ORETH_TRY(ballast, positive(tokens, "ballastFactor"));
    double ballast_lamp = 1.0;
    // The token at this position depends on the edition: in 1995 files it scales the candela
    // values, in later ones it is a generation type that is read only to keep the stream aligned.
    if (h.edition == Edition::E1995) {
        ORETH_TRY(blf, tokens.f64("ballastLampFactor"));
        ORETH_TRY(blf_ok, checked_positive("ballastLampFactor", blf.line, blf.value));
        ballast_lamp = blf_ok;
    } else {
        ORETH_TRY(generation, tokens.f64("fileGenerationType"));
        (void)generation;
    }
    ORETH_TRY(watts, tokens.f64("inputWatts"));
    if (watts.value < 0.0) {
        return base::Err{range_error("inputWatts", watts.line, base::fill("{} is negative", {base::num(watts.value)}))};
    }
    const auto nv = static_cast<std::size_t>(n_vertical);
    const auto nh = static_cast<std::size_t>(n_horizontal);
    ORETH_TRY(vertical, tokens.many("verticalAngles", nv));
    ORETH_TRY(horizontal, tokens.many("horizontalAngles", nh));

    // Order is checked over the whole lists first, because the two checks after it look only at
    // the ends.
    ORETH_TRY(v_inc, tokens::increasing("verticalAngles", vertical));
    ORETH_TRY(h_inc, tokens::increasing("horizontalAngles", horizontal));
    ORETH_TRY(v_ok, check_vertical(vertical));
    (void)v_inc, (void)h_inc, (void)v_ok;
    ORETH_TRY(symmetry, horizontal_symmetry(horizontal));

    // The values come plane by plane, with `nv` entries for each horizontal angle, which is the
    // layout the flux integration indexes.
    ORETH_TRY(values, tokens::candela(tokens, nv * nh, "candela"));
    ORETH_TRY(done, tokens::finished(tokens, "candela"));
    (void)done;
#undef ORETH_TRY

    // The factors are folded into the candela values and not returned separately: with multiplier
    // 2, ballast factor 0.9 and lamp factor 1, a stored 100 becomes 180 cd.
    const double factor = multiplier * ballast * ballast_lamp;
    for (double& v : values) v *= factor;
    std::vector<double> c_deg = symmetry == Symmetry::Rotational ? std::vector<double>{0.0} : values_of(horizontal);
    PResult<IntensityTable> table =
        IntensityTable::make(symmetry, std::move(c_deg), values_of(vertical), std::move(values));
    if (!table) return base::Err{std::move(table).error()};

    // Millimetres per foot or per metre, so a width of 2 ft becomes 609.6 mm.
    const double to_mm = unit == Units::Feet ? 304.8 : 1000.0;
    // Has to be computed before the table is moved into the result below.
    const double flux = table->flux();
    // Lamp lumens are the total over the lamps, so 2 lamps of 1500 lm give 3000; for absolute
    // files the value stays empty.
    ParsedFile out{
        .table = std::move(*table),
        .lamp_lumens = lumens.value > 0.0 ? std::optional<double>(lumens.value * static_cast<double>(lamps.value))
                                          : std::nullopt,
        .watts = watts.value,
        .keywords = std::move(h.keywords),
        .warnings = std::move(h.warnings),
        .tilt = std::move(tilt),
        .luminaire_lumens = flux,
        .opening_mm = {width.value * to_mm, length.value * to_mm, height.value * to_mm},
        .format = FileFormat::Ies,
    };
    return out;
}

}  // namespace oreth::photometry::ies
