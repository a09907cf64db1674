/*
 * Turns the outlines of a room's solids into upright occluding faces and into cuts on the room's
 * walls. Each edge is dropped if another solid shares it, then given a height from the ceilings
 * around it, then compared with every wall of the room outline. The stretches lying on a wall
 * become cuts, and the side becomes a face unless those stretches cover practically all of it.
 */
#include "room/solid.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "room/occlude.h"

#include "geom/poly2.h"

namespace oreth::room {
namespace {

using geom::P2;

bool near(P2 p, P2 q) noexcept { return std::hypot(p.x - q.x, p.y - q.y) <= 1e-7; }

// True when a solid other than `self` has an edge running from near b to near a: the edge a-b
// lies inside a group of solids.
bool shared(const std::vector<Solid>& solids, std::size_t self, P2 a, P2 b) noexcept {
    // The match is reversed because neighbours wound the same way run along a common edge in
    // opposite directions. Both ends must match, so edges that overlap only in part do not count.
    for (std::size_t o = 0; o < solids.size(); ++o) {
        if (o == self) continue;
        const std::vector<P2>& pts = solids[o].outline;
        const std::size_t m = pts.size();
        for (std::size_t k = 0; k < m; ++k)
            if (near(pts[k], b) && near(pts[(k + 1) % m], a)) return true;
    }
    return false;
}

}  // namespace

std::uint64_t top_code(const Solid& solid) noexcept {
    // Adding 1 keeps opening 0 distinct from the false ceiling's code 0.
    return solid.top.kind == Top::Kind::FalseCeiling ? 0 : static_cast<std::uint64_t>(solid.top.opening) + 1;
}

void add_solids(const RoomSpec& spec, double soffit, std::vector<Face>& faces, std::vector<Cut>& cuts) {
    const std::vector<P2>& op = spec.outline.points;
    const std::size_t n = op.size();
    for (std::size_t k = 0; k < spec.solids.size(); ++k) {
        const Solid& solid = spec.solids[k];
        const std::vector<P2>& pts = solid.outline;
        const std::size_t m = pts.size();
        const std::uint64_t code = top_code(solid);
        for (std::size_t i = 0; i < m; ++i) {
            const P2 a = pts[i];
            const P2 b = pts[(i + 1) % m];
            if (shared(spec.solids, k, a, b)) continue;
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            if (!(len > 0.0)) continue;  // repeated point: no side there
            const double nx = (b.y - a.y) / len, ny = -(b.x - a.x) / len;

            double top = spec.ceiling;
            double local = spec.ceiling;
            if (spec.drop) {
                top = code == 0 ? soffit : spec.ceiling;
                local = soffit;
                // The midpoint is moved 0.1 mm along the normal so that the test reads the ceiling
                // beside the solid, not a point on the edge itself, which may coincide with an
                // opening's border.
                const double mx = (a.x + b.x) / 2 + nx * 0.0001, my = (a.y + b.y) / 2 + ny * 0.0001;
                for (const auto& opening : spec.drop->openings)
                    if (geom::inside_even_odd(opening, mx, my)) {
                        local = spec.ceiling;
                        break;
                    }
            }
            // The side ends at the lower of the solid's top and the ceiling next to it: with
            // ceiling 2.7 and soffit 2.4, a solid rising into an opening gets 2.4 where its
            // neighbour is the dropped part.
            const double h = std::min(top, local);

            double covered = 0.0;
            for (std::size_t e = 0; e < n; ++e) {
                const P2 s = op[e];
                const P2 t = op[(e + 1) % n];
                const double lw = std::hypot(t.x - s.x, t.y - s.y);
                // A repeated outline point makes this 0/0; the not-a-number result gets through
                // the line test below but fails over > 0.001, so it adds no cut.
                const double wx = (t.x - s.x) / lw, wy = (t.y - s.y) / lw;
                if (std::fabs(wx * (a.y - s.y) - wy * (a.x - s.x)) > 1e-6 ||
                    std::fabs(wx * (b.y - s.y) - wy * (b.x - s.x)) > 1e-6)
                    continue;
                const double ta = (a.x - s.x) * wx + (a.y - s.y) * wy;
                const double tb = (b.x - s.x) * wx + (b.y - s.y) * wy;
                // Clips the edge to the wall: on a wall 5 long, an edge from 4 to 6 gives from =
                // 4, to = 5 and 1 covered.
                const double from = std::max(std::min(ta, tb), 0.0);
                const double to = std::min(std::max(ta, tb), lw);
                const double over = to - from;
                if (over > 0.001) {
                    cuts.push_back(Cut{"solids[" + std::to_string(k) + "]", e, from, to, 0.0, h, false, true});
                    covered += over;
                }
            }
            // A partly covered side is still added at full length, alongside its cuts; the 0.1 %
            // slack absorbs rounding and small gaps.
            if (covered < 0.999 * len) {
                Face side = Face::upright(FaceKind::Solid, k, a, b, 0.0, h, nx, ny);
                side.occluder = true;
                faces.push_back(std::move(side));
            }
        }
    }
}

}  // namespace oreth::room
