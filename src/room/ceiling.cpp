/*
 * Builds the ceiling: a single face when there is no drop, otherwise a false ceiling at the
 * soffit, pierced by the openings, plus a raised face and upright risers for each opening. Risers
 * fill only what the cove pockets leave free, so the free parts of an opening's edge are worked
 * out first and then turned into faces piece by piece. The rings must match the drop's openings
 * one to one, in order.
 */
#include "room/ceiling.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "base/order.h"
#include "geom/segment.h"
#include "room/boxes.h"
#include "room/occlude.h"
#include "room/solid.h"

namespace oreth::room {
namespace {

using geom::P2;

constexpr const char* kSameStretch = "this cove runs along the same stretch of a ceiling opening as another cove";

// Non-negative remainder of x by the perimeter p.
double wrap(double x, double p) noexcept {
    double r = std::fmod(x, p);
    // fmod keeps the sign of x, so -1 on a perimeter of 10 gives -1 and is lifted to 9.
    if (r < 0) r += std::fabs(p);
    return r;
}

// True when both ends lie closer than 1 mm to one and the same outline edge: the opening's edge
// runs along a wall there.
bool along_wall(const std::vector<P2>& op, P2 a, P2 b) noexcept {
    const std::size_t n = op.size();
    for (std::size_t e = 0; e < n; ++e) {
        const P2 p = op[e];
        const P2 q = op[(e + 1) % n];
        // Both ends must be near the same edge. A line cutting across a room corner has each end
        // on a wall without running along either.
        if (plan::segment_distance(a, p, q) < 0.001 && plan::segment_distance(b, p, q) < 0.001) return true;
    }
    return false;
}

using Free = std::optional<Stretch>;

// The stretches of opening `o`'s edge that no cove pocket takes, in order along the ring.
base::InputResult<std::vector<Free>> free_stretches(const RoomSpec& spec, std::size_t o, const Ring& ring) {
    struct Taken {
        double start, length;
        const std::string* name;
    };
    std::vector<Taken> taken;
    std::size_t count = 0;
    for (const Pocket& p : spec.pockets)
        if (static_cast<std::size_t>(p.opening) == o) ++count;
    // The single empty entry stands for the whole ring, so risers go all the way round. The empty
    // list returned below means the opposite: one pocket takes the entire edge and no riser is
    // left.
    if (count == 0) return std::vector<Free>{std::nullopt};
    const double per = ring.perimeter;
    for (const Pocket& p : spec.pockets) {
        if (static_cast<std::size_t>(p.opening) != o) continue;
        if (!p.stretch) {
            if (count == 1) return std::vector<Free>{};
            // A pocket without a stretch claims the full ring, so it clashes with any other pocket
            // on this opening.
            return base::Err{base::InputError::geometry(p.name, kSameStretch)};
        }
        // Keeping start and length, not two ends, holds a stretch that passes the ring's start in
        // one piece: on a perimeter of 10, from 9 to 1 becomes start 9 and length wrap(-8) = 2.
        taken.push_back(Taken{wrap(p.stretch->first, per), wrap(p.stretch->second - p.stretch->first, per), &p.name});
    }
    std::stable_sort(taken.begin(), taken.end(),
                     [](const Taken& a, const Taken& b) { return base::total_less(a.start, b.start); });
    std::vector<Free> out;
    for (std::size_t k = 0; k < taken.size(); ++k) {
        const double end = taken[k].start + taken[k].length;
        // The last stretch is followed by the first one a full turn later. On a perimeter of 10,
        // stretches 1 to 3 and 6 to 8 leave (3, 6) and (8, 11) free, the second running past the
        // ring's start.
        const double next = k + 1 < taken.size() ? taken[k + 1].start : taken[0].start + per;
        // Overlaps up to 1e-6 are accepted, and gaps up to the same size leave no free stretch, so
        // pockets may meet end to end.
        if (next + 1e-6 < end) return base::Err{base::InputError::geometry(*taken[k].name, kSameStretch)};
        if (next - end > 1e-6) out.emplace_back(std::make_pair(end, next));
    }
    return out;
}

}  // namespace

std::vector<std::vector<P2>> stands_under(const std::vector<Solid>& solids, std::uint64_t code) {
    std::vector<std::vector<P2>> out;
    for (const Solid& s : solids)
        if (top_code(s) == code) out.push_back(s.outline);
    return out;
}

base::InputResult<base::Unit> add_ceilings(const RoomSpec& spec, double soffit, const std::vector<Ring>& rings,
                                       std::vector<Face>& faces) {
    const double high = spec.ceiling;
    if (!spec.drop) {
        faces.push_back(horizontal(FaceKind::Ceiling, 0, high, false, spec.outline.points, stands_under(spec.solids, 0)));
        return base::Unit{};
    }
    const Drop& drop = *spec.drop;
    std::vector<std::vector<P2>> holes = drop.openings;
    for (auto& h : stands_under(spec.solids, 0)) holes.push_back(std::move(h));
    Face false_ceiling = horizontal(FaceKind::Ceiling, 0, soffit, false, spec.outline.points, std::move(holes));
    // The room continues above the soffit inside the openings, so this face can stand between two
    // points of the room.
    false_ceiling.occluder = true;
    faces.push_back(std::move(false_ceiling));

    std::vector<std::vector<P2>> solid_outlines;
    solid_outlines.reserve(spec.solids.size());
    for (const Solid& s : spec.solids) solid_outlines.push_back(s.outline);

    for (std::size_t o = 0; o < drop.openings.size(); ++o) {
        bool pockets = false;
        for (const Pocket& p : spec.pockets) pockets = pockets || static_cast<std::size_t>(p.opening) == o;
        // Code 0 already selects the solids under the plain or false ceiling, so opening 0 uses
        // code 1.
        Face raised = horizontal(FaceKind::Ceiling, 0, high, false, drop.openings[o], stands_under(spec.solids, o + 1));
        if (pockets) raised.grade = 0.025;
        faces.push_back(std::move(raised));

        auto stretches = free_stretches(spec, o, rings[o]);
        if (!stretches) return base::Err{std::move(stretches).error()};
        for (const Free& st : *stretches) {
            const Run run = rings[o].run(st);
            const std::size_t m = run.points.size();
            // Four points make four edges when closed and three when open. The zero case is
            // separate because m - 1 would wrap round to a huge unsigned count.
            const std::size_t edges = run.closed ? m : (m == 0 ? 0 : m - 1);
            for (std::size_t i = 0; i < edges; ++i) {
                const P2 a = run.points[i];
                const P2 b = run.points[(i + 1) % m];
                if (along_wall(spec.outline.points, a, b)) continue;
                if (std::hypot(b.x - a.x, b.y - a.y) < 1e-6) continue;
                const P2 n = run.normals[i];
                // Only the parts of the edge outside the solids become risers, so one edge can
                // give no face, one or several.
                for (const auto& [pa, pb] : geom::outside_of(solid_outlines, a, b)) {
                    // The run's normals point out of the opening, so they are negated to make the
                    // riser face into it.
                    Face riser = Face::upright(FaceKind::Riser, 0, pa, pb, soffit, high, -n.x, -n.y);
                    riser.occluder = true;
                    faces.push_back(std::move(riser));
                }
            }
        }
    }
    return base::Unit{};
}

}  // namespace oreth::room
