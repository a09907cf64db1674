#include "floor/pairs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <tbb/enumerable_thread_specific.h>

#include "base/parallel.h"
#include "floor/cull.h"
#include "floor/facing.h"
#include "radiosity/formfactor.h"
#include "radiosity/pair.h"
#include "radiosity/patch.h"
#include "radiosity/visibility.h"

namespace oreth::floor::pairs {

bool through(std::span<const mouth::MouthGeo> mouths, std::span<const zones::Path> paths, std::span<const V3> a,
             std::span<const V3> b) noexcept {
    for (const zones::Path& path : paths) {
        bool open = true;
        for (std::size_t m : path) {
            if (m >= mouths.size() || !mouths[m].passes(a, b)) {
                open = false;
                break;
            }
        }
        if (open) return true;
    }
    return false;
}

namespace {

using radiosity::patch::Patch;

/// True when some corner of `poly` lies more than 1e-9 m in front of the plane through c with
/// normal n.
bool any_in_front(const std::vector<V3>& poly, const V3& c, const V3& n) noexcept {
    for (const V3& v : poly)
        if (geom::dot(n, v - c) > 1e-9) return true;
    return false;
}

/// The factor from the point x (normal n) to l's polygon less those to its holes, never negative.
double point_factor(const V3& x, const V3& n, const Patch& l, std::vector<V3>& clip) {
    double f = radiosity::formfactor::point_to_polygon(x, n, l.polygon, clip);
    for (const std::vector<V3>& h : l.holes) f -= radiosity::formfactor::point_to_polygon(x, n, h, clip);
    return std::max(f, 0.0);
}

/// Floor patch indices of a zone's patches that have one, in local order.
std::vector<std::size_t> floor_indices(const mesh::ZoneMesh& zm) {
    std::vector<std::size_t> out;
    for (const std::optional<std::size_t>& g : zm.global)
        if (g) out.push_back(*g);
    return out;
}

/// The raw exchanges inside space zone `s`: per floor patch i of the zone, its entries (j, G)
/// with j > i, in local order, from the single-space pair exchange over the zone's own mesh and
/// room. Patches without a floor index are never paired.
std::vector<std::vector<sparse::Entry>> own_exchanges(const room::Room& room, const mesh::ZoneMesh& zm) {
    const radiosity::mesh::Mesh& m = zm.mesh;
    std::vector<std::size_t> locals;
    for (std::size_t k = 0; k < zm.global.size(); ++k)
        if (zm.global[k]) locals.push_back(k);
    std::vector<std::vector<sparse::Entry>> out(locals.size());
    if (locals.size() < 2) return out;
    const radiosity::visibility::PlanWalls walls(room.outline, m);
    const std::optional<radiosity::visibility::SiteTable> table =
        radiosity::visibility::site_visibility(room.outline, m.sites, walls);
    const radiosity::visibility::OccluderIndex index(room);
    const radiosity::pair::Context ctx{m, room, table ? &*table : nullptr, index, walls};
    tbb::enumerable_thread_specific<radiosity::pair::Scratch> scratch;
    base::parallel_for(locals.size(), [&](std::size_t a) {
        radiosity::pair::Scratch& s = scratch.local();
        const std::size_t i = locals[a];
        std::vector<sparse::Entry>& row = out[a];
        for (std::size_t b = a + 1; b < locals.size(); ++b) {
            const std::size_t j = locals[b];
            const double g = radiosity::pair::exchange(ctx, i, j, s);
            if (g != 0.0) row.emplace_back(static_cast<std::uint32_t>(*zm.global[j]), g);
        }
        row.shrink_to_fit();
    });
    return out;
}

}  // namespace

std::optional<double> pair_factor(const world::World& world, const mesh::FloorMesh& mesh,
                                  std::span<const zones::Zone> zones, std::size_t i, std::size_t j,
                                  Scratch& scratch) {
    const Patch& pi = mesh.patch(i);
    const Patch& pj = mesh.patch(j);
    if (!any_in_front(pj.polygon, pi.centroid, pi.normal)) return std::nullopt;
    if (!any_in_front(pi.polygon, pj.centroid, pj.normal)) return std::nullopt;
    const bool j_sampled = pj.area < pi.area;
    const std::size_t si = j_sampled ? j : i;
    const Patch& s = j_sampled ? pj : pi;
    const Patch& l = j_sampled ? pi : pj;
    const double d = std::fmax(geom::len(l.centroid - s.centroid), 1e-9);
    const std::size_t nu = radiosity::pair::sample_count(s.u_max - s.u_min, d);
    const std::size_t nv = radiosity::pair::sample_count(s.v_max - s.v_min, d);
    const room::Face& face = zones[mesh.owner[si].first].faces[s.face];
    radiosity::patch::samples(s, nu, nv, face, scratch.samples);
    if (scratch.samples.empty()) return std::nullopt;
    const double count = static_cast<double>(std::max<std::size_t>(l.samples.size(), 1));
    double sum = 0.0;
    for (const V3& x : scratch.samples) {
        double f = point_factor(x, s.normal, l, scratch.clip);
        if (f > 0.0) {
            const V3 from = x + s.normal * 1e-6;
            std::size_t open = 0;
            for (const V3& q : l.samples)
                if (!world.blocked(from, q)) ++open;
            f = f * static_cast<double>(open) / count;
        }
        sum += f;
    }
    return s.area * sum / static_cast<double>(scratch.samples.size());
}

std::vector<Pair> zone_pairs(const zones::Layout& layout, const mesh::FloorMesh& mesh, std::size_t a, std::size_t b,
                             std::span<const zones::Path> paths) {
    const mesh::ZoneMesh& za = mesh.zones[a];
    const std::vector<std::size_t> sources = floor_indices(za);
    std::optional<cull::ZoneFaces> faces;
    std::vector<std::vector<facing::Run>> runs;
    if (a != b) {
        faces = cull::zone_faces(layout.zones, mesh.zones, b);
        runs = facing::runs(layout.zones[b], mesh.zones[b].mesh, *faces);
    }
    std::vector<std::vector<Pair>> found(sources.size());
    tbb::enumerable_thread_specific<Scratch> scratch;
    base::parallel_for(sources.size(), [&](std::size_t k) {
        Scratch& s = scratch.local();
        const std::size_t i = sources[k];
        std::vector<Pair>& out = found[k];
        const auto keep = [&](std::size_t j) {
            const std::optional<double> g = pair_factor(layout.world, mesh, layout.zones, i, j, s);
            if (g && *g > 0.0) out.push_back(Pair{i, j, *g});
        };
        if (a == b) {
            const std::size_t face = mesh.patch(i).face;
            for (std::size_t m = k + 1; m < sources.size(); ++m)
                if (mesh.patch(sources[m]).face != face) keep(sources[m]);
        } else {
            // The partners `cull::reachable` yields, less those the facing test of `pair_factor`
            // would refuse, which are dropped before their mouths are tested: first whole
            // faces of b behind the source's plane or with the source behind theirs, then
            // single patches.
            const Patch& pi = mesh.patch(i);
            const std::vector<room::Face>& bfaces = layout.zones[b].faces;
            const auto face_ok = [&](std::size_t f) {
                constexpr double margin = 1e-9 - facing::kFaceSlack;
                return facing::highest(faces->outlines[f], pi.centroid, pi.normal) > margin &&
                       facing::highest(pi.polygon, bfaces[f].origin, bfaces[f].normal) > margin;
            };
            const auto patch_ok = [&](const cull::Slot& slot) {
                const Patch& pj = mesh.zones[b].mesh.patches[slot.local];
                return any_in_front(pj.polygon, pi.centroid, pi.normal) && any_in_front(pi.polygon, pj.centroid, pj.normal);
            };
            facing::reachable_where(layout, mesh, b, *faces, runs, paths, pi.polygon, face_ok, patch_ok,
                                    [&](const cull::Slot& slot) { keep(slot.global); });
        }
    });
    std::size_t total = 0;
    for (const std::vector<Pair>& f : found) total += f.size();
    std::vector<Pair> out;
    out.reserve(total);
    for (std::vector<Pair>& f : found) {
        out.insert(out.end(), f.begin(), f.end());
        std::vector<Pair>().swap(f);
    }
    return out;
}

Factors factors(const spec::FloorModel& model, const zones::Layout& layout, const mesh::FloorMesh& mesh) {
    const std::size_t n = mesh.owner.size();
    const std::vector<double>& area = mesh.area;
    sparse::Rows upper(n);
    std::vector<double> sums(n, 0.0);

    // Inside each space, one zone at a time. Row i's sum runs over its partners in floor order,
    // F_ij = G/A_i for all of them: first the partners before i (entered by their own rows, in
    // row order), then those after it; the stored value is (A_i·F_ij + A_j·F_ji)/2.
    for (std::size_t z = 0; z < layout.zones.size(); ++z) {
        const zones::Zone& zone = layout.zones[z];
        if (!zone.source.is_space() || zone.source.index >= model.spaces.size()) continue;
        std::vector<std::vector<sparse::Entry>> own = own_exchanges(model.spaces[zone.source.index].room, mesh.zones[z]);
        const std::vector<std::size_t> rows = floor_indices(mesh.zones[z]);
        for (std::size_t a = 0; a < rows.size(); ++a)
            for (const sparse::Entry& e : own[a]) sums[e.first] += e.second / area[e.first];
        base::parallel_for(rows.size(), [&](std::size_t a) {
            const std::size_t i = rows[a];
            const double ai = area[i];
            double sum = sums[i];
            std::vector<sparse::Entry>& row = own[a];
            std::size_t kept = 0;
            for (const sparse::Entry& e : row) {
                const double aj = area[e.first];
                const double fij = e.second / ai;
                const double fji = e.second / aj;
                sum += fij;
                if (fij > 0.0 || fji > 0.0) row[kept++] = sparse::Entry{e.first, (ai * fij + aj * fji) * 0.5};
            }
            row.resize(kept);
            sums[i] = sum;
        });
        for (std::size_t a = 0; a < rows.size(); ++a) upper[rows[a]] = std::move(own[a]);
    }

    // Across zones and inside passages, in zone order; every pair has j > i.
    const std::size_t zone_count = layout.zones.size();
    for (std::size_t a = 0; a < zone_count; ++a) {
        std::vector<std::vector<zones::Path>> to;
        const auto enter = [&](const std::vector<Pair>& pairs) {
            for (const Pair& p : pairs) {
                upper[p.i].emplace_back(static_cast<std::uint32_t>(p.j), p.g);
                sums[p.i] += p.g / area[p.i];
                sums[p.j] += p.g / area[p.j];
            }
        };
        if (layout.zones[a].source.is_portal()) enter(zone_pairs(layout, mesh, a, a, {}));
        if (a + 1 < zone_count) to = zones::paths_from(layout.joins, zone_count, a);
        for (std::size_t b = a + 1; b < zone_count; ++b)
            if (b < to.size() && !to[b].empty()) enter(zone_pairs(layout, mesh, a, b, to[b]));
    }

    Factors out;
    double err = 0.0;
    for (const double s : sums) err = std::fmax(err, std::fabs(s - 1.0));
    out.row_error = err;
    out.sums = std::move(sums);
    out.matrix = sparse::Sparse::from_upper(std::move(upper));
    return out;
}

}  // namespace oreth::floor::pairs
