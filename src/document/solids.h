#pragma once

// Obstacles a document space contains: pillars from the plan's columns and inner rooms from the
// floor's other spaces standing inside it, grown by the walls around them.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/index.h"
#include "geom/outline.h"
#include "space/room_dto.h"

namespace oreth::document::solids {

/// The obstacles of a space with their document paths, the inner rooms' own outlines and the
/// notes about what was left out or assumed.
struct Derived {
    std::vector<space::ObstacleDto> obstacles;  ///< pillars in column order, then inner rooms in space order
    std::vector<std::string> labels;            ///< per obstacle, its column's or space's document path
    std::vector<geom::Outline> rooms;           ///< each inner room's outline in metres, not grown
    std::vector<std::string> notes;             ///< in the order the columns and spaces were examined
};

/// The inner rooms' outlines filed by their boxes, for the tests that leave out what stands in
/// an inner room. Keeps scratch lists between tests: one thread at a time.
class Rooms {
public:
    /// Files `rooms` (metres), which must outlive this.
    explicit Rooms(const std::vector<geom::Outline>& rooms, Lookup lookup = Lookup::indexed);
    /// True when some inner room holds every point (mm): `geom::any_holds_all` over the rooms.
    [[nodiscard]] bool hold_all(std::span<const geom::P2> points_mm) const;
    /// True when some inner room holds (x, y) (metres) by the even-odd rule, without tolerance.
    [[nodiscard]] bool inside_any(double x, double y) const;

private:
    const std::vector<geom::Outline>* rooms_;
    BoxGrid grid_;
    mutable std::vector<std::size_t> near_;
    mutable std::vector<geom::P2> metres_;
};

/// The pillars and inner rooms of `space` (position `floor_at` of the document's floors) on
/// `floor`; `outline` is the space outline in metres and `index` its edge index. Only the
/// columns `columns` and the spaces `spaces` (ascending positions) are examined: they must hold
/// every column and space that can stand in the space. `wall_reach` files the plan walls by
/// `walls::along_reach`. Never fails.
[[nodiscard]] Derived derive(const DocFloor& floor, std::size_t floor_at, const DocSpace& space,
                             const geom::Outline& outline, const OutlineIndex& index,
                             std::span<const std::size_t> columns, std::span<const std::size_t> spaces,
                             const BoxGrid& wall_reach, Lookup lookup = Lookup::indexed);

/// The plan walls of `walls` filed by `walls::along_reach`, for `derive`.
[[nodiscard]] BoxGrid wall_reach(const std::vector<DocWall>& walls, Lookup lookup = Lookup::indexed);

/// The thickness (mm) taken for an inner room's walls from the thicknesses found along its edges:
/// the upper median; nothing when none was found.
[[nodiscard]] std::optional<double> typical_thickness(std::vector<double> found);

}  // namespace oreth::document::solids
