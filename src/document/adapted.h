#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "space/error.h"
#include "space/request.h"

namespace oreth::document {

/// One document space made into a space request, with the paths that lead each request element
/// back to the document element it came from.
struct Adapted {
    space::SpaceRequest request;
    std::vector<std::string> light_ids;             ///< the document id of each request light
    std::vector<std::size_t> aperture_openings;     ///< per request aperture, its plan opening's position
    std::vector<std::string> light_labels;          ///< per request light, "doc.floors[f].lights[k]"
    std::vector<std::string> aperture_labels;       ///< per request aperture, "doc.floors[f].plan.openings[k]"
    std::vector<std::string> furniture_labels;      ///< per furniture item, "doc.floors[f].furniture[k]"
    std::vector<std::string> obstacle_labels;       ///< per obstacle, its column's or inner space's path
    std::string space_label;                        ///< "doc.floors[f].spaces[s]"
    std::vector<std::string> notes;                 ///< findings that did not stop the adaptation

    /// The error of validating or computing `request`, its field rewritten to name the place in
    /// the document or the options the value came from; kind (and what it carries) and message
    /// are kept. Never fails.
    [[nodiscard]] space::InputError relabel(space::InputError error) const;

    friend bool operator==(const Adapted&, const Adapted&) = default;
};

/// When `path` begins with `prefix` followed by an unsigned decimal index ("+" allowed), a "]"
/// and a tail, and the index is below the label count: the label at that index followed by the
/// tail, every ".shape.path" in the tail made ".path". Otherwise nothing.
[[nodiscard]] std::optional<std::string> indexed(std::string_view path, std::string_view prefix,
                                                 std::span<const std::string> labels);

}  // namespace oreth::document
