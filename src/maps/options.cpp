/*
 * Turns a client's texel size in millimetres into the base texel size in metres, or a range error.
 * Reading fills a MapOptionsDto, from_dto checks its bounds and converts the unit, and texel_for
 * settles the final size from the room's faces. An absent size passes through both earlier steps
 * as an empty optional, and texel_for then derives one from the room's area. The texel count is
 * computed before a size is returned, so a size whose grids would be too large ends as an error
 * here.
 */
#include "maps/options.h"

#include <cmath>
#include <string>

#include "base/format.h"
#include "json/reader.h"
#include "json/record.h"
#include "json/value.h"
#include "maps/grid.h"
#include "space/model.h"

namespace oreth::maps {

namespace {

// The spec is a function-local static: it is built once, on the first call, and the returned
// reference stays valid afterwards.
const json::RecordSpec<MapOptionsDto>& options_spec() {
    static const auto spec =
        json::RecordSpec<MapOptionsDto>("MapOptionsDto").field("texelMm", &MapOptionsDto::texel_mm, json::defaulted);
    return spec;
}

std::string field(std::string_view prefix) { return std::string(prefix) + ".texelMm"; }

space::InputError too_many(std::string_view prefix, double t, double count) {
    return space::InputError::range(field(prefix), base::num(t * 1000.0) + " mm gives " + base::fixed(count, 0) +
                                                       " texels (at most " + base::num(grid::kMaxTexels) +
                                                       "); use larger texels");
}

// A room of 10 × 5 × 3 m with plain walls gives 50 + 50 for floor and ceiling and 4 × 90 for the
// walls, so 460.
double weighted_area(const room::Room& room) noexcept {
    double sum = 0.0;
    for (const room::Face& f : room.faces) {
        if (f.kind == room::FaceKind::Aperture) continue;
        sum += std::abs(f.normal.z) > 0.5 ? f.area : 4.0 * f.area;
    }
    return sum;
}

// The texels the grids of every face would hold, before any of them is allocated.
double grid_texels(const room::Room& room, double t) noexcept {
    double sum = 0.0;
    for (const room::Face& f : room.faces) sum += grid::texel_count(f, t);
    return sum;
}

}  // namespace

namespace {

// The array form names its one member without a default: an empty array is too short, while
// an object may leave the key out.
bool empty_array_ahead(const json::Reader& r) noexcept {
    // Looks ahead in the raw text without moving the reader, so the normal read can still start at
    // the array. If the text ends before a closing bracket the answer is false, and the normal
    // read meets that fault itself.
    const std::string_view text = r.text();
    std::size_t i = r.position().offset;
    while (i < text.size() && text[i] != '[') ++i;
    for (++i; i < text.size(); ++i) {
        const char c = text[i];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return c == ']';
    }
    return false;
}

json::Error too_short(const json::In& in) {
    return in.fail("invalid length 0, expected " + options_spec().array_expecting());
}

}  // namespace

json::Status read_json(json::In& in, MapOptionsDto& out) {
    if (in.buffered()) {
        const json::Value& v = in.value();
        if (v.kind == json::Value::Kind::array && v.items.empty()) return base::Err{too_short(in)};
        return options_spec().read(in, out);
    }
    json::Reader& r = in.reader();
    auto next = r.peek();
    if (!next.ok()) return base::Err{std::move(next).error()};
    if (*next == json::Reader::Next::array && empty_array_ahead(r)) {
        ORETH_JSON_TRY(r.begin_array(options_spec().expecting()));
        auto more = r.next_element();
        if (!more.ok()) return base::Err{std::move(more).error()};
        return base::Err{too_short(in)};
    }
    return options_spec().read(in, out);
}

json::Result<MapOptionsDto> MapOptionsDto::deserialize(json::In& in) {
    MapOptionsDto out;
    ORETH_JSON_TRY(read_json(in, out));
    return out;
}

space::Result<MapOptions> MapOptions::from_dto(const MapOptionsDto& dto, std::string_view prefix) {
    if (!dto.texel_mm) return MapOptions{};
    const double mm = *dto.texel_mm;
    // The bounds are inclusive, and the negated test also turns away NaN and infinities.
    if (!(std::isfinite(mm) && mm >= kMinTexelMm && mm <= kMaxTexelMm))
        return space::Err{space::InputError::range(field(prefix), base::num(mm) + " (must be 5\u2013500 mm)")};
    return MapOptions{mm / 1000.0};
}

space::Result<double> MapOptions::texel_for(const MapOptions& options, const space::SpaceModel& model,
                                            std::string_view prefix) {
    const double area = weighted_area(model.room);
    double t = 0.0;
    if (options.texel) {
        t = *options.texel;
        const double count = area / (t * t);
        // Written as a negation so that a NaN or infinite count is refused too. With an area of
        // 460 m², 10 mm texels give 4 600 000 and fail.
        if (!(count <= grid::kMaxTexels)) return space::Err{too_many(prefix, t, count)};
    } else {
        // For 460 m² the root is about 0.039 m, so the 0.05 m floor applies; for 3000 m² it is 0.1
        // m and is kept.
        t = std::max(std::sqrt(area / kAutoTexels), 0.05);
    }
    // This count covers apertures as well, which the weighted area leaves out, so passing the
    // first check does not imply passing this one.
    const double count = grid_texels(model.room, t);
    if (!(count <= grid::kMaxTexels)) return space::Err{too_many(prefix, t, count)};
    return t;
}

}  // namespace oreth::maps
