/*
 * Computes the mean direct illuminance of each patch from each emitter. Facts that depend on the
 * emitter alone are gathered first, then the patches are shared out in parallel. For each pair
 * patch_value takes the cheapest method that applies: zero for an emitter out of front, the strip
 * factor for a lambertian path, adaptive cells where that factor is unavailable, and Gauss samples
 * for the rest. Each task has its own scratch and writes only its own patches' entries, so no
 * locking is needed.
 */
#include "radiosity/direct.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

#include "base/parallel.h"
#include "radiosity/patch.h"
#include "radiosity/strip.h"
#include "radiosity/visibility.h"

namespace oreth::radiosity::direct {

namespace {

using geom::V3;

// The two-point Gauss nodes on the unit interval, (1 ∓ 1/√3)/2.
constexpr double kG1 = 0.21132486540518708;
constexpr double kG2 = 0.7886751345948129;
// The deepest level that may still split, so the smallest cells lie at depth 10.
constexpr int kMaxCellDepth = 9;

// What the patch loop needs of each emitter, found once before it.
struct Summary {
    // Set only when the shape is a Path, which is what lets patch_value call std::get without
    // checking.
    bool lambertian = false;
    double exitance = 0.0;
    V3 min;
    V3 max;
};

Summary summarise(const Emitter& e) {
    Summary s;
    if (std::holds_alternative<::oreth::direct::Path>(e.shape) && e.table && strip::lambertian(*e.table)) {
        s.lambertian = true;
        s.exitance = strip::exitance(e);
    }
    const ::oreth::direct::Box box = e.bounds();
    s.min = box.min;
    s.max = box.max;
    return s;
}

V3 lower(V3 a, V3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
V3 upper(V3 a, V3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

struct Loop {
    const mesh::Mesh& mesh;
    const room::Room& room;
    const visibility::OccluderIndex& index;
};

// Mean illuminance on patch p from emitter e.
double patch_value(const Loop& loop, const mesh::Patch& p, const Emitter& e, const Summary& summary,
                   Scratch& scratch) {
    if (!e.in_front(p.centroid, p.normal)) return 0.0;
    const room::Face& face = loop.room.faces[p.face];
    if (summary.lambertian) {
        const auto& path = std::get<::oreth::direct::Path>(e.shape);
        const std::optional<double> f = strip::path_factor(path, p, loop.room, scratch.points);
        if (f) return summary.exitance * *f / p.area;
    }
    // The search box spans both patch and emitter. It fills scratch.ids, which the sight test and
    // the settled flag below read, so it must come first.
    loop.index.relevant(lower(p.min, summary.min), upper(p.max, summary.max), p.face, p.face, scratch.ids);
    const room::Restricted sight(loop.room.outline, loop.room.faces, scratch.ids);
    if (summary.lambertian) {
        // The strip integration gave up: part of the patch is hidden from part of the path.
        const CellContext context{p, face, e, sight};
        const auto [sum, weight] = cell_sum(context, Cell{p.u_min, p.v_min, p.u_max, p.v_max}, 0);
        // The weight is the sampled area on the face; it is zero when no Gauss point landed there,
        // and the patch then counts as dark.
        return weight > 0.0 ? sum / weight : 0.0;
    }
    // With no relevant occluder and a convex outline no shadow edge can cross the patch, so the
    // finer second sampling is skipped.
    return sampled_mean(e, sight, p, face, scratch.points, scratch.ids.empty() && loop.room.outline.convex);
}

// Patches handed to one task; each task keeps one scratch.
constexpr std::size_t kPatchGrain = 8;

}  // namespace

std::pair<double, double> cell_sum(const CellContext& context, const Cell& cell, int depth) {
    const mesh::Patch& p = context.patch;
    const room::Face& face = context.face;
    const auto counts = [&](double u, double v) { return p.full || face.contains(u, v); };
    const auto value = [&](double u, double v) { return context.emitter.oreth(context.sight, face.at(u, v), p.normal); };

    const double uc = (cell.u_min + cell.u_max) / 2.0;
    const double vc = (cell.v_min + cell.v_max) / 2.0;
    const double us[5] = {cell.u_min, cell.u_max, cell.u_min, cell.u_max, uc};
    const double vs[5] = {cell.v_min, cell.v_min, cell.v_max, cell.v_max, vc};
    double vals[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    int k = 0, lit = 0;
    for (int i = 0; i < 5; ++i) {
        // Points off the face keep the value 0 and are left out of k, so k < 5 means the cell
        // crosses the face's edge.
        if (!counts(us[i], vs[i])) continue;
        vals[i] = value(us[i], vs[i]);
        ++k;
        if (vals[i] > 0.0) ++lit;
    }
    const double L = vals[0], R = vals[1], W = vals[2], Q = vals[3];
    bool split = false;
    // A cell whose five points all lie on the face and are all unlit is not split.
    if (depth <= kMaxCellDepth) {
        if (k < 5) {
            split = true;
        } else if (lit > 0 && lit < 5) {
            split = true;
        } else if (lit == 5) {
            const double corners = (L + R + W + Q) / 4.0;
            // With a corner mean of 100, a centre of 106 splits the cell and one of 104 does not.
            split = std::abs(vals[4] - corners) > 0.05 * corners;
        }
    }
    if (split) {
        Cell lo = cell, hi = cell;
        // Halves the axis along which the corners change more, u on a tie. For L, R, W, Q = 10,
        // 30, 12, 32 the change is 40 along u and 4 along v, so u is cut.
        if (std::abs(R - L) + std::abs(Q - W) >= std::abs(W - L) + std::abs(Q - R)) {
            lo.u_max = uc;
            hi.u_min = uc;
        } else {
            lo.v_max = vc;
            hi.v_min = vc;
        }
        const auto a = cell_sum(context, lo, depth + 1);
        const auto b = cell_sum(context, hi, depth + 1);
        return {a.first + b.first, a.second + b.second};
    }
    const double du = cell.u_max - cell.u_min;
    const double dv = cell.v_max - cell.v_min;
    double t = 0.0;
    int j = 0;
    for (double ga : {kG1, kG2}) {
        for (double gb : {kG1, kG2}) {
            const double u = cell.u_min + du * ga;
            const double v = cell.v_min + dv * gb;
            if (!counts(u, v)) continue;
            t += value(u, v);
            ++j;
        }
    }
    if (j == 0) return {0.0, 0.0};
    // Each Gauss point stands for a quarter of the cell. In a 0.2 × 0.1 cell with three points on
    // the face at 100 lx, this gives 1.5 lx·m² over 0.015 m², so the mean stays 100.
    return {du * dv * t * 0.25, du * dv * static_cast<double>(j) * 0.25};
}

std::vector<std::vector<double>> emitters_direct(const mesh::Mesh& mesh, std::span<const Emitter* const> emitters,
                                                 const room::Room& room) {
    const std::size_t n = mesh.patches.size();
    std::vector<Summary> summaries;
    summaries.reserve(emitters.size());
    for (const Emitter* e : emitters) summaries.push_back(summarise(*e));
    // Sized in full before the workers start, so they write entries without ever reallocating.
    std::vector<std::vector<double>> out(emitters.size(), std::vector<double>(n, 0.0));
    if (n == 0 || emitters.empty()) return out;
    const visibility::OccluderIndex index(room);
    const Loop loop{mesh, room, index};
    base::parallel_slices(n, kPatchGrain, [&](std::size_t b, std::size_t e) {
        Scratch scratch;
        for (std::size_t p = b; p < e; ++p)
            for (std::size_t i = 0; i < emitters.size(); ++i)
                out[i][p] = patch_value(loop, mesh.patches[p], *emitters[i], summaries[i], scratch);
    });
    return out;
}

std::vector<double> sum_direct(std::size_t patches, std::span<const std::vector<double>> lists) {
    std::vector<double> out(patches, 0.0);
    for (const std::vector<double>& l : lists) {
        // Bounds both sides: entries beyond `patches` in a longer list are ignored.
        const std::size_t m = std::min(patches, l.size());
        for (std::size_t p = 0; p < m; ++p) out[p] += l[p];
    }
    return out;
}

std::vector<double> patch_direct(const mesh::Mesh& mesh, std::span<const Emitter> emitters, const room::Room& room) {
    std::vector<const Emitter*> refs;
    refs.reserve(emitters.size());
    for (const Emitter& e : emitters) refs.push_back(&e);
    const std::vector<std::vector<double>> each = emitters_direct(mesh, refs, room);
    return sum_direct(mesh.patches.size(), each);
}

}  // namespace oreth::radiosity::direct
