/*
 * Turns each light of a request into an emitter for the direct-light calculation and a matching
 * report entry. The loop over the lights hands each one to a step that validates its aim,
 * photometry and lumens, builds its shape in metres, either along a cove strip or at its own
 * mounting height, and then joins shape, table and scale into the emitter. The scale travels
 * separately from the aim because both widening a strip and TILT data change it after the aim is
 * known. A photometry memo is shared by the lights of one call, and the first error ends the whole
 * run.
 */
#include "space/lights.h"

#include <string>

#include "base/format.h"
#include "space/light_geom.h"

namespace oreth::space::lights {

namespace {

constexpr double kPi = 3.141592653589793;

std::string field(std::size_t i, std::string_view key) { return base::fill("lights[{}].{}", {std::to_string(i), key}); }

// The numbers follow the order of the alternatives in direct::Shape, so reordering that variant
// changes the names reported here.
std::string_view shape_kind(const direct::Shape& shape) {
    switch (shape.index()) {
        case 0: return "point";
        case 1: return "line";
        case 2: return "rect";
        default: return "disk";
    }
}

// The pointer looks into `shape` itself, so it must be used before the shape is moved. It is null
// for a path without segments, and a path is represented by its first segment's frame.
const direct::Frame* frame_of(const direct::Shape& shape) {
    if (const auto* p = std::get_if<direct::Point>(&shape)) return &p->frame;
    if (const auto* path = std::get_if<direct::Path>(&shape))
        return path->segments.empty() ? nullptr : &path->segments.front().frame;
    if (const auto* r = std::get_if<direct::Rect>(&shape)) return &r->frame;
    return &std::get<direct::Disk>(shape).frame;
}

/// The width of a line light's strip copies halves its per-metre scale.
bool widened(const std::optional<double>& width_mm) { return width_mm && *width_mm * 0.001 > 0.001; }

}  // namespace

Result<Aim> aim(std::size_t i, const LightDto& light, resolve::PhotometryMemo& memo) {
    // The checks run in a fixed order, so with several bad values the rotation is reported before
    // the tilt, then dimming, then photometry, then lumens.
    auto rotation = error::within(field(i, "rotationDeg"), light.rotation_deg, -3600.0, 3600.0);
    if (!rotation) return Err{std::move(rotation).error()};
    auto tilt = error::within(field(i, "tiltDeg"), light.tilt_deg, 0.0, 180.0);
    if (!tilt) return Err{std::move(tilt).error()};
    auto dimming = error::within(field(i, "dimming"), light.dimming, 0.0, 1.0);
    if (!dimming) return Err{std::move(dimming).error()};
    auto resolved = resolve::lookup(memo, light.photometry, field(i, "photometry"));
    if (!resolved) return Err{std::move(resolved).error()};
    double lumens = 0.0;
    // A value in the request wins over the file's lumens even when both exist.
    if (light.lumens) {
        auto l = error::positive(field(i, "lumens"), *light.lumens);
        if (!l) return Err{std::move(l).error()};
        lumens = *l;
    } else if (resolved->file_lumens) {
        lumens = *resolved->file_lumens;
    } else {
        return Err{InputError::not_found(field(i, "lumens"), "lumens are required unless the photometry is a file")};
    }
    Aim out;
    out.resolved = std::move(resolved).value();
    out.rotation_deg = light.rotation_deg;
    out.tilt_deg = light.tilt_deg;
    // Dimming enters the scale only: 2000 lm at dimming 0.5 gives a scale of 1.0, while `lumens`
    // and so the report keep the undimmed 2000.
    out.scale = (light.dimming * lumens) / 1000.0;
    out.lumens = lumens;
    return out;
}

std::pair<direct::Emitter, LightReport> finish(const LightDto& light, Aim aim, direct::Shape shape, double s) {
    LightReport report;
    report.id = light.id;
    report.photometry = aim.resolved.kind;
    report.shape = shape_kind(shape);
    report.lumens = aim.lumens;
    report.file_lumens = aim.resolved.file_lumens;
    double scale = s;
    if (aim.resolved.tilt) {
        // Without a frame the factor is not applied and the report has no tilt entry, so the scale
        // stays as passed in.
        if (const direct::Frame* frame = frame_of(shape)) {
            report.tilt = light_geom::tilt_of(*aim.resolved.tilt, *frame);
            scale = s * report.tilt->factor;
        }
    }
    if (const auto* r = std::get_if<direct::Rect>(&shape)) {
        report.luminous = r->length * r->width;
    } else if (const auto* d = std::get_if<direct::Disk>(&shape)) {
        report.luminous = d->radius * (d->radius * kPi);
    } else if (std::holds_alternative<direct::Path>(shape)) {
        // The strip width comes from the request's light, not from the path. If that light is not
        // a line, the luminous width is none.
        const auto* line = std::get_if<ShapeDto::Line>(&light.shape.value);
        report.luminous = light_geom::line_luminous(line ? line->width_mm : std::nullopt);
    } else {
        const std::optional<LuminousDto>& lum = light.luminous;
        report.luminous = light_geom::point_luminous(aim.resolved.luminous_area, lum ? lum->diameter_mm : std::nullopt,
                                                     lum ? lum->length_mm : std::nullopt,
                                                     lum ? lum->width_mm : std::nullopt);
    }
    // This moves the shape and the table, so the frame and the sizes above have to be read before
    // it.
    direct::Emitter emitter{std::move(shape), light.id, std::move(aim.resolved.table), scale};
    return {std::move(emitter), std::move(report)};
}

Result<std::pair<direct::Emitter, LightReport>> light(std::size_t i, const LightDto& light,
                                                      const std::optional<std::size_t>& pocket,
                                                      const oreth::room::Room& room, resolve::PhotometryMemo& memo) {
    const auto* line = std::get_if<ShapeDto::Line>(&light.shape.value);
    // The strip supplies position and height, so this branch never reads the mounting height. The
    // light's own path is still passed on, because its lumens per metre refer to that path.
    if (pocket && line) {
        auto a = aim(i, light, memo);
        if (!a) return Err{std::move(a).error()};
        auto w = light_geom::width(i, line->width_mm);
        if (!w) return Err{std::move(w).error()};
        // An index past the room's strips falls back to this empty strip, which cove_line rejects
        // with an error instead of reading out of range.
        static const oreth::room::Strip kNone{};
        const oreth::room::Strip& strip = *pocket < room.strips.size() ? room.strips[*pocket] : kNone;
        auto cove = light_geom::cove_line(i, line->path, line->closed, strip, a->tilt_deg, *w, a->scale);
        if (!cove) return Err{std::move(cove).error()};
        // cove_line has already halved the scale for a widened strip, so it must not be halved
        // again here, unlike in the branch for free lines.
        const double scale = cove->scale;
        return finish(light, std::move(a).value(), direct::Path{std::move(cove->segments)}, scale);
    }

    // The full ceiling is only the outer limit. The lower soffit depends on the plan position and
    // is checked point by point in line_segments and centre.
    auto mounting = error::within(field(i, "mountingHeightMm"), light.mounting_height_mm, 0.0, room.ceiling / 0.001);
    if (!mounting) return Err{std::move(mounting).error()};
    const double m = light.mounting_height_mm * 0.001;
    auto a = aim(i, light, memo);
    if (!a) return Err{std::move(a).error()};
    double scale = a->scale;
    direct::Shape shape;
    if (line) {
        auto w = light_geom::width(i, line->width_mm);
        if (!w) return Err{std::move(w).error()};
        auto segments = light_geom::line_segments(i, line->path, line->closed, room, m, a->tilt_deg);
        if (!segments) return Err{std::move(segments).error()};
        shape = direct::Path{light_geom::widen(std::move(segments).value(), *w)};
        // widen doubles the segments above 1 mm, so half the scale keeps the total light. A 24 mm
        // strip becomes two copies about 6.9 mm either side of the path, each with half the
        // output. Both tests must use the same threshold, or the light would be doubled or halved.
        if (widened(line->width_mm)) scale = scale * 0.5;
    } else {
        auto c = light_geom::centre(i, light.position, room, m);
        if (!c) return Err{std::move(c).error()};
        // Rotation takes effect here only: line segments are given just the tilt, together with
        // their path.
        const direct::Frame frame = direct::point_frame(a->rotation_deg, a->tilt_deg);
        if (const auto* rect = std::get_if<ShapeDto::Rect>(&light.shape.value)) {
            auto length = error::positive(field(i, "shape.lengthMm"), rect->length_mm);
            if (!length) return Err{std::move(length).error()};
            auto width = error::positive(field(i, "shape.widthMm"), rect->width_mm);
            if (!width) return Err{std::move(width).error()};
            shape = direct::Rect{*c, frame, *length * 0.001, *width * 0.001};
        } else if (const auto* disk = std::get_if<ShapeDto::Disk>(&light.shape.value)) {
            auto diameter = error::positive(field(i, "shape.diameterMm"), disk->diameter_mm);
            if (!diameter) return Err{std::move(diameter).error()};
            // The request gives a diameter in millimetres and the shape takes a radius in metres,
            // so 600 becomes 0.3.
            shape = direct::Disk{*c, frame, *diameter * 0.5 * 0.001};
        } else {
            shape = direct::Point{*c, frame};
        }
    }
    return finish(light, std::move(a).value(), std::move(shape), scale);
}

Result<Placed> place(const SpaceRequest& request, const std::vector<std::optional<std::size_t>>& pocket_of,
                     const oreth::room::Room& room) {
    resolve::PhotometryMemo memo;
    Placed out;
    out.emitters.reserve(request.lights.size());
    out.reports.reserve(request.lights.size());
    for (std::size_t i = 0; i < request.lights.size(); ++i) {
        static const std::optional<std::size_t> kNoPocket;
        // A list shorter than the lights is allowed: the lights beyond its end count as having no
        // pocket.
        const std::optional<std::size_t>& pocket = i < pocket_of.size() ? pocket_of[i] : kNoPocket;
        auto made = light(i, request.lights[i], pocket, room, memo);
        if (!made) return Err{std::move(made).error()};
        out.emitters.push_back(std::move(made->first));
        out.reports.push_back(std::move(made->second));
    }
    return out;
}

}  // namespace oreth::space::lights
