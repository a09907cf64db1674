/*
 * Gathers what one space needs from its floor into a space request, together with labels that lead
 * back to the document. The constructor finds the floor and builds its FloorIndex; adapt then
 * finds the space, asks the index for candidate items near the outline and passes them to the
 * solids, light, walls and fixed helpers. The step order matters: the first step to fail decides
 * the error, and lights, furniture and fixed items need the inner rooms derived before them.
 */
#include "document/adapter.h"

#include <cmath>
#include <map>
#include <string_view>
#include <unordered_map>

#include "base/format.h"
#include "document/fixed.h"
#include "document/floor_index.h"
#include "document/index.h"
#include "document/light.h"
#include "document/solids.h"
#include "document/walls.h"
#include "geom/outline.h"

namespace oreth::document {

namespace {

constexpr std::string_view kSchema = "tolvanes.project/1";

// Merges two sources: the first three fields come from the document, the rest from the options.
// Adapted::relabel repeats this split by field name, so moving a setting from one source to the
// other means changing both.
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
    // One space is adapted and the adapter is then dropped, so scan filing avoids building the id
    // map.
    return FloorAdapter(request, lookup, Filing::scan).adapt(request.space_id);
}

// The map keys are views of the ids inside the request, which must therefore stay alive and
// unchanged while the adapter is used. A missing floor is not an error yet: found_ stays false,
// index_ stays null and adapt reports it.
FloorAdapter::FloorAdapter(const DocRequest& request, Lookup lookup, Filing filing)
    : request_(&request), lookup_(lookup), filing_(filing) {
    const ProjectDoc& doc = request.doc;
    while (floor_at_ < doc.floors.size() && doc.floors[floor_at_].id != request.floor_id) ++floor_at_;
    found_ = floor_at_ < doc.floors.size();
    if (!found_) return;
    const DocFloor& floor = doc.floors[floor_at_];
    if (filing == Filing::tree) {
        space_by_id_.reserve(floor.spaces.size());
        // emplace keeps an existing entry, so of two spaces with the same id the first wins, as it
        // does in the linear scan in adapt.
        for (std::size_t s = 0; s < floor.spaces.size(); ++s) space_by_id_.emplace(floor.spaces[s].id, s);
    }
    index_ = std::make_unique<FloorIndex>(floor, doc.fixtures, request.options.walls, lookup, filing);
}

// Defined here because unique_ptr needs the complete FloorIndex to delete it, and the header only
// declares that class.
FloorAdapter::~FloorAdapter() = default;

space::Result<Adapted> FloorAdapter::adapt(std::string_view space_id) const {
    const DocRequest& request = *request_;
    const ProjectDoc& doc = request.doc;
    const Lookup lookup = lookup_;
    // 1. Schema.
    if (doc.schema.size() != kSchema.size() || doc.schema != kSchema)
        return space::Err{space::InputError::unsupported(
            "doc.schema", base::fill("'{}' (expected '{}')", {doc.schema, kSchema}))};

    // 2. Floor and space, the first of each id.
    if (!found_)
        return space::Err{space::InputError::not_found("floorId", base::fill("no floor '{}'", {request.floor_id}))};
    const std::size_t floor_at = floor_at_;
    const DocFloor& floor = doc.floors[floor_at];
    std::size_t space_at = 0;
    if (filing_ == Filing::tree) {
        const auto it = space_by_id_.find(space_id);
        // Both look-ups mark a miss with the size of the space list, which the test below relies
        // on.
        space_at = it == space_by_id_.end() ? floor.spaces.size() : it->second;
    } else {
        while (space_at < floor.spaces.size() && floor.spaces[space_at].id != space_id) ++space_at;
    }
    if (space_at == floor.spaces.size())
        return space::Err{space::InputError::not_found(
            "spaceId", base::fill("no space '{}' on floor '{}'", {std::string(space_id), floor.id}))};
    const DocSpace& space = floor.spaces[space_at];
    // The constructor builds index_ for a floor it finds, so the found_ check above is what makes
    // this dereference valid.
    const FloorIndex& items = *index_;

    // 3. The space outline in metres, taken as it is.
    std::vector<geom::P2> metres;
    metres.reserve(space.outline.size());
    for (const space::PointMm& p : space.outline) metres.push_back({p.x / 1000.0, p.y / 1000.0});
    // Must be worked out before metres is moved into the outline. Too few or non-finite points do
    // not fail here; they leave the pillars and inner rooms empty.
    const bool usable = metres.size() >= 3 && all_finite(metres);
    const geom::Outline outline = geom::Outline::make(std::move(metres));
    const OutlineIndex index(outline, lookup);
    const Box near = FloorIndex::near_metres(outline);
    // The index queries below share this vector, so each result has to be used before the next
    // query.
    std::vector<std::size_t> candidates;
    std::vector<std::size_t> others;

    // 4. Pillars and inner rooms, only in an outline that can hold them.
    solids::Derived derived;
    if (usable) {
        items.columns(near, candidates);
        items.spaces(near, others);
        derived =
            solids::derive(floor, floor_at, space, outline, index, candidates, others, items.wall_reach(), lookup);
    }
    const solids::Rooms rooms(derived.rooms, lookup);

    // 5. Lights.
    items.lights(near, candidates);
    space::Result<light::Taken> lights =
        light::take(floor, floor_at, doc.fixtures, items.catalogue(), request.files, candidates, index, rooms);
    if (!lights.ok()) return space::Err{std::move(lights).error()};

    Adapted out;
    const std::string floor_label = "doc.floors[" + std::to_string(floor_at) + "]";

    // 6. Apertures from the plan's openings, each on its wall (the first of its id).
    if (const std::optional<std::size_t> k = items.opening_without_wall()) {
        // The index is asked about the whole floor, so an opening without a wall fails the
        // adaptation even when it lies far from this space.
        const DocOpening& opening = floor.plan.openings[*k];
        return space::Err{space::InputError::not_found(
            floor_label + ".plan.openings[" + std::to_string(*k) + "].wallId",
            base::fill("no wall '{}' on this floor", {opening.wall_id}))};
    }
    const walls::Edges edges(space.outline, lookup);
    // This search box is in millimetres, like the outline the edges are built from; the queries
    // that take `near` work in metres.
    items.openings(FloorIndex::near_mm(space.outline), candidates);
    for (const std::size_t k : candidates) {
        const DocOpening& opening = floor.plan.openings[k];
        const std::vector<walls::Span> spans = walls::opening_spans(
            edges, floor.plan.walls[items.wall_of(k)], opening.offset_mm, opening.width_mm);
        if (spans.empty()) continue;
        const std::string label = floor_label + ".plan.openings[" + std::to_string(k) + "]";
        // One opening can give several spans. If opening 4 gives two, two apertures are added,
        // both labelled with openings[4] and both storing position 4, so the three lists keep
        // equal lengths.
        for (const walls::Span& span : spans) {
            out.request.apertures.push_back(
                space::ApertureDto{span.edge, span.from_mm, span.to_mm, opening.sill_mm, opening.head_mm});
            out.aperture_labels.push_back(label);
            out.aperture_openings.push_back(k);
        }
    }

    // 7. Furniture, when the options ask for it.
    if (request.options.furniture) {
        items.furniture(near, space.id, candidates);
        fixed::Furniture f =
            fixed::furniture(floor, floor_at, space, *request.options.furniture, candidates, index, rooms);
        out.request.furniture = std::move(f.block);
        out.furniture_labels = std::move(f.labels);
    }

    // 8. Fixed items.
    std::vector<std::string> fixed_notes;
    if (request.options.fixed_items.include) {
        items.fixed_items(near, candidates);
        out.request.fixed_items =
            fixed::fixed_items(floor.plan, space, request.options.fixed_items, candidates, index, rooms, fixed_notes);
    }

    // 9. Per-wall reflectances.
    std::optional<std::vector<std::optional<double>>> per_wall;
    // Without wall options this stays empty, and the request then carries no per-wall list at all.
    if (!request.options.walls.empty()) per_wall = walls::per_wall(edges, items.named_walls());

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
    // Fixed item notes go after those from pillars and inner rooms, which keeps the notes in the
    // order of the steps.
    for (std::string& note : fixed_notes) out.notes.push_back(std::move(note));
    return out;
}

}  // namespace oreth::document
