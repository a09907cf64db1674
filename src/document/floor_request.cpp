/*
 * Turns the JSON body of the floor route into a `FloorRequest` and derives the per-space options
 * from it. The `read_json` overloads fill the records, each handing its output to a field table
 * that is built on first use and shared by later calls. The tables decide which keys exist and
 * which may be left out, so a new member needs a row there before JSON can set it.
 */
#include "document/floor_request.h"

#include "json/record.h"

namespace oreth::document {

namespace {

using json::defaulted;
using json::read_as;
using json::RecordSpec;

// Row order is the element order of the array form, so a row inserted before the end shifts the
// meaning of every later array value.
const RecordSpec<FloorOptions>& floor_options_spec() {
    static const auto spec = RecordSpec<FloorOptions>("FloorOptions")
                                 .field("interreflections", &FloorOptions::interreflections, defaulted)
                                 .field("borderMm", &FloorOptions::border_mm, defaulted)
                                 .field("patchMm", &FloorOptions::patch_mm, defaulted)
                                 .field("wallBand", &FloorOptions::wall_band, defaulted)
                                 .field("tolerance", &FloorOptions::tolerance, defaulted)
                                 .field("maxIterations", &FloorOptions::max_iterations, defaulted)
                                 .field("displayMm", &FloorOptions::display_mm, defaulted)
                                 .field("furniture", &FloorOptions::furniture, defaulted)
                                 .field("fixedItems", &FloorOptions::fixed_items, defaulted)
                                 .field("walls", &FloorOptions::walls, defaulted)
                                 .field("maintenance", &FloorOptions::maintenance, defaulted)
                                 .field("glare", &FloorOptions::glare, defaulted)
                                 .field("montecarlo", &FloorOptions::montecarlo, defaulted)
                                 .field("closed", &FloorOptions::closed, defaulted);
    return spec;
}

// The two rows without `defaulted` come first, which is why an array needs at least two values and
// may stop after them.
const RecordSpec<FloorRequest>& floor_request_spec() {
    static const auto spec = RecordSpec<FloorRequest>("FloorRequest")
                                 .field("doc", &FloorRequest::doc)
                                 .field("floorId", &FloorRequest::floor_id)
                                 .field("files", &FloorRequest::files, defaulted)
                                 .field("options", &FloorRequest::options, defaulted);
    return spec;
}

}  // namespace

json::Status read_json(json::In& in, FloorOptions& out) { return floor_options_spec().read(in, out); }
json::Status read_json(json::In& in, FloorRequest& out) { return floor_request_spec().read(in, out); }

json::Result<FloorOptions> FloorOptions::deserialize(json::In& in) { return read_as<FloorOptions>(in); }
json::Result<FloorRequest> FloorRequest::deserialize(json::In& in) { return read_as<FloorRequest>(in); }

DocOptions FloorOptions::doc_options() const {
    DocOptions out;
    // Assigning through the base reference copies the `CommonOptions` part alone: `montecarlo` and
    // `closed` stay behind, and the members `out` adds to that base keep their initial values.
    static_cast<CommonOptions&>(out) = *this;
    return out;
}

json::Result<FloorRequest> read_floor_request(std::string_view text) { return json::parse<FloorRequest>(text); }

}  // namespace oreth::document
