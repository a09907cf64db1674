/*
 * Turns drawn obstacle outlines into solids standing in the room and finds the furniture they
 * displace. Each outline is converted to metres, snapped to the walls, tidied, simplified if it is
 * nearly round and cut to the space. The resulting pieces are joined where they overlap, then
 * given their heights, and the solids are finally compared with the floor area and the furniture
 * boxes. An obstacle that cannot be used is left out with a note; only a failed coordinate
 * conversion is an error. Pieces carry the index of their obstacle, through which notes find its
 * label.
 */
#include "space/obstacle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/format.h"
#include "space/room.h"
#include "space/obstacle/level.h"
#include "space/obstacle/merge.h"
#include "space/obstacle/shape.h"

namespace oreth::space::obstacle {

namespace {

using geom::P2;
using geom::boolean::BoolOp;

constexpr double kPi = 3.141592653589793;


std::string label(const ObstacleDto& o, std::size_t i) {
    if (o.name) return *o.name;
    if (o.id) return *o.id;
    return "obstacles[" + std::to_string(i) + "]";
}

// Relies on boxes and furniture items sharing the same order. Where there is no item or no id, the
// box's own name is used.
std::string furniture_label(const std::optional<FurnitureDto>& furniture, const oreth::room::BoxItem& box, std::size_t i) {
    if (furniture && i < furniture->items.size() && furniture->items[i].id) return "furniture '" + *furniture->items[i].id + "'";
    return box.name;
}

/// Moves p onto the first outline vertex within 2 mm, else onto the nearest point of the first
/// outline edge within 2 mm.
P2 snapped(P2 p, const std::vector<P2>& outline) {
    // Corners are tried before edges, so a point near a corner lands exactly on it. With a corner
    // at (0, 0), the point (0.0015, 0.001) is 1.8 mm away and becomes (0, 0), where the edge alone
    // would have given (0.0015, 0).
    const std::size_t n = outline.size();
    for (const P2 v : outline) {
        if (geom::len(p - v) <= 0.002) return v;
    }
    for (std::size_t e = 0; e < n; ++e) {
        const P2 a = outline[e];
        const P2 b = outline[(e + 1) % n];
        const geom::SegmentFoot f = geom::segment_foot(p, a, b);
        if (f.distance <= 0.002) return a + (b - a) * f.t;
    }
    return p;
}

/// Joins overlapping pieces until no pair of them can be joined.
void join(std::vector<merge::Piece>& pieces, const std::vector<std::string>& labels, std::vector<std::string>& notes) {
    // Every change removes one piece, which makes the boxes and indices stale, so the scan starts
    // again with fresh ones. It also guarantees that the loop ends.
    bool changed = true;
    while (changed && pieces.size() > 1) {
        changed = false;
        std::vector<merge::Box> boxes;
        boxes.reserve(pieces.size());
        for (const merge::Piece& p : pieces) boxes.push_back(merge::box_of(p.polygon));
        for (std::size_t a = 0; a < pieces.size() && !changed; ++a) {
            for (std::size_t b = a + 1; b < pieces.size() && !changed; ++b) {
                if (merge::apart(boxes[a], boxes[b])) continue;
                const auto u = merge::combine(pieces[a].polygon, pieces[b].polygon, BoolOp::Union);
                if (!u) {
                    const double area_a = std::fabs(shape::area(pieces[a].polygon));
                    const double area_b = std::fabs(shape::area(pieces[b].polygon));
                    // The smaller piece is dropped; with equal areas it is the later one.
                    const std::size_t gone = area_a < area_b ? a : b;
                    const std::size_t kept = gone == a ? b : a;
                    notes.push_back(base::fill("{}: overlaps {} and the two could not be joined; left out",
                                               {labels[pieces[gone].source], labels[pieces[kept].source]}));
                    pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(gone));
                    changed = true;
                    break;
                }
                const geom::boolean::Ring* ring = merge::single_outer(*u);
                // Without a single outer ring the two do not form one body, as when only their
                // bounding boxes overlap, so both stay.
                if (ring == nullptr) continue;
                // Further rings are holes in the union. Only the outer ring is kept, which fills
                // them.
                if (u->size() > 1) notes.push_back(labels[pieces[a].source] + ": encloses a patch of floor; taken as solid");
                pieces[a].polygon = *ring;
                // The joined piece goes by the label of the earlier obstacle. Since b is greater
                // than a, erasing b leaves index a valid.
                pieces[a].source = std::min(pieces[a].source, pieces[b].source);
                pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(b));
                changed = true;
            }
        }
    }
}

}  // namespace

// Replaces a nearly round polygon of 13 or more points with a regular twelve-sided one of equal
// area, with the same centroid and the same direction to its first corner. An empty result means
// the polygon should be used as it is.
std::optional<std::vector<P2>> regular_twelve(const std::vector<P2>& polygon) {
    const std::size_t n = polygon.size();
    if (n < 13) return std::nullopt;
    double twice = 0.0;
    double sx = 0.0;
    double sy = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const P2 p = polygon[i];
        const P2 q = polygon[(i + 1) % n];
        const double c = geom::cross(p, q);
        twice += c;
        sx += (p.x + q.x) * c;
        sy += (p.y + q.y) * c;
    }
    if (!(std::fabs(twice) >= 1e-18)) return std::nullopt;
    const P2 g{sx / (3.0 * twice), sy / (3.0 * twice)};
    // Seen from the centroid, each step must be within half a step of the even one: with 24
    // points, between 7.5° and 22.5°. A clockwise polygon fails this test.
    const double step = 2.0 * kPi / static_cast<double>(n);
    double mean = 0.0;
    std::vector<double> radius(n);
    for (std::size_t i = 0; i < n; ++i) {
        radius[i] = geom::len(polygon[i] - g);
        mean += radius[i];
    }
    mean /= static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const P2 p = polygon[i] - g;
        const P2 q = polygon[(i + 1) % n] - g;
        // Undoes the jump of atan2 at ±180°: going from 175° to −170° gives −345°, which becomes
        // 15°.
        double turn = std::fmod(std::atan2(q.y, q.x) - std::atan2(p.y, p.x), 2.0 * kPi);
        if (turn < 0.0) turn += 2.0 * kPi;
        if (!(std::fabs(turn - step) < kPi / static_cast<double>(n))) return std::nullopt;
        if (!(std::fabs(radius[i] - mean) <= 0.03 * mean)) return std::nullopt;
    }
    const double area = 0.5 * twice;
    // A regular twelve-sided polygon has area 3r², so r comes from the area. A circle of radius
    // 0.5 m, area about 0.785 m², gives r ≈ 0.512 m, slightly more than the circle because the
    // sides cut inside it.
    const double r = std::sqrt(2.0 * std::fabs(area) / 5.999999999999999);
    const P2 first = polygon.front() - g;
    const double a0 = std::atan2(first.y, first.x);
    std::vector<P2> out;
    out.reserve(12);
    for (int k = 0; k < 12; ++k) {
        const double a = a0 + static_cast<double>(k) * kPi / 6.0;
        out.push_back(P2{g.x + r * std::cos(a), g.y + r * std::sin(a)});
    }
    return out;
}

Result<Obstacles> obstacles(const std::vector<ObstacleDto>& obstacles, const geom::Outline& outline,
                            const std::optional<oreth::room::Drop>& drop, const std::vector<oreth::room::BoxItem>& boxes,
                            const std::optional<FurnitureDto>& furniture) {
    Obstacles out;
    std::vector<std::string> labels;
    labels.reserve(obstacles.size());
    std::vector<merge::Piece> pieces;
    for (std::size_t i = 0; i < obstacles.size(); ++i) {
        const ObstacleDto& o = obstacles[i];
        // Added before any `continue`, so labels stay aligned with the obstacle indices that
        // pieces carry.
        labels.push_back(label(o, i));
        auto converted = room::plan_points("obstacles[" + std::to_string(i) + "].outline", o.outline);
        if (!converted) return Err{std::move(converted).error()};
        std::vector<P2> points = std::move(converted).value();
        // Snapping can make neighbouring points coincide, so the tidying and the self-crossing
        // test must come after it.
        for (P2& p : points) p = snapped(p, outline.points);
        auto tidied = shape::tidy(points);
        if (!tidied) {
            out.notes.push_back(labels[i] + ": has no area (under 3 points, or it crosses itself); left out");
            continue;
        }
        if (!geom::is_simple(*tidied)) {
            out.notes.push_back(labels[i] + ": the outline crosses itself; left out");
            continue;
        }
        std::vector<P2> polygon = std::move(*tidied);
        // Done before the cut, while a round column touching a wall still has its full outline.
        if (auto twelve = regular_twelve(polygon)) polygon = std::move(*twelve);
        auto cut = merge::clip(std::move(polygon), outline);
        if (!cut) {
            out.notes.push_back(labels[i] + ": could not be cut to the space; left out");
            continue;
        }
        if (cut->empty()) {
            out.notes.push_back(labels[i] + ": lies outside the space; left out");
            continue;
        }
        // A cut can split one obstacle into several pieces, all with the same source.
        for (auto& piece : *cut) pieces.push_back(merge::Piece{std::move(piece), i});
    }

    join(pieces, labels, out.notes);

    level::Levels fitted = level::levels(pieces, drop, labels);
    for (std::string& note : fitted.notes) out.notes.push_back(std::move(note));
    out.solids = std::move(fitted.solids);

    double covered = 0.0;
    for (const oreth::room::Solid& s : out.solids) covered += shape::area(s.outline);
    // Clearing the solids also skips the furniture check below. On a 20 m² floor this happens
    // above 19.8 m².
    if (covered > 0.99 * outline.area) {
        out.notes.emplace_back("the obstacles cover the whole floor of the space; left out");
        out.solids.clear();
    }

    if (!out.solids.empty()) {
        std::vector<merge::Box> solid_bounds;
        solid_bounds.reserve(out.solids.size());
        for (const oreth::room::Solid& s : out.solids) solid_bounds.push_back(merge::box_of(s.outline));
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const auto& corners = boxes[i].corners;
            const merge::Box box = merge::box_of(corners);
            double inside = 0.0;
            for (std::size_t k = 0; k < out.solids.size(); ++k) {
                if (merge::apart(box, solid_bounds[k])) continue;
                const auto rings = merge::combine(corners, out.solids[k].outline, BoolOp::Intersection);
                // A failed intersection counts as infinite overlap, so the box is left out and its
                // share is capped at 100 %.
                inside += rings ? merge::area_of(rings) : std::numeric_limits<double>::infinity();
            }
            // Allows an overlap equal to a 20 mm strip along the shorter side: for a 1.6 m by 0.8
            // m box that is 0.016 m².
            const double strip = 0.02 * std::fmin(geom::len(corners[1] - corners[0]), geom::len(corners[3] - corners[0]));
            if (inside > strip) {
                const double share = std::fmin(inside / std::fabs(shape::area(corners)), 1.0) * 100.0;
                out.notes.push_back(base::fill("{}: {} % of it stands in a pillar or an inner room; left out",
                                               {furniture_label(furniture, boxes[i], i), base::fixed(share, 0)}));
                out.excluded.push_back(i);
            }
        }
    }
    return out;
}

// A polygon that cannot be tidied, crosses itself or fails to intersect counts as zero area, with
// no error. The signed ring areas are added, so rings of opposite direction subtract.
double area_inside(const geom::Outline& outline, std::span<const P2> polygon) {
    auto tidied = shape::tidy(polygon);
    if (!tidied || !geom::is_simple(*tidied)) return 0.0;
    const auto rings = merge::combine(*tidied, outline.points, BoolOp::Intersection);
    if (!rings) return 0.0;
    double sum = -0.0;
    for (const auto& r : *rings) sum += geom::signed_area(r);
    return sum;
}

}  // namespace oreth::space::obstacle
