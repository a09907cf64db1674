#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "geom/poly2.h"

namespace oreth::room {

using geom::P2;
using geom::V3;

/// What a face of the room is. The numbering is fixed: reflectances, surface-map names and
/// meshing rules key on it.
enum class FaceKind : std::uint8_t {
    Floor = 0,      ///< the floor, with standing footprints as holes
    Ceiling = 1,    ///< the (false) ceiling and the ceiling of each raised opening
    Wall = 2,       ///< one per outline edge; index = wall number
    Riser = 3,      ///< vertical face at a raised opening or a cove lip
    Cove = 4,       ///< the other faces of a cove pocket
    Aperture = 5,   ///< a wall opening, light leaves the room; index = wall number
    Furniture = 6,  ///< index = box number
    Solid = 7,      ///< side of a pillar or inner room; index = solid number
    Fixed = 8,      ///< index = fixed-item number
    Portal = 9,     ///< mouth into another space of a floor; index set by the floor engine
};

/// Number of face kinds.
inline constexpr std::size_t face_kind_count = 10;

/// The orthonormal frame of a face. Callers pass orthonormal axes; nothing validates them.
struct FaceFrame {
    V3 origin;
    V3 u;
    V3 v;
    V3 normal;
};

/// One planar polygon of the room in its own frame: the point with coordinates (a, b) is
/// origin + a·u + b·v. Never changes after the room is built, except for `occluder` and `holed`,
/// which the builder sets right after making it. Copies are deep.
struct Face {
    std::optional<std::pair<double, double>> patch;  ///< own patch size (along u, along v), m
    std::optional<double> grade;                     ///< first cell of a graded mesh, m
    FaceKind kind = FaceKind::Floor;
    std::size_t index = 0;  ///< wall, box, solid or item number; meaningless for other kinds
    std::vector<P2> outline;             ///< polygon in (u, v), no repeated closing point
    std::vector<std::vector<P2>> holes;  ///< polygons cut out of the face, in (u, v)
    V3 origin;
    V3 u;
    V3 v;
    V3 normal;  ///< unit normal, facing into the room
    V3 min;     ///< 3-D box of the outline's corners (+∞ when empty)
    V3 max;     ///< (−∞ when empty)
    double area = 0.0;  ///< |outline area| − Σ |hole area|, m²
    bool occluder = false;
    bool holed = false;

    /// Builds a face: area and box from the outline and frame; `patch` and `grade` absent,
    /// `occluder` and `holed` false. Never fails.
    [[nodiscard]] static Face make(FaceKind kind, std::size_t index, const FaceFrame& frame, std::vector<P2> outline,
                                   std::vector<std::vector<P2>> holes);

    /// The vertical rectangle over the plan segment a–b from height z0 to z1: origin (a.x, a.y, 0),
    /// u = ((b − a)/|b − a|, 0), v = (0, 0, 1), normal (nx, ny, 0), outline (0, z0), (L, z0),
    /// (L, z1), (0, z1) with L = |b − a|, no holes.
    [[nodiscard]] static Face upright(FaceKind kind, std::size_t index, P2 a, P2 b, double z0, double z1, double nx,
                                      double ny);

    /// True when (u, v) lies inside the outline and inside no hole (even-odd rule, no tolerance).
    /// An outline that `make` found to be an axis-aligned rectangle is tested by its bounds,
    /// which gives the even-odd count's answer for every pair of doubles.
    [[nodiscard]] bool contains(double u, double v) const noexcept {
        if (!rect_) return contains_plain(u, v);
        if (!(u_lo_ <= u && u < u_hi_ && v_lo_ <= v && v < v_hi_)) return false;
        return holes.empty() || !in_hole(u, v);
    }

    /// The answer of `contains` by the even-odd count over the outline and every hole; the
    /// reference the rectangle bounds are checked against.
    [[nodiscard]] bool contains_plain(double u, double v) const noexcept;

    /// True when the segment p–q passes strictly through the face plane (both ends at least
    /// 1e-9 m from it, on opposite sides) at a point the face contains.
    [[nodiscard]] bool crossed_by(V3 p, V3 q) const noexcept {
        const double dp = geom::dot(normal, p - origin);
        const double dq = geom::dot(normal, q - origin);
        // Both ends off the plane on opposite sides; a not-a-number distance fails here, where
        // the plain rule would go on to a crossing point of not-a-numbers that no face contains.
        if (!((dp >= 1e-9 && dq <= -1e-9) || (dp <= -1e-9 && dq >= 1e-9))) return false;
        return contains_crossing(p, q, dp, dq);
    }

    /// The last step of `crossed_by`, for ends whose signed distances dp and dq from the plane
    /// (normal·(x − origin), computed so) lie at least 1e-9 m from it on opposite sides: whether
    /// the face contains the point where the segment p–q crosses the plane.
    [[nodiscard]] bool contains_crossing(V3 p, V3 q, double dp, double dq) const noexcept {
        const double t = dp / (dp - dq);
        const V3 x = p + (q - p) * t;
        return contains(geom::dot(u, x - origin), geom::dot(v, x - origin));
    }

    /// The answer of `crossed_by` by the rule as stated, through `contains_plain`; the reference
    /// the fast path is checked against.
    [[nodiscard]] bool crossed_by_plain(V3 p, V3 q) const noexcept;

    /// The 3-D point with frame coordinates (a, b): origin + a·u + b·v.
    [[nodiscard]] V3 at(double a, double b) const noexcept;

    /// The frame coordinates (u·(p − origin), v·(p − origin)) of a point of the face plane.
    [[nodiscard]] P2 coords(V3 p) const noexcept;

    /// The frame handed to `make`.
    [[nodiscard]] FaceFrame frame() const noexcept { return {origin, u, v, normal}; }

private:
    [[nodiscard]] bool in_hole(double u, double v) const noexcept;

    // Set by `make` when the outline is four corners of an axis-aligned rectangle, finite and
    // within ±1e300 (so that no difference of two of them overflows): the even-odd count then
    // holds exactly the points of [u_lo_, u_hi_) × [v_lo_, v_hi_). Like `area` and the box, it
    // describes the outline handed to `make`; the holes are read at every test.
    bool rect_ = false;
    double u_lo_ = 0.0;
    double u_hi_ = 0.0;
    double v_lo_ = 0.0;
    double v_hi_ = 0.0;
};

/// The area-weighted centroid of the outline minus its holes, in the outline's coordinates.
/// Degenerate outlines (|cross sum| < 1e-18, fewer than three points) give their first point;
/// holes covering the whole outline give the outline's own centroid. The outline must not be
/// empty; an empty one gives (0, 0).
[[nodiscard]] P2 region_centroid(std::span<const P2> outline, std::span<const std::vector<P2>> holes);

}  // namespace oreth::room
