/*
 * Turns a plan outline into a lattice of cell centres plus a mask of the usable ones. The free
 * helpers pick a spacing, count cells as doubles and test points against the polygon; build_grid
 * chains them and checks the size before it allocates the mask. The Grid methods then read that
 * mask, and all of them number cells row by row, so indices agree between them.
 */
#include "results/grid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "base/format.h"

namespace oreth::results::grid {

using geom::P2;
using geom::V3;

// Splits i into column and row, so nx must not be zero, as it is in a default-constructed Grid.
// With nx = 4, cell 6 is column 2, row 1.
V3 Grid::centre(std::size_t i) const noexcept {
    const std::size_t ix = i % nx;
    const std::size_t iy = i / nx;
    return {first.x + cell.x * static_cast<double>(ix), first.y + cell.y * static_cast<double>(iy), height};
}

std::vector<V3> Grid::points() const {
    std::vector<V3> out;
    out.reserve(usable());
    for (std::size_t i = 0; i < mask.size(); ++i)
        if (mask[i]) out.push_back(centre(i));
    return out;
}

std::size_t Grid::usable() const noexcept {
    return static_cast<std::size_t>(std::count(mask.begin(), mask.end(), true));
}

// At 100 m the logarithm is 2, giving 0.2 × 25 = 5 m.
double default_spacing(double extent) noexcept {
    return std::min(0.2 * std::pow(5.0, std::log10(extent)), 10.0);
}

// The 1e-9 absorbs division noise: a quotient of 10.0000000001 stays at 10 cells instead of
// becoming 11, while 10.2 still gives 11.
double cells_along(double extent, double s) noexcept {
    const double q = std::ceil(extent / s - 1e-9);
    return q >= 1.0 ? q : 1.0;  // a quotient that is not a number counts as one cell
}

bool inside(const std::vector<P2>& polygon, double x, double y) noexcept {
    const std::size_t n = polygon.size();
    bool in = false;
    // Starting j at the last point closes the polygon; the test for n == 0 keeps n - 1 from
    // wrapping.
    for (std::size_t k = 0, j = n == 0 ? 0 : n - 1; k < n; j = k++) {
        const P2 a = polygon[j];
        const P2 b = polygon[k];
        // An edge counts only if its ends lie on different sides of y, so a horizontal edge never
        // reaches the division by b.y - a.y.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

double edge_distance(const std::vector<P2>& polygon, double x, double y) noexcept {
    const std::size_t n = polygon.size();
    // An empty polygon leaves this infinity as the answer.
    double best = std::numeric_limits<double>::infinity();
    const P2 p{x, y};
    for (std::size_t k = 0, j = n == 0 ? 0 : n - 1; k < n; j = k++) {
        const double d = geom::segment_foot(p, polygon[j], polygon[k]).distance;
        if (d < best) best = d;
    }
    return best;
}

namespace {

// A cell count as an unsigned integer; counts too large for 64 bits saturate (they only ever
// reach the too-many message).
std::uint64_t to_count(double q) noexcept {
    // The negated comparison also catches NaN; converting either case to an integer would be
    // undefined.
    if (!(q < 18446744073709551616.0)) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(q);
}

}  // namespace

space::Result<Grid> build_grid(const geom::Outline& outline, bool given, const Blocked& blocked, double height,
                               double spacing, double border) {
    const P2 lo{outline.min.x + border, outline.min.y + border};
    const P2 hi{outline.max.x - border, outline.max.y - border};
    const P2 extent = hi - lo;
    if (extent.x <= 0.0 || extent.y <= 0.0)
        return space::Err{space::InputError::range("settings.borderMm", "the border leaves no work-plane area")};
    const double s = given ? spacing : default_spacing(std::max(extent.x, extent.y));
    const std::uint64_t nx = to_count(cells_along(extent.x, s));
    const std::uint64_t ny = to_count(cells_along(extent.y, s));
    std::uint64_t total = 0;
    // The overflow test comes first because a wrapped product could slip under the cap.
    if (__builtin_mul_overflow(nx, ny, &total) || total > kMaxCells)
        return space::Err{space::InputError::range(
            "settings.gridMm", base::fill("{} \u00d7 {} points is too many (at most {})",
                                          {std::to_string(nx), std::to_string(ny), std::to_string(kMaxCells)}))};

    Grid g;
    g.nx = static_cast<std::size_t>(nx);
    g.ny = static_cast<std::size_t>(ny);
    // The cell shrinks to fit whole cells: 3.7 m at spacing 1 gives 4 cells of 0.925 m, the first
    // centre 0.4625 m in.
    g.cell = {extent.x / static_cast<double>(nx), extent.y / static_cast<double>(ny)};
    g.first = lo + g.cell / 2.0;
    g.height = height;
    g.spacing = s;
    g.border = border;
    g.mask.assign(static_cast<std::size_t>(total), false);
    bool any = false;
    for (std::size_t i = 0; i < g.mask.size(); ++i) {
        const V3 c = g.centre(i);
        if (!inside(outline.points, c.x, c.y)) continue;
        // Shrinking the bounding box does not keep cells off slanted or inward edges, hence this
        // test; negated, it also rejects a NaN distance.
        if (border > 0.0 && !(edge_distance(outline.points, c.x, c.y) >= border - 1e-12)) continue;
        if (blocked && blocked(c.x, c.y)) continue;
        g.mask[i] = true;
        any = true;
    }
    if (!any)
        return space::Err{
            space::InputError::range("settings.borderMm", "no calculation point falls inside the space")};
    return g;
}

}  // namespace oreth::results::grid
