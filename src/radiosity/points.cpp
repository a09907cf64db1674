#include "radiosity/points.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/parallel.h"
#include "radiosity/formfactor.h"
#include "radiosity/visibility.h"
#include "room/occlude.h"

namespace oreth::radiosity::points {

namespace {

using formfactor::point_to_polygon;

// The occluders that matter between a patch and a point: either by a scan of the room's
// occluder list or through an index over it (the same ids, in the same order).
struct Relevance {
    const room::Room* room;
    const visibility::OccluderIndex* index;

    void operator()(const V3& lo, const V3& hi, std::size_t skip, std::vector<std::size_t>& out) const {
        if (index != nullptr)
            index->relevant(lo, hi, skip, skip, out);
        else
            room::Occluders::relevant(room->occluders, room->faces, lo, hi, skip, skip, out);
    }
};

V3 lower(V3 a, V3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
V3 upper(V3 a, V3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

double factor(const mesh::Mesh& mesh, const room::Room& room, const Relevance& relevant, const Receiver& rc,
              const mesh::Patch& p, direct::Scratch& scratch) {
    const V3 x = rc.point;
    const V3 n = rc.normal;
    if (geom::dot(p.normal, x - p.centroid) <= 1e-9) return 0.0;
    relevant(lower(p.min, x), upper(p.max, x), p.face, scratch.ids);
    double phi = 0.0;
    if (!scratch.ids.empty()) {
        const room::Restricted sight(room.outline, room.faces, scratch.ids);
        const V3 from = x + n * 1e-6;
        std::size_t seen = 0;
        for (const V3& s : p.samples)
            if (sight.visible(from, s)) ++seen;
        phi = static_cast<double>(seen) / static_cast<double>(std::max<std::size_t>(p.samples.size(), 1));
    } else {
        phi = site_fraction(mesh, room, p, x, n);
    }
    return seen_factor(rc.point, rc.normal, p, phi, scratch.points);
}

// A receiver's sides against every occluder: at the point itself (for the pair's box) and just
// off it along its normal (where its sight tests start), with the distances to their planes.
struct Sided {
    bool finite = false;
    V3 from;
    visibility::OccluderSides::Point at, start;
    std::vector<double> at_dist, start_dist;

    void reset(const visibility::OccluderSides& sides, const Receiver& rc) {
        const V3 x = rc.point;
        from = x + rc.normal * 1e-6;
        finite = std::isfinite(x.x) && std::isfinite(x.y) && std::isfinite(x.z) && std::isfinite(from.x) &&
                 std::isfinite(from.y) && std::isfinite(from.z);
        at_dist.resize(sides.stride());
        start_dist.resize(sides.stride());
        sides.point(x, sides.all(), at, at_dist.data());
        sides.point(from, sides.all(), start, start_dist.data());
    }
};

// `factor` through the mesh's side table, for a covered patch and a finite receiver.
double sided_factor(const mesh::Mesh& mesh, const room::Room& room, const visibility::OccluderSides& sides,
                    const Receiver& rc, const Sided& sd, std::size_t j, direct::Scratch& scratch) {
    const mesh::Patch& p = mesh.patches[j];
    if (geom::dot(p.normal, rc.point - p.centroid) <= 1e-9) return 0.0;
    const std::uint64_t ids = sides.relevant(j, sd.at);
    double phi = 0.0;
    if (ids != 0) {
        std::size_t seen = 0;
        for (std::size_t k = 0; k < p.samples.size(); ++k) {
            const V3& s = p.samples[k];
            if (room::plan::outline_crossed(room.outline, sd.from.x, sd.from.y, s.x, s.y)) continue;
            if (!sides.blocked(sd.from, sd.start, sd.start_dist.data(), s, sides.sample(j, k), sides.distances(j, k), ids))
                ++seen;
        }
        phi = static_cast<double>(seen) / static_cast<double>(std::max<std::size_t>(p.samples.size(), 1));
    } else {
        phi = site_fraction(mesh, room, p, rc.point, rc.normal);
    }
    return seen_factor(rc.point, rc.normal, p, phi, scratch.points);
}

void fill_row(const mesh::Mesh& mesh, const room::Room& room, const Relevance& relevant, const Receiver& rc,
              direct::Scratch& scratch, double* out) {
    for (std::size_t j = 0; j < mesh.patches.size(); ++j)
        out[j] = factor(mesh, room, relevant, rc, mesh.patches[j], scratch);
}

// `fill_row` with the covered patches through the side table.
void fill_row_sided(const mesh::Mesh& mesh, const room::Room& room, const Relevance& relevant,
                    const visibility::OccluderSides& sides, const Receiver& rc, Sided& sd, direct::Scratch& scratch,
                    double* out) {
    sd.reset(sides, rc);
    for (std::size_t j = 0; j < mesh.patches.size(); ++j)
        out[j] = sd.finite && sides.covers(j) ? sided_factor(mesh, room, sides, rc, sd, j, scratch)
                                              : factor(mesh, room, relevant, rc, mesh.patches[j], scratch);
}

// Receivers handed to one task; each task keeps one scratch for its slice.
constexpr std::size_t kReceiverGrain = 4;

}  // namespace

double seen_factor(const V3& x, const V3& n, const patch::Patch& p, double phi, std::vector<V3>& clip) {
    if (!(phi > 0.0)) return 0.0;
    double f = point_to_polygon(x, n, p.polygon, clip);
    for (const std::vector<V3>& hole : p.holes) f -= point_to_polygon(x, n, hole, clip);
    return phi * std::max(f, 0.0);
}

double site_fraction(const mesh::Mesh& mesh, const room::Room& room, const patch::Patch& p, const V3& x,
                     const V3& n) {
    if (room.outline.convex) return 1.0;
    const double px = x.x + 1e-4 * n.x;
    const double py = x.y + 1e-4 * n.y;
    const std::vector<geom::P2>& site = mesh.sites[p.site];
    std::size_t open = 0;
    for (const geom::P2& q : site)
        if (!room::plan::outline_crossed(room.outline, px, py, q.x, q.y)) ++open;
    // A site always has points in a mesh; an empty one hides the patch.
    return site.empty() ? 0.0 : static_cast<double>(open) / static_cast<double>(site.size());
}

std::vector<double> row(const mesh::Mesh& mesh, const room::Room& room, const Receiver& receiver,
                        direct::Scratch& scratch) {
    std::vector<double> out(mesh.patches.size(), 0.0);
    fill_row(mesh, room, Relevance{&room, nullptr}, receiver, scratch, out.data());
    return out;
}

namespace {

// Calls use(r, row) with the factors of every receiver r to every patch, slices of receivers on
// the pool; `use` must write only what belongs to r.
template <class Use>
void each_row(const mesh::Mesh& mesh, const room::Room& room, std::span<const Receiver> receivers, Use use) {
    const visibility::OccluderIndex index(room);
    const Relevance relevant{&room, &index};
    const visibility::OccluderSides sides(room.occluders, room.faces, mesh);
    base::parallel_slices(receivers.size(), kReceiverGrain, [&](std::size_t b, std::size_t e) {
        direct::Scratch scratch;
        Sided sd;
        std::vector<double> row(mesh.patches.size());
        for (std::size_t r = b; r < e; ++r) {
            fill_row_sided(mesh, room, relevant, sides, receivers[r], sd, scratch, row.data());
            use(r, row);
        }
    });
}

}  // namespace

std::vector<double> receiver_factors(const mesh::Mesh& mesh, const room::Room& room,
                                     std::span<const Receiver> receivers) {
    const std::size_t n = mesh.patches.size();
    std::vector<double> out(receivers.size() * n, 0.0);
    if (n == 0) return out;
    each_row(mesh, room, receivers, [&](std::size_t r, const std::vector<double>& row) {
        std::copy(row.begin(), row.end(), out.begin() + static_cast<std::ptrdiff_t>(r * n));
    });
    return out;
}

std::vector<double> gather(const mesh::Mesh& mesh, const room::Room& room, std::span<const Receiver> receivers,
                           std::span<const double> x) {
    std::vector<double> out(receivers.size(), 0.0);
    if (receivers.empty()) return out;
    const std::size_t m = std::min(mesh.patches.size(), x.size());
    each_row(mesh, room, receivers, [&](std::size_t r, const std::vector<double>& row) {
        double s = 0.0;
        for (std::size_t j = 0; j < m; ++j) s += row[j] * x[j];
        out[r] = s;
    });
    return out;
}

}  // namespace oreth::radiosity::points
