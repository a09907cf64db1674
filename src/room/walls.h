#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "geom/outline.h"
#include "geom/poly2.h"
#include "room/face.h"
#include "room/ring.h"
#include "room/spec.h"
#include "base/input_error.h"

namespace oreth::room {

/// A rectangle to be cut out of one wall, in the wall's own (along, height) coordinates.
struct Cut {
    std::string name;      ///< error field of the opening or item that made it
    std::size_t wall = 0;  ///< the outline edge
    double from = 0.0;     ///< start along the wall from its first point, metres
    double to = 0.0;       ///< end along the wall, metres
    double bottom = 0.0;   ///< lower edge height, metres
    double top = 0.0;      ///< upper edge height, metres
    bool aperture = false; ///< a wall opening: an aperture face fills it
    bool solid = false;    ///< made by a solid standing against the wall
};

/// The first outline edge from which both a and b lie within 0.02 m: the wall an item's side
/// stands against. None when the side stands free.
[[nodiscard]] std::optional<std::size_t> flush_wall(const geom::Outline& outline, geom::P2 a, geom::P2 b) noexcept;

/// Adds the cut of an item side a-b standing against `wall`, spanning the side's projection on
/// the wall (clamped to the wall) from `bottom` to `top`. A projection shorter than 1 mm (a side
/// across the wall) adds nothing; a projection that overlaps or repeats a cut the same item made
/// on the same wall widens that cut instead (the far side of a thin item), so that a thin item
/// cuts its wall once.
void add_side_cut(const geom::Outline& outline, std::size_t wall, geom::P2 a, geom::P2 b, double bottom,
                  double top, const std::string& name, std::size_t first_of_item, std::vector<Cut>& cuts);

/// Appends one `Wall` face per outline edge, in order, each followed by the `Aperture` faces of
/// its openings. Checks every non-solid cut against its wall (extent, local ceiling, overlap with
/// the wall's earlier cuts); solid cuts are clipped or silently dropped.
[[nodiscard]] base::InputResult<base::Unit> add_walls(const RoomSpec& spec, double soffit, const std::vector<Ring>& rings,
                                                  const std::vector<Cut>& cuts, std::vector<Face>& faces);

}  // namespace oreth::room
