/*
 * Binds the JSON keys of each plan record to its members in a table and reads the records through
 * these tables. The static deserialize functions go through json::read_as, the read_json overloads
 * hand the input to the matching table, and nested members follow the same way: a plan reads its
 * walls, and a wall its arc. Fields marked defaulted may be absent and then keep the member's
 * initial value; the others are required. Each table is a function-local static, built on first
 * use and shared by later reads.
 */
#include "document/plan.h"

#include "json/record.h"

namespace oreth::document {

namespace {

using json::defaulted;
using json::read_as;
using json::RecordSpec;
using json::Unknown;

// Field order matters in this table and in those below, because a record given as an array is
// matched to its fields by position: [250] sets sagitta_mm to 250.
const RecordSpec<DocArc>& arc_spec() {
    static const auto spec = RecordSpec<DocArc>("DocArc", Unknown::skip).field("sagittaMm", &DocArc::sagitta_mm);
    return spec;
}

// Only the arc may be left out, and the wall is then straight. A missing end or thickness is an
// error instead of a wall that silently starts at the origin or has thickness 0.
const RecordSpec<DocWall>& wall_spec() {
    static const auto spec = RecordSpec<DocWall>("DocWall", Unknown::skip)
                                 .field("id", &DocWall::id)
                                 .field("a", &DocWall::a)
                                 .field("b", &DocWall::b)
                                 .field("thicknessMm", &DocWall::thickness_mm)
                                 .field("arc", &DocWall::arc, defaulted);
    return spec;
}

// The sill is required like the head, so an opening that starts at the floor has to state a sillMm
// of 0.
const RecordSpec<DocOpening>& opening_spec() {
    static const auto spec = RecordSpec<DocOpening>("DocOpening", Unknown::skip)
                                 .field("id", &DocOpening::id)
                                 .field("wallId", &DocOpening::wall_id)
                                 .field("kind", &DocOpening::kind, defaulted)
                                 .field("offsetMm", &DocOpening::offset_mm)
                                 .field("widthMm", &DocOpening::width_mm)
                                 .field("sillMm", &DocOpening::sill_mm)
                                 .field("headMm", &DocOpening::head_mm);
    return spec;
}

const RecordSpec<DocColumn>& column_spec() {
    static const auto spec = RecordSpec<DocColumn>("DocColumn", Unknown::skip)
                                 .field("id", &DocColumn::id, defaulted)
                                 .field("outline", &DocColumn::outline);
    return spec;
}

// The height is an optional, so an item without one stays distinct from an item of height 0.
const RecordSpec<DocFixedItem>& fixed_item_spec() {
    static const auto spec = RecordSpec<DocFixedItem>("DocFixedItem", Unknown::skip)
                                 .field("id", &DocFixedItem::id, defaulted)
                                 .field("kind", &DocFixedItem::kind, defaulted)
                                 .field("outline", &DocFixedItem::outline)
                                 .field("heightMm", &DocFixedItem::height_mm, defaulted)
                                 .field("label", &DocFixedItem::label, defaulted);
    return spec;
}

// An empty object is a valid plan with nothing in it.
const RecordSpec<DocPlan>& plan_spec() {
    static const auto spec = RecordSpec<DocPlan>("DocPlan", Unknown::skip)
                                 .field("walls", &DocPlan::walls, defaulted)
                                 .field("openings", &DocPlan::openings, defaulted)
                                 .field("columns", &DocPlan::columns, defaulted)
                                 .field("fixedItems", &DocPlan::fixed_items, defaulted);
    return spec;
}

// Unknown::skip is not given here, so a misspelt "item" is reported and cannot quietly lose the
// reflectances of the pieces.
const RecordSpec<FurnitureOption>& furniture_option_spec() {
    static const auto spec = RecordSpec<FurnitureOption>("FurnitureOption")
                                 .field("reflectance", &FurnitureOption::reflectance)
                                 .field("items", &FurnitureOption::items, defaulted);
    return spec;
}

}  // namespace

// These overloads share one name outside the unnamed namespace, so a caller picks the table by the
// type of its target.
json::Status read_json(json::In& in, DocArc& out) { return arc_spec().read(in, out); }
json::Status read_json(json::In& in, DocWall& out) { return wall_spec().read(in, out); }
json::Status read_json(json::In& in, DocOpening& out) { return opening_spec().read(in, out); }
json::Status read_json(json::In& in, DocColumn& out) { return column_spec().read(in, out); }
json::Status read_json(json::In& in, DocFixedItem& out) { return fixed_item_spec().read(in, out); }
json::Status read_json(json::In& in, DocPlan& out) { return plan_spec().read(in, out); }
json::Status read_json(json::In& in, FurnitureOption& out) { return furniture_option_spec().read(in, out); }

json::Result<std::optional<DocArc>> DocArc::deserialize(json::In& in) { return read_as<std::optional<DocArc>>(in); }
json::Result<std::vector<DocWall>> DocWall::deserialize_vec(json::In& in) {
    return read_as<std::vector<DocWall>>(in);
}
json::Result<std::vector<DocOpening>> DocOpening::deserialize_vec(json::In& in) {
    return read_as<std::vector<DocOpening>>(in);
}
json::Result<std::vector<DocColumn>> DocColumn::deserialize_vec(json::In& in) {
    return read_as<std::vector<DocColumn>>(in);
}
json::Result<std::vector<DocFixedItem>> DocFixedItem::deserialize_vec(json::In& in) {
    return read_as<std::vector<DocFixedItem>>(in);
}
json::Result<DocPlan> DocPlan::deserialize(json::In& in) { return read_as<DocPlan>(in); }
json::Result<std::optional<FurnitureOption>> FurnitureOption::deserialize(json::In& in) {
    return read_as<std::optional<FurnitureOption>>(in);
}

}  // namespace oreth::document
