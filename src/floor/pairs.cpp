#include "floor/pairs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <tbb/enumerable_thread_specific.h>

#include "base/bulk.h"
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

bool through(std::span<const mouth::MouthGeo> mouths, std::span<const mouth::Measured> measured,
             std::span<const zones::Path> paths, std::span<const V3> b) noexcept {
    for (const zones::Path& path : paths) {
        bool open = true;
        for (std::size_t m : path) {
            if (m >= mouths.size() || m >= measured.size() || !mouths[m].passes(measured[m], b)) {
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

using radiosity::pair::any_in_front;
using radiosity::pair::point_factor;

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
        row.reserve(locals.size() - a - 1);
        for (std::size_t b = a + 1; b < locals.size(); ++b) {
            const std::size_t j = locals[b];
            const double g = radiosity::pair::exchange(ctx, i, j, s);
            if (g != 0.0) row.emplace_back(static_cast<std::uint32_t>(*zm.global[j]), g);
        }
    });
    return out;
}

}  // namespace

namespace {

/// `pair_factor` with the sight set up by `set_sight(from, to, l)` on first need, l the floor
/// index of the patch whose sample points `to` are.
template <class SetSight>
std::optional<double> factor_with(const mesh::FloorMesh& mesh, std::span<const zones::Zone> zones, std::size_t i,
                                  std::size_t j, Scratch& scratch, SetSight set_sight) {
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
    // Sight by the faces that can block a segment between the two patches' points, set up at
    // the first sample that needs it; it answers as `world.blocked` would.
    scratch.from.clear();
    for (const V3& x : scratch.samples) scratch.from.push_back(x + s.normal * 1e-6);
    bool sight_set = false;
    double sum = 0.0;
    for (std::size_t a = 0; a < scratch.samples.size(); ++a) {
        double f = point_factor(scratch.samples[a], s.normal, l, scratch.clip);
        if (f > 0.0) {
            if (!sight_set) {
                set_sight(std::span<const V3>(scratch.from), std::span<const V3>(l.samples), j_sampled ? i : j);
                sight_set = true;
            }
            std::size_t open = 0;
            for (std::size_t b = 0; b < l.samples.size(); ++b)
                if (!scratch.sight.blocked(a, b)) ++open;
            f = f * static_cast<double>(open) / count;
        }
        sum += f;
    }
    return s.area * sum / static_cast<double>(scratch.samples.size());
}

}  // namespace

std::optional<double> pair_factor(const world::World& world, const mesh::FloorMesh& mesh,
                                  std::span<const zones::Zone> zones, std::size_t i, std::size_t j,
                                  Scratch& scratch) {
    return factor_with(mesh, zones, i, j, scratch, [&](std::span<const V3> from, std::span<const V3> to, std::size_t) {
        scratch.sight.reset(world, from, to);
    });
}

std::optional<double> pair_factor(std::span<const sight::Blocker> blocking, const mesh::FloorMesh& mesh,
                                  std::span<const zones::Zone> zones, std::size_t i, std::size_t j,
                                  Scratch& scratch) {
    return factor_with(mesh, zones, i, j, scratch, [&](std::span<const V3> from, std::span<const V3> to, std::size_t) {
        scratch.sight.reset(blocking, from, to);
    });
}

std::vector<V3> hull_points(const zones::Zone& zone, const mesh::ZoneMesh& zm) {
    struct Span {
        double u0 = 1e300, v0 = 1e300, u1 = -1e300, v1 = -1e300;
        std::vector<V3> normals;
    };
    std::vector<Span> spans(zone.faces.size());
    const std::size_t n = std::min(zm.mesh.patches.size(), zm.global.size());
    for (std::size_t k = 0; k < n; ++k) {
        if (!zm.global[k]) continue;
        const Patch& p = zm.mesh.patches[k];
        if (p.face >= spans.size()) continue;
        Span& sp = spans[p.face];
        sp.u0 = std::min(sp.u0, p.u_min);
        sp.v0 = std::min(sp.v0, p.v_min);
        sp.u1 = std::max(sp.u1, p.u_max);
        sp.v1 = std::max(sp.v1, p.v_max);
        if (std::find(sp.normals.begin(), sp.normals.end(), p.normal) == sp.normals.end()) sp.normals.push_back(p.normal);
    }
    std::vector<V3> out;
    for (std::size_t f = 0; f < spans.size(); ++f) {
        const Span& sp = spans[f];
        if (sp.normals.empty()) continue;
        const room::Face& face = zone.faces[f];
        for (const V3& c : {face.at(sp.u0, sp.v0), face.at(sp.u1, sp.v0), face.at(sp.u1, sp.v1), face.at(sp.u0, sp.v1)}) {
            out.push_back(c);
            for (const V3& nrm : sp.normals) out.push_back(c + nrm * 1e-6);
        }
    }
    return out;
}

std::vector<Pair> zone_pairs(const zones::Layout& layout, const mesh::FloorMesh& mesh, std::size_t a, std::size_t b,
                             std::span<const zones::Path> paths) {
    const mesh::ZoneMesh& za = mesh.zones[a];
    const std::vector<std::size_t> sources = floor_indices(za);
    std::optional<cull::ZoneFaces> faces;
    std::vector<std::vector<facing::Run>> runs;
    facing::Targets targets;
    if (a != b) {
        faces = cull::zone_faces(layout.zones, mesh.zones, b);
        runs = facing::runs(layout.zones[b], mesh.zones[b].mesh, *faces);
        targets = facing::targets(layout, mesh, b, *faces, runs, paths);
    }
    const std::vector<sight::Blocker> blocking =
        sight::between(layout.world, hull_points(layout.zones[a], za), hull_points(layout.zones[b], mesh.zones[b]));
    // The sample points of every patch of both zones measured once against the blockers.
    std::vector<std::size_t> set_of(mesh.owner.size(), 0);
    std::vector<std::span<const V3>> sets;
    for (const std::size_t z : a == b ? std::vector<std::size_t>{a} : std::vector<std::size_t>{a, b}) {
        for (const std::size_t g : floor_indices(mesh.zones[z])) {
            set_of[g] = sets.size();
            sets.emplace_back(mesh.patch(g).samples);
        }
    }
    const sight::Table table(blocking, std::move(sets));
    std::vector<std::vector<Pair>> found(sources.size());
    tbb::enumerable_thread_specific<Scratch> scratch;
    base::parallel_for(sources.size(), [&](std::size_t k) {
        Scratch& s = scratch.local();
        const std::size_t i = sources[k];
        std::vector<Pair>& out = found[k];
        const auto keep = [&](std::size_t j) {
            const std::optional<double> g =
                factor_with(mesh, layout.zones, i, j, s, [&](std::span<const V3> from, std::span<const V3>, std::size_t l) {
                    s.sight.reset(blocking, from, table, set_of[l]);
                });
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
            facing::reachable_where(layout, mesh, b, *faces, runs, targets, paths, pi.polygon, face_ok, patch_ok,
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

namespace {

/// Sorts a row by column (stable) and sums entries of equal column in their order.
void merge_row(std::vector<sparse::Entry>& row) {
    std::stable_sort(row.begin(), row.end(),
                     [](const sparse::Entry& a, const sparse::Entry& b) { return a.first < b.first; });
    std::size_t kept = 0;
    for (std::size_t k = 0; k < row.size(); ++k) {
        if (kept > 0 && row[kept - 1].first == row[k].first) row[kept - 1].second += row[k].second;
        else row[kept++] = row[k];
    }
    row.resize(kept);
}

/// Merges a row's entries across zones (column order) with its own entries by column, equal
/// columns summed with the first value first, into `put(column, value)`; returns the length. The
/// own entries are the kept mirrored ones (kc, kv over [b, e)) followed by `own`, in column order
/// together.
template <class Put>
std::size_t merge_own(const std::vector<sparse::Entry>& cross, const base::BulkVector<std::uint32_t>& kc,
                      const base::BulkVector<double>& kv, std::size_t b, std::size_t e,
                      const std::vector<sparse::Entry>& own, Put put) {
    // The own entries as one column-sorted list without copying: the mirrored part, then `own`.
    std::size_t x = 0, y = b, z = 0, n = 0;
    const auto own_left = [&] { return y < e || z < own.size(); };
    const auto own_col = [&] { return y < e ? kc[y] : own[z].first; };
    const auto own_val = [&] { return y < e ? kv[y] : own[z].second; };
    const auto own_next = [&] {
        if (y < e) ++y;
        else ++z;
    };
    while (x < cross.size() || own_left()) {
        if (!own_left() || (x < cross.size() && cross[x].first < own_col())) {
            put(cross[x].first, cross[x].second);
            ++x;
        } else if (x == cross.size() || own_col() < cross[x].first) {
            put(own_col(), own_val());
            own_next();
        } else {
            put(cross[x].first, cross[x].second + own_val());
            ++x;
            own_next();
        }
        ++n;
    }
    return n;
}

}  // namespace

Factors factors(const spec::FloorModel& model, const zones::Layout& layout, const mesh::FloorMesh& mesh) {
    const std::size_t n = mesh.owner.size();
    const std::vector<double>& area = mesh.area;
    std::vector<double> sums(n, 0.0);

    // Across zones and inside passages first, in zone order, each pair entered in both rows in
    // pair order; every pair has j > i. The pairs' share of the row sums is added after the
    // space's own share, row by row below, in the same order.
    std::vector<std::vector<sparse::Entry>> cross(n);
    std::size_t cross_entries = 0;
    const std::size_t zone_count = layout.zones.size();
    for (std::size_t a = 0; a < zone_count; ++a) {
        const auto enter = [&](const std::vector<Pair>& pairs) {
            for (const Pair& p : pairs) {
                cross[p.i].emplace_back(static_cast<std::uint32_t>(p.j), p.g);
                cross[p.j].emplace_back(static_cast<std::uint32_t>(p.i), p.g);
            }
            cross_entries += 2 * pairs.size();
        };
        if (layout.zones[a].source.is_portal()) enter(zone_pairs(layout, mesh, a, a, {}));
        if (a + 1 >= zone_count) continue;
        const std::vector<std::vector<zones::Path>> to = zones::paths_from(layout.joins, zone_count, a);
        for (std::size_t b = a + 1; b < zone_count; ++b)
            if (b < to.size() && !to[b].empty()) enter(zone_pairs(layout, mesh, a, b, to[b]));
    }

    std::size_t capacity = cross_entries;
    for (const mesh::ZoneMesh& zm : mesh.zones) {
        std::size_t m = 0;
        for (const std::optional<std::size_t>& g : zm.global) m += g ? 1 : 0;
        capacity += m * (m > 0 ? m - 1 : 0);
    }
    // Written in row order; the lists are reserved once and their pages first touched by the
    // workers that fill them.
    sparse::Sparse out;
    out.starts.reserve(n + 1);
    out.starts.push_back(0);
    out.columns.reserve(capacity);
    out.values.reserve(capacity);

    // Zone by zone in floor order (a zone's floor patches are consecutive), holding one space's
    // exchanges at a time. Row i's own sum runs over its partners in floor order, F_ij = G/A_i for
    // all of them: first the partners before i (entered by their own rows, in row order), then
    // those after it; the stored value is (A_i·F_ij + A_j·F_ji)/2.
    for (std::size_t z = 0; z < zone_count; ++z) {
        const zones::Zone& zone = layout.zones[z];
        const std::vector<std::size_t> rows = floor_indices(mesh.zones[z]);
        if (rows.empty()) continue;
        const std::size_t first = rows.front();
        std::vector<std::vector<sparse::Entry>> own(rows.size());
        if (zone.source.is_space() && zone.source.index < model.spaces.size())
            own = own_exchanges(model.spaces[zone.source.index].room, mesh.zones[z]);
        // The mirrored (lower) entries of every row, in row order of their sources, gathered in
        // blocks of rows: each block scans the sources before it for the columns it holds.
        constexpr std::size_t kBlock = 64;
        const std::size_t blocks = (rows.size() + kBlock - 1) / kBlock;
        const auto each_mirrored = [&](std::size_t block, auto use) {
            const std::size_t b0 = block * kBlock;
            const std::size_t b1 = std::min(rows.size(), b0 + kBlock);
            const auto below = [](const sparse::Entry& e, std::uint32_t c) { return e.first < c; };
            for (std::size_t a = 0; a + 1 < b1; ++a) {
                const std::vector<sparse::Entry>& row = own[a];
                auto it = std::lower_bound(row.begin(), row.end(), static_cast<std::uint32_t>(first + b0), below);
                for (; it != row.end() && it->first < first + b1; ++it) use(it->first - first, rows[a], it->second);
            }
        };
        std::vector<std::size_t> lower_start(rows.size() + 1, 0);
        base::parallel_for(blocks, [&](std::size_t block) {
            each_mirrored(block, [&](std::size_t b, std::size_t, double) { ++lower_start[b + 1]; });
        });
        for (std::size_t a = 0; a < rows.size(); ++a) lower_start[a + 1] += lower_start[a];
        base::BulkVector<std::uint32_t> lower_col(lower_start.back());
        base::BulkVector<double> lower_g(lower_start.back());
        base::parallel_for(blocks, [&](std::size_t block) {
            std::vector<std::size_t> next(lower_start.begin() + static_cast<std::ptrdiff_t>(block * kBlock),
                                          lower_start.begin() +
                                              static_cast<std::ptrdiff_t>(std::min(rows.size(), (block + 1) * kBlock)));
            each_mirrored(block, [&](std::size_t b, std::size_t source, double g) {
                const std::size_t at = next[b - block * kBlock]++;
                lower_col[at] = static_cast<std::uint32_t>(source);
                lower_g[at] = g;
            });
        });
        // Sums, stored values and lengths, row by row. A mirrored entry that neither factor keeps
        // is left out, the kept ones moved to the front of the row's range.
        std::vector<std::size_t> kept_end(rows.size());
        std::vector<std::size_t> length(rows.size());
        base::parallel_for(rows.size(), [&](std::size_t a) {
            const std::size_t i = rows[a];
            const double ai = area[i];
            double sum = sums[i];
            std::size_t at = lower_start[a];
            for (std::size_t k = lower_start[a]; k < lower_start[a + 1]; ++k) {
                const std::uint32_t c = lower_col[k];
                const double aj = area[c];
                const double fij = lower_g[k] / ai;
                const double fji = lower_g[k] / aj;
                sum += fij;
                if (!(fij > 0.0 || fji > 0.0)) continue;
                lower_col[at] = c;
                lower_g[at] = (ai * fij + aj * fji) * 0.5;
                ++at;
            }
            kept_end[a] = at;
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
            for (const sparse::Entry& e : cross[i]) sum += e.second / ai;
            sums[i] = sum;
            merge_row(cross[i]);
            length[a] = merge_own(cross[i], lower_col, lower_g, lower_start[a], at, own[a], [](std::uint32_t, double) {});
        });
        // Each row into its place: its own entries (mirrored ones first, all in column order)
        // merged with its entries across zones.
        const std::size_t base_at = out.columns.size();
        std::vector<std::size_t> place(rows.size() + 1, base_at);
        for (std::size_t a = 0; a < rows.size(); ++a) place[a + 1] = place[a] + length[a];
        out.columns.resize(place.back());
        out.values.resize(place.back());
        std::vector<std::size_t> bounds(rows.size(), 0);
        base::parallel_for(rows.size(), [&](std::size_t a) {
            std::size_t at = place[a];
            std::size_t top = 0;
            merge_own(cross[rows[a]], lower_col, lower_g, lower_start[a], kept_end[a], own[a],
                      [&](std::uint32_t c, double v) {
                          out.columns[at] = c;
                          out.values[at] = v;
                          ++at;
                          top = std::max<std::size_t>(top, std::size_t{c} + 1);
                      });
            bounds[a] = top;
            std::vector<sparse::Entry>().swap(own[a]);
            std::vector<sparse::Entry>().swap(cross[rows[a]]);
        });
        base::BulkVector<double>().swap(lower_g);
        base::BulkVector<std::uint32_t>().swap(lower_col);
        for (std::size_t a = 0; a < rows.size(); ++a) {
            out.starts.push_back(place[a + 1]);
            out.bound = std::max(out.bound, bounds[a]);
        }
    }

    Factors f;
    double err = 0.0;
    for (const double s : sums) err = std::fmax(err, std::fabs(s - 1.0));
    f.row_error = err;
    f.sums = std::move(sums);
    f.matrix = std::move(out);
    return f;
}

}  // namespace oreth::floor::pairs
