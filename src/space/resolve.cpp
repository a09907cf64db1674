/*
 * Turns a light's photometry, whether a generated profile, a file's text or an explicit table,
 * into one shared immutable intensity table plus the facts a file adds. `lookup` makes a memo key
 * for profiles and files and runs the matching builder on a miss, while tables go straight to
 * `build`. The builders return either a filled `Resolved` or an error under the caller's prefix.
 */
#include "space/resolve.h"

#include <bit>
#include <cmath>
#include <utility>

namespace oreth::space::resolve {

namespace {
constexpr double kPi = 3.141592653589793;

std::shared_ptr<const photometry::IntensityTable> share(photometry::IntensityTable t) {
    return std::make_shared<const photometry::IntensityTable>(std::move(t));
}
}  // namespace

// Comparing integer bits keeps the map's order total: a NaN angle still finds its own entry, where
// a NaN double would break the ordering.
Key generic_key(photometry::GenericProfile profile, double beam_deg) {
    return GenericKey{profile, std::bit_cast<std::uint64_t>(beam_deg)};
}

Result<Resolved> build_generic(photometry::GenericProfile profile, double beam_deg, std::string_view prefix) {
    auto g = photometry::generic::generate(profile, beam_deg);
    if (!g) return Err{InputError::photometry(prefix, std::move(g).error())};
    Resolved out;
    out.table = share(std::move(g->table));
    out.kind = "generic";
    return out;
}

std::optional<double> opening_area(photometry::FileFormat format, double w, double l) {
    double area = 0.0;
    if (format == photometry::FileFormat::Ldt) {
        // The divisor joins the 4 of πd²/4 with the step from mm² to m²: width 0 and length 600
        // give about 0.283 m², while 600 by 600 gives 0.36 m².
        area = w == 0.0 ? kPi * l * l / 4000000.0 : w * l / 1000000.0;
    } else {
        // For a round opening the diameter is |w|, and the length's size plays no part. One
        // negative side makes the product negative, which ends as no area.
        area = (w < 0.0 && l < 0.0) ? kPi * std::abs(w) * std::abs(w) / 4000000.0 : w * l / 1000000.0;
    }
    if (area > 0.0 && std::isfinite(area)) return area;
    return std::nullopt;
}

Result<Resolved> build_file(photometry::FileFormat format, std::string_view text, std::string_view prefix) {
    auto parsed = photometry::file::parse_file(format, text);
    if (!parsed) {
        std::string path(prefix);
        path += ".text";
        return Err{InputError::photometry(path, std::move(parsed).error())};
    }
    photometry::ParsedFile& f = parsed.value();
    Resolved out;
    out.file_lumens = f.luminaire_lumens;
    out.luminous_area = opening_area(format, f.opening_mm[0], f.opening_mm[1]);
    out.tilt = std::move(f.tilt);
    out.table = share(std::move(f.table));
    out.kind = "file";
    return out;
}

Result<Resolved> build_table(photometry::TableDto table, std::string_view prefix) {
    auto t = photometry::TableDto::to_table(std::move(table));
    if (!t) {
        std::string path(prefix);
        path += ".table";
        return Err{InputError::photometry(path, std::move(t).error())};
    }
    Resolved out;
    out.table = share(std::move(t).value());
    out.kind = "table";
    return out;
}

Result<Resolved> build(const PhotometryDto& photometry, std::string_view prefix) {
    if (const auto* g = std::get_if<PhotometryDto::Generic>(&photometry.value))
        return build_generic(g->profile, g->beam_deg, prefix);
    if (const auto* f = std::get_if<PhotometryDto::File>(&photometry.value))
        return build_file(f->format, f->text, prefix);
    // `build_table` takes its table by value, so the conversion consumes a copy and the const
    // request keeps its own.
    return build_table(std::get<PhotometryDto::Table>(photometry.value).table, prefix);
}

Result<Resolved> lookup(PhotometryMemo& memo, const PhotometryDto& photometry, std::string_view prefix) {
    if (const auto* g = std::get_if<PhotometryDto::Generic>(&photometry.value)) {
        return through(memo, generic_key(g->profile, g->beam_deg),
                       [&] { return build_generic(g->profile, g->beam_deg, prefix); });
    }
    if (const auto* f = std::get_if<PhotometryDto::File>(&photometry.value)) {
        // A rejected file is not remembered, so the next light with the same text is parsed again
        // and its error names that light's own prefix.
        return through(memo, FileKey{f->format, f->text}, [&] { return build_file(f->format, f->text, prefix); });
    }
    return build(photometry, prefix);
}

}  // namespace oreth::space::resolve
