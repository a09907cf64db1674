/*
 * Turns the request's fixed items into prisms in metres and names the furniture boxes that collide
 * with them. `fixed_items` takes each item through checks, snapping, tidying and clipping, then
 * calls `settle_once` on the shared piece list until no pair changes. Each piece carries the index
 * of the item it came from, so notes and prism names still lead back to the request after cuts and
 * joins. Boxes are tested only after settling, against the outlines that become prisms. Bad
 * numbers end the call with an error, while unusable geometry only leaves a note.
 */
#include "space/fixed.h"

#include <cmath>
#include <utility>

#include "base/format.h"
#include "space/room.h"
#include "space/obstacle/merge.h"
#include "space/obstacle/shape.h"

namespace oreth::space::fixed {

namespace {

using geom::P2;
using geom::boolean::BoolOp;
namespace merge = obstacle::merge;
namespace shape = obstacle::shape;

// Error path as the request spells it, counted from 0: i = 2 with "heightMm" gives
// "fixedItems[2].heightMm".
std::string field(std::size_t i, std::string_view key) {
    return "fixedItems[" + std::to_string(i) + "]." + std::string(key);
}

/// Moves every point lying within 75 mm of a wall's line, up to 75 mm past either end, onto
/// that line; walls in outline order, each seeing the moves of the ones before.
void snap_to_walls(std::vector<P2>& points, const std::vector<P2>& outline) {
    const std::size_t n = outline.size();
    for (std::size_t e = 0; e < n; ++e) {
        const P2 a = outline[e];
        const P2 b = outline[(e + 1) % n];
        const double length = geom::len(b - a);
        // A repeated outline point gives a wall without direction; skipping it here keeps the
        // division below from producing NaN.
        if (!(length > 0.0)) continue;
        const P2 d = (b - a) / length;
        for (P2& p : points) {
            // `d` has unit length, so `t` is metres along the wall. With a wall from (0, 0) to (4,
            // 0), the point (4.05, 0.03) has t = 4.05, within 4.075, and moves to (4.05, 0). If
            // the next wall runs up from (4, 0), the point is 0.05 from that line and ends on the
            // corner.
            const double t = geom::dot(d, p - a);
            if (!(t >= -0.075 && t <= length + 0.075)) continue;
            const P2 foot = a + d * t;
            if (geom::len(p - foot) <= 0.075) p = foot;
        }
    }
}

bool same_height(const Item& a, const Item& b) noexcept {
    return std::fabs(a.bottom - b.bottom) <= 0.05 && std::fabs(a.top - b.top) <= 0.1;
}

/// One change to the item list, or false when no pair changes anything.
bool settle_once(std::vector<Item>& items, const std::vector<FixedDto>& dtos, std::vector<std::string>& notes) {
    const std::size_t count = dtos.size();
    for (std::size_t a = 0; a < items.size(); ++a) {
        // Runs over ordered pairs, since "b lies inside a" and "a cuts b" are different questions
        // from their reverse. The function returns after its first change because erasing and
        // appending invalidate `ia`, `ib` and the loop positions.
        for (std::size_t b = 0; b < items.size(); ++b) {
            if (a == b) continue;
            Item& ia = items[a];
            Item& ib = items[b];
            const double area_a = shape::area(ia.outline);
            const double area_b = shape::area(ib.outline);
            const double overlap = merge::area_of(merge::combine(ia.outline, ib.outline, BoolOp::Intersection));
            const bool same = same_height(ia, ib);
            // The larger piece absorbs one that it covers to at least 90 %, and keeps its own
            // outline and heights: with b at 1.0 m² an overlap of 0.92 m² is enough. Heights are
            // not compared. The note is written before the erase, while `ib` still refers to b.
            if (area_a >= area_b && overlap >= 0.9 * area_b) {
                notes.push_back(base::fill("{}: inside {}, taken as part of it",
                                           {name(dtos, count, ib.index), name(dtos, count, ia.index)}));
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(b));
                return true;
            }
            // Joining is symmetric, so one order of the pair is enough; a < b also means that
            // erasing b leaves position a valid. If the union does not come out as a single outer
            // ring, both pieces stay as they are.
            if (a < b && same) {
                const auto u = merge::combine(ia.outline, ib.outline, BoolOp::Union);
                if (u) {
                    if (const geom::boolean::Ring* ring = merge::single_outer(*u)) {
                        notes.push_back(base::fill("{} and {} joined into one",
                                                   {name(dtos, count, ia.index), name(dtos, count, ib.index)}));
                        const Item& larger = area_a >= area_b ? ia : ib;
                        // Built apart from the list because `larger` refers to one of the two
                        // entries about to be overwritten or erased. Heights, reflectance and
                        // index come from the piece with more area, or from a when the areas are
                        // equal.
                        Item joined{*ring, larger.bottom, larger.top, larger.reflectance, larger.index};
                        items[a] = std::move(joined);
                        items.erase(items.begin() + static_cast<std::ptrdiff_t>(b));
                        return true;
                    }
                }
            }
            // The piece with the lower top gives way to the taller one. Once cut, the pair's
            // overlap falls to about zero, below the 1e-6 m² threshold, so the same cut is not
            // repeated.
            if (!same && overlap > 1e-6 && ia.top > ib.top) {
                notes.push_back(base::fill("{}: cut where {} stands", {name(dtos, count, ib.index), name(dtos, count, ia.index)}));
                // Copied because the erase below destroys the entry, while its heights,
                // reflectance and index are still needed for the remainders.
                const Item cut = ib;
                const auto rest = merge::combine(cut.outline, ia.outline, BoolOp::Difference);
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(b));
                if (rest) {
                    for (const auto& r : *rest) {
                        // Drops slivers of up to 1 cm². One cut can leave several pieces, and each
                        // goes back on the list as a piece of the same item, to be settled again.
                        if (!(shape::area(r) > 1e-4)) continue;
                        if (auto t = shape::tidy(r)) items.push_back(Item{std::move(*t), cut.bottom, cut.top, cut.reflectance, cut.index});
                    }
                }
                return true;
            }
        }
    }
    return false;
}

}  // namespace

std::string name(const std::vector<FixedDto>& items, std::size_t count, std::size_t i) {
    // The fallback counts from 1, so index 0 reads "fixed item 1", unlike the error paths. A name
    // that is present but empty is still used.
    if (i < items.size() && i < count) {
        if (items[i].name) return *items[i].name;
        if (items[i].id) return *items[i].id;
    }
    return "fixed item " + std::to_string(i + 1);
}

Result<FixedItems> fixed_items(const std::vector<FixedDto>& dtos, const geom::Outline& outline,
                               const std::vector<oreth::room::Solid>& solids,
                               const std::vector<oreth::room::BoxItem>& boxes) {
    FixedItems out;
    const std::size_t count = dtos.size();
    std::vector<Item> items;
    for (std::size_t i = 0; i < dtos.size(); ++i) {
        const FixedDto& dto = dtos[i];
        if (auto r = error::positive(field(i, "heightMm"), dto.height_mm); !r) return Err{std::move(r).error()};
        if (dto.mount_mm) {
            if (auto r = error::within(field(i, "mountMm"), *dto.mount_mm, 0.0, 100000.0); !r) return Err{std::move(r).error()};
        }
        if (auto r = error::within(field(i, "reflectance"), dto.reflectance, 0.0, 0.95); !r) return Err{std::move(r).error()};
        auto converted = room::plan_points("fixedItems[" + std::to_string(i) + "].outline", dto.outline);
        if (!converted) return Err{std::move(converted).error()};
        std::vector<P2> points = std::move(converted).value();
        // Without a mount height the item stands on the floor. A mount of 800 mm and a height of
        // 700 mm give 0.8 to 1.5 m.
        const double bottom = dto.mount_mm ? *dto.mount_mm * 0.001 : 0.0;
        const double top = bottom + dto.height_mm * 0.001;
        const std::string label = name(dtos, count, i);

        // Snapping comes before the tidying and the crossing test, because moving points can
        // flatten an outline or make it cross itself.
        snap_to_walls(points, outline.points);
        std::optional<std::vector<P2>> tidied;
        if (points.size() > 2) tidied = shape::tidy(points);
        if (!tidied || !geom::is_simple(*tidied)) {
            out.notes.push_back(label + ": not a usable outline (no area, or crossing itself); left out");
            continue;
        }
        auto pieces = merge::clip(std::move(*tidied), outline);
        if (!pieces || pieces->empty()) {
            out.notes.push_back(label + ": outside the space; left out");
            continue;
        }
        // Clipping can split an item, and each piece is judged alone: one that overlaps a solid by
        // more than 1 cm² is dropped whole, not cut, while its siblings stay.
        for (auto& piece : *pieces) {
            bool in_solid = false;
            for (const oreth::room::Solid& s : solids) {
                if (merge::area_of(merge::combine(piece, s.outline, BoolOp::Intersection)) > 1e-4) {
                    in_solid = true;
                    break;
                }
            }
            if (in_solid) {
                out.notes.push_back(label + ": stands in a pillar or an inner room; left out");
                continue;
            }
            items.push_back(Item{std::move(piece), bottom, top, dto.reflectance, i});
        }
    }

    // Every change removes an item, or cuts an overlap out of a lower one; the bound only keeps
    // rounding in the cuts from ever turning that into an endless loop.
    const std::size_t limit = 64 * (items.size() + 1) * (items.size() + 1);
    // With 3 pieces the bound is 64 * 4 * 4 = 1024 changes; normally `settle_once` returning false
    // ends the loop first.
    for (std::size_t changes = 0; changes < limit && settle_once(items, dtos, out.notes); ++changes) {
    }

    for (std::size_t j = 0; j < boxes.size(); ++j) {
        const oreth::room::BoxItem& box = boxes[j];
        if (box.flat) continue;
        for (const Item& item : items) {
            // Strict comparisons let a box rest on an item: a box from 0.9 to 1.2 m over an item
            // with its top at 0.9 m does not collide.
            if (!(box.bottom < item.top && box.top > item.bottom)) continue;
            if (merge::area_of(merge::combine(box.corners, item.outline, BoolOp::Intersection)) > 1e-4) {
                out.notes.push_back(base::fill("{}: stands in {}; left out", {box.name, name(dtos, count, item.index)}));
                out.excluded.push_back(j);
                // One collision is enough; stopping here keeps a box from being listed twice in
                // `excluded`.
                break;
            }
        }
    }

    out.prisms.reserve(items.size());
    out.reflectances.reserve(items.size());
    for (Item& item : items) {
        oreth::room::Prism p;
        p.outline = std::move(item.outline);
        // Pieces cut from one item share this name, so it does not identify a single prism.
        p.name = "fixedItems[" + std::to_string(item.index) + "]";
        p.bottom = item.bottom;
        p.top = item.top;
        out.prisms.push_back(std::move(p));
        out.reflectances.push_back(item.reflectance);
    }
    return out;
}

}  // namespace oreth::space::fixed
