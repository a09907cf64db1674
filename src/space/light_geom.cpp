/*
 * Turns the lights' millimetre geometry into checked positions and segments in metres, and derives
 * the factors that go with them. `centre` and `line_segments` pass their points through `placed`,
 * so both obey the same rule for outline and ceiling height. A cove light takes its segments from
 * the room's strip instead: `cove_line` calls `strip_segments`, then `widen`, and rescales the
 * output to the strip's length. `widen`, `cove_line` and `line_luminous` share the 1 mm width
 * limit above which a line becomes two, and must change together. The functions keep no state
 * between calls.
 */
#include "space/light_geom.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/format.h"
#include "room/occlude.h"

namespace oreth::space::light_geom {

namespace {

std::string light_field(std::size_t i, std::string_view key) {
    return base::fill("lights[{}].{}", {std::to_string(i), key});
}

// Adds an index to a path: "lights[3].shape.path" with j = 2 gives "lights[3].shape.path[2]".
std::string item_field(std::string_view list, std::size_t j) {
    return base::fill("{}[{}]", {list, std::to_string(j)});
}

double plan_len(geom::P2 a, geom::P2 b) noexcept { return geom::len(b - a); }

}  // namespace

// Takes metres, but reports in millimetres to match the request.
Result<base::Unit> placed(std::string_view field, const room::Room& room, double x, double y, double z) {
    if (!room.outline.holds(x, y, 0.001)) {
        return Err{InputError::geometry(
            field, base::fill("({}, {}) mm is outside the space", {base::num(x / 0.001), base::num(y / 0.001)}))};
    }
    // The soffit is the limit except under an opening, where the full ceiling height counts. With
    // a soffit at 2.5 m and a ceiling at 2.7 m, a light at 2.6 m passes under an opening and fails
    // elsewhere with "2500 mm".
    double ceiling = room.soffit;
    for (const auto& opening : room.openings) {
        if (geom::inside_even_odd(opening, x, y)) {
            ceiling = room.ceiling;
            break;
        }
    }
    // The small margin lets a light mounted exactly at ceiling height pass despite rounding in the
    // conversion from millimetres.
    if (z > ceiling + 1e-9) {
        return Err{InputError::geometry(
            field, base::fill("mounted above the ceiling here ({} mm)", {base::fixed(ceiling / 0.001, 0)}))};
    }
    return base::Unit{};
}

// An absent width becomes 0, which `widen` treats as a bare line; a given one may be 0 to 2000 mm.
Result<double> width(std::size_t i, const std::optional<double>& width_mm) {
    if (!width_mm) return 0.0;
    auto w = error::within(light_field(i, "shape.widthMm"), *width_mm, 0.0, 2000.0);
    if (!w) return Err{std::move(w).error()};
    return *w * 0.001;
}

Result<direct::V3> centre(std::size_t i, const std::optional<PointMm>& position, const room::Room& room, double m) {
    const std::string field = light_field(i, "position");
    if (!position) return Err{InputError::not_found(field, "point and area lights need a position")};
    // Tested before `placed`, so that NaN or infinity is reported as a range error and not as a
    // point outside the space.
    if (!std::isfinite(position->x) || !std::isfinite(position->y))
        return Err{InputError::range(field, "coordinates must be finite")};
    const double x = position->x * 0.001, y = position->y * 0.001;
    auto ok = placed(field, room, x, y, m);
    if (!ok) return Err{std::move(ok).error()};
    return direct::V3{x, y, m};
}

Result<std::vector<direct::Segment>> line_segments(std::size_t i, const std::vector<PointMm>& path, bool closed,
                                                   const room::Room& room, double m, double tilt_deg) {
    const std::string field = light_field(i, "shape.path");
    const std::size_t n = path.size();
    // A closed path needs three points, as two would only run out and back over the same line.
    const std::size_t need = closed ? 3 : 2;
    if (n < need) {
        return Err{InputError::geometry(
            field, base::fill("{} points (at least {})", {std::to_string(n), std::to_string(need)}))};
    }
    for (std::size_t j = 0; j < n; ++j) {
        if (!std::isfinite(path[j].x) || !std::isfinite(path[j].y))
            return Err{InputError::range(item_field(field, j), "coordinates must be finite")};
        auto ok = placed(item_field(field, j), room, path[j].x * 0.001, path[j].y * 0.001, m);
        if (!ok) return Err{std::move(ok).error()};
    }
    // A closed path has one more piece, from the last point back to the first: 4 points give 4
    // pieces closed and 3 open.
    const std::size_t pieces = closed ? n : n - 1;
    std::vector<direct::Segment> out;
    out.reserve(pieces);
    for (std::size_t j = 0; j < pieces; ++j) {
        const PointMm& pa = path[j];
        const PointMm& pb = path[(j + 1 == n) ? 0 : j + 1];
        const geom::P2 a{pa.x * 0.001, pa.y * 0.001};
        const geom::P2 b{pb.x * 0.001, pb.y * 0.001};
        const double len = plan_len(a, b);
        // Also protects the division by `len` below.
        if (len < 0.001) return Err{InputError::geometry(item_field(field, j), "segment shorter than 1 mm")};
        // In a convex outline a segment between two inside points stays inside, so the crossing
        // test is needed only for other shapes.
        if (!room.outline.convex && room::plan::outline_crossed(room.outline, a.x, a.y, b.x, b.y))
            return Err{InputError::geometry(item_field(field, j), "segment passes outside the space")};
        // Both ends may lie under separate openings while the middle runs below the soffit; for a
        // line mounted above the soffit, the midpoint check catches this.
        auto ok = placed(item_field(field, j), room, (a.x + b.x) / 2.0, (a.y + b.y) / 2.0, m);
        if (!ok) return Err{std::move(ok).error()};
        const geom::P2 d = (b - a) * (1.0 / len);
        out.push_back({{a.x, a.y, m}, {b.x, b.y, m}, len, direct::segment_frame(d, tilt_deg)});
    }
    return out;
}

double path_length(const std::vector<geom::P2>& points, bool closed) noexcept {
    double total = 0.0;
    const std::size_t n = points.size();
    // Written as j + 1 < n because n - 1 would wrap around for an empty path, which has length 0
    // here.
    for (std::size_t j = 0; j + 1 < n; ++j) total += plan_len(points[j], points[j + 1]);
    if (closed && n > 0) total += plan_len(points[n - 1], points[0]);
    return total;
}

std::vector<direct::Segment> strip_segments(const room::Strip& strip, double tilt_deg) {
    std::vector<direct::Segment> out;
    const std::size_t n = strip.path.size();
    const std::size_t pieces = n < 2 ? 0 : (strip.closed ? n : n - 1);
    for (std::size_t j = 0; j < pieces; ++j) {
        const geom::P2 a = strip.path[j];
        const geom::P2 b = strip.path[(j + 1 == n) ? 0 : j + 1];
        const double len = plan_len(a, b);
        // Unlike `line_segments`, pieces without length are skipped, not rejected, so the result
        // can be empty; `cove_line` checks for that.
        if (!(len > 1e-9)) continue;
        const geom::P2 d = (b - a) * (1.0 / len);
        out.push_back({{a.x, a.y, strip.height}, {b.x, b.y, strip.height}, len, direct::segment_frame(d, tilt_deg)});
    }
    return out;
}

// Replaces each segment by two parallel copies, shifted to either side along the frame's c90 axis;
// for w = 0.1 m the shift is about 0.029 m. The copies keep their full length, so the total length
// doubles and the caller has to halve the output per metre. Widths up to 1 mm return the segments
// unchanged.
std::vector<direct::Segment> widen(std::vector<direct::Segment> segments, double w) {
    if (!(w > 0.001)) return segments;
    const double delta = w * 0.2886751345948129;
    std::vector<direct::Segment> out;
    out.reserve(2 * segments.size());
    for (double sign : {-1.0, 1.0}) {
        for (const direct::Segment& s : segments) {
            const direct::V3 off = s.frame.c90 * (sign * delta);
            out.push_back({s.start + off, s.end + off, s.length, s.frame});
        }
    }
    return out;
}

Result<CoveLine> cove_line(std::size_t i, const std::vector<PointMm>& own_path, bool closed,
                           const room::Strip& strip, double tilt_deg, double w, double scale) {
    std::vector<geom::P2> own;
    own.reserve(own_path.size());
    for (const PointMm& p : own_path) own.push_back({p.x * 0.001, p.y * 0.001});
    const double l_own = path_length(own, closed);
    const double l_strip = path_length(strip.path, strip.closed);
    std::vector<direct::Segment> segments = strip_segments(strip, tilt_deg);
    // The per-metre scale divides by the strip's length: a strip without length would make it
    // infinite or not a number.
    if (segments.empty() || !(l_strip > 0.0) || !std::isfinite(l_strip))
        return Err{InputError::geometry(light_field(i, "shape.path"), "the cove strip has no length")};
    // Halves the output per metre exactly when `widen` doubles the segments. With an own path of 4
    // m, a strip of 5 m, a width of 0.05 m and scale 1, the result is 4 * 0.5 / 5 = 0.4; two
    // copies of 5 m at 0.4 give back the 4 of the light's own path.
    const double f = w > 0.001 ? 0.5 : 1.0;
    CoveLine out;
    out.segments = widen(std::move(segments), w);
    out.scale = (l_own * (f * scale)) / l_strip;
    return out;
}

TiltReport tilt_of(const photometry::Tilt& tilt, const direct::Frame& frame) {
    constexpr double kDeg = 57.29577951308232;
    double theta = 0.0;
    // Geometry 1 measures the angle between the axis and straight down, so an axis of (0, 0, -1)
    // gives 0 degrees. The others measure how far c90 or c0 leaves the horizontal, regardless of
    // sign. Clamping keeps rounding just past 1 from turning the result into NaN.
    if (tilt.geometry == 1) {
        theta = kDeg * std::acos(std::clamp(-frame.axis.z, -1.0, 1.0));
    } else if (tilt.geometry == 2) {
        theta = kDeg * std::asin(std::min(std::abs(frame.c90.z), 1.0));
    } else {
        theta = kDeg * std::asin(std::min(std::abs(frame.c0.z), 1.0));
    }
    const std::vector<double>& a = tilt.angles_deg;
    const std::vector<double>& f = tilt.factors;
    double factor = 1.0;
    // The shorter list sets the count, so neither is read past its end; an empty table leaves the
    // factor at 1.
    const std::size_t n = std::min(a.size(), f.size());
    if (n > 0) {
        if (theta <= a[0]) {
            factor = f[0];
        } else if (theta > a[n - 1]) {
            factor = f[n - 1];
        } else {
            // Finds the interval holding theta, which relies on ascending angles; beyond either
            // end the nearest factor is held. For angles 0, 30, 60 with factors 1, 0.9, 0.8, theta
            // = 45 stops at i = 1 and gives 0.9 + 15 / 30 * (-0.1) = 0.85.
            std::size_t i = 0;
            while (i + 2 < n && !(theta <= a[i + 1])) ++i;
            factor = f[i] + (theta - a[i]) / (a[i + 1] - a[i]) * (f[i + 1] - f[i]);
        }
    }
    return TiltReport{tilt.geometry, theta, factor};
}

std::optional<double> point_luminous(const std::optional<double>& area, const std::optional<double>& diameter_mm,
                                     const std::optional<double>& length_mm, const std::optional<double>& width_mm) {
    constexpr double kPi = 3.141592653589793;
    // Zero, negative, infinite or NaN sizes count as absent and are not reported as errors.
    const auto usable = [](const std::optional<double>& v) { return v && *v > 0.0 && std::isfinite(*v); };
    // A given area wins as it stands, then the diameter, then length with width. A diameter of 200
    // mm gives about 0.0314 m²; a length alone gives nothing.
    if (area) return area;
    if (usable(diameter_mm)) {
        const double d = *diameter_mm;
        return d * (d * kPi) * 0.25 * 0.001 * 0.001;
    }
    if (usable(length_mm) && usable(width_mm)) return *length_mm * *width_mm * 0.001 * 0.001;
    return std::nullopt;
}

std::optional<double> line_luminous(const std::optional<double>& width_mm) {
    if (!width_mm) return std::nullopt;
    const double l = *width_mm * 0.001;
    // Luminous area per metre of one segment. Above 1 mm each of the two copies made by `widen`
    // carries half the width, so 50 mm gives 0.025; a narrower line stays single and keeps its
    // full width.
    const double v = l > 0.001 ? *width_mm * 0.5 * 0.001 : l;
    if (v > 0.0 && std::isfinite(v)) return v;
    return std::nullopt;
}

}  // namespace oreth::space::light_geom
