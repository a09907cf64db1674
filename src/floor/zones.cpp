/*
 * Turns the spaces and portals of a floor into a graph of zones joined by mouths, lists the ways
 * light can take through it, and refuses floors too large to compute. `layout` comes first: it
 * ties every portal side to an aperture face, puts a passage zone between mouths that lie in
 * different planes, bounds the number of paths and builds the world. The path functions need only
 * the joins; they turn them into neighbour lists and search depth first, with `visited` and `path`
 * as stacks shared by all levels. `check_size` reads a finished layout and only counts patches, so
 * it can refuse a floor cheaply.
 */
#include "floor/zones.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/format.h"
#include "results/compute.h"

namespace oreth::floor::zones {

namespace {

using geom::P2;
using geom::V3;
using room::Face;
using room::FaceKind;

// Stands for a count that does not fit in 64 bits. It lies above every limit `check_size` compares
// with, so such a count is refused, where a wrapped one could look small.
constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();

std::string portal_field(std::size_t k) { return "portals[" + std::to_string(k) + "]"; }

// The first aperture face of the zone on wall `edge` whose outline box matches the opening
// within 1e-6 m on each of its four sides.
std::optional<std::size_t> find_aperture(const Zone& zone, const spec::PortalSide& side) {
    const auto near = [](double a, double b) { return std::abs(a - b) < 1e-6; };
    for (std::size_t f = 0; f < zone.faces.size(); ++f) {
        const Face& face = zone.faces[f];
        if (face.kind != FaceKind::Aperture || face.index != side.edge || face.outline.empty()) continue;
        // The box grows from the first vertex, which is why a face with an empty outline is
        // skipped above. Outline x is compared with the position along the wall, outline y with
        // the height.
        double u0 = face.outline[0].x, u1 = u0, v0 = face.outline[0].y, v1 = v0;
        for (const P2& p : face.outline) {
            u0 = std::min(u0, p.x);
            u1 = std::max(u1, p.x);
            v0 = std::min(v0, p.y);
            v1 = std::max(v1, p.y);
        }
        if (near(u0, side.from) && near(u1, side.to) && near(v0, side.sill) && near(v1, side.head)) return f;
    }
    return std::nullopt;
}

// The unit horizontal normal of the plan segment a–b on the side where `toward` lies. A segment
// of no length takes its axis along x, as `Face::upright` does, so that the normal stays finite.
P2 inner_normal(P2 a, P2 b, P2 toward) {
    const P2 s = b - a;
    const double l = geom::len(s);
    const P2 d = l > 0.0 ? s / l : P2{1.0, 0.0};
    const P2 e = toward - a;
    // This is the dot product of e with (d.y, -d.x), so a positive value means `toward` lies on
    // that side. With a = (0, 0), b = (2, 0) and toward = (0, 1) it is -1, and the other normal,
    // (0, 1), is returned. A point on the line itself also takes the second normal.
    if (e.x * d.y - e.y * d.x > 0.0) return {d.y, -d.x};
    return {-d.y, d.x};
}

// The passage of a portal whose mouths do not share a plane: two jambs, the head and the sill.
Zone passage(std::size_t k, const mouth::MouthGeo& ma, const mouth::MouthGeo& mb, const spec::PortalSpec& portal,
             const spec::FloorModel& model) {
    const P2 a0{ma.origin.x, ma.origin.y};
    const P2 a1{ma.origin.x + ma.width * ma.u.x, ma.origin.y + ma.width * ma.u.y};
    const P2 b0{mb.origin.x, mb.origin.y};
    const P2 b1{mb.origin.x + mb.width * mb.u.x, mb.origin.y + mb.width * mb.u.y};
    // The mouths may run in opposite directions, so either end of b can face a0. With a from (0,
    // 0) to (1, 0) and b from (1, 0.3) to (0, 0.3), b1 is 0.3 from a0 and b0 about 1.04, so n = b1
    // and f = b0. Pairing the other ends would send the jambs diagonally across the passage.
    const bool b1_nearer = geom::len(b1 - a0) < geom::len(b0 - a0);
    const P2 n = b1_nearer ? b1 : b0;
    const P2 f = b1_nearer ? b0 : b1;
    // The passage is as high as both openings allow: sills 0 and 0.1 with heads 2.1 and 2.0 give
    // 0.1 to 2.0.
    const double bottom = std::max(portal.a.sill, portal.b.sill);
    const double top = std::min(portal.a.head, portal.b.head);

    Zone z;
    z.source = ZoneSource::portal(k);
    // Each jamb is turned towards the other end of mouth a, so both normals point into the
    // passage.
    const P2 j1 = inner_normal(a0, n, a1);
    const P2 j2 = inner_normal(a1, f, a0);
    z.faces.push_back(Face::upright(FaceKind::Portal, k, a0, n, bottom, top, j1.x, j1.y));
    z.faces.push_back(Face::upright(FaceKind::Portal, k, a1, f, bottom, top, j2.x, j2.y));
    // The corners go round the passage: along mouth a, along one jamb, back along mouth b. With f
    // and n swapped the outline would cross itself.
    const std::vector<P2> plan{a0, a1, f, n};
    z.faces.push_back(Face::make(FaceKind::Portal, k, {{0.0, 0.0, top}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, -1.0}},
                                 plan, {}));
    z.faces.push_back(Face::make(FaceKind::Portal, k,
                                 {{0.0, 0.0, bottom}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}, plan, {}));
    // Relies on the two jambs having been pushed first.
    z.faces[0].occluder = true;
    z.faces[1].occluder = true;

    const space::Reflectances& ra = model.spaces[portal.a.space].reflectance;
    const space::Reflectances& rb = model.spaces[portal.b.space].reflectance;
    const double walls = (ra.walls + rb.walls) / 2.0;
    const double floor = (ra.floor + rb.floor) / 2.0;
    // Same order as the faces: two jambs, head, sill. Wall reflectances 0.5 and 0.7 give 0.6. The
    // sill takes the floor mean only if neither opening starts above the floor, since `bottom` is
    // the higher of the two sills.
    z.rho = {walls, walls, walls, bottom <= 1e-9 ? floor : walls};
    return z;
}

// Walks from `at` through every simple continuation of at most `limit` mouths, calling
// visit(zone, path) for each partial path; stops early once visit returns false.
template <class Visit>
bool explore(const std::vector<std::vector<Adjacent>>& adjacent, std::size_t at, std::size_t limit,
             std::vector<std::size_t>& visited, Path& path, Visit& visit) {
    // `limit` counts mouths, so a full path has been visited but is not extended. The check on
    // `at` covers a start zone beyond the adjacency list.
    if (path.size() >= limit || at >= adjacent.size()) return true;
    for (const Adjacent& next : adjacent[at]) {
        // The caller must have put the start zone in `visited`, or a path could return to it. The
        // list holds one zone more than the path has mouths, so a linear search is short.
        if (std::find(visited.begin(), visited.end(), next.zone) != visited.end()) continue;
        visited.push_back(next.zone);
        path.push_back(next.mouth);
        // The visit comes before the descent, so a path is reported ahead of its continuations.
        // The answer is held until both stacks are popped, which leaves them as they were even
        // when the walk stops early.
        const bool go_on = visit(next.zone, path) && explore(adjacent, next.zone, limit, visited, path, visit);
        visited.pop_back();
        path.pop_back();
        if (!go_on) return false;
    }
    return true;
}

std::size_t zones_named(std::span<const Join> joins, std::size_t zones) {
    std::size_t n = zones;
    for (const Join& j : joins) n = std::max(n, std::max(j.a, j.b) + 1);
    return n;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    std::uint64_t s = 0;
    return __builtin_add_overflow(a, b, &s) ? kSaturated : s;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t s = 0;
    return __builtin_mul_overflow(a, b, &s) ? kSaturated : s;
}

std::string patches_message(std::uint64_t count, std::uint64_t most) {
    return base::fill("{} patches (at most {}); use larger patches", {std::to_string(count), std::to_string(most)});
}

}  // namespace

base::InputResult<Layout> layout(const spec::FloorModel& model) {
    Layout out;
    const std::size_t spaces = model.spaces.size();
    out.zones.reserve(spaces);
    for (std::size_t i = 0; i < spaces; ++i) {
        const space::SpaceModel& s = model.spaces[i];
        Zone z;
        // Spaces are added before any passage, so a space index can be used directly as a zone
        // index below.
        z.source = ZoneSource::space(i);
        z.faces = s.room.faces;
        z.rho.reserve(z.faces.size());
        for (const Face& f : z.faces) z.rho.push_back(results::compute::face_reflectance(s.reflectance, f.kind, f.index));
        out.zones.push_back(std::move(z));
    }

    for (std::size_t k = 0; k < model.portals.size(); ++k) {
        const spec::PortalSpec& portal = model.portals[k];
        for (const spec::PortalSide* side : {&portal.a, &portal.b}) {
            // Compared with the number of spaces, not of zones: passages appended for earlier
            // portals would otherwise pass as spaces.
            if (side->space >= spaces) return base::Err{base::InputError::not_found(portal_field(k), "no such space")};
            Zone& zone = out.zones[side->space];
            const std::optional<std::size_t> face = find_aperture(zone, *side);
            const geom::Outline& outline = model.spaces[side->space].room.outline;
            // The edge is checked before `of_side` receives it; `find_aperture` only compares it
            // and needs no bound.
            if (!face || side->edge >= outline.points.size())
                return base::Err{base::InputError::geometry(portal_field(k),
                                                            "the portal has no aperture of its own in the space")};
            zone.portal_faces.push_back(*face);
            out.mouths.push_back(mouth::of_side(outline, *side));
        }
        // Each side adds exactly one mouth and any failure returns at once, so the mouths of
        // portal k stand at 2k and 2k + 1.
        const std::size_t ma = 2 * k;
        const std::size_t mb = 2 * k + 1;
        const mouth::MouthGeo& a = out.mouths[ma];
        const mouth::MouthGeo& b = out.mouths[mb];
        if (std::abs(geom::dot(a.normal, b.origin - a.origin)) < 0.001) {
            out.joins.push_back({portal.a.space, portal.b.space, ma});
        } else {
            // The index is taken before the append. Each of the two joins carries the mouth on its
            // own side, so a way through a passage uses up two of the four joins a path may cross.
            const std::size_t z = out.zones.size();
            out.zones.push_back(passage(k, a, b, portal, model));
            out.joins.push_back({portal.a.space, z, ma});
            out.joins.push_back({z, portal.b.space, mb});
        }
    }

    // Parallel portals multiply the ways between spaces; past this bound every later step
    // that retries each path per patch pair would run without end.
    for (std::size_t z = 0; z < out.zones.size(); ++z)
        if (partial_paths(out.joins, z, kMaxPartialPaths) > kMaxPartialPaths)
            return base::Err{base::InputError::range(
                "portals", base::fill("too many portal paths from one space (more than {})",
                                      {std::to_string(kMaxPartialPaths)}))};

    // `portal_faces` holds indices into its own zone's list, so the filter runs zone by zone. A
    // passage has none and hands over all its faces.
    std::vector<Face> faces;
    for (const Zone& z : out.zones)
        for (std::size_t f = 0; f < z.faces.size(); ++f)
            if (std::find(z.portal_faces.begin(), z.portal_faces.end(), f) == z.portal_faces.end())
                faces.push_back(z.faces[f]);
    out.world = world::World(std::move(faces));
    return out;
}

std::vector<std::vector<Adjacent>> adjacency(std::span<const Join> joins, std::size_t zones) {
    std::vector<std::vector<Adjacent>> adj(zones_named(joins, zones));
    for (const Join& j : joins) {
        // Such a join could never extend a simple path, because its far zone is already visited.
        if (j.a == j.b) continue;
        adj[j.a].push_back({j.b, j.mouth});
        adj[j.b].push_back({j.a, j.mouth});
    }
    return adj;
}

void walk(const std::vector<std::vector<Adjacent>>& adjacent, std::size_t at, std::size_t goal, std::size_t limit,
          std::vector<std::size_t>& visited, Path& path, std::vector<Path>& out) {
    // Tested before the limit, so a path of exactly `limit` mouths still counts. Stopping here
    // loses nothing: a simple path that goes on through the goal cannot come back to it.
    if (at == goal && !path.empty()) {
        out.push_back(path);
        return;
    }
    if (path.size() >= limit || at >= adjacent.size()) return;
    for (const Adjacent& next : adjacent[at]) {
        if (std::find(visited.begin(), visited.end(), next.zone) != visited.end()) continue;
        visited.push_back(next.zone);
        path.push_back(next.mouth);
        walk(adjacent, next.zone, goal, limit, visited, path, out);
        visited.pop_back();
        path.pop_back();
    }
}

std::vector<Path> paths(std::span<const Join> joins, std::size_t start, std::size_t goal) {
    std::vector<Path> out;
    // Only saves work: the start is already visited, so the walk could not end there.
    if (start == goal) return out;
    // No minimum size is needed, since `walk` checks its index and a goal that no join names is
    // just never reached.
    const std::vector<std::vector<Adjacent>> adj = adjacency(joins, 0);
    std::vector<std::size_t> visited{start};
    Path path;
    walk(adj, start, goal, kMaxPathJoins, visited, path, out);
    return out;
}

std::vector<std::vector<Path>> paths_from(std::span<const Join> joins, std::size_t zones, std::size_t start) {
    const std::vector<std::vector<Adjacent>> adj = adjacency(joins, zones);
    std::vector<std::vector<Path>> out(std::max(adj.size(), start + 1));
    std::vector<std::size_t> visited{start};
    Path path;
    // A path ends at its goal: the walk for that goal goes no further, but the ways on through
    // it belong to the goals beyond.
    auto record = [&](std::size_t zone, const Path& p) {
        out[zone].push_back(p);
        return true;
    };
    // For joins 0–1, 1–2 and 0–2 with mouths 0, 1 and 2, a walk from zone 0 records [0] for zone
    // 1, [0, 1] and [2] for zone 2, then [2, 1] for zone 1.
    explore(adj, start, kMaxPathJoins, visited, path, record);
    return out;
}

std::size_t partial_paths(std::span<const Join> joins, std::size_t start, std::size_t cap) {
    const std::vector<std::vector<Adjacent>> adj = adjacency(joins, start + 1);
    std::vector<std::size_t> visited{start};
    Path path;
    std::size_t count = 0;
    // Returning false at `cap` + 1 ends the whole walk, which keeps the check affordable on dense
    // graphs. A walk with four partial paths gives 4 under a large cap and 3 under a cap of 2.
    auto tally = [&](std::size_t, const Path&) { return ++count <= cap; };
    explore(adj, start, kMaxPathJoins, visited, path, tally);
    return count;
}

base::InputResult<base::Unit> check_size(const Layout& layout, std::span<const double> sizes,
                                         std::span<const std::size_t> receivers, bool interreflections) {
    const std::size_t nz = layout.zones.size();
    std::vector<std::uint64_t> cells(nz, 0);
    for (std::size_t z = 0; z < nz; ++z) {
        const Zone& zone = layout.zones[z];
        // NaN marks a zone without a known patch size and goes to `patch_count` as it is.
        double size = std::numeric_limits<double>::quiet_NaN();
        if (zone.source.is_space()) {
            if (zone.source.index < sizes.size()) size = sizes[zone.source.index];
        } else {
            // A passage takes the smaller patch size of the two spaces its joins lead to.
            double best = std::numeric_limits<double>::infinity();
            for (const Join& j : layout.joins) {
                if (j.a != z && j.b != z) continue;
                const std::size_t other = j.a == z ? j.b : j.a;
                if (other < nz && layout.zones[other].source.is_space() && layout.zones[other].source.index < sizes.size())
                    best = std::min(best, sizes[layout.zones[other].source.index]);
            }
            if (std::isfinite(best)) size = best;
        }
        if (zone.portal_faces.empty()) {
            cells[z] = results::compute::patch_count(zone.faces, size);
        } else {
            std::vector<Face> kept;
            kept.reserve(zone.faces.size());
            for (std::size_t f = 0; f < zone.faces.size(); ++f)
                if (std::find(zone.portal_faces.begin(), zone.portal_faces.end(), f) == zone.portal_faces.end())
                    kept.push_back(zone.faces[f]);
            cells[z] = results::compute::patch_count(kept, size);
        }
        // Checked per zone before the sums, so the message gives the count of the first zone that
        // is too large.
        if (cells[z] > kMaxZonePatches)
            return base::Err{base::InputError::range("options.patchMm", patches_message(cells[z], kMaxZonePatches))};
    }
    std::uint64_t total = 0;
    std::uint64_t squares = 0;
    for (std::uint64_t c : cells) {
        total = saturating_add(total, c);
        squares = saturating_add(squares, saturating_mul(c, c));
    }
    if (total > kMaxFloorPatches)
        return base::Err{base::InputError::range("options.patchMm", patches_message(total, kMaxFloorPatches))};
    // This can fail where the patch total passes: two zones of 5000 cells make 10 000 patches but
    // 50 000 000 entries. A single zone of 5000 gives exactly the limit and is accepted.
    if (squares > kMaxFloorEntries)
        return base::Err{base::InputError::range(
            "options.patchMm", base::fill("{} form-factor entries (at most {}); use larger patches",
                                          {std::to_string(squares), std::to_string(kMaxFloorEntries)}))};
    if (!interreflections) return base::Unit{};
    std::uint64_t summed = 0;
    for (std::size_t z = 0; z < nz; ++z) {
        const Zone& zone = layout.zones[z];
        if (!zone.source.is_space() || zone.source.index >= receivers.size()) continue;
        const std::uint64_t points = receivers[zone.source.index];
        const std::uint64_t product = saturating_mul(points, cells[z]);
        if (product > kMaxReceiverPatches)
            return base::Err{base::InputError::range(
                "doc.settings.gridMm",
                base::fill("{} points \u00d7 {} patches is too many for interreflections; use a coarser grid",
                           {std::to_string(points), std::to_string(cells[z])}))};
        summed = saturating_add(summed, product);
    }
    // Spaces that pass one by one can fail together: two with 8000 points and 2000 patches have 16
    // 000 000 products each, 32 000 000 in all.
    if (summed > kMaxReceiverPatches)
        return base::Err{base::InputError::range(
            "doc.settings.gridMm",
            base::fill("{} point-patch factors over the floor (at most {}); use a coarser grid",
                       {std::to_string(summed), std::to_string(kMaxReceiverPatches)}))};
    return base::Unit{};
}

}  // namespace oreth::floor::zones
