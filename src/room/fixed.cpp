/*
 * Turns each prism of the spec into occluding faces for its top, its raised underside and its free
 * sides, while a side flush with a room wall goes to the cut list instead. Items are handled in
 * order and appended as they go, so an item that reaches the soffit ends the call with the faces
 * and cuts of earlier items still in place.
 */
#include "room/fixed.h"

#include <cmath>
#include <utility>

#include "room/boxes.h"

namespace oreth::room {

base::InputResult<base::Unit> add_fixed(const RoomSpec& spec, double soffit, std::vector<Face>& faces,
                                    std::vector<Cut>& cuts) {
    for (std::size_t i = 0; i < spec.prisms.size(); ++i) {
        const Prism& prism = spec.prisms[i];
        if (soffit <= prism.top)
            return base::Err{base::InputError::geometry(prism.name, "the fixed item reaches the ceiling")};
        Face top = horizontal(FaceKind::Fixed, i, prism.top, true, prism.outline, {});
        top.occluder = true;
        faces.push_back(std::move(top));
        if (prism.bottom > 1e-9) {
            Face bottom = horizontal(FaceKind::Fixed, i, prism.bottom, false, prism.outline, {});
            bottom.occluder = true;
            faces.push_back(std::move(bottom));
        }
        const std::vector<geom::P2>& pts = prism.outline;
        const std::size_t m = pts.size();
        // Taken before the side loop, so every side of this item passes the same start of its own
        // cuts.
        const std::size_t first_cut = cuts.size();
        for (std::size_t k = 0; k < m; ++k) {
            const geom::P2 a = pts[k];
            const geom::P2 b = pts[(k + 1) % m];
            if (auto wall = flush_wall(spec.outline, a, b)) {
                add_side_cut(spec.outline, *wall, a, b, prism.bottom, prism.top, prism.name, first_cut, cuts);
                continue;
            }
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            if (!(len > 0.0)) continue;  // repeated point: no side there
            // The normal points right of a to b: an edge from (0, 0) to (2, 0) gives (0, -1),
            // which is outward for a counter-clockwise outline.
            Face side = Face::upright(FaceKind::Fixed, i, a, b, prism.bottom, prism.top, (b.y - a.y) / len,
                                      -(b.x - a.x) / len);
            side.occluder = true;
            faces.push_back(std::move(side));
        }
    }
    return base::Unit{};
}

}  // namespace oreth::room
