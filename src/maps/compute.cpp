#include "maps/compute.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <variant>

#include "base/parallel.h"
#include "maps/indirect.h"
#include "results/assemble.h"
#include "results/compute.h"
#include "results/finite.h"
#include "results/stats.h"
#include "room/occlude.h"
#include "space/model.h"

namespace oreth::maps {

namespace {

using room::FaceKind;

// Samples per parallel task: enough sight tests to outweigh the task overhead.
constexpr std::size_t kSampleGrain = 64;
constexpr std::size_t kNoFace = std::numeric_limits<std::size_t>::max();
// Margin of the run boxes over the emitter's samples and the texel points, m.
constexpr double kSlack = 1e-6;

double elapsed_ms(std::chrono::steady_clock::time_point start) {
    const auto d = std::chrono::steady_clock::now() - start;
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(d);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(d - secs);
    return (static_cast<double>(nanos.count()) / 1e9 + static_cast<double>(secs.count())) * 1000.0;
}

const char* kind_name(FaceKind k) noexcept {
    switch (k) {
        case FaceKind::Floor: return "floor";
        case FaceKind::Ceiling: return "ceiling";
        case FaceKind::Wall: return "wall";
        case FaceKind::Riser: return "riser";
        case FaceKind::Cove: return "cove";
        case FaceKind::Aperture: return "aperture";
        case FaceKind::Furniture: return "furniture";
        case FaceKind::Solid: return "wall";
        case FaceKind::Fixed: return "fixed";
        case FaceKind::Portal: return "wall";
    }
    return "wall";
}

const radiosity::mesh::Mesh& mesh_of(const results::compute::Patches& p) {
    if (const auto* own = std::get_if<results::compute::Own>(&p)) return own->mesh;
    return std::get<results::compute::Cached>(p).geometry->mesh;
}

V3 mm(const V3& p) { return {p.x * 1000.0, p.y * 1000.0, p.z * 1000.0}; }
P2 mm(const P2& p) { return {p.x * 1000.0, p.y * 1000.0}; }

std::vector<P2> mm(const std::vector<P2>& ring) {
    std::vector<P2> out;
    out.reserve(ring.size());
    for (const P2& p : ring) out.push_back(mm(p));
    return out;
}

SurfaceMap surface(const space::SpaceModel& model, const indirect::Gatherer& gather, std::span<const double> exitance,
                   double base, std::size_t index) {
    const room::Room& room = model.room;
    const room::Face& face = room.faces[index];
    SurfaceMap s;
    s.face = index;
    s.kind = kind_name(face.kind);
    switch (face.kind) {
        case FaceKind::Wall:
        case FaceKind::Aperture: s.wall = face.index; break;
        case FaceKind::Furniture: s.furniture = face.index; break;
        case FaceKind::Solid:
            if (face.index < room.solids.size()) s.obstacle = room.solids[face.index].source;
            break;
        default: break;
    }
    s.reflectance = face_reflectance(model, face);
    s.origin = mm(face.origin);
    s.u = face.u;
    s.v = face.v;
    s.normal = face.normal;
    s.outline = mm(face.outline);
    s.holes.reserve(face.holes.size());
    for (const auto& hole : face.holes) s.holes.push_back(mm(hole));

    // An empty outline has no box to lay a grid over; it is listed like an aperture.
    if (face.outline.empty()) return s;
    const TexelGrid g = TexelGrid::direct(face, base);
    s.corner = mm(g.origin);
    s.texel = mm(g.cell);
    if (face.kind == FaceKind::Aperture) return s;
    s.nu = g.nu;
    s.nv = g.nv;

    const std::vector<Sample> samples = g.samples(face);
    std::vector<double> direct = face_direct(model, index, samples);
    const std::vector<double> reflected = indirect::reflected(gather, index, g, exitance);
    const std::size_t n = std::min(direct.size(), reflected.size());
    s.initial.resize(n);
    for (std::size_t i = 0; i < n; ++i) s.initial[i] = direct[i] + reflected[i];

    const double mf = model.settings.maintenance_factor;
    std::vector<double> inside;
    const std::size_t m = std::min(samples.size(), s.initial.size());
    for (std::size_t i = 0; i < m; ++i)
        if (samples[i].inside) inside.push_back(s.initial[i]);
    s.stats = results::stats::series(inside, mf);
    s.maintained.resize(s.initial.size());
    for (std::size_t i = 0; i < s.initial.size(); ++i) s.maintained[i] = s.initial[i] * mf;
    return s;
}

// A face that may block light between an emitter and one texel point, with the point's signed
// distance from its plane (normal·(P − origin), as the face's crossing test works it out).
struct Near {
    const room::Face* face;
    double dq;
};

// The sight test of `room::Restricted` from an emitter's sample points to one texel point P,
// over the faces left after dropping those that cannot block any segment from the emitter to P:
// P in the face's plane band, or P on the side of the plane where every sample lies, or the
// face's box clear of the box joining P and the emitter's. Any other end point is tested
// through `full`, the test over the whole list, which the run's texels share.
class TexelSight {
public:
    TexelSight(const geom::Outline& outline, const room::Restricted& full, const V3& p,
               std::span<const Near> near) noexcept
        : outline_(&outline), full_(&full), p_(p), near_(near) {}

    [[nodiscard]] bool visible(const V3& x, const V3& q) const noexcept {
        if (!(q.x == p_.x && q.y == p_.y && q.z == p_.z)) return full_->visible(x, q);
        if (room::plan::outline_crossed(*outline_, x.x, x.y, q.x, q.y)) return false;
        const V3 lo{x.x < q.x ? x.x : q.x, x.y < q.y ? x.y : q.y, x.z < q.z ? x.z : q.z};
        const V3 hi{x.x < q.x ? q.x : x.x, x.y < q.y ? q.y : x.y, x.z < q.z ? q.z : x.z};
        for (const Near& n : near_) {
            const room::Face& f = *n.face;
            if (!room::boxes_overlap(f.min, f.max, lo, hi)) continue;
            const double dp = geom::dot(f.normal, x - f.origin);
            if (!((dp >= 1e-9 && n.dq <= -1e-9) || (dp <= -1e-9 && n.dq >= 1e-9))) continue;
            if (f.contains_crossing(x, q, dp, n.dq)) return false;
        }
        return true;
    }

private:
    const geom::Outline* outline_;
    const room::Restricted* full_;
    V3 p_;
    std::span<const Near> near_;
};

// Where an emitter's sample points lie against a face's plane: +1 when every point of the
// emitter's box widened by kSlack is in front of it or in it, −1 when behind or in it, else 0.
// The box holds the samples with kSlack to spare on every axis, so each sample then lies at least
// kSlack (less rounding far below it) from the plane on that side, past the 1e-9 band of the
// crossing test.
int emitter_side(const room::Face& f, const V3& a, const V3& c) noexcept {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (int i = 0; i < 8; ++i) {
        const V3 corner{(i & 1) != 0 ? c.x : a.x, (i & 2) != 0 ? c.y : a.y, (i & 4) != 0 ? c.z : a.z};
        const double d = geom::dot(f.normal, corner - f.origin);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    if (lo >= 0.0) return 1;
    if (hi <= 0.0) return -1;
    return 0;
}

// Coordinates small enough that the rounding of a plane distance stays far below kSlack.
bool modest(const V3& v) noexcept {
    return std::fabs(v.x) <= 1e4 && std::fabs(v.y) <= 1e4 && std::fabs(v.z) <= 1e4;
}

}  // namespace

double face_reflectance(const space::SpaceModel& model, const room::Face& face) noexcept {
    const space::Reflectances& r = model.reflectance;
    switch (face.kind) {
        case FaceKind::Floor: return r.floor;
        case FaceKind::Ceiling:
        case FaceKind::Riser:
        case FaceKind::Cove: return r.ceiling;
        case FaceKind::Wall:
            if (face.index < r.per_wall.size() && r.per_wall[face.index]) return *r.per_wall[face.index];
            return r.walls;
        case FaceKind::Aperture: return 0.0;
        case FaceKind::Furniture:
            if (face.index < r.furniture_items.size()) return r.furniture_items[face.index];
            return r.furniture ? *r.furniture : 0.0;
        case FaceKind::Solid:
        case FaceKind::Portal: return r.walls;
        case FaceKind::Fixed:
            if (face.index < r.fixed_items.size()) return r.fixed_items[face.index];
            return r.walls;
    }
    return r.walls;
}

std::vector<double> face_direct(const space::SpaceModel& model, std::size_t index, std::span<const Sample> samples) {
    const room::Room& room = model.room;
    const room::Face& face = room.faces[index];
    const std::size_t ne = model.emitters.size();
    std::vector<bool> active(ne, false);
    std::vector<std::vector<std::size_t>> ids(ne);
    for (std::size_t e = 0; e < ne; ++e) {
        const direct::Emitter& em = model.emitters[e];
        if (!em.in_front(face.origin, face.normal)) continue;
        active[e] = true;
        const direct::Box b = em.bounds();
        const V3 lo{std::min(face.min.x, b.min.x), std::min(face.min.y, b.min.y), std::min(face.min.z, b.min.z)};
        const V3 hi{std::max(face.max.x, b.max.x), std::max(face.max.y, b.max.y), std::max(face.max.z, b.max.z)};
        room::Occluders::relevant(room.occluders, room.faces, lo, hi, index, kNoFace, ids[e]);
    }
    std::vector<double> out(samples.size());
    base::parallel_slices(samples.size(), kSampleGrain, [&](std::size_t begin, std::size_t end) {
        // Only occluders whose boxes meet the box joining this run of samples and the emitter
        // can block a ray between them; the rest are left out of the run's sight tests.
        constexpr double inf = std::numeric_limits<double>::infinity();
        V3 lo{inf, inf, inf};
        V3 hi{-inf, -inf, -inf};
        for (std::size_t i = begin; i < end; ++i) {
            const V3 p = face.at(samples[i].u, samples[i].v);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        std::vector<std::vector<std::size_t>> run(ne);
        std::vector<std::vector<int>> side(ne);  // per run face, `emitter_side`
        std::vector<std::vector<std::size_t>> slot(ne);  // per run face, its place in `any`
        std::vector<std::size_t> any;            // the faces of all the runs, once each
        std::vector<V3> elo(ne), ehi(ne);        // the emitters' boxes widened by kSlack
        for (std::size_t e = 0; e < ne; ++e) {
            if (!active[e]) continue;
            const direct::Box b = model.emitters[e].bounds();
            elo[e] = {b.min.x - kSlack, b.min.y - kSlack, b.min.z - kSlack};
            ehi[e] = {b.max.x + kSlack, b.max.y + kSlack, b.max.z + kSlack};
            const bool sided = modest(elo[e]) && modest(ehi[e]);
            const V3 a{std::min(lo.x, b.min.x) - kSlack, std::min(lo.y, b.min.y) - kSlack,
                       std::min(lo.z, b.min.z) - kSlack};
            const V3 c{std::max(hi.x, b.max.x) + kSlack, std::max(hi.y, b.max.y) + kSlack,
                       std::max(hi.z, b.max.z) + kSlack};
            for (const std::size_t id : ids[e]) {
                const room::Face& f = room.faces[id];
                if (!room::boxes_overlap(f.min, f.max, a, c)) continue;
                run[e].push_back(id);
                side[e].push_back(sided && modest(f.origin) ? emitter_side(f, elo[e], ehi[e]) : 0);
                const auto at = std::find(any.begin(), any.end(), id);
                slot[e].push_back(static_cast<std::size_t>(at - any.begin()));
                if (at == any.end()) any.push_back(id);
            }
        }
        std::vector<room::Restricted> full;
        full.reserve(ne);
        for (std::size_t e = 0; e < ne; ++e) full.emplace_back(room.outline, room.faces, run[e]);
        std::vector<Near> near;
        std::vector<double> dist(any.size());
        for (std::size_t i = begin; i < end; ++i) {
            const V3 p = face.at(samples[i].u, samples[i].v);
            for (std::size_t r = 0; r < any.size(); ++r) {
                const room::Face& f = room.faces[any[r]];
                dist[r] = geom::dot(f.normal, p - f.origin);
            }
            double sum = -0.0;
            for (std::size_t e = 0; e < ne; ++e) {
                if (!active[e]) continue;
                // Of the run's faces, those that can block a segment from this emitter to p.
                near.clear();
                const V3 a{std::min(p.x, elo[e].x), std::min(p.y, elo[e].y), std::min(p.z, elo[e].z)};
                const V3 c{std::max(p.x, ehi[e].x), std::max(p.y, ehi[e].y), std::max(p.z, ehi[e].z)};
                for (std::size_t r = 0; r < run[e].size(); ++r) {
                    const room::Face& f = room.faces[run[e][r]];
                    const double dq = dist[slot[e][r]];
                    if (!(dq >= 1e-9 || dq <= -1e-9)) continue;
                    if ((side[e][r] > 0 && dq >= 1e-9) || (side[e][r] < 0 && dq <= -1e-9)) continue;
                    if (!room::boxes_overlap(f.min, f.max, a, c)) continue;
                    near.push_back({&f, dq});
                }
                const TexelSight sight(room.outline, full[e], p, near);
                sum += model.emitters[e].oreth(sight, p, face.normal);
            }
            out[i] = sum;
        }
    });
    return out;
}

LensInfo lens(const direct::Emitter& emitter) {
    LensInfo l;
    l.id = emitter.id;
    l.cd.resize(73, 0.0);
    if (emitter.table) {
        const photometry::IntensityTable& t = *emitter.table;
        for (std::size_t j = 0; j < 73; ++j) {
            const double gamma = j == 72 ? 180.0 : 2.5 * static_cast<double>(j);
            double sum = 0.0;
            for (std::size_t c = 0; c < 72; ++c) sum += t.sample(5.0 * static_cast<double>(c), gamma);
            l.cd[j] = emitter.scale * sum / 72.0;
        }
        double peak = 0.0;
        for (const double v : t.values()) peak = std::max(peak, v);
        l.peak_cd = emitter.scale * peak;
    }
    l.lumens = emitter.scale * 1000.0;
    switch (emitter.shape.index()) {
        case 0:
            l.kind = "point";
            l.axis = std::get<direct::Point>(emitter.shape).frame.axis;
            break;
        case 1: {
            l.kind = "line";
            const auto& path = std::get<direct::Path>(emitter.shape);
            double length = 0.0;
            for (const direct::Segment& s : path.segments) length += s.length;
            l.lumens *= length;
            l.axis = path.segments.empty() ? V3{0.0, 0.0, -1.0} : path.segments.front().frame.axis;
            break;
        }
        case 2:
            l.kind = "rect";
            l.axis = std::get<direct::Rect>(emitter.shape).frame.axis;
            break;
        default:
            l.kind = "disk";
            l.axis = std::get<direct::Disk>(emitter.shape).frame.axis;
            break;
    }
    l.gamma_step_deg = 2.5;
    return l;
}

Maps build_maps(const space::SpaceModel& model, const radiosity::mesh::Mesh& patches,
                std::span<const double> exitance, double base) {
    Maps m;
    const indirect::Gatherer gather(patches, model.room);
    // Faces run side by side as well as within: many are small, and their serial steps would
    // otherwise leave the workers idle.
    m.surfaces.resize(model.room.faces.size());
    base::parallel_for(model.room.faces.size(),
                       [&](std::size_t i) { m.surfaces[i] = surface(model, gather, exitance, base, i); });
    m.lights.reserve(model.emitters.size());
    for (const direct::Emitter& e : model.emitters) m.lights.push_back(lens(e));
    m.texel_mm = base * 1000.0;
    m.maintenance_factor = model.settings.maintenance_factor;
    for (const SurfaceMap& s : m.surfaces) m.texels += s.initial.size();
    return m;
}

space::Result<MapsComputed> compute_maps(const space::SpaceModel& model, radiosity::cache::GeometryCache& cache,
                                         const MapOptions& options, std::string_view prefix) {
    auto base = MapOptions::texel_for(options, model, prefix);
    if (!base) return space::Err{std::move(base).error()};

    const auto solve_start = std::chrono::steady_clock::now();
    auto solved = results::compute::solve_space(model, cache);
    if (!solved) return space::Err{std::move(solved).error()};
    const results::compute::Solved& s = *solved;
    results::SpaceResult result = results::assemble::assemble(
        model, s.points, results::compute::patch_list(s.patches), s.rho, s.direct, s.light);
    if (auto ok = results::finite::check_finite(result); !ok) return space::Err{std::move(ok).error()};
    const double solve_ms = elapsed_ms(solve_start);

    const auto maps_start = std::chrono::steady_clock::now();
    std::vector<double> exitance;
    if (model.settings.interreflections) {
        const std::size_t n = std::min(s.rho.size(), s.light.patch.size());
        exitance.resize(n);
        for (std::size_t i = 0; i < n; ++i) exitance[i] = s.rho[i] * s.light.patch[i];
    } else {
        exitance.assign(s.rho.size(), 0.0);
    }
    Maps maps = build_maps(model, mesh_of(s.patches), exitance, *base);
    const double maps_ms = elapsed_ms(maps_start);
    return MapsComputed{std::move(result), std::move(maps), solve_ms, maps_ms, s.cache_hit};
}

}  // namespace oreth::maps
