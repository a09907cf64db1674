#include "maps/indirect.h"

#include <cmath>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <utility>
#include <limits>

#include "base/parallel.h"
#include "room/occlude.h"

#include "geom/poly2.h"
#include "radiosity/points.h"

namespace oreth::maps::indirect {

using geom::V3;

namespace {

struct Pick {
    std::uint64_t lo = 0;
    std::uint64_t hi = 0;
    double w = 0.0;
};

Pick pick(double centre, double origin, double cell, std::uint64_t n) noexcept {
    const double a = (centre - origin) / cell - 0.5;
    if (a <= 0.0 || n == 1) return {0, 0, 0.0};
    const double last = static_cast<double>(n - 1);
    if (a >= last) return {n - 1, n - 1, 0.0};
    if (!(a > 0.0)) return {0, 0, 0.0};  // not a number
    const double f = std::floor(a);
    const auto lo = static_cast<std::uint64_t>(f);
    return {lo, lo + 1, a - f};
}

// Reflected light at the face points `at`. Texels inside a hole or past the outline are moved
// onto its nearest boundary point, so many of them coincide: each distinct point is gathered
// once and its value handed to every texel there.
std::vector<double> gather_points(const Gatherer& gather, const room::Face& face, std::span<const P2> at,
                                  std::span<const double> exitance) {
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> seen;
    std::vector<std::size_t> slot(at.size());
    std::vector<radiosity::points::Receiver> distinct;
    for (std::size_t i = 0; i < at.size(); ++i) {
        const auto key = std::make_pair(std::bit_cast<std::uint64_t>(at[i].x), std::bit_cast<std::uint64_t>(at[i].y));
        const auto [it, fresh] = seen.try_emplace(key, distinct.size());
        if (fresh) distinct.push_back({face.at(at[i].x, at[i].y), face.normal});
        slot[i] = it->second;
    }
    const std::vector<double> values = gather.at(distinct, exitance);
    std::vector<double> out(at.size());
    for (std::size_t i = 0; i < at.size(); ++i) out[i] = values[slot[i]];
    return out;
}

bool near_hole(const room::Face& face, P2 p) noexcept {
    for (const auto& hole : face.holes)
        if (geom::boundary_distance(hole, p.x, p.y) < 0.3) return true;
    return false;
}

V3 lower(V3 a, V3 b) noexcept { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
V3 upper(V3 a, V3 b) noexcept { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

// One worker's buffers for a run of receivers.
struct Scratch {
    std::vector<V3> clip;
    std::vector<std::size_t> begin;  // per patch, offset into `cands`; one more at the end
    std::vector<std::uint32_t> cands;  // occluder positions that may matter for the run
    std::vector<double> dp;          // the receiver's distance from every occluder plane
    std::vector<std::uint32_t> live;
    std::vector<double> uv;          // per occluder, the ray origin's distance and frame coordinates
    std::vector<std::uint8_t> cut;   // per sample of a patch, its ray known to be cut
    std::vector<std::uint64_t> open;  // per sample, the occluders still to test it against
};

// The occluders, per patch, whose boxes meet the box joining the patch and the run's receivers:
// every occluder relevant to one of those pairs is among them.
void run_candidates(const radiosity::mesh::Mesh& mesh, const room::Room& room, V3 lo, V3 hi, Scratch& sc) {
    const std::vector<std::size_t>& ids = room.occluders.ids;
    sc.begin.clear();
    sc.cands.clear();
    for (const radiosity::patch::Patch& p : mesh.patches) {
        sc.begin.push_back(sc.cands.size());
        const V3 a = lower(p.min, lo);
        const V3 b = upper(p.max, hi);
        for (std::size_t k = 0; k < ids.size(); ++k) {
            if (ids[k] == p.face) continue;
            const room::Face& f = room.faces[ids[k]];
            if (room::boxes_overlap(f.min, f.max, a, b)) sc.cands.push_back(static_cast<std::uint32_t>(k));
        }
    }
    sc.begin.push_back(sc.cands.size());
}

// The receiver factor of one patch, as `radiosity::points::row` computes it.
double factor(const radiosity::mesh::Mesh& mesh, const room::Room& room, const Planes& t, std::size_t j,
              const radiosity::points::Receiver& rc, const V3& from, Scratch& sc) {
    const radiosity::patch::Patch& p = mesh.patches[j];
    const V3 x = rc.point;
    const V3 n = rc.normal;
    if (geom::dot(p.normal, x - p.centroid) <= 1e-9) return 0.0;
    const V3 lo = lower(p.min, x);
    const V3 hi = upper(p.max, x);
    // The occluders relevant to this pair are the run's candidates whose boxes meet the pair's
    // box; of those only the ones whose plane some sample ray crosses need testing.
    bool any = false;
    sc.live.clear();
    if (room.occluders.any && room::boxes_overlap(room.occluders.min, room.occluders.max, lo, hi)) {
        const std::vector<std::size_t>& ids = room.occluders.ids;
        for (std::size_t c = sc.begin[j]; c < sc.begin[j + 1]; ++c) {
            const std::uint32_t k = sc.cands[c];
            const room::Face& f = room.faces[ids[k]];
            if (!room::boxes_overlap(f.min, f.max, lo, hi)) continue;
            any = true;
            const double dp = sc.dp[k];
            if ((dp >= 1e-9 && t.dmin[j * t.k + k] <= -1e-9) || (dp <= -1e-9 && t.dmax[j * t.k + k] >= 1e-9))
                sc.live.push_back(k);
        }
    }
    double phi = 0.0;
    if (any) {
        const std::vector<std::size_t>& ids = room.occluders.ids;
        std::size_t seen = 0;
        // Without an occluder to test and with a convex outline every sample ray is clear.
        const std::size_t tested = sc.live.empty() && room.outline.convex ? 0 : p.samples.size();
        if (tested == 0) seen = p.samples.size();
        for (std::size_t s = 0; s < tested; ++s) {
            const V3& q = p.samples[s];
            if (room::plan::outline_crossed(room.outline, from.x, from.y, q.x, q.y)) continue;
            const V3 bmin{from.x < q.x ? from.x : q.x, from.y < q.y ? from.y : q.y, from.z < q.z ? from.z : q.z};
            const V3 bmax{from.x < q.x ? q.x : from.x, from.y < q.y ? q.y : from.y, from.z < q.z ? q.z : from.z};
            const double* dq = t.d.data() + (t.first[j] + s) * t.k;
            bool blocked = false;
            for (std::size_t i = 0; i < sc.live.size() && !blocked; ++i) {
                const std::uint32_t k = sc.live[i];
                const room::Face& f = room.faces[ids[k]];
                const double dp = sc.dp[k];
                blocked = ((dp >= 1e-9 && dq[k] <= -1e-9) || (dp <= -1e-9 && dq[k] >= 1e-9)) &&
                          room::boxes_overlap(f.min, f.max, bmin, bmax) && f.contains_crossing(from, q, dp, dq[k]);
            }
            if (!blocked) ++seen;
        }
        phi = static_cast<double>(seen) / static_cast<double>(std::max<std::size_t>(p.samples.size(), 1));
    } else {
        phi = radiosity::points::site_fraction(mesh, room, p, x, n);
    }
    return radiosity::points::seen_factor(x, n, p, phi, sc.clip);
}

// False when every corner of the patch's polygon and holes lies within 1e-12 m of the receiver's
// plane or behind it: each point-to-polygon factor of the patch is then 0, and so is its
// receiver factor whatever the sight tests find.
bool faces_receiver(const radiosity::patch::Patch& p, const V3& x, const V3& n) noexcept {
    for (const V3& v : p.polygon)
        if (geom::dot(n, v - x) > 1e-12) return true;
    for (const std::vector<V3>& hole : p.holes)
        for (const V3& v : hole)
            if (geom::dot(n, v - x) > 1e-12) return true;
    return false;
}

// Every coordinate finite and at most `Sides::kReach` in magnitude.
bool within(const V3& v) noexcept {
    constexpr double r = Sides::kReach;
    return std::fabs(v.x) <= r && std::fabs(v.y) <= r && std::fabs(v.z) <= r;
}

bool unit_bounded(const V3& v) noexcept { return std::fabs(v.x) <= 1.0 && std::fabs(v.y) <= 1.0 && std::fabs(v.z) <= 1.0; }

double axis(const V3& v, int a) noexcept { return a == 0 ? v.x : a == 1 ? v.y : v.z; }

// Where one receiver lies against each occluder: the receiver's half of the box and plane tests.
struct Reach {
    std::uint64_t x_above[3]{};   // occluder min < receiver point − 1e-9, per axis
    std::uint64_t x_below[3]{};   // receiver point < occluder max − 1e-9
    std::uint64_t at_above[3]{};  // the same for the point the sample rays leave from
    std::uint64_t at_below[3]{};
    std::uint64_t front = 0;      // that point at least 1e-9 m in front of the occluder's plane
    std::uint64_t back = 0;       // at least 1e-9 m behind it
};

Reach reach(const Sides& sides, const V3& x, const V3& from, std::span<const double> dp) noexcept {
    Reach r;
    for (std::size_t k = 0; k < sides.lo.size(); ++k) {
        const std::uint64_t bit = std::uint64_t{1} << k;
        for (int a = 0; a < 3; ++a) {
            const double lo = axis(sides.lo[k], a);
            const double hi = axis(sides.hi_less[k], a);
            if (lo < axis(x, a) - 1e-9) r.x_above[a] |= bit;
            if (axis(x, a) < hi) r.x_below[a] |= bit;
            if (lo < axis(from, a) - 1e-9) r.at_above[a] |= bit;
            if (axis(from, a) < hi) r.at_below[a] |= bit;
        }
        if (dp[k] >= 1e-9) r.front |= bit;
        if (dp[k] <= -1e-9) r.back |= bit;
    }
    return r;
}

// `factor` through the bits of `Sides` for a receiver whose points are finite. A box overlap
// test of `room::boxes_overlap` on finite boxes splits per axis into an either-or over the two
// ends, since max(a, b) − c rounds to max(a − c, b − c) and min(a, b) < c means a < c or b < c;
// so the occluders whose boxes meet the pair's box, and those whose boxes meet a sample ray's
// box, come out of a few word operations. What is left is tested as `factor` tests it.
double factor_by_sides(const radiosity::mesh::Mesh& mesh, const room::Room& room, const Planes& t,
                       const Sides& sides, const Reach& r, const double* uv, std::size_t j,
                       const radiosity::points::Receiver& rc, const V3& from, Scratch& sc) {
    const radiosity::patch::Patch& p = mesh.patches[j];
    const V3 x = rc.point;
    const V3 n = rc.normal;
    if (geom::dot(p.normal, x - p.centroid) <= 1e-9) return 0.0;
    if (!faces_receiver(p, x, n)) return 0.0;
    const std::uint64_t* w = sides.patch.data() + j * Sides::kPatch;
    const std::uint64_t cand = sides.valid & ~w[0] & (w[1] | r.x_above[0]) & (w[2] | r.x_above[1]) &
                               (w[3] | r.x_above[2]) & (w[4] | r.x_below[0]) & (w[5] | r.x_below[1]) &
                               (w[6] | r.x_below[2]);
    double phi = 0.0;
    if (cand != 0) {
        const std::uint64_t live = cand & ((r.front & w[7]) | (r.back & w[8]));
        const std::vector<std::size_t>& ids = room.occluders.ids;
        std::size_t seen = 0;
        const std::size_t tested = live == 0 && room.outline.convex ? 0 : p.samples.size();
        if (tested == 0) seen = p.samples.size();
        // Per sample, whether its ray is already known to be cut (by the outline or an occluder)
        // and the occluders it is still to be tested against; then occluder by occluder over the
        // samples, each block read in order.
        const std::size_t ns = p.samples.size();
        sc.cut.resize(ns);
        sc.open.resize(ns);
        std::uint64_t all = 0;
        for (std::size_t s = 0; s < tested; ++s) {
            const V3& q = p.samples[s];
            if (room::plan::outline_crossed(room.outline, from.x, from.y, q.x, q.y)) {
                sc.cut[s] = 1;
                sc.open[s] = 0;
                continue;
            }
            const std::uint64_t* b = sides.row.data() + (t.first[j] + s) * Sides::kRow;
            sc.cut[s] = 0;
            sc.open[s] = live & ((r.front & b[1]) | (r.back & b[0])) & (r.at_above[0] | b[2]) & (r.at_above[1] | b[3]) &
                         (r.at_above[2] | b[4]) & (r.at_below[0] | b[5]) & (r.at_below[1] | b[6]) &
                         (r.at_below[2] | b[7]);
            all |= sc.open[s];
        }
        for (; all != 0; all &= all - 1) {
            const auto k = static_cast<std::size_t>(std::countr_zero(all));
            const std::uint64_t bit = std::uint64_t{1} << k;
            const double* at = uv + 3 * k;
            const double a = at[0];
            const double* fb = sides.frame_box.data() + 4 * k;
            const double* to = sides.block.data() + sides.block_at[j] + k * 3 * ns;
            const room::Face& f = room.faces[ids[k]];
            for (std::size_t s = 0; s < tested; ++s, to += 3) {
                if (sc.cut[s] != 0 || (sc.open[s] & bit) == 0) continue;
                if (room::crosses_outside(at, to, fb)) continue;
                if (f.contains_crossing(from, p.samples[s], a, to[0])) sc.cut[s] = 1;
            }
        }
        for (std::size_t s = 0; s < tested; ++s) seen += sc.cut[s] == 0 ? 1 : 0;
        phi = static_cast<double>(seen) / static_cast<double>(std::max<std::size_t>(p.samples.size(), 1));
    } else {
        phi = radiosity::points::site_fraction(mesh, room, p, x, n);
    }
    return radiosity::points::seen_factor(x, n, p, phi, sc.clip);
}

// Receivers handed to one task: neighbours on a texel grid, so that they share candidates and
// each patch's figures.
constexpr std::size_t kReceiverGrain = 32;

}  // namespace

Planes Planes::of(const radiosity::mesh::Mesh& mesh, const room::Room& room) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    Planes t;
    const std::vector<std::size_t>& ids = room.occluders.ids;
    t.k = ids.size();
    const std::size_t n = mesh.patches.size();
    t.first.reserve(n + 1);
    std::size_t rows = 0;
    for (const radiosity::patch::Patch& p : mesh.patches) {
        t.first.push_back(rows);
        rows += p.samples.size();
    }
    t.first.push_back(rows);
    t.d.resize(rows * t.k);
    t.dmin.assign(n * t.k, inf);
    t.dmax.assign(n * t.k, -inf);
    base::parallel_for(n, [&](std::size_t j) {
        const radiosity::patch::Patch& p = mesh.patches[j];
        for (std::size_t s = 0; s < p.samples.size(); ++s) {
            for (std::size_t k = 0; k < t.k; ++k) {
                const room::Face& f = room.faces[ids[k]];
                const double d = geom::dot(f.normal, p.samples[s] - f.origin);
                t.d[(t.first[j] + s) * t.k + k] = d;
                if (d < t.dmin[j * t.k + k]) t.dmin[j * t.k + k] = d;
                if (d > t.dmax[j * t.k + k]) t.dmax[j * t.k + k] = d;
            }
        }
    });
    return t;
}

Sides Sides::of(const radiosity::mesh::Mesh& mesh, const room::Room& room, const Planes& t) {
    Sides out;
    const std::vector<std::size_t>& ids = room.occluders.ids;
    if (ids.size() > 64) return out;
    for (const radiosity::patch::Patch& p : mesh.patches) {
        if (!within(p.min) || !within(p.max)) return out;
        for (const V3& q : p.samples)
            if (!within(q)) return out;
    }
    const std::size_t nk = ids.size();
    for (std::size_t k = 0; k < nk; ++k) {
        const room::Face& f = room.faces[ids[k]];
        out.lo.push_back(f.min);
        out.hi_less.push_back({f.max.x - 1e-9, f.max.y - 1e-9, f.max.z - 1e-9});
        const std::array<double, 4> box = room::crossing_box(f);
        out.frame_box.insert(out.frame_box.end(), box.begin(), box.end());
        if (!(f.min.x <= f.max.x)) continue;  // never overlaps a box, never tested
        if (!within(f.min) || !within(f.max) || !within(f.origin) || !unit_bounded(f.u) || !unit_bounded(f.v) ||
            !unit_bounded(f.normal))
            return out;
        for (const P2& c : f.outline)
            if (!(std::fabs(c.x) <= kReach && std::fabs(c.y) <= kReach)) return out;
        out.valid |= std::uint64_t{1} << k;
    }
    out.usable = true;
    const std::size_t n = mesh.patches.size();
    out.patch.assign(n * kPatch, 0);
    out.row.assign(t.first.back() * kRow, 0);
    out.block_at.resize(n);
    std::size_t size = 0;
    for (std::size_t j = 0; j < n; ++j) {
        out.block_at[j] = size;
        size += nk * 3 * mesh.patches[j].samples.size();
    }
    out.block.resize(size);
    base::parallel_for(n, [&](std::size_t j) {
        const radiosity::patch::Patch& p = mesh.patches[j];
        std::uint64_t* w = out.patch.data() + j * kPatch;
        for (std::size_t k = 0; k < nk; ++k) {
            const std::uint64_t bit = std::uint64_t{1} << k;
            if (ids[k] == p.face) w[0] |= bit;
            for (int a = 0; a < 3; ++a) {
                if (axis(out.lo[k], a) < axis(p.max, a) - 1e-9) w[1 + a] |= bit;
                if (axis(p.min, a) < axis(out.hi_less[k], a)) w[4 + a] |= bit;
            }
            double* block = out.block.data() + out.block_at[j] + k * 3 * p.samples.size();
            if (t.dmin[j * t.k + k] <= -1e-9) w[7] |= bit;
            if (t.dmax[j * t.k + k] >= 1e-9) w[8] |= bit;
            for (std::size_t s = 0; s < p.samples.size(); ++s) {
                const std::size_t row = t.first[j] + s;
                std::uint64_t* b = out.row.data() + row * kRow;
                const double d = t.d[row * t.k + k];
                const room::Face& f = room.faces[ids[k]];
                double* duv = block + 3 * s;
                duv[0] = d;
                duv[1] = geom::dot(f.u, p.samples[s] - f.origin);
                duv[2] = geom::dot(f.v, p.samples[s] - f.origin);
                if (d >= 1e-9) b[0] |= bit;
                if (d <= -1e-9) b[1] |= bit;
                for (int a = 0; a < 3; ++a) {
                    if (axis(out.lo[k], a) < axis(p.samples[s], a) - 1e-9) b[2 + a] |= bit;
                    if (axis(p.samples[s], a) < axis(out.hi_less[k], a)) b[5 + a] |= bit;
                }
            }
        }
    });
    return out;
}

std::vector<double> reflected_at(const radiosity::mesh::Mesh& mesh, const room::Room& room,
                                 std::span<const radiosity::points::Receiver> receivers, std::span<const double> x) {
    if (receivers.empty()) return {};
    return Gatherer(mesh, room).at(receivers, x);
}

std::vector<double> Gatherer::at(std::span<const radiosity::points::Receiver> receivers,
                                 std::span<const double> x) const {
    std::vector<double> out(receivers.size(), 0.0);
    if (receivers.empty()) return out;
    const Planes& t = planes;
    const std::vector<std::size_t>& ids = room.occluders.ids;
    const std::size_t m = std::min(mesh.patches.size(), x.size());
    base::parallel_slices(receivers.size(), kReceiverGrain, [&](std::size_t b, std::size_t e) {
        constexpr double inf = std::numeric_limits<double>::infinity();
        V3 lo{inf, inf, inf};
        V3 hi{-inf, -inf, -inf};
        for (std::size_t r = b; r < e; ++r) {
            lo = lower(lo, receivers[r].point);
            hi = upper(hi, receivers[r].point);
        }
        Scratch sc;
        bool prepared = false;
        sc.dp.resize(ids.size());
        // The slice's receivers that the bits serve run side by side, patch after patch, so
        // that each patch's figures are read once for all of them; each receiver's sum still
        // takes the patches in order.
        const std::size_t nk = ids.size();
        std::vector<std::size_t> fast;
        std::vector<V3> from_of;
        std::vector<Reach> reach_of;
        std::vector<double> uv;
        for (std::size_t r = b; r < e; ++r) {
            const radiosity::points::Receiver& rc = receivers[r];
            const V3 from = rc.point + rc.normal * 1e-6;
            for (std::size_t k = 0; k < nk; ++k) {
                const room::Face& f = room.faces[ids[k]];
                sc.dp[k] = geom::dot(f.normal, from - f.origin);
            }
            if (sides.usable && within(rc.point) && within(from)) {
                fast.push_back(r);
                from_of.push_back(from);
                reach_of.push_back(reach(sides, rc.point, from, sc.dp));
                for (std::size_t k = 0; k < nk; ++k) {
                    const room::Face& f = room.faces[ids[k]];
                    uv.insert(uv.end(), {sc.dp[k], geom::dot(f.u, from - f.origin), geom::dot(f.v, from - f.origin)});
                }
                continue;
            }
            if (!prepared) run_candidates(mesh, room, lo, hi, sc);
            prepared = true;
            double s = 0.0;
            for (std::size_t j = 0; j < m; ++j) s += factor(mesh, room, t, j, rc, from, sc) * x[j];
            out[r] = s;
        }
        std::vector<double> sums(fast.size(), 0.0);
        for (std::size_t j = 0; j < m; ++j) {
            for (std::size_t i = 0; i < fast.size(); ++i) {
                const double f =
                    factor_by_sides(mesh, room, t, sides, reach_of[i], uv.data() + 3 * nk * i, j, receivers[fast[i]],
                                    from_of[i], sc);
                sums[i] += f * x[j];
            }
        }
        for (std::size_t i = 0; i < fast.size(); ++i) out[fast[i]] = sums[i];
    });
    return out;
}

std::vector<double> interpolate(const TexelGrid& coarse, std::span<const double> values, const TexelGrid& fine) {
    std::vector<double> out;
    out.reserve(fine.size());
    const auto value = [&](std::uint64_t k, std::uint64_t j) {
        const std::uint64_t i = j * coarse.nu + k;
        return i < values.size() ? values[i] : 0.0;
    };
    for (std::uint64_t j = 0; j < fine.nv; ++j) {
        for (std::uint64_t k = 0; k < fine.nu; ++k) {
            const P2 c = fine.centre(k, j);
            const Pick u = pick(c.x, coarse.origin.x, coarse.cell.x, coarse.nu);
            const Pick v = pick(c.y, coarse.origin.y, coarse.cell.y, coarse.nv);
            const double g00 = value(u.lo, v.lo), g01 = value(u.hi, v.lo);
            const double g10 = value(u.lo, v.hi), g11 = value(u.hi, v.hi);
            const double lo = g00 + u.w * (g01 - g00);
            out.push_back(lo + v.w * ((g10 + u.w * (g11 - g10)) - lo));
        }
    }
    return out;
}

std::vector<double> reflected(const Gatherer& gather, std::size_t face_index, const TexelGrid& fine,
                              std::span<const double> exitance) {
    const room::Room& room = gather.room;
    const room::Face& face = room.faces[face_index];
    bool any = false;
    for (const double x : exitance) {
        if (x != 0.0) {  // NaN counts as light
            any = true;
            break;
        }
    }
    if (!any) return std::vector<double>(fine.size(), 0.0);

    const TexelGrid coarse = TexelGrid::coarse(face, fine);
    const std::vector<P2> at = coarse.dilated(face);

    // On a floor with holes, texels near a hole are gathered exactly; the coarse points only
    // those texels would read are not gathered at all.
    std::vector<std::size_t> exact;
    std::vector<P2> exact_at;
    if (face.kind == room::FaceKind::Floor && !face.holes.empty()) {
        const std::vector<P2> points = fine.dilated(face);
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (near_hole(face, points[i])) {
                exact.push_back(i);
                exact_at.push_back(points[i]);
            }
        }
    }
    std::vector<bool> needed(at.size(), exact.empty());
    if (!exact.empty()) {
        std::size_t next = 0;  // `exact` is increasing
        for (std::uint64_t j = 0; j < fine.nv; ++j) {
            for (std::uint64_t k = 0; k < fine.nu; ++k) {
                const std::size_t i = j * fine.nu + k;
                if (next < exact.size() && exact[next] == i) {
                    ++next;
                    continue;
                }
                const P2 c = fine.centre(k, j);
                const Pick u = pick(c.x, coarse.origin.x, coarse.cell.x, coarse.nu);
                const Pick v = pick(c.y, coarse.origin.y, coarse.cell.y, coarse.nv);
                for (const std::uint64_t row : {v.lo, v.hi})
                    for (const std::uint64_t col : {u.lo, u.hi})
                        if (row * coarse.nu + col < needed.size()) needed[row * coarse.nu + col] = true;
            }
        }
    }
    std::vector<P2> wanted;
    wanted.reserve(at.size() + exact_at.size());
    for (std::size_t i = 0; i < at.size(); ++i)
        if (needed[i]) wanted.push_back(at[i]);
    wanted.insert(wanted.end(), exact_at.begin(), exact_at.end());
    const std::vector<double> values = gather_points(gather, face, wanted, exitance);

    std::vector<double> gathered(at.size(), 0.0);
    std::size_t w = 0;
    for (std::size_t i = 0; i < at.size(); ++i)
        if (needed[i]) gathered[i] = values[w++];
    std::vector<double> out = interpolate(coarse, gathered, fine);
    for (std::size_t i = 0; i < exact.size() && exact[i] < out.size(); ++i) out[exact[i]] = values[w + i];
    return out;
}

}  // namespace oreth::maps::indirect
