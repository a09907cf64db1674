/*
 * Turns raw or optional request values into checked ones, stopping at the first bad entry with an
 * error that names its field and index. `per_wall` and `box_rho` send each explicitly given
 * reflectance through `rho`, while `points` converts millimetres to metres and tests them against
 * the built room. Results keep the input order, and the functions share no state.
 */
#include "space/validate.h"

#include <cmath>
#include <string>

#include "base/format.h"

namespace oreth::space::validate {

Result<double> rho(std::string_view field, double value) {
    if (std::isfinite(value) && value >= 0.0 && value <= 0.95) return value;
    return Err{InputError::range(field, base::fill("{} (must be 0 \u2264 \u03c1 \u2264 {})", {base::num(value), base::num(0.95)}))};
}

Result<std::vector<std::optional<double>>> per_wall(const std::optional<std::vector<std::optional<double>>>& values,
                                                    std::size_t walls) {
    // Absent differs from empty: for 4 walls, no list gives four empty entries, but an empty list
    // fails below as "0 values for 4 walls".
    if (!values) return std::vector<std::optional<double>>(walls);
    if (values->size() != walls) {
        return Err{InputError::range("reflectance.perWall", base::fill("{} values for {} walls", {std::to_string(values->size()),
                                                                                               std::to_string(walls)}))};
    }
    std::vector<std::optional<double>> out;
    out.reserve(walls);
    for (std::size_t i = 0; i < walls; ++i) {
        const std::optional<double>& v = (*values)[i];
        if (!v) {
            out.emplace_back();
            continue;
        }
        auto r = rho("reflectance.perWall[" + std::to_string(i) + "]", *v);
        if (!r) return Err{std::move(r).error()};
        out.emplace_back(*r);
    }
    return out;
}

Result<std::vector<double>> box_rho(const std::optional<FurnitureDto>& furniture, std::optional<double> furniture_rho) {
    std::vector<double> out;
    if (!furniture) return out;
    out.reserve(furniture->items.size());
    for (std::size_t i = 0; i < furniture->items.size(); ++i) {
        const BoxDto& item = furniture->items[i];
        if (item.reflectance) {
            auto r = rho("furniture.items[" + std::to_string(i) + "].reflectance", *item.reflectance);
            if (!r) return Err{std::move(r).error()};
            out.push_back(*r);
        } else {
            // The argument wins over the block's value: 0.5 against a block's 0.3 gives 0.5.
            // Neither passes through `rho` here.
            out.push_back(furniture_rho.value_or(furniture->reflectance));
        }
    }
    return out;
}

Result<std::vector<geom::V3>> points(const std::vector<PointDto>& points, const oreth::room::Room& room) {
    std::vector<geom::V3> out;
    out.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PointDto& p = points[i];
        const std::string field = "points[" + std::to_string(i) + "]";
        const double x = p.x * 0.001;
        const double y = p.y * 0.001;
        // The finite test runs first, so the even-odd test never sees a not-a-number or infinite
        // coordinate.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !geom::inside_even_odd(room.outline.points, x, y)) {
            return Err{InputError::geometry(field, "outside the space")};
        }
        // One containing opening is enough, since they all raise the limit to the same ceiling.
        double limit = room.soffit;
        for (const auto& opening : room.openings) {
            if (geom::inside_even_odd(opening, x, y)) {
                limit = room.ceiling;
                break;
            }
        }
        // Compared in the request's millimetres, so the limit is converted back: a 2.5 m soffit
        // allows z up to 2500.
        if (auto r = error::within(field + ".z", p.z, 0.0, limit / 0.001); !r) return Err{std::move(r).error()};
        out.push_back(geom::V3{x, y, p.z * 0.001});
    }
    return out;
}

}  // namespace oreth::space::validate
