/*
 * Gives a closed polygon arc-length positions, then cuts open or closed runs from it and shifts
 * them sideways. Ring::make stores the running lengths that all later lookups read, so points,
 * lengths and perimeter must stay in step afterwards. Ring::point_at and Ring::run wrap a
 * position, find its edge and interpolate there, while Ring::project goes from a plan point back
 * to a position. The edge normals that Ring::run collects are what Run::offset joins at the
 * corners.
 */
#include "room/ring.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace oreth::room {

using geom::dot;
using geom::len;

// A 4 by 3 rectangle starting along its long side gets lengths 0, 4, 7, 11, 14 and perimeter 14.
Ring Ring::make(std::vector<P2> points) {
    Ring r;
    r.points = std::move(points);
    const std::size_t n = r.points.size();
    r.lengths.reserve(n + 1);
    r.lengths.push_back(0.0);
    if (n == 0) return r;
    for (std::size_t i = 1; i < n; ++i) r.lengths.push_back(r.lengths.back() + len(r.points[i] - r.points[i - 1]));
    r.lengths.push_back(r.lengths.back() + len(r.points[0] - r.points[n - 1]));
    r.perimeter = r.lengths.back();
    r.ccw = geom::signed_area(r.points) > 0.0;
    return r;
}

namespace {

/// s modulo the perimeter by the floating-point remainder, made non-negative.
double wrap(double s, double perimeter) noexcept {
    double w = std::fmod(s, perimeter);
    // fmod keeps the sign of s: with perimeter 14, s = -2 stays -2 and becomes 12 here. A tiny
    // negative remainder can round up to the perimeter itself, which edge_of clamps to the last
    // edge.
    if (w < 0.0) w += std::fabs(perimeter);
    return w;
}

/// The edge that the wrapped position w falls on: the number of lengths ≤ w, less one, kept
/// within the edges.
std::size_t edge_of(const Ring& r, double w) noexcept {
    // With lengths 0, 4, 7, 11, 14, w = 4 gives k = 2 and edge 1, so a corner belongs to the edge
    // that starts there. The ring must have points, or size() - 1 would wrap around.
    const auto k = static_cast<std::size_t>(std::upper_bound(r.lengths.begin(), r.lengths.end(), w) - r.lengths.begin());
    std::size_t i = k == 0 ? 0 : k - 1;
    return std::min(i, r.points.size() - 1);
}

bool usable(const Ring& r) noexcept { return r.perimeter > 0.0 && std::isfinite(r.perimeter); }

}  // namespace

RingPoint Ring::point_at(double s) const noexcept {
    const std::size_t n = points.size();
    if (n == 0) return {};
    if (!usable(*this)) return {points[0], points[1 % n] - points[0], 0.0};
    const double w = wrap(s, perimeter);
    const std::size_t i = edge_of(*this, w);
    const P2 p = points[i];
    const P2 e = points[(i + 1) % n] - p;
    const double l = lengths[i + 1] - lengths[i];
    // A position on a zero-length edge (a repeated point) is that point.
    if (!(l > 0.0)) return {p, e, l};
    return {p + e * (w - lengths[i]) / l, e, l};
}

RingProjection Ring::project(double x, double y) const noexcept {
    const std::size_t n = points.size();
    RingProjection best{0.0, std::numeric_limits<double>::infinity()};
    const P2 q{x, y};
    for (std::size_t i = 0; i < n; ++i) {
        const P2 p = points[i];
        const P2 e = points[(i + 1) % n] - p;
        const double ee = dot(e, e);
        double t = 0.0;
        if (ee > 0.0) t = std::clamp(dot(q - p, e) / ee, 0.0, 1.0);
        const double d = len(q - (p + e * t));
        if (d < best.distance) best = {lengths[i] + t * (lengths[i + 1] - lengths[i]), d};
    }
    return best;
}

P2 Ring::outward(P2 e) const noexcept {
    const double l = len(e);
    if (!(l > 0.0)) return {};
    return ccw ? P2{e.y, -e.x} / l : P2{-e.y, e.x} / l;
}

Run Ring::run(const std::optional<Stretch>& stretch) const {
    Run r;
    const std::size_t n = points.size();
    if (!stretch) {
        r.points = points;
        r.normals.reserve(n);
        for (std::size_t i = 0; i < n; ++i) r.normals.push_back(outward(points[(i + 1) % n] - points[i]));
        r.closed = true;
        return r;
    }
    r.closed = false;
    if (n == 0) return r;
    const auto [from, to] = *stretch;
    r.points.push_back(point_at(from).point);
    if (!usable(*this)) return r;
    // From 12 to 5 on a perimeter of 14, span is 7 and end is 19, so a runs on past the perimeter
    // and only w wraps. The points fall at 12, 14, 18 and 19, with three normals.
    const double span = wrap(to - from, perimeter);
    const double end = from + span;
    double a = from;
    while (a < end - 1e-9) {
        const double w = wrap(a, perimeter);
        const std::size_t i = edge_of(*this, w);
        const double b = std::min(a - w + lengths[i + 1], end);
        // A sliver adds neither point nor normal, which keeps normals one fewer than points.
        if (b - a > 1e-9) {
            r.points.push_back(point_at(b).point);
            r.normals.push_back(outward(points[(i + 1) % n] - points[i]));
        }
        const double next = a < b ? b : a + 1e-9;
        // At positions so large that 1e-9 no longer moves them the walk would never end.
        if (!(next > a)) break;
        a = next;
    }
    return r;
}

std::vector<P2> Run::offset(double d) const {
    const std::size_t n = points.size();
    std::vector<P2> out;
    out.reserve(n);
    auto join = [](P2 na, P2 nb) {
        // Dividing by 1 + cos of the turn gives the sum a projection of 1 on both unit normals:
        // (0, -1) and (1, 0) give (1, -1). A zero normal from a repeated point gives k = 1 and
        // leaves the other normal unchanged.
        const double k = 1.0 + dot(na, nb);
        // Where an edge doubles back the normals cancel and k nears zero, so the first normal is
        // used instead of a huge miter.
        if (k < 1e-6) return na;
        return (na + nb) / k;
    };
    for (std::size_t j = 0; j < n; ++j) {
        P2 w{};
        if (closed) {
            if (normals.size() == n) w = join(normals[(j + n - 1) % n], normals[j]);
        } else if (!normals.empty()) {
            // A run of a single point has no edge and keeps its point.
            if (j == 0) w = normals.front();
            else if (j + 1 == n || j >= normals.size()) w = normals.back();
            else w = join(normals[j - 1], normals[j]);
        }
        out.push_back(points[j] + w * d);
    }
    return out;
}

}  // namespace oreth::room
