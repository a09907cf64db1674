#pragma once

#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace oreth::geom {

/// A plan point or vector in metres (y to the left of x). A polygon is a list of points without
/// a repeated closing point; edge i runs from point i to point (i + 1) mod n.
struct P2 {
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const P2&, const P2&) = default;
};

[[nodiscard]] constexpr P2 operator+(P2 a, P2 b) noexcept { return {a.x + b.x, a.y + b.y}; }
[[nodiscard]] constexpr P2 operator-(P2 a, P2 b) noexcept { return {a.x - b.x, a.y - b.y}; }
[[nodiscard]] constexpr P2 operator-(P2 a) noexcept { return {-a.x, -a.y}; }
[[nodiscard]] constexpr P2 operator*(P2 a, double s) noexcept { return {a.x * s, a.y * s}; }
[[nodiscard]] constexpr P2 operator*(double s, P2 a) noexcept { return {s * a.x, s * a.y}; }
[[nodiscard]] constexpr P2 operator/(P2 a, double s) noexcept { return {a.x / s, a.y / s}; }
/// a.x·b.x + a.y·b.y.
[[nodiscard]] constexpr double dot(P2 a, P2 b) noexcept { return a.x * b.x + a.y * b.y; }
/// The 2-D cross product a.x·b.y − a.y·b.x: positive when b turns left of a.
[[nodiscard]] constexpr double cross(P2 a, P2 b) noexcept { return a.x * b.y - a.y * b.x; }
/// Euclidean length, sqrt(x·x + y·y); the one length formula of the kernel.
[[nodiscard]] inline double len(P2 a) noexcept { return std::sqrt(dot(a, a)); }

/// A 3-D point or vector in metres, z up from the floor (the floor at z = 0).
struct V3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    friend bool operator==(const V3&, const V3&) = default;
};

[[nodiscard]] constexpr V3 operator+(V3 a, V3 b) noexcept { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
[[nodiscard]] constexpr V3 operator-(V3 a, V3 b) noexcept { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
[[nodiscard]] constexpr V3 operator-(V3 a) noexcept { return {-a.x, -a.y, -a.z}; }
[[nodiscard]] constexpr V3 operator*(V3 a, double s) noexcept { return {a.x * s, a.y * s, a.z * s}; }
[[nodiscard]] constexpr V3 operator*(double s, V3 a) noexcept { return {s * a.x, s * a.y, s * a.z}; }
[[nodiscard]] constexpr V3 operator/(V3 a, double s) noexcept { return {a.x / s, a.y / s, a.z / s}; }
/// a.x·b.x + a.y·b.y + a.z·b.z.
[[nodiscard]] constexpr double dot(V3 a, V3 b) noexcept { return a.x * b.x + a.y * b.y + a.z * b.z; }
/// The right-handed cross product a × b.
[[nodiscard]] constexpr V3 cross(V3 a, V3 b) noexcept {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
/// Euclidean length, sqrt(x·x + y·y + z·z).
[[nodiscard]] inline double len(V3 a) noexcept { return std::sqrt(dot(a, a)); }
/// a / |a|; the zero vector (and any vector whose length is not a positive number) gives the
/// zero vector instead of not-a-number components.
[[nodiscard]] inline V3 unit(V3 a) noexcept {
    const double l = len(a);
    if (!(l > 0.0)) return {};
    return a / l;
}

/// Half the shoelace sum of cross(p_i, p_(i+1)), the sum started at −0: positive for a
/// counter-clockwise polygon; −0 for an empty one.
[[nodiscard]] double signed_area(std::span<const P2> poly) noexcept;

/// Even-odd crossing rule without tolerance: over the edges p_j → p_i (j = i − 1, the first edge
/// closing from the last point) toggle when (y < p_i.y) != (y < p_j.y) and
/// x < p_i.x + (y − p_i.y)·(p_j.x − p_i.x)/(p_j.y − p_i.y). An empty polygon holds nothing.
[[nodiscard]] bool inside_even_odd(std::span<const P2> poly, double x, double y) noexcept;

/// The foot of p on the segment a–b: the parameter t = (p − a)·e/(e·e) with e = b − a, clamped
/// to [0, 1] (0 when e·e is not > 0, a zero-length segment), and the distance |p − (a + t·e)|.
struct SegmentFoot {
    double t;
    double distance;
};
[[nodiscard]] SegmentFoot segment_foot(P2 p, P2 a, P2 b) noexcept;

/// The smallest distance from (x, y) to the polygon's edges (closing edge included);
/// not-a-number distances lose against numbers; +∞ for an empty polygon.
[[nodiscard]] double boundary_distance(std::span<const P2> poly, double x, double y) noexcept;

/// True when the closed polygon does not fold back at any vertex and no two non-adjacent edges
/// cross, touch or overlap (orientation dead band 1e-10). The empty polygon is simple; a
/// polygon of two distinct points is not. Costs n log n plus the pairs of edges whose
/// x-extents come close, instead of testing every pair.
[[nodiscard]] bool is_simple(std::span<const P2> poly);

/// The same answer as `is_simple` by testing every pair of non-adjacent edges (quadratic);
/// kept as the reference the pruned search is checked against.
[[nodiscard]] bool is_simple_all_pairs(std::span<const P2> poly);

/// Starting at `cursor`, finds the first candidate polygon (metres) that holds every query point
/// (millimetres, each divided by 1000): inside by the even-odd rule or within 0.001 m of its
/// boundary; a point with a non-finite coordinate is held by none and an empty candidate holds
/// nothing. With no query points the first remaining candidate is taken. On success the cursor
/// stands after the candidate taken and the answer is true; otherwise the cursor stands at the
/// end and the answer is false.
[[nodiscard]] bool any_holds_all(std::span<const std::vector<P2>> candidates, std::size_t& cursor,
                                 std::span<const P2> points_mm);

/// `any_holds_all` from the first candidate, when the caller needs only the answer.
[[nodiscard]] bool any_holds_all(std::span<const std::vector<P2>> candidates, std::span<const P2> points_mm);

}  // namespace oreth::geom
