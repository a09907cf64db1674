/*
 * Groups the patches of each face into nested runs and measures them against the mouths, so that
 * reachable_where can rule out many patches with one test. runs has to come first, because targets
 * measures its quadrilaterals along with the outlines and patch polygons. The results are matched
 * purely by position (face, run, part, slot), so they must all be built from the same zone and the
 * same slot lists.
 */
#include "floor/facing.h"

#include <algorithm>

namespace oreth::floor::facing {

namespace {

/// The run of slots [b, e) of a face with the (u, v) box of their cells as its quadrilateral.
Run run_of(const room::Face& face, const radiosity::mesh::Mesh& mesh, const std::vector<cull::Slot>& list,
           std::size_t b, std::size_t e) {
    // The limits start inverted so that the first patch replaces all four; the range must
    // therefore hold at least one patch, as it does for both calls in runs.
    double u0 = 1e300, v0 = 1e300, u1 = -1e300, v1 = -1e300;
    for (std::size_t k = b; k < e; ++k) {
        const radiosity::patch::Patch& p = mesh.patches[list[k].local];
        u0 = std::min(u0, p.u_min);
        v0 = std::min(v0, p.v_min);
        u1 = std::max(u1, p.u_max);
        v1 = std::max(v1, p.v_max);
    }
    // The corners go around the box in order. The box may cover more than the patches do, so an
    // open one only calls for a closer look, while a blocked one rules out all of them.
    return Run{b, e, {face.at(u0, v0), face.at(u1, v0), face.at(u1, v1), face.at(u0, v1)}, {}};
}

}  // namespace

std::vector<std::vector<Run>> runs(const zones::Zone& zone, const radiosity::mesh::Mesh& mesh,
                                   const cull::ZoneFaces& faces) {
    constexpr std::size_t kShort = 8;
    constexpr std::size_t kLong = 64;
    std::vector<std::vector<Run>> out(faces.patches.size());
    for (std::size_t f = 0; f < faces.patches.size() && f < zone.faces.size(); ++f) {
        const std::vector<cull::Slot>& list = faces.patches[f];
        const room::Face& face = zone.faces[f];
        for (std::size_t b = 0; b < list.size(); b += kLong) {
            // 150 patches give the runs [0, 64), [64, 128) and [128, 150), the last with the parts
            // [128, 136), [136, 144) and [144, 150).
            const std::size_t e = std::min(list.size(), b + kLong);
            Run run = run_of(face, mesh, list, b, e);
            // Even a run of 8 patches or fewer gets one part, because reachable_where visits
            // patches only through parts.
            for (std::size_t c = b; c < e; c += kShort) run.parts.push_back(run_of(face, mesh, list, c, std::min(e, c + kShort)));
            out[f].push_back(std::move(run));
        }
    }
    return out;
}

Targets targets(const zones::Layout& layout, const mesh::FloorMesh& mesh, std::size_t zone,
                const cull::ZoneFaces& faces, const std::vector<std::vector<Run>>& runs,
                std::span<const zones::Path> paths) {
    Targets out;
    out.mouths.resize(layout.mouths.size());
    const radiosity::mesh::Mesh& m = mesh.zones[zone].mesh;
    for (const zones::Path& path : paths) {
        for (const std::size_t k : path) {
            // A filled entry marks a mouth as measured, so one that several paths cross is done
            // once. An index outside the layout is skipped here, and reachable_where treats its
            // path as closed.
            if (k >= out.mouths.size() || !out.mouths[k].empty()) continue;
            const mouth::MouthGeo& mouth = layout.mouths[k];
            std::vector<Targets::Face>& per = out.mouths[k];
            per.resize(faces.patches.size());
            for (std::size_t f = 0; f < faces.patches.size(); ++f) {
                Targets::Face& t = per[f];
                t.outline = mouth.measure(faces.outlines[f]);
                for (const Run& run : runs[f]) {
                    t.runs.push_back(mouth.measure(run.quad));
                    // One entry is added per run to keep parts in step with runs, since both are
                    // read by the same run index.
                    t.parts.emplace_back();
                    for (const Run& part : run.parts) t.parts.back().push_back(mouth.measure(part.quad));
                }
                for (const cull::Slot& slot : faces.patches[f]) t.patches.push_back(mouth.measure(m.patches[slot.local].polygon));
            }
        }
    }
    return out;
}

}  // namespace oreth::floor::facing
