#pragma once

#include <cstdint>
#include <vector>

#include "geom/poly2.h"
#include "room/face.h"

namespace oreth::maps {

using geom::P2;

/// Where direct light is evaluated for one texel: a point of the face's (u, v) frame and whether
/// the texel centre lies on the face (inside the outline and in no hole).
struct Sample {
    double u = 0.0;
    double v = 0.0;
    bool inside = false;
};

/// A regular grid over a face's (u, v) bounding box. Texel (k, j) has its centre at
/// origin + ((k + 0.5)·cell.x, (j + 0.5)·cell.y); per-texel lists run row by row, index j·nu + k.
struct TexelGrid {
    P2 origin;              ///< minimum u and v of the face outline, m
    P2 cell;                ///< texel size along u and v, m
    std::uint64_t nu = 1;   ///< texels along u
    std::uint64_t nv = 1;   ///< texels along v

    /// The direct grid of a face for the base texel `base` (m): texel t = base on a horizontal
    /// face (|normal.z| > 0.5), base / 2 otherwise; per axis step = max(min(t, extent/4), 4 mm),
    /// n = max(ceil(extent/step − 1e-9), 1) and cell = extent / n. The face must have texels
    /// (`grid::textured`).
    [[nodiscard]] static TexelGrid direct(const room::Face& face, double base);

    /// The coarse grid over the same box on which reflected light is gathered: per axis
    /// step = max(min(c, extent/2), 4 mm) with c = max(0.075 m on furniture and 0.15 m elsewhere,
    /// the fine cell sizes).
    [[nodiscard]] static TexelGrid coarse(const room::Face& face, const TexelGrid& fine);

    /// nu × nv.
    [[nodiscard]] std::uint64_t size() const noexcept { return nu * nv; }

    /// The centre of texel (k, j) in (u, v), m.
    [[nodiscard]] P2 centre(std::uint64_t k, std::uint64_t j) const noexcept;

    /// One sample per texel in texel order: the centre when it lies inside the outline (inside
    /// a hole it is kept but marked not inside), else the nearest point of the outline's ring,
    /// not inside. The face must have at least one outline point.
    [[nodiscard]] std::vector<Sample> samples(const room::Face& face) const;

    /// One point per texel in texel order where reflected light is evaluated: the centre when it
    /// lies on the face, else the nearest point of the hole holding it (the first one) or of the
    /// outline, pushed 1 mm further on past the boundary onto the face.
    [[nodiscard]] std::vector<P2> dilated(const room::Face& face) const;
};

namespace grid {

/// Most texels one map may hold in total.
inline constexpr double kMaxTexels = 1500000.0;

/// True when the face gets texels: not an aperture and with a non-empty outline.
[[nodiscard]] bool textured(const room::Face& face) noexcept;

/// The number of texels of the face's direct grid for base texel `base` (m), as a double
/// (never wraps; +∞ or NaN for a texel size that is not a positive number); 0 for a face
/// without texels.
[[nodiscard]] double texel_count(const room::Face& face, double base) noexcept;

/// The nearest point of the closed ring to p: edge by edge with the projection clamped to the
/// edge, the first strictly nearer edge winning, the closing edge last. The ring must not be
/// empty.
[[nodiscard]] P2 nearest_on_ring(const std::vector<P2>& ring, P2 p) noexcept;

}  // namespace grid

}  // namespace oreth::maps
