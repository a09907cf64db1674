#pragma once

// The items of one document floor filed once by their boxes, so that the adaptation of each of
// its spaces examines only the lights, openings, walls, columns, spaces, furniture and fixed
// items that come near that space, in the order a scan of every item would meet them.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/doc.h"
#include "document/index.h"
#include "document/light.h"
#include "document/walls.h"
#include "geom/outline.h"

namespace oreth::document {

/// The floor-wide look-ups of a space adaptation. Every list it fills is ascending and holds
/// every item that can take part in the space whose boxes are asked for (it may hold more); a
/// plain index lists every item. Keeps references to the floor, fixtures and reflectances.
class FloorIndex {
public:
    /// Files the items of `floor`, the fixtures of the document and the walls that
    /// `wall_reflectances` names; all must outlive this. `Filing::scan` for one space or two.
    FloorIndex(const DocFloor& floor, const std::vector<DocFixture>& fixtures,
               const std::map<std::string, double>& wall_reflectances, Lookup lookup = Lookup::indexed,
               Filing filing = Filing::tree);

    /// The box (metres) around a space outline in metres, grown past every tolerance of the
    /// point tests (1 mm from the outline, 2 mm around an inner room); not finite when the
    /// outline is not.
    [[nodiscard]] static Box near_metres(const geom::Outline& outline);
    /// The box (mm) around a space outline in millimetres that meets the box of every one of
    /// its edges.
    [[nodiscard]] static Box near_mm(const std::vector<space::PointMm>& outline);

    /// Lights with a point (position or path point) in `metres`.
    void lights(const Box& metres, std::vector<std::size_t>& out) const { lights_.find(metres, out); }
    /// Columns with a finite corner in `metres`.
    void columns(const Box& metres, std::vector<std::size_t>& out) const { columns_.find(metres, out); }
    /// Spaces whose outline meets `metres`.
    void spaces(const Box& metres, std::vector<std::size_t>& out) const { spaces_.find(metres, out); }
    /// Openings on a known wall whose reach (`walls::opening_reach`) meets `mm`.
    void openings(const Box& mm, std::vector<std::size_t>& out) const { openings_.find(mm, out); }
    /// Furniture given to `space_id`, and furniture without a space id standing in `metres`.
    void furniture(const Box& metres, std::string_view space_id, std::vector<std::size_t>& out) const;
    /// Fixed items whose corner average lies in `metres`.
    void fixed_items(const Box& metres, std::vector<std::size_t>& out) const { fixed_.find(metres, out); }

    /// The first opening of the plan whose wall id names no wall, if any.
    [[nodiscard]] std::optional<std::size_t> opening_without_wall() const noexcept { return without_wall_; }
    /// The plan position of the first wall of the opening's wall id (known walls only).
    [[nodiscard]] std::size_t wall_of(std::size_t opening) const { return wall_of_[opening]; }
    /// The document's fixtures by id.
    [[nodiscard]] const light::Catalogue& catalogue() const noexcept { return catalogue_; }
    /// The plan walls by `walls::along_reach`.
    [[nodiscard]] const BoxGrid& wall_reach() const noexcept { return wall_reach_; }
    /// The plan walls the options give reflectances.
    [[nodiscard]] const walls::Named& named_walls() const noexcept { return named_; }

private:
    light::Catalogue catalogue_;
    BoxGrid lights_;
    BoxGrid columns_;
    BoxGrid spaces_;
    BoxGrid openings_;
    std::vector<std::size_t> placed_;  ///< furniture without a space id, ascending
    BoxGrid placed_grid_;              ///< item i is furniture placed_[i]
    std::unordered_map<std::string_view, std::vector<std::size_t>> given_;  ///< furniture by space id
    BoxGrid fixed_;
    std::vector<std::size_t> wall_of_;
    std::optional<std::size_t> without_wall_;
    BoxGrid wall_reach_;
    walls::Named named_;
};

}  // namespace oreth::document
