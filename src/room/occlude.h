#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "geom/outline.h"
#include "geom/poly2.h"
#include "room/face.h"

namespace oreth::room {

/// Plan helpers shared by the room builder and the sight tests.
namespace plan {

/// Sign of an orientation value with the dead band of 1e-10: +1, -1 or 0.
[[nodiscard]] inline int sign(double o) noexcept { return static_cast<int>(o > 1e-10) - static_cast<int>(o < -1e-10); }

/// True when o1 and o2 lie strictly on opposite sides of zero, outside the 1e-10 dead band:
/// sign(o1)·sign(o2) < 0. Not-a-number lies on neither side.
[[nodiscard]] inline bool opposite(double o1, double o2) noexcept {
    return (static_cast<int>(o1 > 1e-10) & static_cast<int>(o2 < -1e-10)) |
           (static_cast<int>(o1 < -1e-10) & static_cast<int>(o2 > 1e-10));
}

/// True when the segments p-q and a-b cross properly: each one's end points lie strictly on
/// opposite sides of the other's line (outside the 1e-10 dead band). Touching does not count.
[[nodiscard]] inline bool crosses_properly(geom::P2 p, geom::P2 q, geom::P2 a, geom::P2 b) noexcept {
    const double ex = b.x - a.x, ey = b.y - a.y;
    if (!opposite(ex * (p.y - a.y) - ey * (p.x - a.x), ex * (q.y - a.y) - ey * (q.x - a.x))) return false;
    const double dx = q.x - p.x, dy = q.y - p.y;
    return opposite(dx * (a.y - p.y) - dy * (a.x - p.x), dx * (b.y - p.y) - dy * (b.x - p.x));
}

/// Euclidean distance from p to the segment a-b (the first end for a zero-length segment), metres.
[[nodiscard]] inline double segment_distance(geom::P2 p, geom::P2 a, geom::P2 b) noexcept {
    return geom::segment_foot(p, a, b).distance;
}

/// True when the plan projections of p and q cross some edge of a non-convex outline properly;
/// always false for a convex outline.
[[nodiscard]] bool outline_crossed(const geom::Outline& outline, double px, double py, double qx,
                                   double qy) noexcept;

}  // namespace plan

/// The interface of a line-of-sight test inside a room.
class Sight {
public:
    virtual ~Sight() = default;
    /// True when nothing blocks the straight segment between p and q (metres).
    [[nodiscard]] virtual bool visible(const geom::V3& p, const geom::V3& q) const noexcept = 0;

protected:
    Sight() = default;
    Sight(const Sight&) = default;
    Sight(Sight&&) = default;
    Sight& operator=(const Sight&) = default;
    Sight& operator=(Sight&&) = default;
};

/// The faces of a room that can block light, with the union of their boxes.
struct Occluders {
    bool any = false;       ///< at least one face is an occluder
    geom::V3 min{};         ///< lower corner of the union of the occluders' boxes (meaningless unless `any`)
    geom::V3 max{};         ///< upper corner of that union
    std::vector<std::size_t> ids;  ///< numbers of the occluding faces, in face order

    /// The occluders of a face list: the faces whose `occluder` flag is set, in order.
    [[nodiscard]] static Occluders of(const std::vector<Face>& faces);

    /// True when some listed face's box overlaps the segment's box and the face is crossed by p-q.
    [[nodiscard]] static bool blocked_by(const std::vector<Face>& faces, std::span<const std::size_t> ids,
                                         const geom::V3& p, const geom::V3& q) noexcept;

    /// True when some occluder of `occ` blocks the segment p-q.
    [[nodiscard]] static bool blocked(const Occluders& occ, const std::vector<Face>& faces, const geom::V3& p,
                                      const geom::V3& q) noexcept;

    /// Clears `out` and fills it with the occluders, other than `skip1` and `skip2`, whose boxes
    /// overlap the query box [lo, hi]. Allocates only when `out` must grow.
    static void relevant(const Occluders& occ, const std::vector<Face>& faces, const geom::V3& lo,
                         const geom::V3& hi, std::size_t skip1, std::size_t skip2, std::vector<std::size_t>& out);
};

/// True when two axis-aligned boxes overlap by more than 1e-9 m on every axis; a box made from
/// not-a-number coordinates or an empty face never overlaps.
[[nodiscard]] inline bool boxes_overlap(const geom::V3& amin, const geom::V3& amax, const geom::V3& bmin,
                                        const geom::V3& bmax) noexcept {
    return amin.x < bmax.x - 1e-9 && bmin.x < amax.x - 1e-9 && amin.y < bmax.y - 1e-9 && bmin.y < amax.y - 1e-9 &&
           amin.z < bmax.z - 1e-9 && bmin.z < amax.z - 1e-9 && amin.x <= amax.x && bmin.x <= bmax.x;
}

/// Where one point lies against a set of faces, one bit per face: what a segment test needs of
/// each end.
struct PointSides {
    std::uint64_t front = 0;   ///< at least 1e-9 m in front of the plane
    std::uint64_t back = 0;    ///< at least 1e-9 m behind it
    std::uint64_t above[3]{};  ///< face min < coordinate − 1e-9, per axis
    std::uint64_t below[3]{};  ///< coordinate < face max − 1e-9, per axis
};

/// Sets bit k of `s` for face f and the point p (which must not be not-a-number), and returns
/// p's signed distance to f's plane exactly as `Face::crossed_by` works it out. The box test of a
/// segment splits over its ends: min(a, b) < c when a < c or b < c, and max(a, b) − 1e-9 is the
/// larger of a − 1e-9 and b − 1e-9.
inline double mark_sides(const Face& f, const geom::V3& p, std::size_t k, PointSides& s) noexcept {
    const double d = geom::dot(f.normal, p - f.origin);
    const auto bit = [k](bool c) { return static_cast<std::uint64_t>(c) << k; };
    s.front |= bit(d >= 1e-9);
    s.back |= bit(d <= -1e-9);
    s.above[0] |= bit(f.min.x < p.x - 1e-9);
    s.above[1] |= bit(f.min.y < p.y - 1e-9);
    s.above[2] |= bit(f.min.z < p.z - 1e-9);
    s.below[0] |= bit(p.x < f.max.x - 1e-9);
    s.below[1] |= bit(p.y < f.max.y - 1e-9);
    s.below[2] |= bit(p.z < f.max.z - 1e-9);
    return d;
}

/// Largest coordinate magnitude, m, of the points whose frame coordinates feed `crosses_outside`
/// (with faces of unit frame axes); within it the rounding of a crossing point's frame
/// coordinates stays far below `kCrossingMargin`.
inline constexpr double kCrossingReach = 1e4;
/// How far, m, a crossing point must lie outside a face's outline box for `crosses_outside`.
inline constexpr double kCrossingMargin = 1e-8;

/// The box of f's outline in its own frame widened by `kCrossingMargin`: u low, u high, v low,
/// v high (inverted for an empty outline).
[[nodiscard]] inline std::array<double, 4> crossing_box(const Face& f) noexcept {
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::array<double, 4> box{inf, -inf, inf, -inf};
    for (const geom::P2& c : f.outline) {
        box[0] = std::min(box[0], c.x);
        box[1] = std::max(box[1], c.x);
        box[2] = std::min(box[2], c.y);
        box[3] = std::max(box[3], c.y);
    }
    return {box[0] - kCrossingMargin, box[1] + kCrossingMargin, box[2] - kCrossingMargin, box[3] + kCrossingMargin};
}

/// Whether the segment p–q, whose ends lie on opposite sides of a face's plane, crosses it
/// outside `box` (`crossing_box`), given each end's figures {signed distance to the plane,
/// u·(x − origin), v·(x − origin)}: the crossing point's frame coordinates are
/// (dp·u_q − dq·u_p)/(dp − dq), compared without the division. Not-a-number figures or box
/// bounds settle nothing.
[[nodiscard]] inline bool crosses_outside(const double* fp, const double* fq, const double* box) noexcept {
    const double dp = fp[0];
    const double dq = fq[0];
    const double den = dp - dq;
    const double u = dp * fq[1] - dq * fp[1];
    const double v = dp * fq[2] - dq * fp[2];
    return dp > 0.0 ? (u < box[0] * den || u > box[1] * den || v < box[2] * den || v > box[3] * den)
                    : (u > box[0] * den || u < box[1] * den || v > box[2] * den || v < box[3] * den);
}

/// The occluder part of many sight tests at once: every segment from a point of one list to a
/// point of another, past one list of occluders. What `Occluders::blocked_by` works out per
/// segment and face from both ends (each end's signed distance to the plane, and where each end
/// lies against the face's box) is worked out once per point, so a segment is tested only
/// against the faces whose planes it straddles and whose boxes its box overlaps. `blocked`
/// answers as `Occluders::blocked_by` on the same points. One per worker, reused.
class SegmentSight {
public:
    /// Prepares the tests from every point of `from` to every point of `to` past the faces
    /// `ids`. Borrows all four until the next `reset`; allocates only when its buffers must grow.
    void reset(const std::vector<Face>& faces, std::span<const std::size_t> ids, std::span<const geom::V3> from,
               std::span<const geom::V3> to);

    /// True when one of the faces blocks the segment from from[i] to to[j].
    [[nodiscard]] bool blocked(std::size_t i, std::size_t j) const noexcept;

private:
    // One bit per face, at most 64 faces; more fall back to the plain scan.
    static constexpr std::size_t max_faces = 64;

    using Sides = PointSides;

    void sides_of(std::span<const geom::V3> pts, std::vector<double>& dist, std::vector<Sides>& sides) const;

    const std::vector<Face>* faces_ = nullptr;
    std::span<const std::size_t> ids_;
    std::span<const geom::V3> from_, to_;
    bool plain_ = false;
    std::uint64_t valid_ = 0;  ///< faces whose box is not empty or not-a-number
    std::vector<double> from_d_, to_d_;  ///< signed plane distances, point-major
    std::vector<Sides> from_s_, to_s_;
};

/// A sight test over a chosen subset of a room's occluders (usually from `Occluders::relevant`).
/// Borrows everything; the room must outlive it. Copies the boxes of the first listed faces
/// when made, so the list and the faces must not change while it is used. Cheap to make, one per
/// worker and region; allocates nothing.
class Restricted final : public Sight {
public:
    Restricted(const geom::Outline& outline, const std::vector<Face>& faces, std::span<const std::size_t> ids) noexcept;
    // Copies carry only the boxes in use.
    Restricted(const Restricted& other) noexcept;
    Restricted& operator=(const Restricted& other) noexcept;
    ~Restricted() override = default;

    /// The plan test against the room outline, then only the listed occluders; answers as
    /// `plan::outline_crossed` followed by `Occluders::blocked_by` over `ids`.
    [[nodiscard]] bool visible(const geom::V3& p, const geom::V3& q) const noexcept override;

    [[nodiscard]] const geom::Outline& outline() const noexcept { return *outline_; }
    [[nodiscard]] const std::vector<Face>& faces() const noexcept { return *faces_; }
    [[nodiscard]] std::span<const std::size_t> ids() const noexcept { return ids_; }

private:
    // Faces whose boxes are copied side by side; the rest are tested as `blocked_by` does.
    static constexpr std::size_t boxed_max = 32;

    [[nodiscard]] bool blocked(const geom::V3& p, const geom::V3& q) const noexcept;
    void copy_boxes(const Restricted& other) noexcept;

    const geom::Outline* outline_;
    const std::vector<Face>* faces_;
    std::span<const std::size_t> ids_;
    std::size_t boxed_ = 0;  ///< faces copied: the first min(ids.size(), boxed_max)
    // Per copied face and axis, side by side (padded to an even count): the box's lower corner
    // and its upper corner less 1e-9, the values `boxes_overlap` compares with. A face whose box
    // is empty or not-a-number in x (and the padding) gets a not-a-number lower corner, which
    // overlaps nothing, as in `boxes_overlap`. Entries past the padding are never read.
    alignas(16) double lo_[3][boxed_max];
    alignas(16) double hi_[3][boxed_max];
};

}  // namespace oreth::room
