/*
 * Computes the light of a whole floor: solve_floor runs once over all spaces together, then
 * space_result cuts out one space's share at a time, and compute_floor drives both and adds the
 * energy figures. Points and patch sizes come first, because they form the key under which the
 * geometry is looked up or built. Direct light is then summed per luminaire, and the
 * interreflection solve turns it into patch values and exitance. Patch arrays are indexed by
 * floor-wide patch number and receiver arrays by position in one floor-wide list, so each space is
 * reached through its zone's index map and its offset.
 */
#include "floor/compute.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/parallel.h"
#include "floor/direct.h"
#include "floor/energy.h"
#include "floor/geometry.h"
#include "floor/per_light.h"
#include "floor/points.h"
#include "floor/solve.h"
#include "floor/sparse.h"
#include "floor/spec.h"
#include "floor/zones.h"
#include "radiosity/cache.h"
#include "results/assemble.h"
#include "results/compute.h"
#include "results/display.h"
#include "results/exact.h"
#include "results/finite.h"
#include "space/model.h"

namespace oreth::floor::compute {

using radiosity::patch::Patch;
using radiosity::solve::Solution;

// A given size is returned as it stands, even above kMaxDefaultPatch; the cap applies only to the
// default derived from the outline and ceiling.
double patch_size(const geom::Outline& outline, double ceiling, std::optional<double> given) noexcept {
    if (given) return *given;
    return std::min(results::compute::patch_size(outline, ceiling, std::nullopt), kMaxDefaultPatch);
}

namespace {

// Floor patches or receivers summed by one task.
constexpr std::size_t kSumGrain = 4096;

// ρ ∘ B, one value per floor patch.
std::vector<double> exitance_of(std::span<const double> rho, std::span<const double> b) {
    // The shorter input sets the length, so neither span is read past its end. A reflectance of
    // 0.5 and a patch value of 200 give an exitance of 100.
    const std::size_t n = std::min(rho.size(), b.size());
    std::vector<double> out(n);
    for (std::size_t p = 0; p < n; ++p) out[p] = rho[p] * b[p];
    return out;
}

// The interreflection solve of the floor, or the direct light itself when the switch is off.
Solution solve_with(const geometry::FloorGeometry& g, bool on, std::span<const double> rho,
                     const std::vector<double>& e, const space::Settings& set) {
    // With the switch off the result reports zero iterations, zero residual and convergence, so
    // later code reads the direct light through the same fields as a real solution.
    if (!on) return Solution{e, 0, 0.0, true};
    return floor::solve::solve(g.matrix, rho, e, static_cast<std::size_t>(set.max_iterations), set.tolerance);
}

// The reflected light at the receivers of one space: its receiver rows times the exitance,
// one value per receiver (zeros with the switch off).
std::vector<double> reflected_at(const geometry::FloorGeometry& g, std::size_t k, bool on, std::size_t n,
                                 std::span<const double> exitance) {
    std::vector<double> out;
    if (on && k < g.receivers.size()) out = g.receivers[k].mat_vec(exitance);
    // Callers index the result up to n without checking, so a missing or shorter product is padded
    // with zeros.
    out.resize(n, 0.0);
    return out;
}

}  // namespace

// Needs the finished floor solution. It only reads the shared inputs, so spaces do not depend on
// each other's results.
base::InputResult<types::FloorSpace> space_result(const SpaceInputs& in, std::size_t k) {
    const space::SpaceModel& model = in.model.spaces[k];
    const results::points::Points& pts = in.points[k];
    const geometry::FloorGeometry& g = in.geometry;
    const mesh::FloorMesh& fm = g.mesh;
    const std::size_t n = pts.receivers.size();
    // In the floor-wide list a space's own receivers come first and its display cells follow. With
    // offsets 100 and 150 and n = 20, entries 100 to 119 are receivers and 120 to 149 are display
    // cells.
    const std::size_t s = in.offsets[k];

    const std::span<const double> direct = in.receiver_direct.subspan(s, n);
    const std::vector<double> reflected = reflected_at(g, k, in.interreflections, n, in.exitance);
    std::vector<double> total(direct.begin(), direct.end());
    for (std::size_t i = 0; i < n; ++i) total[i] = direct[i] + reflected[i];

    // The space's patches that take part in the floor (a portal's opening has none).
    const mesh::ZoneMesh& zm = fm.zones[k];
    // The two lists run in step: kept has the floor-wide number of a patch, local its number
    // within the zone. A global map of {7, none, 8} gives kept {7, 8} and local {0, 2}.
    std::vector<std::size_t> kept;
    std::vector<std::size_t> local;
    kept.reserve(zm.global.size());
    for (std::size_t l = 0; l < zm.global.size(); ++l)
        if (zm.global[l]) {
            kept.push_back(*zm.global[l]);
            local.push_back(l);
        }
    std::vector<Patch> copied;
    std::span<const Patch> patches = zm.mesh.patches;
    // Patches are copied only when some were dropped; otherwise the span views the zone mesh
    // directly. The vector is declared outside this block because the span must stay valid until
    // assemble has run.
    if (kept.size() != zm.mesh.patches.size()) {
        copied.reserve(kept.size());
        for (const std::size_t l : local) copied.push_back(zm.mesh.patches[l]);
        patches = copied;
    }
    // Picks floor-wide values in the order of kept, so every gathered list lines up with patches
    // entry by entry.
    const auto gather = [&](std::span<const double> v) {
        std::vector<double> out(kept.size());
        for (std::size_t i = 0; i < kept.size(); ++i) out[i] = v[kept[i]];
        return out;
    };
    results::compute::Light light;
    light.patch = gather(in.solution.values);
    const std::vector<double> rho = gather(fm.rho);
    const std::vector<double> e = gather(in.e);
    light.total = std::move(total);
    light.interreflection = in.interreflection;

    // The second solution shares the direct light with the first; only its reflected part and
    // patch values differ.
    if (in.exact) {
        const types::FloorExact& x = *in.exact;
        const std::vector<double> reflected2 = reflected_at(g, k, in.interreflections, n, x.exitance);
        light.exact = results::ExactLight::make(x.factors, direct, reflected2, gather(x.solution.values));
    }

    if (pts.display) {
        const results::display::Display& d = *pts.display;
        // Direct light is taken at each display cell itself, while the reflected part is
        // interpolated from the coarse grid.
        const std::vector<std::optional<double>> coarse = results::compute::coarse_reflected(pts, reflected);
        const std::vector<geom::V3> cells = d.grid.points();
        const std::size_t avail = in.offsets[k + 1] - s - n;
        // The cell count is limited to the entries this space has in the floor-wide list, so the
        // reads below cannot run into the next space's values.
        const std::size_t m = std::min(cells.size(), avail);
        light.display.resize(m);
        base::parallel_for(m, [&](std::size_t j) {
            light.display[j] = in.receiver_direct[s + n + j] +
                               results::display::bilinear(d.coarse, coarse, cells[j].x, cells[j].y);
        });
    }
    light.reflected = reflected;

    results::SpaceResult result = results::assemble::assemble(model, pts, patches, rho, e, light);
    if (auto ok = results::finite::check_finite(result); !ok) return base::Err{std::move(ok).error()};

    types::FloorSpace out{std::move(result), energy::direct_lm(kept, fm.area, in.e, in.own), 0.0};
    // Reflected light entering from other spaces, weighted by patch area. Without matrix rows the
    // figure stays zero.
    if (g.matrix.rows() != 0) {
        double sum = 0.0;
        for (const std::size_t gi : kept) {
            if (gi >= g.matrix.rows()) continue;
            const auto [columns, values] = g.matrix.row(gi);
            double row = 0.0;
            for (std::size_t t = 0; t < columns.size(); ++t) {
                const std::size_t c = columns[t];
                // Columns owned by this space are skipped. For a patch of area 0.5 with an own
                // column 0.2 × 100 and a foreign one 0.1 × 40, the row is 4 and the sum grows by
                // 2.
                if (c < fm.owner.size() && fm.owner[c].first != k && c < in.exitance.size())
                    row += values[t] * in.exitance[c];
            }
            sum += fm.area[gi] * row;
        }
        out.reflected_lm = sum;
    }
    return out;
}

base::InputResult<FloorSolved> solve_floor(const spec::FloorModel& model, geometry::FloorCache& cache) {
    // The code below reads the first space's settings, and compute_floor takes the smallest of the
    // sizes, so at least one space must exist.
    if (model.spaces.empty()) return base::Err{base::InputError::not_found("the floor has no spaces")};
    const std::size_t spaces = model.spaces.size();

    FloorSolved out;
    out.points.reserve(spaces);
    for (const space::SpaceModel& s : model.spaces) {
        auto p = results::points::points(s);
        if (!p) return base::Err{std::move(p).error()};
        out.points.push_back(std::move(p).value());
    }
    const std::vector<results::points::Points>& pts = out.points;
    out.sizes.resize(spaces);
    for (std::size_t k = 0; k < spaces; ++k) {
        const room::Room& room = model.spaces[k].room;
        out.sizes[k] = patch_size(room.outline, room.ceiling, model.spaces[k].settings.patch);
    }
    const std::vector<double>& sizes = out.sizes;
    // One solve covers the floor, so the first space's settings decide the switch, iteration
    // limit, tolerance and maintenance for all spaces.
    const space::Settings& set = model.spaces[0].settings;
    const bool on = set.interreflections;
    out.interreflections = on;

    out.receivers = points::floor_receivers(pts);
    std::vector<std::span<const radiosity::points::Receiver>> slices(spaces);
    for (std::size_t k = 0; k < spaces; ++k) slices[k] = pts[k].receivers;

    std::vector<std::uint64_t> key = geometry::floor_key(model, pts, sizes, on);
    // The hash must be taken before the key is moved into the cache below.
    const std::uint64_t hash = radiosity::cache::fnv1a(key);
    out.geometry = cache.lookup(key, hash);
    out.cache_hit = out.geometry != nullptr;
    if (!out.geometry) {
        auto layout = zones::layout(model);
        if (!layout) return base::Err{std::move(layout).error()};
        // The size limits come before anything is meshed: an oversized floor would not fit
        // in memory.
        std::vector<std::size_t> counts(spaces);
        for (std::size_t k = 0; k < spaces; ++k) counts[k] = pts[k].receivers.size();
        if (auto ok = zones::check_size(*layout, sizes, counts, on); !ok) return base::Err{std::move(ok).error()};
        std::shared_ptr<const geometry::FloorGeometry> built =
            geometry::FloorGeometry::build_from(model, std::move(layout).value(), sizes, slices, on);
        // Reached only after the layout and size checks have passed, so a refused floor leaves no
        // entry behind.
        cache.insert(std::move(key), hash, built);
        out.geometry = std::move(built);
    }
    const geometry::FloorGeometry& g = *out.geometry;
    const zones::Layout& layout = g.layout;
    const std::size_t patches = g.mesh.owner.size();

    // Every luminaire with the ways out of its space; one list of routes per space, shared by
    // its luminaires.
    std::vector<std::vector<direct::Route>> routes(spaces);
    for (std::size_t i = 0; i < spaces; ++i) {
        std::vector<std::vector<zones::Path>> to = zones::paths_from(layout.joins, layout.zones.size(), i);
        // A space gets no route to itself, and spaces that cannot be reached are left out.
        for (std::size_t j = 0; j < to.size() && j < layout.zones.size(); ++j)
            if (j != i && !to[j].empty()) routes[i].push_back(direct::Route{j, std::move(to[j])});
    }
    std::vector<direct::Reach> reaches;
    for (std::size_t i = 0; i < spaces; ++i)
        for (const ::oreth::direct::Emitter& em : model.spaces[i].emitters)
            reaches.push_back(direct::Reach{direct::corners(em), routes[i], &em, i});

    // Direct light, summed luminaire by luminaire in reach order: no luminaire's list outlives
    // its turn beyond what the memo keeps.
    out.e.assign(patches, 0.0);
    // The part of the direct light that comes from luminaires in the patch's own space; every
    // addition to it is also made to out.e.
    out.own.assign(patches, 0.0);
    geometry::per_light(
        g.patch_memo, reaches, [&](const direct::Reach& r) { return direct::patch_direct(model, g, r); },
        [&](std::size_t i, std::span<const double> stored, double s) {
            const std::size_t home = reaches[i].home;
            const std::size_t m = std::min(stored.size(), patches);
            // Each slice writes its own range of patches, so the tasks never touch the same entry.
            base::parallel_slices(m, kSumGrain, [&](std::size_t b, std::size_t end) {
                for (std::size_t p = b; p < end; ++p) {
                    // The stored values are scaled here: 0.2 with a factor of 1000 adds 200.
                    const double v = stored[p] * s;
                    out.e[p] += v;
                    if (g.mesh.owner[p].first == home) out.own[p] += v;
                }
            });
        });
    const std::vector<points::FloorReceiver>& list = out.receivers.list;
    out.receiver_direct.assign(list.size(), 0.0);
    geometry::per_light(
        g.point_memo, reaches, [&](const direct::Reach& r) { return direct::at_points(model, g, list, r); },
        [&](std::size_t, std::span<const double> stored, double s) {
            const std::size_t m = std::min(stored.size(), out.receiver_direct.size());
            base::parallel_slices(m, kSumGrain, [&](std::size_t b, std::size_t end) {
                for (std::size_t r = b; r < end; ++r) out.receiver_direct[r] += stored[r] * s;
            });
        });

    const std::vector<double>& rho = g.mesh.rho;
    out.solution = solve_with(g, on, rho, out.e, set);
    out.exitance = exitance_of(rho, out.solution.values);
    // Maintenance lowers the reflectances, for example 0.5 × 0.9 = 0.45, and light bounces
    // repeatedly, so the first solution cannot simply be scaled. A second solve starts from the
    // same direct light.
    if (set.maintenance) {
        const space::Maintenance& m = *set.maintenance;
        std::vector<double> rho2(rho.size());
        for (std::size_t p = 0; p < rho.size(); ++p) rho2[p] = rho[p] * m.rsmf;
        Solution second = solve_with(g, on, rho2, out.e, set);
        std::vector<double> x2 = exitance_of(rho2, second.values);
        out.exact = types::FloorExact{m, std::move(second), std::move(x2)};
    }
    return out;
}

// Any failure, in the solve, in one space or in the final check, ends the whole computation with
// that error; no partial floor is returned.
base::InputResult<types::FloorComputed> compute_floor(const spec::FloorModel& model, geometry::FloorCache& cache) {
    auto solved = solve_floor(model, cache);
    if (!solved) return base::Err{std::move(solved).error()};
    const FloorSolved& s = *solved;
    const geometry::FloorGeometry& g = *s.geometry;
    const std::size_t patches = g.mesh.owner.size();

    types::FloorComputed out;
    out.cache_hit = s.cache_hit;
    // The patch size is reported in millimetres: 0.25 m becomes 250. With the switch off this
    // result is left unset.
    if (s.interreflections) {
        const double smallest = *std::min_element(s.sizes.begin(), s.sizes.end());
        out.interreflection = results::InterreflectionResult{
            patches, smallest * 1000.0, s.solution.iterations, s.solution.residual, s.solution.converged, g.row_error};
    }
    // Filled by position, and neighbours such as s.e and s.own have the same type, so a swapped
    // pair would still compile. The spans view the solved floor, which must outlive this.
    const SpaceInputs in{model,       s.points,   g,          s.receiver_direct,   s.receivers.offsets,
                         s.e,         s.own,      s.solution, s.exitance,          out.interreflection,
                         s.exact,     s.interreflections};
    out.spaces.reserve(model.spaces.size());
    for (std::size_t k = 0; k < model.spaces.size(); ++k) {
        auto space = space_result(in, k);
        if (!space) return base::Err{std::move(space).error()};
        out.spaces.push_back(std::move(space).value());
    }

    std::vector<room::FaceKind> kinds(patches);
    for (std::size_t p = 0; p < patches; ++p) kinds[p] = g.mesh.patch(p).kind;
    out.energy = energy::floor_energy(model.spaces, kinds, g.mesh.area, g.mesh.rho, s.e, s.solution.values);
    out.reveal_patches = energy::reveal_patches(kinds);
    // Comes last because it examines the filled result, including the spaces and energy figures
    // set above.
    if (auto ok = energy::check_figures(out); !ok) return base::Err{std::move(ok).error()};
    return out;
}

}  // namespace oreth::floor::compute
