#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "glare/observers.h"
#include "results/band.h"
#include "results/display.h"
#include "results/grid.h"
#include "space/error.h"

namespace oreth::space {
struct SpaceModel;
}

namespace oreth::results::points {

using band::Receiver;
using band::WallBand;
using display::Display;
using grid::Grid;

/// Every receiver set of one space and the flat receiver list. The list holds, in this order:
/// the usable work-plane cells, the usable floor cells (both facing up), the wall-band points
/// wall by wall, the usable activity-area cells, the usable coarse display cells (facing up),
/// the explicit points not in a solid (facing up) and the glare observers' eyes (facing their
/// view). Every list over receivers follows this order.
struct Points {
    Grid work_plane;
    Grid floor;                             ///< at z = 0
    std::vector<bool> point_in_solid;       ///< one per explicit point: true where it was dropped
    std::vector<glare::Observer> observers; ///< empty unless glare is on
    std::vector<Receiver> receivers;
    std::optional<std::vector<WallBand>> band;  ///< present iff the settings ask for a wall band
    std::optional<Grid> activity;               ///< present when the activity area could be laid
    std::optional<Display> display;             ///< present iff the settings give a display spacing

    /// The receiver counts of the groups, in list order.
    struct Counts {
        std::size_t work_plane = 0, floor = 0, band = 0, activity = 0, coarse = 0, explicit_points = 0,
                    observers = 0;
    };
    [[nodiscard]] Counts counts() const noexcept;
};

/// Lays out every receiver of the model: the work-plane grid (masked where the room blocks the
/// work-plane height), the floor grid at the spacing the work plane used (masked at z = 0), the
/// wall band, the activity area (border at least 0.5 m; dropped silently when it cannot be
/// laid), the display grids, the explicit points outside solids and, with glare on, the
/// observers. Fails with the first grid error of the work plane, the floor or a display grid.
[[nodiscard]] space::Result<Points> points(const space::SpaceModel& model);

/// The display spacing and the coarse spacing for a display spacing `d` over an outline whose
/// bounding box has area `area` (m²): max(d, sqrt(area / 20000)) and
/// max(max(sqrt(area / 4000), 0.15), display spacing). A NaN operand of a maximum is ignored.
struct DisplaySpacing {
    double display = 0.0;
    double coarse = 0.0;
};
[[nodiscard]] DisplaySpacing display_spacing(double d, double area) noexcept;

}  // namespace oreth::results::points
