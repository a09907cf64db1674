/*
 * Checks the room part of a request and converts it from millimetres to metres for the geometry
 * types. Each function stops at the first failing check and returns an error naming the place in
 * the request, so the order of the checks decides which error a caller sees. `apertures` needs the
 * outline already in metres, as `polygon` returns it, with the points still in request order,
 * because openings refer to walls by edge index.
 */
#include "space/room.h"

#include <cmath>
#include <string>

#include "base/format.h"

namespace oreth::space::room {

namespace {

using geom::P2;

std::string at(std::string_view name, std::size_t i) {
    std::string s(name);
    s += '[';
    s += std::to_string(i);
    s += ']';
    return s;
}

// The key may itself be a path: item 2 with "size.w" gives "furniture.items[2].size.w".
std::string item_field(std::size_t i, std::string_view key) {
    return "furniture.items[" + std::to_string(i) + "]." + std::string(key);
}

// The limit is compared with raw millimetres, before any conversion. This text spells the number
// out, as does the size message in `furniture`, so a new limit has to be changed in all three
// places.
constexpr const char* kCoordinates = "coordinates must be finite and within \u00b11e8 mm";
constexpr double kCoordinateLimit = 1e8;

}  // namespace

Result<std::vector<P2>> polygon(std::string_view name, const std::vector<PointMm>& points) {
    const std::size_t n = points.size();
    if (n < 3) return Err{InputError::geometry(name, base::fill("{} points (at least 3)", {std::to_string(n)}))};
    for (std::size_t i = 0; i < n; ++i) {
        const PointMm& p = points[i];
        if (!std::isfinite(p.x) || std::fabs(p.y) > kCoordinateLimit || std::fabs(p.x) > kCoordinateLimit ||
            !std::isfinite(p.y)) {
            return Err{InputError::range(at(name, i), kCoordinates)};
        }
        // The index wraps, so the closing edge from the last point to the first is measured too.
        // The next point may not have been checked yet, but a non-finite one gives a NaN or
        // infinite length, which is not below 1, and it is then reported under its own index on
        // the next pass.
        const PointMm& q = points[(i + 1) % n];
        if (std::hypot(q.x - p.x, q.y - p.y) < 1.0) {
            return Err{InputError::geometry(at(name, i), "edge shorter than 1 mm (repeated point?)")};
        }
    }
    std::vector<P2> out;
    out.reserve(n);
    for (const PointMm& p : points) out.push_back(P2{p.x * 0.001, p.y * 0.001});
    double twice = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const P2 a = out[i];
        const P2 b = out[(i + 1) % n];
        // Shoelace sum of twice the signed area. A 4 m by 3 m rectangle from the origin,
        // counter-clockwise, adds 0, 12, 12 and 0, so the area is 12 m²; clockwise it would be
        // -12, hence the absolute value in the test below.
        twice += a.x * b.y - b.x * a.y;
    }
    const double area = 0.5 * twice;
    // Points on one line end here with an area near 0. So does a figure of eight with equal lobes,
    // whose signed halves cancel, before the crossing test is reached.
    if (std::fabs(area) < 0.01) {
        return Err{InputError::geometry(name, base::fill("area under {} m\u00b2", {base::num(0.01)}))};
    }
    if (!geom::is_simple(out)) return Err{InputError::geometry(name, "edges cross or touch (not a simple polygon)")};
    return out;
}

// Unlike `polygon`, this sets no minimum count, edge length or area: an empty list gives an empty
// result, and repeated points are kept.
Result<std::vector<P2>> plan_points(std::string_view name, const std::vector<PointMm>& points) {
    std::vector<P2> out;
    out.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PointMm& p = points[i];
        if (!std::isfinite(p.x) || std::fabs(p.x) > kCoordinateLimit || std::fabs(p.y) > kCoordinateLimit ||
            !std::isfinite(p.y)) {
            return Err{InputError::range(at(name, i), kCoordinates)};
        }
        out.push_back(P2{p.x * 0.001, p.y * 0.001});
    }
    return out;
}

Result<std::vector<oreth::room::Aperture>> apertures(const std::vector<ApertureDto>& apertures,
                                                    const std::vector<P2>& outline) {
    const std::size_t n = outline.size();
    std::vector<oreth::room::Aperture> out;
    out.reserve(apertures.size());
    for (std::size_t i = 0; i < apertures.size(); ++i) {
        const ApertureDto& a = apertures[i];
        const std::string prefix = "apertures[" + std::to_string(i) + "].";
        // This has to come before the indexing below. It also covers an empty outline, where every
        // edge index fails and the modulo by zero is never reached.
        if (a.edge >= n) {
            return Err{InputError::not_found(prefix + "edge", base::fill("{} (the outline has {} edges)",
                                                                         {std::to_string(a.edge), std::to_string(n)}))};
        }
        const P2 p1 = outline[a.edge];
        const P2 p2 = outline[(a.edge + 1) % n];
        // The outline is in metres, so the wall length is taken back to millimetres to compare
        // with the request. That round trip may be off by a rounding error, which the 1 mm
        // allowance absorbs.
        const double length_mm = std::sqrt((p2.x - p1.x) * (p2.x - p1.x) + (p2.y - p1.y) * (p2.y - p1.y)) / 0.001;
        if (auto r = error::within(prefix + "fromMm", a.from_mm, 0.0, length_mm + 1.0); !r) return Err{r.error()};
        // The lower bound uses `from_mm`, so that value is checked first; the sill and head pair
        // below follows the same order.
        if (auto r = error::within(prefix + "toMm", a.to_mm, a.from_mm + 1.0, length_mm + 1.0); !r) return Err{r.error()};
        if (auto r = error::within(prefix + "sillMm", a.sill_mm, 0.0, 100000.0); !r) return Err{r.error()};
        if (auto r = error::within(prefix + "headMm", a.head_mm, a.sill_mm + 1.0, 100000.0); !r) return Err{r.error()};
        oreth::room::Aperture ap;
        ap.name = "apertures[" + std::to_string(i) + "]";
        ap.edge = static_cast<std::size_t>(a.edge);
        ap.from = std::fmin(a.from_mm, length_mm) * 0.001;
        // On a 3000 mm wall a `to_mm` of 3000.6 passes the check and becomes 3.0 m, so the opening
        // does not run past the corner.
        ap.to = std::fmin(a.to_mm, length_mm) * 0.001;
        ap.sill = a.sill_mm * 0.001;
        ap.head = a.head_mm * 0.001;
        out.push_back(std::move(ap));
    }
    return out;
}

Result<Furniture> furniture(const std::optional<FurnitureDto>& block) {
    Furniture out;
    if (!block) return out;
    const double rho = block->reflectance;
    // The condition is written as a negated acceptance, so NaN is rejected along with values
    // outside the range.
    if (!(std::isfinite(rho) && rho >= 0.0 && rho <= 0.95)) {
        return Err{InputError::range("furniture.reflectance",
                                     base::fill("{} (must be 0 \u2264 \u03c1 \u2264 {})", {base::num(rho), base::num(0.95)}))};
    }
    out.reflectance = rho;
    out.boxes.reserve(block->items.size());
    for (std::size_t i = 0; i < block->items.size(); ++i) {
        const BoxDto& item = block->items[i];
        const struct {
            const char* key;
            double value;
        } sizes[] = {{"size.w", item.size.w}, {"size.d", item.size.d}, {"size.h", item.size.h}};
        for (const auto& s : sizes) {
            if (auto r = error::positive(item_field(i, s.key), s.value); !r) return Err{r.error()};
            // Sizes beyond this bound overflow the footprint arithmetic and would drop the box
            // silently further on.
            if (s.value > kCoordinateLimit) {
                return Err{InputError::range(item_field(i, s.key), "sizes must be finite and within 1e8 mm")};
            }
        }
        if (auto r = error::within(item_field(i, "rotationDeg"), item.rotation_deg, -3600.0, 3600.0); !r) {
            return Err{r.error()};
        }
        // Finiteness is tested separately because NaN would pass the magnitude comparison below.
        if (!std::isfinite(item.position.x) || !std::isfinite(item.position.y)) {
            return Err{InputError::range(item_field(i, "position"), "coordinates must be finite")};
        }
        if (std::fabs(item.position.x) > kCoordinateLimit || std::fabs(item.position.y) > kCoordinateLimit) {
            return Err{InputError::range(item_field(i, "position"), kCoordinates)};
        }
        // A missing mount height means the box stands on the floor, the same as a mount of 0.
        double bottom = 0.0;
        if (item.mount_mm) {
            if (auto r = error::within(item_field(i, "mountMm"), *item.mount_mm, 0.0, 100000.0); !r) {
                return Err{r.error()};
            }
            bottom = *item.mount_mm * 0.001;
        }
        const double w = item.size.w * 0.001;
        const double d = item.size.d * 0.001;
        const double h = item.size.h * 0.001;
        const double cx = item.position.x * 0.001;
        const double cy = item.position.y * 0.001;
        const double theta = item.rotation_deg * 0.017453292519943295;
        const double c = std::cos(theta);
        const double s = std::sin(theta);
        // The corners run counter-clockwise around the box centre, with x to the right and y up,
        // and the rotation keeps that order.
        const P2 local[4] = {{-w / 2.0, -d / 2.0}, {w / 2.0, -d / 2.0}, {w / 2.0, d / 2.0}, {-w / 2.0, d / 2.0}};
        oreth::room::BoxItem box;
        box.name = "furniture.items[" + std::to_string(i) + "]";
        for (std::size_t k = 0; k < 4; ++k) {
            const double a = local[k].x;
            const double b = local[k].y;
            // Rotates about the centre, then shifts. A 1200 by 600 mm box at (2000, 1000) turned
            // by 90° has its first local corner (-0.6, -0.3) moved to (2.3, 0.4) m.
            box.corners[k] = P2{cx + a * c - b * s, cy + a * s + b * c};
        }
        box.top = h + bottom;
        box.bottom = bottom;
        // Both conditions must hold: a 20 mm high item on the floor is flat, but the same item
        // mounted at 500 mm is not.
        box.flat = (h <= 0.03) && (bottom <= 0.0);
        out.boxes.push_back(std::move(box));
    }
    return out;
}

}  // namespace oreth::space::room
