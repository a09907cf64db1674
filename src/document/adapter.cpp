#include "document/adapter.h"

#include <cmath>
#include <map>
#include <string_view>
#include <unordered_map>

#include "base/format.h"
#include "document/fixed.h"
#include "document/index.h"
#include "document/light.h"
#include "document/solids.h"
#include "document/walls.h"
#include "geom/outline.h"

namespace oreth::document {

namespace {

constexpr std::string_view kSchema = "tolvanes.project/1";

space::SettingsDto settings(const DocSettings& doc, const DocOptions& options) {
    space::SettingsDto s;
    s.work_plane_mm = doc.work_plane_mm;
    s.maintenance_factor = doc.maintenance_factor;
    s.grid_mm = doc.grid_mm;
    s.border_mm = options.border_mm;
    s.interreflections = options.interreflections;
    s.patch_mm = options.patch_mm;
    s.wall_band = options.wall_band;
    s.tolerance = options.tolerance;
    s.max_iterations = options.max_iterations;
    s.display_mm = options.display_mm;
    s.maintenance = options.maintenance;
    s.glare = options.glare;
    return s;
}

bool all_finite(const std::vector<geom::P2>& points) {
    for (const geom::P2& p : points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    return true;
}

}  // namespace

space::Result<Adapted> to_space_request(const DocRequest& request) { return adapt(request, Lookup::indexed); }

space::Result<Adapted> adapt(const DocRequest& request, Lookup lookup) {
    const ProjectDoc& doc = request.doc;
    // 1. Schema.
    if (doc.schema.size() != kSchema.size() || doc.schema != kSchema)
        return space::Err{space::InputError::unsupported(
            "doc.schema", base::fill("'{}' (expected '{}')", {doc.schema, kSchema}))};

    // 2. Floor and space, the first of each id.
    std::size_t floor_at = 0;
    while (floor_at < doc.floors.size() && doc.floors[floor_at].id != request.floor_id) ++floor_at;
    if (floor_at == doc.floors.size())
        return space::Err{space::InputError::not_found("floorId", base::fill("no floor '{}'", {request.floor_id}))};
    const DocFloor& floor = doc.floors[floor_at];
    std::size_t space_at = 0;
    while (space_at < floor.spaces.size() && floor.spaces[space_at].id != request.space_id) ++space_at;
    if (space_at == floor.spaces.size())
        return space::Err{space::InputError::not_found(
            "spaceId", base::fill("no space '{}' on floor '{}'", {request.space_id, floor.id}))};
    const DocSpace& space = floor.spaces[space_at];

    // 3. The space outline in metres, taken as it is.
    std::vector<geom::P2> metres;
    metres.reserve(space.outline.size());
    for (const space::PointMm& p : space.outline) metres.push_back({p.x / 1000.0, p.y / 1000.0});
    const bool usable = metres.size() >= 3 && all_finite(metres);
    const geom::Outline outline = geom::Outline::make(std::move(metres));
    const OutlineIndex index(outline, lookup);

    // 4. Pillars and inner rooms, only in an outline that can hold them.
    solids::Derived derived;
    if (usable) derived = solids::derive(floor, floor_at, space, outline, index, lookup);
    const solids::Rooms rooms(derived.rooms, lookup);

    // 5. Lights.
    const light::Catalogue catalogue(doc.fixtures);
    space::Result<light::Taken> lights =
        light::take(floor, floor_at, doc.fixtures, catalogue, request.files, index, rooms);
    if (!lights.ok()) return space::Err{std::move(lights).error()};

    Adapted out;
    const std::string floor_label = "doc.floors[" + std::to_string(floor_at) + "]";

    // 6. Apertures from the plan's openings, each on its wall (the first of its id).
    const walls::Edges edges(space.outline, lookup);
    std::unordered_map<std::string_view, std::size_t> wall_by_id;
    wall_by_id.reserve(floor.plan.walls.size());
    for (std::size_t w = 0; w < floor.plan.walls.size(); ++w) wall_by_id.emplace(floor.plan.walls[w].id, w);
    for (std::size_t k = 0; k < floor.plan.openings.size(); ++k) {
        const DocOpening& opening = floor.plan.openings[k];
        std::string label = floor_label + ".plan.openings[" + std::to_string(k) + "]";
        const auto wall = wall_by_id.find(opening.wall_id);
        if (wall == wall_by_id.end())
            return space::Err{space::InputError::not_found(
                label + ".wallId", base::fill("no wall '{}' on this floor", {opening.wall_id}))};
        for (const walls::Span& span :
             walls::opening_spans(edges, floor.plan.walls[wall->second], opening.offset_mm, opening.width_mm)) {
            out.request.apertures.push_back(
                space::ApertureDto{span.edge, span.from_mm, span.to_mm, opening.sill_mm, opening.head_mm});
            out.aperture_labels.push_back(label);
            out.aperture_openings.push_back(k);
        }
    }

    // 7. Furniture, when the options ask for it.
    if (request.options.furniture) {
        fixed::Furniture f = fixed::furniture(floor, floor_at, space, *request.options.furniture, index, rooms);
        out.request.furniture = std::move(f.block);
        out.furniture_labels = std::move(f.labels);
    }

    // 8. Fixed items.
    std::vector<std::string> fixed_notes;
    if (request.options.fixed_items.include)
        out.request.fixed_items =
            fixed::fixed_items(floor.plan, space, request.options.fixed_items, index, rooms, fixed_notes);

    // 9. Per-wall reflectances.
    std::optional<std::vector<std::optional<double>>> per_wall;
    if (!request.options.walls.empty()) per_wall = walls::per_wall(edges, floor.plan.walls, request.options.walls, lookup);

    // 10. Assembly.
    space::SpaceRequest& r = out.request;
    r.outline = space.outline;
    r.ceiling_height_mm = space.ceiling.height_mm;
    r.reflectance = space::ReflectanceDto{space.reflectance.ceiling, space.reflectance.walls,
                                          space.reflectance.floor, std::move(per_wall)};
    r.lights = std::move(lights.value().lights);
    r.settings = settings(doc.settings, request.options);
    if (space.ceiling.drop) r.ceiling_drop = space::DropDto{space.ceiling.drop->mm, space.ceiling.drop->openings};
    if (space.ceiling.cove_pocket)
        r.cove_pocket = space::CovePocketDto{space.ceiling.cove_pocket->drop_mm, space.ceiling.cove_pocket->depth_mm};
    r.obstacles = std::move(derived.obstacles);
    r.points = request.options.points;
    out.light_ids = std::move(lights.value().ids);
    out.light_labels = std::move(lights.value().labels);
    out.obstacle_labels = std::move(derived.labels);
    out.space_label = floor_label + ".spaces[" + std::to_string(space_at) + "]";
    out.notes = std::move(derived.notes);
    for (std::string& note : fixed_notes) out.notes.push_back(std::move(note));
    return out;
}

}  // namespace oreth::document
