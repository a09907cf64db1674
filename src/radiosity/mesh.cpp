/*
 * Cuts each face into a grid of cells, trims every cell to the outline and holes, and turns what
 * is left into a patch with its samples, probes and plan site. The node lists from `grid` drive
 * both `cell_count` and `mesh_faces`, so the two pass over the same faces. Trimming and area tests
 * run in the face's own 2-D coordinates, and only surviving cells are lifted to 3-D. Patches whose
 * sites match bit for bit share one entry in `sites`, found through a hash map that lives for one
 * call.
 */
#include "radiosity/mesh.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "geom/clip.h"
#include "radiosity/grade.h"

namespace oreth::radiosity::mesh {

namespace {

using geom::P2;
using geom::V3;

/// A site's exact bits, for finding sites seen before.
struct SiteKey {
    // The x then y bits of each point, in site order. Comparing bits keeps 0.0 and -0.0 apart,
    // which costs a second site but never merges two different ones.
    std::vector<std::uint64_t> bits;
    friend bool operator==(const SiteKey&, const SiteKey&) = default;
};

struct SiteHash {
    std::size_t operator()(const SiteKey& k) const noexcept {
        std::uint64_t h = 14695981039346656037ull;  // FNV-1a over the words
        for (const std::uint64_t w : k.bits) {
            h ^= w;
            h *= 1099511628211ull;
        }
        // Xor and multiply carry changes only upward, and doubles such as 0.25 have all their low
        // bits zero, so the high bits are folded down to spread the low ones.
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

SiteKey key_of(const std::vector<P2>& pts) {
    SiteKey k;
    k.bits.reserve(2 * pts.size());
    for (const P2& p : pts) {
        k.bits.push_back(std::bit_cast<std::uint64_t>(p.x));
        k.bits.push_back(std::bit_cast<std::uint64_t>(p.y));
    }
    return k;
}

constexpr std::array<double, 2> quarter{0.25, 0.75};

}  // namespace

Grid grid(const room::Face& face, double size) {
    // An empty outline leaves these inverted, and the callers below then rely on getting fewer
    // than two nodes.
    double umin = INFINITY, umax = -INFINITY, vmin = INFINITY, vmax = -INFINITY;
    for (const P2& p : face.outline) {
        umin = std::fmin(umin, p.x);
        umax = std::fmax(umax, p.x);
        vmin = std::fmin(vmin, p.y);
        vmax = std::fmax(vmax, p.y);
    }
    double su = size;
    double sv = size;
    // The face's own sizes win over its kind: a `Solid` face that has them is not doubled. Without
    // them, size 0.5 gives it cells of about 0.5 by 1.0.
    if (face.patch) {
        su = face.patch->first;
        sv = face.patch->second;
    } else if (face.kind == room::FaceKind::Solid) {
        sv = 2.0 * size;
    }
    return Grid{grade::nodes(face.grade, umin, umax, su), grade::nodes(face.grade, vmin, vmax, sv)};
}

std::size_t cell_count(const room::Face& face, double size) {
    const Grid g = grid(face, size);
    // Without this test an empty node list would wrap around in the subtraction. 5 u nodes and 4 v
    // nodes give 12 cells.
    if (g.u.size() < 2 || g.v.size() < 2) return 0;
    return (g.u.size() - 1) * (g.v.size() - 1);
}

Mesh mesh_faces(const std::vector<room::Face>& faces, double size) {
    Mesh mesh;
    mesh.size = size;
    std::unordered_map<SiteKey, std::size_t, SiteHash> seen;
    std::vector<P2> site;
    for (std::size_t fi = 0; fi < faces.size(); ++fi) {
        const room::Face& face = faces[fi];
        const Grid g = grid(face, size);
        if (g.u.size() < 2 || g.v.size() < 2) continue;
        const V3 n = face.normal;
        for (std::size_t r = 0; r + 1 < g.v.size(); ++r) {
            const double v0 = g.v[r], v1 = g.v[r + 1];
            for (std::size_t c = 0; c + 1 < g.u.size(); ++c) {
                const double u0 = g.u[c], u1 = g.u[c + 1];
                // Area of the untrimmed cell, the scale for the tolerances below, so that they
                // work alike at every patch size.
                const double a = (u1 - u0) * (v1 - v0);
                std::vector<P2> cell = geom::clip_rect(face.outline, u0, v0, u1, v1);
                if (cell.size() <= 2) continue;
                const double cell_area = std::fabs(geom::signed_area(cell));
                // Written as a negated comparison so that a NaN area is dropped too; the absolute
                // value makes the winding of the outline irrelevant.
                if (!(cell_area > 1e-9 * a)) continue;
                std::vector<std::vector<P2>> holes;
                double hole_area = 0.0;
                for (const std::vector<P2>& h : face.holes) {
                    std::vector<P2> part = geom::clip_rect(h, u0, v0, u1, v1);
                    if (part.size() <= 2) continue;
                    const double ha = std::fabs(geom::signed_area(part));
                    // A hole that barely grazes the cell is ignored, so it does not stop the patch
                    // from counting as full.
                    if (!(ha > 1e-12 * a)) continue;
                    hole_area += ha;
                    holes.push_back(std::move(part));
                }
                // Each hole is subtracted whole, which presumes that the holes of a face do not
                // overlap.
                const double net = cell_area - hole_area;
                if (!(net > 1e-6 * a)) continue;

                Patch p;
                p.kind = face.kind;
                p.index = face.index;
                // Position in `faces`, unlike `index`; `pair::exchange` uses it to look the face
                // up again.
                p.face = fi;
                p.polygon.reserve(cell.size());
                p.min = V3{INFINITY, INFINITY, INFINITY};
                p.max = V3{-INFINITY, -INFINITY, -INFINITY};
                for (const P2& q : cell) {
                    const V3 w = face.at(q.x, q.y);
                    p.polygon.push_back(w);
                    p.min = V3{std::fmin(p.min.x, w.x), std::fmin(p.min.y, w.y), std::fmin(p.min.z, w.z)};
                    p.max = V3{std::fmax(p.max.x, w.x), std::fmax(p.max.y, w.y), std::fmax(p.max.z, w.z)};
                }
                for (const std::vector<P2>& h : holes) {
                    std::vector<V3> h3;
                    h3.reserve(h.size());
                    for (const P2& q : h) h3.push_back(face.at(q.x, q.y));
                    p.holes.push_back(std::move(h3));
                }
                const P2 cc = room::region_centroid(cell, holes);
                p.centroid = face.at(cc.x, cc.y);
                p.normal = n;
                p.area = net;
                // Size and radius come from the whole cell, so a trimmed patch keeps those of its
                // grid cell.
                p.size = std::fmax(u1 - u0, v1 - v0);
                p.radius = std::hypot(u1 - u0, v1 - v0) / 2.0;
                p.u_min = u0;
                p.v_min = v0;
                p.u_max = u1;
                p.v_max = v1;
                p.full = holes.empty() && std::fabs(net - a) <= 1e-9 * a;

                // `lay` reads the cell bounds, `full` and the centroid, so these must be set
                // first. A full patch gets four points.
                patch::lay(p, quarter, quarter, face, p.samples);
                for (V3& s : p.samples) s = s + n * 1e-6;
                p.probes.reserve(p.samples.size() + p.polygon.size());
                p.probes = p.samples;
                // A corner 0.5 m from the centroid moves 1 cm inward.
                for (const V3& c3 : p.polygon) p.probes.push_back(c3 + (p.centroid - c3) * 0.02 + n * 1e-6);

                site.clear();
                for (const V3& s : p.samples) {
                    const P2 q{s.x + 1e-4 * n.x, s.y + 1e-4 * n.y};
                    // On an upright wall with v vertical, samples that differ only in v share a
                    // plan point. `lay` runs v innermost, so they come in succession and four
                    // samples shrink to two.
                    if (!site.empty() && geom::len(q - site.back()) < 1e-12) continue;
                    site.push_back(q);
                }
                // The size taken here is the index a new site will get, so the push must come
                // after. A known site keeps its old index.
                auto [it, fresh] = seen.try_emplace(key_of(site), mesh.sites.size());
                if (fresh) mesh.sites.push_back(site);
                p.site = it->second;

                mesh.patches.push_back(std::move(p));
            }
        }
    }
    return mesh;
}

}  // namespace oreth::radiosity::mesh
