#include "floor/facing.h"

#include <algorithm>

namespace oreth::floor::facing {

std::vector<std::vector<Run>> runs(const zones::Zone& zone, const radiosity::mesh::Mesh& mesh,
                                   const cull::ZoneFaces& faces, std::size_t per) {
    per = std::max<std::size_t>(per, 1);
    std::vector<std::vector<Run>> out(faces.patches.size());
    for (std::size_t f = 0; f < faces.patches.size() && f < zone.faces.size(); ++f) {
        const std::vector<cull::Slot>& list = faces.patches[f];
        const room::Face& face = zone.faces[f];
        for (std::size_t b = 0; b < list.size(); b += per) {
            const std::size_t e = std::min(list.size(), b + per);
            double u0 = 1e300, v0 = 1e300, u1 = -1e300, v1 = -1e300;
            for (std::size_t k = b; k < e; ++k) {
                const radiosity::patch::Patch& p = mesh.patches[list[k].local];
                u0 = std::min(u0, p.u_min);
                v0 = std::min(v0, p.v_min);
                u1 = std::max(u1, p.u_max);
                v1 = std::max(v1, p.v_max);
            }
            out[f].push_back(Run{b, e, {face.at(u0, v0), face.at(u1, v0), face.at(u1, v1), face.at(u0, v1)}});
        }
    }
    return out;
}

}  // namespace oreth::floor::facing
