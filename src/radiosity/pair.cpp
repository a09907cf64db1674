#include "radiosity/pair.h"

#include <algorithm>
#include <cmath>

#include "radiosity/formfactor.h"
#include "room/occlude.h"

namespace oreth::radiosity::pair {

namespace {

using geom::P2;
using patch::Patch;

/// Keeps in `cut` the occluders of `ids` that could be crossed by a segment from a point near s
/// to a point near l. A face is crossed only by a segment whose ends lie strictly on opposite
/// sides of its plane, so a face with both patches' boxes (grown well past the 1e-6 m sample
/// offsets) wholly on one side of it blocks none of the segments tested for the pair.
void cut_between(const std::vector<room::Face>& faces, const std::vector<std::size_t>& ids, const Patch& s,
                 const Patch& l, std::vector<std::size_t>& cut) {
    cut.clear();
    for (const std::size_t id : ids) {
        const room::Face& f = faces[id];
        const visibility::BoxSide a = visibility::box_side(f, s.min, s.max);
        const visibility::BoxSide b = visibility::box_side(f, l.min, l.max);
        const bool front = a.front && b.front;
        const bool back = a.back && b.back;
        if (!(front || back)) cut.push_back(id);
    }
}

/// The occluder tests of a pair through the plain scan and `room::SegmentSight`, over the
/// occluders in `scratch.cut`.
class PlainTests {
public:
    PlainTests(const std::vector<room::Face>& faces, const Patch& s, const Patch& l, Scratch& scratch)
        : faces_(faces), s_(s), l_(l), scratch_(scratch) {}

    /// Sample a of s to sample b of l, each pair of points tested once.
    bool once(std::size_t a, std::size_t b) const noexcept {
        return room::Occluders::blocked_by(faces_, scratch_.cut, s_.samples[a], l_.samples[b]);
    }
    void grid() { scratch_.sight.reset(faces_, scratch_.cut, s_.samples, l_.samples); }
    /// Sample a of s to sample b of l, after `grid`.
    bool in_grid(std::size_t a, std::size_t b) const noexcept { return scratch_.sight.blocked(a, b); }
    void starts() { scratch_.sight.reset(faces_, scratch_.cut, scratch_.starts, l_.samples); }
    /// scratch.starts[a] to sample b of l, after `starts`.
    bool from_start(std::size_t a, std::size_t b) const noexcept { return scratch_.sight.blocked(a, b); }

private:
    const std::vector<room::Face>& faces_;
    const Patch& s_;
    const Patch& l_;
    Scratch& scratch_;
};

/// The same tests through the mesh's side table, over the occluders of the mask `cut`.
class TableTests {
public:
    TableTests(const visibility::OccluderSides& table, const Patch& s, std::size_t si, const Patch& l, std::size_t li,
               std::uint64_t cut, Scratch& scratch)
        : table_(table), s_(s), l_(l), si_(si), li_(li), cut_(cut), scratch_(scratch) {}

    bool once(std::size_t a, std::size_t b) const noexcept { return in_grid(a, b); }
    void grid() {}
    bool in_grid(std::size_t a, std::size_t b) const noexcept {
        return table_.blocked(s_.samples[a], table_.sample(si_, a), table_.distances(si_, a), l_.samples[b],
                              table_.sample(li_, b), table_.distances(li_, b), cut_);
    }
    void starts() {
        const std::vector<V3>& xs = scratch_.starts;
        const std::size_t m = table_.stride();
        scratch_.start_sides.resize(xs.size());
        scratch_.start_distances.resize(xs.size() * m);
        for (std::size_t a = 0; a < xs.size(); ++a)
            table_.point(xs[a], cut_, scratch_.start_sides[a], scratch_.start_distances.data() + a * m);
    }
    bool from_start(std::size_t a, std::size_t b) const noexcept {
        return table_.blocked(scratch_.starts[a], scratch_.start_sides[a],
                              scratch_.start_distances.data() + a * table_.stride(), l_.samples[b],
                              table_.sample(li_, b), table_.distances(li_, b), cut_);
    }

private:
    const visibility::OccluderSides& table_;
    const Patch& s_;
    const Patch& l_;
    std::size_t si_, li_;
    std::uint64_t cut_;
    Scratch& scratch_;
};

/// The light exchange g of a pair with occluders to test (before the factor A_s): the point
/// factors of the samples `xs` of s weighted by the fraction of sight segments that are open.
template <class Tests>
double sighted(const Context& ctx, const Patch& s, std::size_t si, const Patch& l, std::size_t li, Scratch& scratch,
               Tests tests) {
    const std::vector<V3>& xs = scratch.laid[si];
    const double count = static_cast<double>(xs.size());
    const visibility::PlanWalls& walls = ctx.walls;
    const std::vector<V3>& ss = s.samples;
    const std::vector<V3>& ls = l.samples;
    // The plan test of sample a of s to sample b of l, through the samples' sides when known.
    const bool sided = !ctx.plan_first.empty();
    const visibility::PlanWalls::Side* s_sides = sided ? ctx.plan_sides.data() + ctx.plan_first[si] : nullptr;
    const visibility::PlanWalls::Side* l_sides = sided ? ctx.plan_sides.data() + ctx.plan_first[li] : nullptr;
    const auto plan_open = [&](std::size_t a, std::size_t b) {
        const V3& p = ss[a];
        const V3& q = ls[b];
        if (sided) return !walls.crossed(P2{p.x, p.y}, s_sides[a], P2{q.x, q.y}, l_sides[b]);
        return !walls.crossed(p.x, p.y, q.x, q.y);
    };
    if (xs.size() == 1) {
        const double f = point_factor(xs[0], s.normal, l, scratch.clip);
        if (!(f > 0.0)) return 0.0;
        const std::size_t m = std::min(ss.size(), ls.size());
        double fraction = -1.0;
        if (m >= 2) {
            // Each point is used once here: the plain test, without the per-point set-up.
            // One open and one hidden segment settle it (the full count follows), so the
            // rest of the diagonal is not needed then.
            std::size_t seen = 0, tested = 0;
            for (std::size_t k = 0; k < m && (seen == 0 || seen == tested); ++k, ++tested) {
                const std::size_t b = ls.size() - 1 - k;
                seen += plan_open(k, b) && !tests.once(k, b) ? 1 : 0;
            }
            if (seen == 0) fraction = 0.0;
            else if (seen == m) fraction = 1.0;
        }
        if (fraction < 0.0) {
            tests.grid();
            std::size_t seen = 0;
            for (std::size_t a = 0; a < ss.size(); ++a)
                for (std::size_t b = 0; b < ls.size(); ++b) seen += plan_open(a, b) && !tests.in_grid(a, b) ? 1 : 0;
            fraction = static_cast<double>(seen) / static_cast<double>(std::max<std::size_t>(ss.size() * ls.size(), 1));
        }
        return f * fraction;
    }
    // The point factors first, then the sight tests from the samples that see l at all,
    // summed in sample order as one pass would.
    std::vector<double>& fs = scratch.factors;
    std::vector<V3>& starts = scratch.starts;
    fs.clear();
    starts.clear();
    for (const V3& x : xs) {
        const double f = point_factor(x, s.normal, l, scratch.clip);
        fs.push_back(f);
        if (f > 0.0) starts.push_back(x + s.normal * 1e-6);
    }
    tests.starts();
    double sum = 0.0;
    const double lcount = static_cast<double>(std::max<std::size_t>(ls.size(), 1));
    std::size_t a = 0;
    for (const double f : fs) {
        if (!(f > 0.0)) continue;
        const V3& xo = starts[a];
        const P2 po{xo.x, xo.y};
        const visibility::PlanWalls::Side so = sided ? walls.side_of(xo.x, xo.y) : visibility::PlanWalls::Side{};
        const auto open = [&](std::size_t b) {
            const V3& q = ls[b];
            if (sided) return !walls.crossed(po, so, P2{q.x, q.y}, l_sides[b]);
            return !walls.crossed(xo.x, xo.y, q.x, q.y);
        };
        std::size_t seen = 0;
        for (std::size_t b = 0; b < ls.size(); ++b) seen += open(b) && !tests.from_start(a, b) ? 1 : 0;
        sum += f * (static_cast<double>(seen) / lcount);
        ++a;
    }
    return sum / count;
}

}  // namespace

/// True when some corner of `poly` lies more than 1e-9 m in front of the plane through c with
/// normal n.
bool any_in_front(const std::vector<V3>& poly, const V3& c, const V3& n) noexcept {
    for (const V3& v : poly)
        if (geom::dot(n, v - c) > 1e-9) return true;
    return false;
}

double point_factor(const V3& x, const V3& n, const Patch& l, std::vector<V3>& clip) {
    double f = formfactor::point_to_polygon(x, n, l.polygon, clip);
    for (const std::vector<V3>& h : l.holes) f -= formfactor::point_to_polygon(x, n, h, clip);
    return std::max(f, 0.0);
}

std::size_t sample_count(double extent, double d) noexcept {
    double k = std::ceil(2.0 * extent / d);
    if (!(k >= 1.0)) k = 1.0;
    if (k > 4.0) k = 4.0;
    return static_cast<std::size_t>(k);
}

double exchange(const Context& ctx, std::size_t i, std::size_t j, Scratch& scratch) {
    const std::vector<Patch>& patches = ctx.mesh.patches;
    const Patch& pi = patches[i];
    const Patch& pj = patches[j];
    if (pi.face == pj.face) return 0.0;
    if (!any_in_front(pj.polygon, pi.centroid, pi.normal)) return 0.0;
    if (!any_in_front(pi.polygon, pj.centroid, pj.normal)) return 0.0;

    const bool j_smaller = pj.area < pi.area;
    const Patch& s = j_smaller ? pj : pi;
    const Patch& l = j_smaller ? pi : pj;
    const std::size_t si = j_smaller ? j : i;
    const std::size_t li = j_smaller ? i : j;

    const visibility::OccluderSides* table = &ctx.sides;
    const bool by_table = table->covers(i) && table->covers(j);
    std::uint64_t relevant = 0;
    bool occluded = false;
    if (by_table) {
        relevant = table->relevant(i, j);
        occluded = relevant != 0;
    } else {
        const V3 lo{std::fmin(pi.min.x, pj.min.x), std::fmin(pi.min.y, pj.min.y), std::fmin(pi.min.z, pj.min.z)};
        const V3 hi{std::fmax(pi.max.x, pj.max.x), std::fmax(pi.max.y, pj.max.y), std::fmax(pi.max.z, pj.max.z)};
        ctx.occluders.relevant(lo, hi, s.face, l.face, scratch.ids);
        occluded = !scratch.ids.empty();
    }

    double phi0 = 1.0;
    if (!occluded && ctx.table != nullptr) {
        phi0 = ctx.table->values[s.site * ctx.table->n + l.site];
        if (!(phi0 > 0.0)) return 0.0;
    }

    const double d = std::fmax(geom::len(l.centroid - s.centroid), 1e-9);
    const std::size_t nu = sample_count(s.u_max - s.u_min, d);
    const std::size_t nv = sample_count(s.v_max - s.v_min, d);
    const room::Face& sface = ctx.room.faces[s.face];
    if (scratch.laid.size() < patches.size()) {
        scratch.laid.resize(patches.size());
        scratch.laid_counts.resize(patches.size(), 0);
    }
    const auto counts = static_cast<std::uint8_t>(4 * (nu - 1) + nv);
    if (scratch.laid_counts[si] != counts) {
        patch::samples(s, nu, nv, sface, scratch.laid[si]);
        scratch.laid_counts[si] = counts;
    }
    const std::vector<V3>& xs = scratch.laid[si];

    double g = 0.0;
    if (!occluded) {
        double sum = 0.0;
        for (const V3& x : xs) sum += point_factor(x, s.normal, l, scratch.clip);
        g = phi0 * sum / static_cast<double>(xs.size());
    } else if (by_table) {
        // Sight past the relevant occluders; those that cannot lie between the patches are left
        // out, which changes no answer.
        g = sighted(ctx, s, si, l, li, scratch, TableTests(*table, s, si, l, li, table->between(si, li, relevant), scratch));
    } else {
        cut_between(ctx.room.faces, scratch.ids, s, l, scratch.cut);
        g = sighted(ctx, s, si, l, li, scratch, PlainTests(ctx.room.faces, s, l, scratch));
    }
    return g > 0.0 ? g * s.area : 0.0;
}

}  // namespace oreth::radiosity::pair
