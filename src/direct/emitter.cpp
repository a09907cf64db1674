/*
 * Measures how far a point is from an emitter and whether the emitter can reach in front of a
 * plane, trying each shape in turn. Rects and disks count as their bounding spheres, so their
 * distance is a lower bound and the front test may accept one that lies wholly behind.
 */
#include "direct/emitter.h"

#include <limits>

namespace oreth::direct {

double Emitter::distance(const V3& P) const noexcept {
    if (const auto* p = std::get_if<Point>(&shape)) return geom::len(P - p->centre);
    if (const auto* path = std::get_if<Path>(&shape)) {
        double best = std::numeric_limits<double>::infinity();
        for (const Segment& s : path->segments) best = std::min(best, line::segment_distance(P, s.start, s.end));
        return best;
    }
    // A 3 × 4 rect has half-diagonal 2.5, so 10 m from its centre gives 7.5.
    if (const auto* r = std::get_if<Rect>(&shape))
        return std::max(geom::len(P - r->centre) - std::hypot(r->length, r->width) / 2.0, 0.0);
    if (const auto* d = std::get_if<Disk>(&shape)) return std::max(geom::len(P - d->centre) - d->radius, 0.0);
    return std::numeric_limits<double>::infinity();
}

bool Emitter::in_front(const V3& P, const V3& n) const noexcept {
    if (const auto* p = std::get_if<Point>(&shape)) return geom::dot(n, p->centre - P) > 1e-9;
    if (const auto* path = std::get_if<Path>(&shape)) {
        // Testing the ends is enough, because height over the plane varies linearly along a
        // segment.
        for (const Segment& s : path->segments)
            if (geom::dot(n, s.start - P) > 1e-9 || geom::dot(n, s.end - P) > 1e-9) return true;
        return false;
    }
    if (const auto* r = std::get_if<Rect>(&shape))
        return geom::dot(n, r->centre - P) + std::hypot(r->length, r->width) / 2.0 > 1e-9;
    if (const auto* d = std::get_if<Disk>(&shape)) return geom::dot(n, d->centre - P) + d->radius > 1e-9;
    return false;
}

}  // namespace oreth::direct
