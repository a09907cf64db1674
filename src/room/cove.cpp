#include "room/cove.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <utility>

#include "room/occlude.h"

namespace oreth::room {
namespace {

using geom::P2;
using geom::V3;

constexpr const char* kPastWall = "the cove pocket runs past the space outline (a wall)";
constexpr const char* kIntoOpening = "the cove pocket runs into another ceiling opening";
constexpr const char* kNoOpening = "the cove follows no raised ceiling opening";

// Cross-section of every pocket, metres outward from the opening's edge and down from the lip.
constexpr double kLipTop = 0.013;    // width of the lip's flat top
constexpr double kLipBack = 0.015;   // the lip's face toward the strip
constexpr double kChamfer = 0.002;   // drop of the chamfer between them
constexpr double kAlong = 0.4;       // patch size along the edge

V3 at(P2 p, double z) noexcept { return V3{p.x, p.y, z}; }

// A planar face over 3-D corners that lie in the frame's plane; the outline is the corners'
// frame coordinates.
Face planar(FaceKind kind, const FaceFrame& frame, std::initializer_list<V3> corners) {
    std::vector<P2> outline;
    outline.reserve(corners.size());
    for (const V3& c : corners) {
        const V3 d = c - frame.origin;
        outline.push_back(P2{geom::dot(d, frame.u), geom::dot(d, frame.v)});
    }
    return Face::make(kind, 0, frame, std::move(outline), {});
}

void put(std::vector<Face>& faces, Face f, double along, double across, bool occluder) {
    f.patch = std::make_pair(along, across);
    f.occluder = occluder;
    faces.push_back(std::move(f));
}

// The checks of the pocket's outer line, point by point: inside the outline and clear of its
// walls by 1 mm, crossing no wall of a non-convex outline, outside every other opening.
base::InputResult<base::Unit> check_outer(const RoomSpec& spec, const Pocket& p, const std::vector<P2>& outer) {
    const geom::Outline& outline = spec.outline;
    const std::size_t m = outer.size();
    for (std::size_t j = 0; j < m; ++j) {
        const P2 a = outer[j];
        const P2 b = outer[(j + 1) % m];
        const bool inside = geom::inside_even_odd(outline.points, a.x, a.y);
        if (!(inside && geom::boundary_distance(outline.points, a.x, a.y) >= 0.001))
            return base::Err{base::InputError::geometry(p.name, kPastWall)};
        if (plan::outline_crossed(outline, a.x, a.y, b.x, b.y))
            return base::Err{base::InputError::geometry(p.name, kPastWall)};
        const auto& openings = spec.drop->openings;
        for (std::size_t q = 0; q < openings.size(); ++q) {
            if (q == p.opening) continue;
            if (geom::inside_even_odd(openings[q], a.x, a.y))
                return base::Err{base::InputError::geometry(p.name, kIntoOpening)};
        }
    }
    return base::Unit{};
}

// The vertical cross-section closing an open pocket at one end of its run: in the plane through
// `end` perpendicular to its edge, u along the edge's outward normal, facing into the pocket
// (along `into`).
Face end_cap(P2 end, P2 normal, P2 into, P2 fallback, const Pocket& p, double high) {
    const double len = geom::len(into);
    const P2 dir = len > 0.0 ? into / len : fallback;
    const FaceFrame frame{at(end, 0.0), V3{normal.x, normal.y, 0.0}, V3{0.0, 0.0, 1.0}, V3{dir.x, dir.y, 0.0}};
    const double l = p.lip, b = p.base, d = p.depth;
    Face f = Face::make(FaceKind::Cove, 0, frame,
                        {P2{0.0, l}, P2{kLipBack, l}, P2{kLipBack, b}, P2{d, b}, P2{d, high}, P2{0.0, high}}, {});
    f.patch = std::make_pair(0.05, std::max(0.25 * (high - b), 0.05));
    f.occluder = true;
    return f;
}

base::InputResult<base::Unit> add_pocket(const RoomSpec& spec, const Pocket& p, double soffit, const Ring& ring,
                                     std::vector<Face>& faces, std::vector<Strip>& strips) {
    const Run r = ring.run(p.stretch);
    const std::vector<P2> o0 = r.offset(0.0);
    const std::vector<P2> o13 = r.offset(kLipTop);
    const std::vector<P2> o15 = r.offset(kLipBack);
    const std::vector<P2> od = r.offset(p.depth);
    if (auto ok = check_outer(spec, p, od); !ok) return ok;

    const double s = soffit, high = spec.ceiling, l = p.lip, b = p.base, d = p.depth;
    const std::size_t m = r.points.size();
    const std::size_t edges = r.closed ? m : (m == 0 ? 0 : m - 1);
    for (std::size_t i = 0; i < edges; ++i) {
        const std::size_t k = (i + 1) % m;
        const P2 n = r.normals[i];
        const P2 e = o0[k] - o0[i];
        const double len = geom::len(e);
        // A repeated opening point makes an edge without a direction or normal: its faces would
        // have no frame, so it gets none.
        if (!(len > 0.0) || !(geom::dot(n, n) > 0.0)) continue;
        const P2 dir = e / len;
        const V3 u{dir.x, dir.y, 0.0};
        const V3 left{-dir.y, dir.x, 0.0};
        const V3 up{0.0, 0.0, 1.0};
        const V3 down{0.0, 0.0, -1.0};

        put(faces, Face::upright(FaceKind::Riser, 0, o0[i], o0[k], s, l, -n.x, -n.y), kAlong, pocket_cell(l - s),
            true);
        put(faces,
            planar(FaceKind::Cove, {at(o0[i], l), u, left, up},
                   {at(o0[i], l), at(o0[k], l), at(o13[k], l), at(o13[i], l)}),
            kAlong, 0.015, true);
        put(faces, Face::upright(FaceKind::Cove, 0, o15[i], o15[k], b, l - kChamfer, n.x, n.y), kAlong,
            pocket_cell(l - kChamfer - b), true);
        const FaceFrame slope{at(o15[i], l - kChamfer), u, geom::unit(V3{-n.x, -n.y, 1.0}),
                              geom::unit(V3{n.x, n.y, 1.0})};
        put(faces,
            planar(FaceKind::Cove, slope,
                   {at(o15[i], l - kChamfer), at(o15[k], l - kChamfer), at(o13[k], l), at(o13[i], l)}),
            kAlong, 0.003, true);
        put(faces,
            planar(FaceKind::Cove, {at(o0[i], b), u, left, up},
                   {at(o15[i], b), at(o15[k], b), at(od[k], b), at(od[i], b)}),
            kAlong, pocket_cell(d - kLipBack), true);
        put(faces, Face::upright(FaceKind::Cove, 0, od[i], od[k], b, high, -n.x, -n.y), kAlong, pocket_cell(high - b),
            true);
        put(faces,
            planar(FaceKind::Cove, {at(o0[i], high), u, left, down},
                   {at(o0[i], high), at(o0[k], high), at(od[k], high), at(od[i], high)}),
            kAlong, pocket_cell(d), false);
    }

    if (p.stretch && edges > 0) {
        // Along the edge, from its normal, for an end edge of no length.
        auto along = [&](P2 nn) { return ring.ccw ? P2{-nn.y, nn.x} : P2{nn.y, -nn.x}; };
        const P2 n0 = r.normals.front(), n1 = r.normals.back();
        faces.push_back(end_cap(r.points[0], n0, r.points[1] - r.points[0], along(n0), p, high));
        faces.push_back(end_cap(r.points[m - 1], n1, r.points[m - 2] - r.points[m - 1], -along(n1), p, high));
    }

    strips.push_back(Strip{r.offset(kLipBack + (d - kLipBack) / 2), b + 0.003 + 0.0005, r.closed});
    return base::Unit{};
}

}  // namespace

double pocket_cell(double x) noexcept { return std::min(x / std::max(std::ceil(x / 0.05), 1.0), 0.05); }

base::InputResult<base::Unit> add_pockets(const RoomSpec& spec, double soffit, const std::vector<Ring>& rings,
                                      std::vector<Face>& faces, std::vector<Strip>& strips) {
    for (const Pocket& p : spec.pockets) {
        if (!spec.drop || p.opening >= rings.size() || p.opening >= spec.drop->openings.size())
            return base::Err{base::InputError::geometry(p.name, kNoOpening)};
        if (auto ok = add_pocket(spec, p, soffit, rings[p.opening], faces, strips); !ok) return ok;
    }
    return base::Unit{};
}

}  // namespace oreth::room
