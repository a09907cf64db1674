#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "direct/frame.h"
#include "direct/point.h"
#include "geom/poly2.h"
#include "photometry/table.h"

namespace oreth::direct {

/// One straight piece of a line or cove light: both ends at the same height, `length` its plan
/// length in metres, `frame` its own photometric frame (`c0` along the piece).
struct Segment {
    V3 start;
    V3 end;
    double length = 0.0;
    Frame frame;

    friend bool operator==(const Segment&, const Segment&) = default;
};

namespace line {

/// The two-point Gauss–Legendre abscissae on [0, 1], (1 ∓ 1/√3)/2.
inline constexpr double kG1 = 0.21132486540518708;
inline constexpr double kG2 = 0.7886751345948129;

/// The deepest halving of a segment and the size of the fixed halving stack.
inline constexpr int kMaxDepth = 24;
inline constexpr std::size_t kStack = 26;

/// Distance in metres from P to the segment a–b, the projection clamped to the segment; a
/// segment of zero length (or one whose squared length is not a positive number) uses a.
[[nodiscard]] inline double segment_distance(const V3& P, const V3& a, const V3& b) noexcept {
    const V3 e = b - a;
    const double ee = geom::dot(e, e);
    double t = 0.0;
    if (ee > 0.0) t = std::clamp(geom::dot(P - a, e) / ee, 0.0, 1.0);
    return geom::len(P - (a + e * t));
}

/// Illuminance in lx at P (unit normal n) from one segment that emits `scale` × the table's value
/// per metre, integrated by adaptive halving until every piece is at most a fifth of its distance
/// from P (at most 24 halvings), each piece sampled at 2 Gauss–Legendre points. A segment whose
/// plane lies on or behind P contributes 0 unless the table emits upward. Never allocates.
template <class S>
[[nodiscard]] double segment_oreth(const S& sight, const photometry::IntensityTable& table, const Segment& seg,
                                   double scale, const V3& P, const V3& n) noexcept {
    const V3 a = seg.start;
    if (!(geom::dot(P - a, seg.frame.axis) > 0.0) && !table.upward()) return 0.0;
    struct Entry {
        double s0, s1;
        int depth;
    };
    std::array<Entry, kStack> stack;
    std::size_t top = 0;
    stack[0] = {0.0, 1.0, 0};
    const V3 ab = seg.end - a;
    double sum = 0.0;
    for (;;) {
        Entry& e = stack[top];
        const V3 pa = a + ab * e.s0;
        const V3 pb = a + ab * e.s1;
        const double piece = seg.length * (e.s1 - e.s0);
        const double dist = segment_distance(P, pa, pb);
        if (e.depth >= kMaxDepth || std::max(dist, 0.001) >= 5.0 * piece) {
            const double w = piece * scale * 0.5;
            const V3 pq = pb - pa;
            const V3 X[2] = {pa + pq * kG1, pa + pq * kG2};
            const double ws[2] = {w, w};
            sum = point::samples_oreth<2>(sight, table, seg.frame, X, P, n, ws, sum);
            if (top == 0) break;
            --top;
        } else {
            const double mid = (e.s0 + e.s1) / 2.0;
            const double s0 = e.s0;
            const int depth = e.depth + 1;
            e = {mid, e.s1, depth};
            stack[++top] = {s0, mid, depth};
        }
    }
    return sum;
}

}  // namespace line

}  // namespace oreth::direct
