#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "geom/poly2.h"
#include "room/face.h"
#include "world/world.h"

namespace oreth::floor::sight {

using geom::V3;

/// An axis-aligned rectangle [u_lo, u_hi) × [v_lo, v_hi) of a face's frame: for an outline or
/// hole of four such corners, exactly the points its even-odd count holds.
struct Rect {
    double u_lo = 0.0, u_hi = 0.0, v_lo = 0.0, v_hi = 0.0;

    /// Whether (u, v) lies in the rectangle.
    [[nodiscard]] bool holds(double u, double v) const noexcept { return u_lo <= u && u < u_hi && v_lo <= v && v < v_hi; }
};

/// A face of the world that may block sight, with its outline and holes as rectangles when all
/// of them are ones (`rects`), so that a crossing is tested without the even-odd counts.
struct Blocker {
    const room::Face* face = nullptr;
    bool rects = false;
    Rect outline;
    std::vector<Rect> holes;  ///< the non-empty holes, when `rects`

    /// The blocker of a face.
    [[nodiscard]] static Blocker of(const room::Face& f);

    /// `Face::contains_crossing` of the face, with the same arithmetic and answer.
    [[nodiscard]] bool contains_crossing(const V3& p, const V3& q, double dp, double dq) const noexcept {
        const room::Face& f = *face;
        if (!rects) return f.contains_crossing(p, q, dp, dq);
        const double t = dp / (dp - dq);
        const V3 x = p + (q - p) * t;
        const double u = geom::dot(f.u, x - f.origin);
        const double v = geom::dot(f.v, x - f.origin);
        if (!outline.holds(u, v)) return false;
        for (const Rect& h : holes)
            if (h.holds(u, v)) return false;
        return true;
    }
};

/// An axis-aligned box of points, empty (+∞ below, −∞ above) before the first; a not-a-number
/// coordinate is passed over.
struct Box {
    static constexpr double kInf = std::numeric_limits<double>::infinity();
    V3 lo{kInf, kInf, kInf};
    V3 hi{-kInf, -kInf, -kInf};

    /// Grows the box to hold p.
    void add(const V3& p) noexcept {
        if (p.x < lo.x) lo.x = p.x;
        if (p.y < lo.y) lo.y = p.y;
        if (p.z < lo.z) lo.z = p.z;
        if (p.x > hi.x) hi.x = p.x;
        if (p.y > hi.y) hi.y = p.y;
        if (p.z > hi.z) hi.z = p.z;
    }
};

/// Fixed point sets (such as patches' sample points) measured once against a list of blockers
/// for many `Sight::reset` calls: per set its box and, per blocker, each point's signed
/// distance from the plane (as `Face::crossed_by` computes it) and their spread. Holds views of
/// the sets, which must outlive it.
class Table {
public:
    Table() = default;
    /// Measures every set of `sets` against every blocker of `blockers`.
    Table(std::span<const Blocker> blockers, std::vector<std::span<const V3>> sets);

private:
    friend class Sight;
    std::size_t blockers_ = 0;
    std::vector<std::span<const V3>> sets_;
    std::vector<Box> boxes_;            // per set
    std::vector<std::size_t> starts_;   // per set, its first distance (blocker 0), then one run per blocker
    std::vector<double> sides_;
    std::vector<double> lo_, hi_;       // per set and blocker
};

/// The sight test between two point sets through a world, on the faces that can block it: of the
/// world's faces only those whose box (widened by 1e-6 m) meets the box of both sets and whose
/// plane has points of the two sets at least 1e-9 m off it on opposite sides are kept, with every
/// point's signed distance from their planes. A face left out is crossed by no segment between
/// the sets, so `blocked` answers as `World::blocked` does. Reused from set to set; holds views
/// of the sets and blockers handed to `reset`, which must outlive its use.
class Sight {
public:
    /// Takes the sets `from` and `to` and keeps the faces of `world` that some segment from a
    /// point of `from` to one of `to` may cross.
    void reset(const world::World& world, std::span<const V3> from, std::span<const V3> to);

    /// As `reset` over the world's faces, choosing among `blockers` only: a list from `between`
    /// for sets whose points the hull points handed to it span.
    void reset(std::span<const Blocker> blockers, std::span<const V3> from, std::span<const V3> to);

    /// As `reset(blockers, from, to)` for `to` the set `set` of `table`, measured against the
    /// same `blockers`, its distances read from the table.
    void reset(std::span<const Blocker> blockers, std::span<const V3> from, const Table& table, std::size_t set);

    /// Whether some face is crossed by the segment from[a]–to[b] (`Face::crossed_by`), the
    /// answer of `World::blocked` for it; a and b below the sets' lengths.
    [[nodiscard]] bool blocked(std::size_t a, std::size_t b) const noexcept {
        const std::size_t nf = from_.size();
        for (std::size_t k = 0; k < kept_.size(); ++k) {
            const double dp = side_from_[k * nf + a];
            const double dq = to_sides_[k][b];
            if (!((dp >= 1e-9 && dq <= -1e-9) || (dp <= -1e-9 && dq >= 1e-9))) continue;
            if (kept_[k]->contains_crossing(from_[a], to_[b], dp, dq)) return true;
        }
        return false;
    }

    /// The faces kept by the last `reset`.
    [[nodiscard]] std::size_t faces() const noexcept { return kept_.size(); }

private:
    std::span<const V3> from_;
    std::span<const V3> to_;
    std::vector<const Blocker*> kept_;
    std::vector<Blocker> all_;       // the world's faces, for the first `reset`
    std::vector<double> side_from_;  // per kept face, the distances of the `from` points
    std::vector<double> side_to_;    // per kept face, the distances of the `to` points
    std::vector<const double*> to_sides_;  // per kept face, where its `to` distances are
};

/// The faces of `world` that some segment between a point spanned by `a` and one spanned by `b`
/// may cross, in the world's order: a point is spanned by a set when it lies in the set's
/// convex hull up to rounding. Chosen with margins far above rounding (and no tighter than the
/// plane margin of 1e-9 m allows), so that a face left out is crossed by no such segment.
[[nodiscard]] std::vector<Blocker> between(const world::World& world, std::span<const V3> a, std::span<const V3> b);

}  // namespace oreth::floor::sight
