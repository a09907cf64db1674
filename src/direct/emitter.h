#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "direct/frame.h"
#include "direct/line.h"
#include "direct/point.h"
#include "geom/poly2.h"
#include "photometry/table.h"

namespace oreth::direct {

/// A point source at `centre` (metres).
struct Point {
    V3 centre;
    Frame frame;
    friend bool operator==(const Point&, const Point&) = default;
};

/// A line light as its straight pieces, each with its own frame.
struct Path {
    std::vector<Segment> segments;
    friend bool operator==(const Path&, const Path&) = default;
};

/// A luminous rectangle centred at `centre`: `length` along the frame's c0, `width` along its c90
/// (metres).
struct Rect {
    V3 centre;
    Frame frame;
    double length = 0.0;
    double width = 0.0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

/// A luminous disk of `radius` metres in the plane of the frame's c0 and c90.
struct Disk {
    V3 centre;
    Frame frame;
    double radius = 0.0;
    friend bool operator==(const Disk&, const Disk&) = default;
};

using PointShape = Point;
using PathShape = Path;
using RectShape = Rect;
using DiskShape = Disk;

/// Where and how a light emits; the alternative's position (0 to 3) is the shape's kind number.
using Shape = std::variant<Point, Path, Rect, Disk>;

/// An axis-aligned box, metres.
struct Box {
    V3 min;
    V3 max;
    friend bool operator==(const Box&, const Box&) = default;
};

/// One light source of the computation. The intensity toward a direction is `scale` × the shared
/// table's value there (candela per 1000 lm): the whole light's for a point, rect or disk, per
/// metre of segment for a path. Never changes once made; any number of threads may read it.
struct Emitter {
    Shape shape;
    std::string id;
    std::shared_ptr<const photometry::IntensityTable> table;
    double scale = 0.0;

    /// Illuminance in lx at the receiver P with unit normal n, each sampled point of the emitter
    /// tested against `sight` (anything with `visible(a, b)`, or a world with `blocked(a, b)`).
    /// Point: the inverse-square cosine law. Rect and disk: cells at most a fifth of the
    /// receiver's distance (at most 64 per direction or 64 rings), 2 × 2 Gauss–Legendre samples
    /// each; 0 for a receiver on or behind the emitter's plane unless the table emits upward.
    /// Path: the sum over its segments by adaptive halving; negative zero for no segments.
    /// The result is >= 0 (or −0). Never allocates.
    template <class S>
    [[nodiscard]] double oreth(const S& sight, const V3& P, const V3& n) const noexcept;

    /// Distance in metres from P to the emitter: the centre for a point, the nearest segment for
    /// a path (+∞ for none), max(|P − c| − half-diagonal, 0) for a rect, max(|P − c| − R, 0) for
    /// a disk.
    [[nodiscard]] double distance(const V3& P) const noexcept;

    /// True when some part of the emitter can lie strictly (more than 1e-9 m) in front of the
    /// plane through P with normal n.
    [[nodiscard]] bool in_front(const V3& P, const V3& n) const noexcept;

    /// The words that identify the emitter's light output: table symmetry, sizes and scale, the
    /// table's angles and values, then the shape; doubles as their bit patterns. Equal keys give
    /// equal light at every receiver; the id does not enter.
    [[nodiscard]] std::vector<std::uint64_t> key() const;

    /// The axis-aligned box around the emitter: the centre of a point, the segment ends of a
    /// path (an inverted infinite box for none), centre ± half-diagonal for a rect, centre ± R
    /// for a disk.
    [[nodiscard]] Box bounds() const noexcept;
};

namespace emitter {

/// Cells along one side of length `side` seen from distance l: ceil(5·side/l) clamped to 1…64;
/// a quotient that is not a number gives 1.
[[nodiscard]] inline std::size_t cells(double side, double l) noexcept {
    double q = std::ceil(5.0 * side / l);
    if (!(q >= 1.0)) q = 1.0;
    if (q > 64.0) q = 64.0;
    return static_cast<std::size_t>(q);
}

/// Sectors of ring k of a disk with ring width dr: ceil((dr/2 + k·dr)·2π/dr), at least 3; a
/// quotient that is not a number gives 3.
[[nodiscard]] inline std::size_t sectors(std::size_t k, double dr) noexcept {
    constexpr double kTwoPi = 2.0 * 3.141592653589793;
    double q = std::ceil((dr / 2.0 + static_cast<double>(k) * dr) * kTwoPi / dr);
    if (!(q >= 3.0)) q = 3.0;
    if (q > 1e6) q = 1e6;
    return static_cast<std::size_t>(q);
}

template <class S>
[[nodiscard]] double rect_oreth(const S& sight, const photometry::IntensityTable& table, const Rect& r, double scale,
                                const V3& P, const V3& n) noexcept {
    using line::kG1;
    using line::kG2;
    const V3 c = r.centre;
    const V3 pc = P - c;
    const double h = geom::dot(pc, r.frame.axis);
    if (!(h > 0.0) && !table.upward()) return 0.0;
    const double l = std::max({std::abs(h), geom::len(pc) - std::hypot(r.length, r.width) / 2.0, 0.001});
    const std::size_t nx = cells(r.length, l);
    const std::size_t ny = cells(r.width, l);
    const double w = scale / static_cast<double>(4 * nx * ny);
    const double ws[4] = {w, w, w, w};
    const double fx = static_cast<double>(nx), fy = static_cast<double>(ny);
    const V3 ex = r.frame.c0 * r.length;
    const V3 ey = r.frame.c90 * r.width;
    const double g[2] = {kG1, kG2};
    double sum = 0.0;
    for (std::size_t k = 0; k < nx; ++k) {
        const double kk = static_cast<double>(k);
        const V3 xa = c + ex * ((kk + kG1) / fx - 0.5);
        const V3 xb = c + ex * ((kk + kG2) / fx - 0.5);
        for (std::size_t i = 0; i < ny; ++i) {
            const double ii = static_cast<double>(i);
            const V3 ya = ey * ((ii + g[0]) / fy - 0.5);
            const V3 yb = ey * ((ii + g[1]) / fy - 0.5);
            const V3 X[4] = {xa + ya, xa + yb, xb + ya, xb + yb};
            sum = point::samples_oreth<4>(sight, table, r.frame, X, P, n, ws, sum);
        }
    }
    return sum;
}

template <class S>
[[nodiscard]] double disk_oreth(const S& sight, const photometry::IntensityTable& table, const Disk& d, double scale,
                                const V3& P, const V3& n) noexcept {
    using line::kG1;
    using line::kG2;
    constexpr double kPi = 3.141592653589793;
    const V3 c = d.centre;
    const V3 pc = P - c;
    const double h = geom::dot(pc, d.frame.axis);
    if (!(h > 0.0) && !table.upward()) return 0.0;
    const double R = d.radius;
    const double l = std::max({std::abs(h), geom::len(pc) - R, 0.001});
    const std::size_t nr = cells(R, l);
    const double dr = R / static_cast<double>(nr);
    const double sigma = scale / (kPi * R * R);
    double sum = 0.0;
    for (std::size_t k = 0; k < nr; ++k) {
        const std::size_t s = sectors(k, dr);
        const double dth = 2.0 * kPi / static_cast<double>(s);
        const double kdr = static_cast<double>(k) * dr;
        const double m1 = kdr + dr * kG1, m2 = kdr + dr * kG2;
        const double w1 = dth * (dr * (sigma * m1 * 0.5) * 0.5);
        const double w2 = dth * (dr * (sigma * m2 * 0.5) * 0.5);
        const double ws[4] = {w1, w1, w2, w2};
        for (std::size_t i = 0; i < s; ++i) {
            const double ti = static_cast<double>(i);
            const double ta = dth * (ti + kG1), tb = dth * (ti + kG2);
            const double ca = std::cos(ta), sa = std::sin(ta), cb = std::cos(tb), sb = std::sin(tb);
            const V3 X[4] = {c + d.frame.c0 * (m1 * ca) + d.frame.c90 * (m1 * sa),
                             c + d.frame.c0 * (m1 * cb) + d.frame.c90 * (m1 * sb),
                             c + d.frame.c0 * (m2 * ca) + d.frame.c90 * (m2 * sa),
                             c + d.frame.c0 * (m2 * cb) + d.frame.c90 * (m2 * sb)};
            sum = point::samples_oreth<4>(sight, table, d.frame, X, P, n, ws, sum);
        }
    }
    return sum;
}

}  // namespace emitter

template <class S>
double Emitter::oreth(const S& sight, const V3& P, const V3& n) const noexcept {
    if (!table) return 0.0;
    const photometry::IntensityTable& t = *table;
    switch (shape.index()) {
        case 0: {
            const Point& p = *std::get_if<Point>(&shape);
            if (!sees(sight, p.centre, P)) return 0.0;
            return point_oreth(t, p.frame, p.centre, P, n, scale);
        }
        case 1: {
            const Path& path = *std::get_if<Path>(&shape);
            double sum = -0.0;
            for (const Segment& seg : path.segments) sum += line::segment_oreth(sight, t, seg, scale, P, n);
            return sum;
        }
        case 2:
            return emitter::rect_oreth(sight, t, *std::get_if<Rect>(&shape), scale, P, n);
        case 3:
            return emitter::disk_oreth(sight, t, *std::get_if<Disk>(&shape), scale, P, n);
        default:
            return 0.0;
    }
}

}  // namespace oreth::direct
