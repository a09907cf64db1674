#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "floor/cull.h"
#include "floor/mesh.h"
#include "floor/pairs.h"
#include "floor/zones.h"
#include "geom/poly2.h"

namespace oreth::floor::facing {

using geom::V3;

/// How far below the 1e-9 m facing margin a whole face must stay to be passed over: the
/// corners of a patch are computed from its face and may stray from the face's plane and hull
/// by rounding, never by this much.
inline constexpr double kFaceSlack = 1e-10;

/// The largest signed distance of `points` from the plane through `origin` with unit normal `n`
/// (−infinity for no points).
[[nodiscard]] inline double highest(std::span<const V3> points, const V3& origin, const V3& n) noexcept {
    double top = -1e300;
    for (const V3& p : points) {
        const double s = geom::dot(n, p - origin);
        if (s > top) top = s;
    }
    return top;
}

/// A run of consecutive patches of one face (positions [begin, end) in the face's slot list) and
/// a quadrilateral that holds them all: the (u, v) box of their cells on the face's plane.
/// A long run is made of shorter ones (`parts`, in order); a short run has none.
struct Run {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::vector<V3> quad;
    std::vector<Run> parts;
};

/// The runs of every face of zone `zone` (same order as `faces`): runs of up to 64 patches, each
/// made of runs of up to 8.
[[nodiscard]] std::vector<std::vector<Run>> runs(const zones::Zone& zone, const radiosity::mesh::Mesh& mesh,
                                                 const cull::ZoneFaces& faces);

/// The point sets a source is tested against in one zone (face outlines, run quadrilaterals and
/// patch polygons), measured once against every mouth on some paths: per mouth index (empty
/// for a mouth on none of them), per face its outline, its runs' and their parts' quadrilaterals
/// in order, and its patches' polygons by slot position.
struct Targets {
    struct Face {
        mouth::Measured outline;
        std::vector<mouth::Measured> runs;
        std::vector<std::vector<mouth::Measured>> parts;
        std::vector<mouth::Measured> patches;
    };
    std::vector<std::vector<Face>> mouths;
};

/// The `Targets` of zone `zone` for `paths`; `faces` and `runs` must be that zone's, and must
/// outlive the result (it holds views of their points).
[[nodiscard]] Targets targets(const zones::Layout& layout, const mesh::FloorMesh& mesh, std::size_t zone,
                              const cull::ZoneFaces& faces, const std::vector<std::vector<Run>>& runs,
                              std::span<const zones::Path> paths);

/// The patches `cull::reachable` yields for `source` over zone `zone` along `paths`, in its
/// order, less those that `face_ok` (per face index) or `patch_ok` (per slot) rule out; both
/// are asked before the mouths, which are the costly part. Whatever the two predicates rule out
/// must be a patch its caller would drop anyway: the sequence is then exactly the caller's
/// share of `cull::reachable`. Between the face and its patches, a run of patches (`runs` of
/// the same zone) whose holding quadrilateral no path lets the source reach is passed over as a
/// whole, as the face test passes over a whole face: what the mouths stop for a set of points
/// they stop for every point the set spans. `targets` must be `targets` of the same zone, runs
/// and paths.
template <class FaceOk, class PatchOk, class Visit>
void reachable_where(const zones::Layout& layout, const mesh::FloorMesh& mesh, std::size_t zone,
                     const cull::ZoneFaces& faces, const std::vector<std::vector<Run>>& runs, const Targets& targets,
                     std::span<const zones::Path> paths, std::span<const V3> source, FaceOk face_ok,
                     PatchOk patch_ok, Visit visit) {
    // The source measured once against every mouth on the paths.
    std::vector<mouth::Measured> measured(layout.mouths.size());
    std::vector<bool> done(layout.mouths.size(), false);
    for (const zones::Path& path : paths)
        for (const std::size_t m : path)
            if (m < done.size() && !done[m]) {
                measured[m] = layout.mouths[m].measure(source);
                done[m] = true;
            }
    // `pairs::through` with the target's measures of each mouth.
    const auto through = [&](auto target) {
        for (const zones::Path& path : paths) {
            bool open = true;
            for (const std::size_t m : path) {
                if (m >= layout.mouths.size() || !layout.mouths[m].passes(measured[m], target(targets.mouths[m]))) {
                    open = false;
                    break;
                }
            }
            if (open) return true;
        }
        return false;
    };
    (void)mesh;  // the patches' polygons are read through `targets`
    (void)zone;
    for (std::size_t f = 0; f < faces.patches.size(); ++f) {
        const std::vector<cull::Slot>& list = faces.patches[f];
        if (list.empty() || !face_ok(f)) continue;
        if (!through([&](const std::vector<Targets::Face>& t) -> const mouth::Measured& { return t[f].outline; })) continue;
        for (std::size_t r = 0; r < runs[f].size(); ++r) {
            const Run& run = runs[f][r];
            if (run.end - run.begin >= 2 &&
                !through([&](const std::vector<Targets::Face>& t) -> const mouth::Measured& { return t[f].runs[r]; }))
                continue;
            for (std::size_t q = 0; q < run.parts.size(); ++q) {
                const Run& part = run.parts[q];
                if (part.end - part.begin >= 2 &&
                    !through([&](const std::vector<Targets::Face>& t) -> const mouth::Measured& { return t[f].parts[r][q]; }))
                    continue;
                for (std::size_t k = part.begin; k < part.end; ++k) {
                    const cull::Slot& slot = list[k];
                    if (!patch_ok(slot)) continue;
                    if (through([&](const std::vector<Targets::Face>& t) -> const mouth::Measured& { return t[f].patches[k]; }))
                        visit(slot);
                }
            }
        }
    }
}

}  // namespace oreth::floor::facing
