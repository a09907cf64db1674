/*
 * Tests sample points of each emitter against the room's solids and words a note from the outcome.
 * Notes name a light by its emitter index, so emitters must be in the same order as the request's
 * lights.
 */
#include "space/obstacle/lights.h"

#include <type_traits>

namespace oreth::space::obstacle::lights {

std::vector<std::string> in_solids(const oreth::room::Room& room, const std::vector<direct::Emitter>& emitters) {
    std::vector<std::string> notes;
    if (room.solids.empty()) return notes;
    for (std::size_t i = 0; i < emitters.size(); ++i) {
        const std::string name = "lights[" + std::to_string(i) + "]";
        const auto* path = std::get_if<direct::PathShape>(&emitters[i].shape);
        if (path == nullptr) {
            const geom::V3 c = std::visit(
                [](const auto& s) -> geom::V3 {
                    // The visitor must compile for each shape, so the path case returns a dummy
                    // point; it is not reached, because path is null here.
                    if constexpr (std::is_same_v<std::decay_t<decltype(s)>, direct::PathShape>) {
                        return {};
                    } else {
                        return s.centre;
                    }
                },
                emitters[i].shape);
            if (room.in_solid(c.x, c.y)) notes.push_back(name + ": stands inside a pillar or an inner room; its light is blocked");
            continue;
        }
        // Only segment ends are sampled. With three of four ends inside, any is true and all is
        // false, which gives the "part of it" note.
        bool all = true;
        bool any = false;
        for (const direct::Segment& s : path->segments) {
            for (const geom::V3& p : {s.start, s.end}) {
                const bool in = room.in_solid(p.x, p.y);
                all = all && in;
                any = any || in;
            }
        }
        if (all) {
            notes.push_back(name + ": stands inside a pillar or an inner room; its light is blocked");
        } else if (any) {
            notes.push_back(name + ": part of it stands inside a pillar or an inner room; that part is blocked");
        }
    }
    return notes;
}

}  // namespace oreth::space::obstacle::lights
