/*
 * Lays a regular texel grid over the bounding box of a face's outline and turns each texel into a
 * point where light can be evaluated. One routine does the sizing for both the fine and the coarse
 * grid, and the texel count uses the same axis rule, so a count can be checked without building a
 * grid. The two point lists walk the texels in the same row order but treat centres off the face
 * differently.
 */
#include "maps/grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace oreth::maps {

namespace {

// Per-axis counts are kept below 2^53 so that the conversion is exact; totals this large are
// refused by the texel cap long before a grid is allocated.
constexpr double kMaxAxis = 9007199254740992.0;

struct Box {
    P2 lo;
    P2 hi;
};

// Holes are ignored. An empty outline leaves the box inverted with infinite ends, so callers need
// a textured face.
Box bounds(const room::Face& face) noexcept {
    constexpr double inf = std::numeric_limits<double>::infinity();
    Box b{{inf, inf}, {-inf, -inf}};
    for (const P2& p : face.outline) {
        b.lo.x = std::min(b.lo.x, p.x);
        b.lo.y = std::min(b.lo.y, p.y);
        b.hi.x = std::max(b.hi.x, p.x);
        b.hi.y = std::max(b.hi.y, p.y);
    }
    return b;
}

double face_texel(const room::Face& face, double base) noexcept {
    return std::abs(face.normal.z) > 0.5 ? base : base / 2.0;
}

// Texels along one axis of extent `ext` for the wanted size `t` and the smallest step `floor`.
double axis_count(double ext, double t, double divisor) noexcept {
    // The divisor asks for at least that many texels per axis until the 4 mm floor takes over.
    // With divisor 4 and t = 0.1, an extent of 0.2 m gives step 0.05 and 4 texels; 0.01 m gives
    // 0.004 and 3.
    const double step = std::max(std::min(t, ext / divisor), 0.004);
    double n = std::max(std::ceil(ext / step - 1e-9), 1.0);
    // std::max passes on a NaN first argument, so this test is what turns it into 1.
    if (!(n >= 1.0)) n = 1.0;
    return n;
}

// Clamped first because converting an out-of-range double to an integer is undefined.
std::uint64_t to_count(double n) noexcept { return static_cast<std::uint64_t>(std::min(n, kMaxAxis)); }

TexelGrid over(const Box& b, double t, double divisor) noexcept {
    const double eu = b.hi.x - b.lo.x;
    const double ev = b.hi.y - b.lo.y;
    TexelGrid g;
    g.origin = b.lo;
    g.nu = to_count(axis_count(eu, t, divisor));
    g.nv = to_count(axis_count(ev, t, divisor));
    // Dividing the extent by the rounded count makes the cells fill the box exactly: 1 m at step
    // 0.15 gives 7 cells of about 0.143 m.
    g.cell = {eu / static_cast<double>(g.nu), ev / static_cast<double>(g.nv)};
    return g;
}

bool in_holes(const room::Face& face, P2 c) noexcept {
    for (const auto& hole : face.holes)
        if (geom::inside_even_odd(hole, c.x, c.y)) return true;
    return false;
}

}  // namespace

TexelGrid TexelGrid::direct(const room::Face& face, double base) {
    return over(bounds(face), face_texel(face, base), 4.0);
}

TexelGrid TexelGrid::coarse(const room::Face& face, const TexelGrid& fine) {
    const double floor_c = face.kind == room::FaceKind::Furniture ? 0.075 : 0.15;
    // The larger fine cell side bounds both axes.
    const double c = std::max({floor_c, fine.cell.x, fine.cell.y});
    return over(bounds(face), c, 2.0);
}

P2 TexelGrid::centre(std::uint64_t k, std::uint64_t j) const noexcept {
    return {origin.x + (static_cast<double>(k) + 0.5) * cell.x, origin.y + (static_cast<double>(j) + 0.5) * cell.y};
}

std::vector<Sample> TexelGrid::samples(const room::Face& face) const {
    std::vector<Sample> out;
    out.reserve(size());
    for (std::uint64_t j = 0; j < nv; ++j) {
        for (std::uint64_t k = 0; k < nu; ++k) {
            const P2 c = centre(k, j);
            if (geom::inside_even_odd(face.outline, c.x, c.y)) {
                out.push_back({c.x, c.y, !in_holes(face, c)});
            } else {
                const P2 q = grid::nearest_on_ring(face.outline, c);
                out.push_back({q.x, q.y, false});
            }
        }
    }
    return out;
}

std::vector<P2> TexelGrid::dilated(const room::Face& face) const {
    std::vector<P2> out;
    out.reserve(size());
    for (std::uint64_t j = 0; j < nv; ++j) {
        for (std::uint64_t k = 0; k < nu; ++k) {
            const P2 c = centre(k, j);
            const bool in_outline = geom::inside_even_odd(face.outline, c.x, c.y);
            const std::vector<P2>* ring = &face.outline;
            bool in_hole = false;
            // Holes are searched even when the centre is outside the outline, so a hole containing
            // it decides the ring.
            for (const auto& hole : face.holes) {
                if (geom::inside_even_odd(hole, c.x, c.y)) {
                    ring = &hole;
                    in_hole = true;
                    break;
                }
            }
            if (in_outline && !in_hole) {
                out.push_back(c);
                continue;
            }
            P2 q = grid::nearest_on_ring(*ring, c);
            // A centre already on the ring has no direction to move in; skipping it avoids
            // dividing by zero.
            if (q.x != c.x || q.y != c.y) {
                const P2 d = q - c;
                // The step continues from centre to boundary: a centre 0.1 m short of the edge
                // ends 0.101 m away.
                q = q + d * (0.001 / geom::len(d));
            }
            out.push_back(q);
        }
    }
    return out;
}

namespace grid {

bool textured(const room::Face& face) noexcept {
    return face.kind != room::FaceKind::Aperture && !face.outline.empty();
}

double texel_count(const room::Face& face, double base) noexcept {
    if (!textured(face)) return 0.0;
    const Box b = bounds(face);
    const double t = face_texel(face, base);
    // Without this, a zero texel size would be lifted to the 4 mm step and yield an ordinary
    // finite count.
    if (!(t > 0.0) || !std::isfinite(t)) return std::numeric_limits<double>::infinity();
    return axis_count(b.hi.x - b.lo.x, t, 4.0) * axis_count(b.hi.y - b.lo.y, t, 4.0);
}

P2 nearest_on_ring(const std::vector<P2>& ring, P2 p) noexcept {
    const std::size_t n = ring.size();
    // Remains the answer when no distance compares below infinity, as with NaN.
    P2 best = ring[0];
    double best_d = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
        const P2 a = ring[i];
        const P2 b = ring[(i + 1) % n];
        const geom::SegmentFoot f = geom::segment_foot(p, a, b);
        if (f.distance < best_d) {
            best_d = f.distance;
            best = a + (b - a) * f.t;
        }
    }
    return best;
}

}  // namespace grid

}  // namespace oreth::maps
