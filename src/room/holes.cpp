/*
 * Works out which parts of the floor are covered and builds the floor-level faces around them. The
 * floor takes the footprints of standing and flat items, merges them and cuts them out; each flat
 * box then gets its own face at the same height, with holes only where standing items cover it.
 * Bounding boxes are compared before each polygon operation, so pairs that lie apart skip it.
 */
#include "room/holes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>

#include "geom/boolean.h"
#include "room/boxes.h"

namespace oreth::room {
namespace {

using geom::P2;
using Polygon = std::vector<P2>;

// An empty polygon keeps the inverted infinite bounds, which touch no finite box.
struct Bounds {
    double x0, y0, x1, y1;
    bool valid;
};

Bounds bounds_of(const Polygon& p) noexcept {
    Bounds b{INFINITY, INFINITY, -INFINITY, -INFINITY, true};
    for (const P2& q : p) {
        // fmin and fmax ignore a not-a-number, so the flag has to record it or the box would look
        // usable.
        if (std::isnan(q.x) || std::isnan(q.y)) b.valid = false;
        b.x0 = std::fmin(b.x0, q.x);
        b.y0 = std::fmin(b.y0, q.y);
        b.x1 = std::fmax(b.x1, q.x);
        b.y1 = std::fmax(b.y1, q.y);
    }
    return b;
}

// The comparisons are closed so that abutting items reach the union: x spans 0 to 1 and 1 to 2
// touch.
bool touch(const Bounds& a, const Bounds& b) noexcept {
    return a.valid && b.valid && a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

Polygon corners_of(const BoxItem& box) { return Polygon(box.corners.begin(), box.corners.end()); }

bool is_excluded(const RoomSpec& spec, std::size_t i) {
    for (auto e : spec.excluded)
        if (static_cast<std::size_t>(e) == i) return true;
    return false;
}

}  // namespace

bool bounds_touch(const std::vector<P2>& a, const std::vector<P2>& b) noexcept {
    return touch(bounds_of(a), bounds_of(b));
}

std::vector<Polygon> footprints(const RoomSpec& spec, bool include_flat) {
    std::vector<Polygon> out;
    for (std::size_t i = 0; i < spec.boxes.size(); ++i) {
        const BoxItem& b = spec.boxes[i];
        // Written as a negated comparison so that a not-a-number bottom is skipped as well.
        if (is_excluded(spec, i) || !(b.bottom <= 1e-9)) continue;
        if (b.flat && !include_flat) continue;
        out.push_back(corners_of(b));
    }
    for (const Prism& p : spec.prisms)
        if (p.bottom <= 1e-9) out.push_back(p.outline);
    return out;
}

// Scans pairs until one merges, then starts again, since the larger shape may now join a polygon
// that was passed before. If 0 and 1 fail but 0 and 2 merge, the result gets id 3 and is tried
// against 1. Each merge shortens the list by one, so the loop ends.
std::vector<Polygon> merge_footprints(std::vector<Polygon> f) {
    // Each polygon carries an id that changes when it is replaced by a union; a pair of ids whose
    // union once failed to give one outer ring fails again, so a restart can skip it.
    struct Entry {
        Polygon poly;
        Bounds box;
        std::uint64_t id;
    };
    std::vector<Entry> list;
    list.reserve(f.size());
    std::uint64_t next_id = 0;
    for (Polygon& p : f) {
        Bounds b = bounds_of(p);
        list.push_back({std::move(p), b, next_id++});
    }
    std::set<std::pair<std::uint64_t, std::uint64_t>> failed;
    bool changed = true;
    while (changed) {
        changed = false;
        for (std::size_t i = 0; i < list.size() && !changed; ++i) {
            for (std::size_t j = i + 1; j < list.size(); ++j) {
                if (!touch(list[i].box, list[j].box)) continue;
                // Replacing in place and erasing keep the list's relative order, so a pair of ids
                // always comes up the same way round.
                const auto pair_ids = std::make_pair(list[i].id, list[j].id);
                if (failed.count(pair_ids) != 0) continue;
                auto rings = geom::boolean::combine(list[i].poly, list[j].poly, geom::boolean::BoolOp::Union);
                Polygon merged;
                std::size_t outer = 0;
                if (rings) {
                    for (Polygon& r : *rings) {
                        // Rings of positive area are outer ones. A failed union leaves the count
                        // at zero and is treated like one with two outer rings: both polygons
                        // stay.
                        if (geom::signed_area(r) > 0) {
                            ++outer;
                            if (outer == 1) merged = std::move(r);
                        }
                    }
                }
                if (outer != 1) {
                    failed.insert(pair_ids);
                    continue;
                }
                list[i].box = bounds_of(merged);
                list[i].poly = std::move(merged);
                list[i].id = next_id++;
                // Since j is greater than i, entry i stays put, but later entries shift, so the
                // scan must restart.
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
                changed = true;
                break;
            }
        }
    }
    std::vector<Polygon> out;
    out.reserve(list.size());
    for (Entry& e : list) out.push_back(std::move(e.poly));
    return out;
}

Face floor(const RoomSpec& spec) {
    // A face's area subtracts each hole in full, so overlaps must be merged first: two 1 m²
    // footprints sharing 0.25 m² should remove 1.75 m², not 2.
    std::vector<Polygon> holes = merge_footprints(footprints(spec, true));
    for (const Solid& s : spec.solids) holes.push_back(s.outline);
    return horizontal(FaceKind::Floor, 0, 0.0, true, spec.outline.points, std::move(holes));
}

void covers(const RoomSpec& spec, std::vector<Face>& faces) {
    // Flat boxes are left out here, otherwise each would cut its whole area out of its own face.
    const std::vector<Polygon> standing = footprints(spec, false);
    for (std::size_t i = 0; i < spec.boxes.size(); ++i) {
        const BoxItem& b = spec.boxes[i];
        if (!b.flat || is_excluded(spec, i)) continue;
        Polygon c = corners_of(b);
        const Bounds cb = bounds_of(c);
        std::vector<Polygon> holes;
        for (const Polygon& t : standing) {
            if (!touch(cb, bounds_of(t))) continue;
            auto rings = geom::boolean::combine(c, t, geom::boolean::BoolOp::Intersection);
            if (!rings) continue;
            for (Polygon& r : *rings)
                if (geom::signed_area(r) > 1e-8) holes.push_back(std::move(r));
        }
        faces.push_back(horizontal(FaceKind::Furniture, i, 0.0, true, std::move(c), std::move(holes)));
    }
}

}  // namespace oreth::room
