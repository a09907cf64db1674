/*
 * Turns a floor's furniture and a plan's fixed items into the boxes and outlines of one space's
 * request. Both functions walk the candidate positions in the order given, so output order follows
 * the plan, and share one test of standing in the space. Document positions are millimetres while
 * that test works in metres, so coordinates are divided by 1000 for it alone; the output keeps
 * millimetres.
 */
#include "document/fixed.h"

#include <cmath>

namespace oreth::document::fixed {

namespace {

bool stands_in(double x, double y, const OutlineIndex& outline, const solids::Rooms& rooms) {
    return outline.inside(x, y) && !rooms.inside_any(x, y);
}

std::string item_name(const DocFixedItem& item) {
    if (item.label) return *item.label + " (" + item.id + ")";
    if (item.kind) return *item.kind + " (" + item.id + ")";
    return item.id;
}

}  // namespace

Furniture furniture(const DocFloor& floor, std::size_t floor_at, const DocSpace& space,
                    const FurnitureOption& option, std::span<const std::size_t> candidates,
                    const OutlineIndex& outline, const solids::Rooms& rooms) {
    Furniture out;
    out.block.reflectance = option.reflectance;
    for (const std::size_t k : candidates) {
        const DocFurniture& piece = floor.furniture[k];
        // A space id decides alone: a piece naming another space is skipped even if it stands in
        // this one.
        const bool taken = piece.space_id
                               ? *piece.space_id == space.id
                               : stands_in(piece.position.x / 1000.0, piece.position.y / 1000.0, outline, rooms);
        if (!taken) continue;
        space::BoxDto box;
        box.id = piece.id;
        box.position = piece.position;
        box.rotation_deg = piece.rotation_deg;
        box.size = space::SizeDto{piece.size.w, piece.size.d, piece.size.h};
        // Zero, negative or NaN mount heights leave the field unset.
        if (piece.mount_mm && *piece.mount_mm > 0.0) box.mount_mm = piece.mount_mm;
        if (const auto it = option.items.find(piece.id); it != option.items.end()) box.reflectance = it->second;
        out.block.items.push_back(std::move(box));
        // Pushed in step with the item, so labels[i] always names block.items[i]; k is the
        // position on the floor, not among the candidates.
        out.labels.push_back("doc.floors[" + std::to_string(floor_at) + "].furniture[" + std::to_string(k) + "]");
    }
    return out;
}

std::vector<space::FixedDto> fixed_items(const DocPlan& plan, const DocSpace& space, const FixedOption& option,
                                         std::span<const std::size_t> candidates, const OutlineIndex& outline,
                                         const solids::Rooms& rooms, std::vector<std::string>& notes) {
    std::vector<space::FixedDto> out;
    for (const std::size_t k : candidates) {
        const DocFixedItem& item = plan.fixed_items[k];
        const std::size_t n = item.outline.size();
        // Dropped without a note; this also keeps the division below from meeting n = 0.
        if (n < 3) continue;
        double sx = 0.0, sy = 0.0;
        for (const space::PointMm& p : item.outline) {
            sx += p.x;
            sy += p.y;
        }
        // The plain mean of the corners, not the area centroid: corner x values 0, 3000 and 3000
        // give 2.0 m. FloorIndex files items by the same mean.
        const double cx = sx / static_cast<double>(n) / 1000.0;
        const double cy = sy / static_cast<double>(n) / 1000.0;
        // Tested before the height, so an item standing elsewhere adds no note to this space.
        if (!std::isfinite(cx) || !std::isfinite(cy) || !stands_in(cx, cy, outline, rooms)) continue;
        std::string name = item_name(item);
        if (!(item.height_mm && *item.height_mm > 0.0 && std::isfinite(*item.height_mm))) {
            notes.push_back(name + ": a fixed item without a height; left out");
            continue;
        }
        space::FixedDto fixed;
        fixed.id = item.id;
        fixed.name = std::move(name);
        fixed.outline = item.outline;
        fixed.height_mm = *item.height_mm;
        fixed.reflectance = option.reflectance.value_or(space.reflectance.walls);
        out.push_back(std::move(fixed));
    }
    return out;
}

}  // namespace oreth::document::fixed
