/*
 * Computes the light of one space and turns it into a checked result. solve_space places the
 * receivers, fixes the patch size, checks the limits, then either takes shared geometry from the
 * cache (building it on a miss) or meshes the faces for this space alone. Direct light and
 * reflectances feed the radiosity solve, whose patch values are carried back to the receivers and,
 * through the coarse grid, to the display cells. compute_space runs that, assembles the outcome
 * and rejects it if a checked number is not finite. Patch lists share mesh order and receiver
 * lists share the order of the points, so values are matched by index alone.
 */
#include "results/compute.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/format.h"
#include "base/parallel.h"
#include "radiosity/direct.h"
#include "radiosity/solve.h"
#include "results/assemble.h"
#include "results/display.h"
#include "results/finite.h"
#include "space/model.h"

namespace oreth::results::compute {

using radiosity::patch::Patch;
using room::FaceKind;

// The span borrows from the mesh held by the variant or by the shared geometry, so it is valid
// only while that owner lives. A Cached without geometry yields an empty list.
std::span<const Patch> patch_list(const Patches& p) noexcept {
    if (const Own* own = std::get_if<Own>(&p)) return own->mesh.patches;
    const Cached& c = *std::get_if<Cached>(&p);
    if (!c.geometry) return {};
    return c.geometry->mesh.patches;
}

double patch_size(const geom::Outline& outline, double ceiling, std::optional<double> given) noexcept {
    if (given) return *given;
    const std::vector<geom::P2>& pts = outline.points;
    // Adding to -0.0 leaves the first addend exactly as it is, even a negative zero, which a start
    // from 0.0 would turn positive.
    double perimeter = -0.0;
    for (std::size_t i = 0; i < pts.size(); ++i) perimeter += geom::len(pts[(i + 1) % pts.size()] - pts[i]);
    // Floor, ceiling and wall area are shared out over about 500 square patches. A 5 m by 4 m room
    // 3 m high gives (40 + 54) / 500 = 0.188, so a side of about 0.434 m.
    double s = std::sqrt((2.0 * outline.area + ceiling * perimeter) / 500.0);
    if (s < 0.25) s = 0.25;
    if (s > 5.0) s = 5.0;
    return s;
}

// Counts cells without building the mesh, so that an oversized request can be refused before
// memory is spent on it. On overflow it returns the largest value, which check_patches is bound to
// reject.
std::uint64_t patch_count(const std::vector<room::Face>& faces, double s) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t count = 0;
    for (const room::Face& f : faces) {
        const radiosity::mesh::Grid g = radiosity::mesh::grid(f, s);
        // Fewer than two nodes in a direction enclose no cell, and skipping here also keeps size()
        // - 1 from wrapping. A face with 5 by 4 nodes adds 4 × 3 = 12 cells.
        if (g.u.size() < 2 || g.v.size() < 2) continue;
        std::uint64_t cells = 0;
        if (__builtin_mul_overflow(std::uint64_t{g.u.size() - 1}, std::uint64_t{g.v.size() - 1}, &cells) ||
            __builtin_add_overflow(count, cells, &count))
            return kMax;
    }
    return count;
}

space::Result<base::Unit> check_patches(std::uint64_t count) {
    if (count > kMaxPatches)
        return space::Err{space::InputError::range(
            "settings.patchMm", base::fill("{} patches (at most {}); use larger patches",
                                           {std::to_string(count), std::to_string(kMaxPatches)}))};
    return base::Unit{};
}

space::Result<base::Unit> check_receivers(std::uint64_t receivers, std::uint64_t count) {
    std::uint64_t product = 0;
    // The overflow test comes first, since a wrapped product could look small enough to pass. The
    // limit itself is allowed: 5000 receivers with 5000 patches give exactly 25000000.
    if (__builtin_mul_overflow(receivers, count, &product) || product > kMaxReceiverPatches)
        return space::Err{space::InputError::range(
            "settings.gridMm",
            base::fill("{} points \u00d7 {} patches is too many for interreflections; use a coarser grid",
                       {std::to_string(receivers), std::to_string(count)}))};
    return base::Unit{};
}

// The meaning of k depends on the kind, so it is tested against the list of that kind before use;
// an index past the end falls back to the shared value instead of reading out of bounds.
double face_reflectance(const space::Reflectances& r, FaceKind kind, std::size_t k) noexcept {
    switch (kind) {
        case FaceKind::Floor: return r.floor;
        case FaceKind::Ceiling:
        case FaceKind::Riser:
        case FaceKind::Cove: return r.ceiling;
        // The list may be shorter than the number of walls, and an entry may be empty; both cases
        // use the common wall value.
        case FaceKind::Wall: return k < r.per_wall.size() && r.per_wall[k] ? *r.per_wall[k] : r.walls;
        case FaceKind::Aperture: return 0.0;
        case FaceKind::Furniture: return k < r.furniture_items.size() ? r.furniture_items[k] : r.furniture.value_or(0.0);
        case FaceKind::Solid:
        case FaceKind::Portal: return r.walls;
        case FaceKind::Fixed: return k < r.fixed_items.size() ? r.fixed_items[k] : r.walls;
    }
    return r.walls;
}

std::vector<double> reflectances(const space::SpaceModel& model, std::span<const Patch> patches) {
    std::vector<double> rho(patches.size());
    for (std::size_t i = 0; i < patches.size(); ++i)
        rho[i] = face_reflectance(model.reflectance, patches[i].kind, patches[i].index);
    return rho;
}

std::vector<double> receiver_direct(const space::SpaceModel& model, std::span<const points::Receiver> receivers) {
    std::vector<double> out(receivers.size());
    // Each task writes only its own element of a list sized beforehand, so no lock is needed, and
    // the emitters are summed in one fixed order within a task.
    base::parallel_for(receivers.size(), [&](std::size_t i) {
        const points::Receiver& r = receivers[i];
        double sum = -0.0;
        for (const direct::Emitter& e : model.emitters) sum += e.oreth(model.room, r.point, r.normal);
        out[i] = sum;
    });
    return out;
}

std::vector<std::optional<double>> coarse_reflected(const points::Points& p, std::span<const double> reflected) {
    const display::Display& d = *p.display;
    const points::Points::Counts c = p.counts();
    // The coarse receivers sit behind these four groups. With counts 10, 6, 8 and 0 the first
    // coarse value is at index 24.
    const std::size_t start = c.work_plane + c.floor + c.band + c.activity;
    std::vector<std::optional<double>> coarse(d.coarse.mask.size());
    std::size_t next = start;
    for (std::size_t i = 0; i < coarse.size(); ++i) {
        if (!d.coarse.mask[i]) continue;
        if (next < reflected.size() && next < start + c.coarse) coarse[i] = reflected[next];
        // The position advances for every masked cell, even one that got no value, so that later
        // cells stay paired with their own receivers.
        ++next;
    }
    return coarse;
}

namespace {

// direct + reflected, one value per receiver: where the reflected list is shorter the direct
// light stands alone.
std::vector<double> totals(const std::vector<double>& direct, const std::vector<double>& reflected) {
    std::vector<double> total = direct;
    const std::size_t n = std::min(total.size(), reflected.size());
    for (std::size_t i = 0; i < n; ++i) total[i] = direct[i] + reflected[i];
    return total;
}

// Element by element product, cut to the shorter list. reflected_at uses it to turn the light on
// each patch into the light leaving it.
std::vector<double> times(std::span<const double> a, std::span<const double> b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = a[i] * b[i];
    return out;
}

// The reflected light at the receivers: R (ρ ∘ B), padded with zeros to one value per receiver.
std::vector<double> reflected_at(const radiosity::cache::Geometry& g, std::span<const double> rho,
                                 std::span<const double> b, std::size_t receivers) {
    std::vector<double> out = radiosity::solve::mat_vec(g.receivers, times(rho, b));
    out.resize(receivers, 0.0);
    return out;
}

// Adds direct light computed at each fine cell to reflected light interpolated from the coarse
// grid. The caller must have checked that p.display is set, as it is dereferenced here.
std::vector<double> display_values(const space::SpaceModel& model, const points::Points& p,
                                   const std::vector<double>& reflected) {
    const display::Display& d = *p.display;
    const std::vector<std::optional<double>> coarse = coarse_reflected(p, reflected);
    const std::vector<geom::V3> cells = d.grid.points();
    std::vector<double> out(cells.size());
    base::parallel_for(cells.size(), [&](std::size_t i) {
        const geom::V3& q = cells[i];
        out[i] = display::values(model, q) + display::bilinear(d.coarse, coarse, q.x, q.y);
    });
    return out;
}

}  // namespace

space::Result<Solved> solve_space(const space::SpaceModel& model, radiosity::cache::GeometryCache& cache) {
    auto pts = points::points(model);
    if (!pts) return space::Err{std::move(pts).error()};
    const space::Settings& set = model.settings;
    const room::Room& room = model.room;

    const double s = patch_size(room.outline, room.ceiling, set.patch);
    // The count uses the same faces and size as the mesh built below, and is checked before that
    // work starts.
    const std::uint64_t count = patch_count(room.faces, s);
    if (auto ok = check_patches(count); !ok) return space::Err{std::move(ok).error()};

    Solved out{std::move(pts).value(), {}, {}, {}, Own{}, false};
    // This refers to the list already moved into out; pts has been emptied by the move and must
    // not be read again.
    const std::vector<points::Receiver>& receivers = out.points.receivers;
    const std::size_t n = receivers.size();

    std::shared_ptr<const radiosity::cache::Geometry> geometry;
    if (set.interreflections) {
        // This limit applies only with interreflections, because the other branch builds no
        // receiver factors.
        if (auto ok = check_receivers(n, count); !ok) return space::Err{std::move(ok).error()};
        // The key is made from the room, the receivers and the patch size. It is handed to take
        // along with its hash, and is moved away only when a newly built geometry is inserted.
        std::vector<std::uint64_t> key = radiosity::cache::geometry_key(room, receivers, s);
        const std::uint64_t hash = radiosity::cache::fnv1a(key);
        geometry = cache.take(hash, key);
        if (geometry) {
            out.cache_hit = true;
        } else {
            std::shared_ptr<const radiosity::cache::Geometry> built =
                radiosity::cache::Geometry::build(room, receivers, s, model.emitters);
            // The cache and this solve share ownership of the geometry, so it stays alive here
            // whatever the cache does with its own pointer.
            cache.insert(std::move(key), hash, built);
            geometry = std::move(built);
        }
        out.direct = geometry->direct(model.emitters, room);
        out.patches = Cached{geometry};
    } else {
        Own own{radiosity::mesh::mesh_faces(room.faces, s)};
        // Direct light has to be computed before own is moved into out.patches on the next line.
        out.direct = radiosity::direct::patch_direct(own.mesh, model.emitters, room);
        out.patches = std::move(own);
    }

    const std::vector<double> at_receivers = receiver_direct(model, receivers);
    // The patch list is read from out.patches, so this must follow the branch that fills it.
    out.rho = reflectances(model, patch_list(out.patches));

    Light& light = out.light;
    if (geometry) {
        const radiosity::cache::Geometry& g = *geometry;
        radiosity::solve::Solution sol =
            radiosity::solve::solve(g.factors, out.rho, out.direct, static_cast<std::size_t>(set.max_iterations),
                                    set.tolerance);
        light.patch = std::move(sol.values);
        // This reads light.patch, which must already have received the solution values.
        light.reflected = reflected_at(g, out.rho, light.patch, n);
        light.total = totals(at_receivers, light.reflected);
        light.interreflection = InterreflectionResult{g.mesh.patches.size(), g.mesh.size * 1000.0, sol.iterations,
                                                      sol.residual, sol.converged, g.factors.row_error};
        if (set.maintenance) {
            const space::Maintenance& m = *set.maintenance;
            std::vector<double> rho2(out.rho.size());
            // The second solve starts from the same direct light and changes only the
            // reflectances: 0.5 with a factor of 0.9 becomes 0.45. The lamp factors are multiplied
            // in afterwards by ExactLight::make.
            for (std::size_t i = 0; i < rho2.size(); ++i) rho2[i] = out.rho[i] * m.rsmf;
            const radiosity::solve::Solution second = radiosity::solve::solve(
                g.factors, rho2, out.direct, static_cast<std::size_t>(set.max_iterations), set.tolerance);
            const std::vector<double> reflected2 = reflected_at(g, rho2, second.values, n);
            light.exact = ExactLight::make(m, at_receivers, reflected2, second.values);
        }
    } else {
        // Without interreflections the reflected list is still filled with one zero per receiver,
        // because ExactLight::make stops at the shorter list and would otherwise return no
        // receiver values.
        light.reflected.assign(n, 0.0);
        if (set.maintenance) light.exact = ExactLight::make(*set.maintenance, at_receivers, light.reflected, out.direct);
        light.patch = out.direct;
        light.total = at_receivers;
    }

    // Display values come last, since they interpolate the reflected light found above.
    if (out.points.display) light.display = display_values(model, out.points, light.reflected);
    return out;
}

}  // namespace oreth::results::compute

namespace oreth::results::compute {

space::Result<Computed> compute_space(const space::SpaceModel& model, radiosity::cache::GeometryCache& cache) {
    auto solved = solve_space(model, cache);
    if (!solved) return space::Err{std::move(solved).error()};
    const Solved& s = *solved;
    // The patch span points into solved, which outlives this call.
    SpaceResult result = assemble::assemble(model, s.points, patch_list(s.patches), s.rho, s.direct, s.light);
    // The check runs on the assembled result, so it also covers numbers derived during assembly.
    if (auto ok = finite::check_finite(result); !ok) return space::Err{std::move(ok).error()};
    return Computed{std::move(result), s.cache_hit};
}

}  // namespace oreth::results::compute
