/*
 * Gives the two parts of the light at a display cell: direct light summed over the emitters, and a
 * value interpolated from a coarse grid that may have gaps. The interpolation weights the
 * surrounding cells that have a value, and turns to the nearest present cell when none of them
 * does.
 */
#include "results/display.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "space/model.h"

namespace oreth::results::display {

double values(const space::SpaceModel& model, const geom::V3& point) noexcept {
    const geom::V3 up{0.0, 0.0, 1.0};
    double sum = -0.0;
    for (const auto& e : model.emitters) sum += e.oreth(model.room, point, up);
    return sum;
}

namespace {

// f clamped to [0, hi]; NaN goes to 0.
double clamp_index(double f, double hi) noexcept {
    // Removing NaN and negatives here keeps the later conversion to std::size_t defined.
    if (!(f >= 0.0)) return 0.0;
    return f > hi ? hi : f;
}

}  // namespace

double bilinear(const grid::Grid& g, std::span<const std::optional<double>> values, double x, double y) noexcept {
    if (g.nx == 0 || g.ny == 0) return 0.0;
    // Measured in cells from the first centre. At 1.25 the lower corner is 1 and the fraction
    // 0.25; at the upper limit the fraction is 0, so the corner beyond the edge has no weight.
    const double fx = clamp_index((x - g.first.x) / g.cell.x, static_cast<double>(g.nx - 1));
    const double fy = clamp_index((y - g.first.y) / g.cell.y, static_cast<double>(g.ny - 1));
    const double flx = std::floor(fx), fly = std::floor(fy);
    const std::size_t ix = static_cast<std::size_t>(flx), iy = static_cast<std::size_t>(fly);
    const double tx = fx - flx, ty = fy - fly;
    struct Corner {
        std::size_t x, y;
        double w;
    };
    const Corner corners[4] = {{ix, iy, (1.0 - tx) * (1.0 - ty)},
                               {ix + 1, iy, tx * (1.0 - ty)},
                               {ix, iy + 1, (1.0 - tx) * ty},
                               {ix + 1, iy + 1, tx * ty}};
    double sum = -0.0, weights = -0.0;
    for (const Corner& c : corners) {
        if (c.w <= 0.0 || c.x >= g.nx || c.y >= g.ny) continue;
        const std::size_t i = c.x + g.nx * c.y;
        if (i >= values.size() || !values[i]) continue;
        sum += c.w * *values[i];
        weights += c.w;
    }
    // Dividing by the weight used makes up for missing corners: with 0.375 and 0.125 present, the
    // sum is divided by 0.5.
    if (weights > 0.0) return sum / weights;

    double best = std::numeric_limits<double>::infinity();
    double value = 0.0;
    bool found = false;
    for (std::size_t i = 0; i < values.size() && i < g.nx * g.ny; ++i) {
        if (!values[i]) continue;
        const geom::V3 c = g.centre(i);
        const double d = (c.x - x) * (c.x - x) + (c.y - y) * (c.y - y);
        // The strict comparison lets the lower index keep a tie.
        if (!found || d < best) {
            best = d;
            value = *values[i];
            found = true;
        }
    }
    return found ? value : 0.0;
}

}  // namespace oreth::results::display
