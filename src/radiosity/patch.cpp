/*
 * Places sample points on a patch by taking a grid of fractions of its cell and keeping the
 * positions that lie on the face. The public functions differ only in the fractions they pass to
 * `lay_with`, which does the work and turns to `fallback_point` when nothing was kept. The caller
 * therefore gets at least one point and may divide by the count.
 */
#include "radiosity/patch.h"

#include <algorithm>
#include <array>

#include "geom/poly2.h"

namespace oreth::radiosity::patch {

namespace {

using geom::P2;

/// Adds the u of every crossing of the line v = q with the polygon's edges, clamped to [lo, hi].
void add_crossings(std::span<const P2> poly, double q, double lo, double hi, std::vector<double>& us) {
    const std::size_t n = poly.size();
    for (std::size_t k = 0; k < n; ++k) {
        const P2 a = poly[k];
        const P2 b = poly[k + 1 == n ? 0 : k + 1];
        // Counting an end on the line as above it makes a corner shared by two edges consistent,
        // and skips level edges, which would divide by zero below. For an edge from (0, 0) to (2,
        // 4), q = 1 gives u = 0.5.
        if ((q >= a.y) == (q >= b.y)) continue;
        const double u = a.x + (q - a.y) * (b.x - a.x) / (b.y - a.y);
        // Crossings beyond the cell collapse onto its border and leave only gaps of zero width,
        // which the search ignores.
        us.push_back(std::clamp(u, lo, hi));
    }
}

/// The one point of a patch none of whose sample positions lies on the face.
V3 fallback_point(const Patch& p, const room::Face& face) {
    // With holes the centroid itself may fall inside one, hence the search below.
    if (!face.holed) return p.centroid;
    // Middle line first; on equal gaps the earlier line wins, as only a wider gap replaces the
    // best.
    static constexpr std::array<double, 7> lines{0.5, 0.25, 0.75, 0.125, 0.875, 0.0625, 0.9375};
    std::vector<double> us;
    bool found = false;
    double best_gap = 0.0;
    V3 best;
    for (const double f : lines) {
        const double q = p.v_min + (p.v_max - p.v_min) * f;
        us.clear();
        us.push_back(p.u_min);
        us.push_back(p.u_max);
        add_crossings(face.outline, q, p.u_min, p.u_max, us);
        for (const std::vector<P2>& h : face.holes) add_crossings(h, q, p.u_min, p.u_max, us);
        // Sorted crossings cut the line into spans that lie wholly inside or outside, so testing
        // the midpoint settles each one. In a cell from 0 to 1 with a hole from 0.2 to 0.5, the
        // span from 0.5 to 1 wins and gives 0.75.
        std::sort(us.begin(), us.end());
        for (std::size_t k = 0; k + 1 < us.size(); ++k) {
            const double gap = us[k + 1] - us[k];
            if (!(gap > best_gap)) continue;
            const double mid = (us[k] + us[k + 1]) * 0.5;
            if (face.contains(mid, q)) {
                best_gap = gap;
                best = face.at(mid, q);
                found = true;
            }
        }
    }
    return found ? best : p.centroid;
}

template <class Fu, class Fv>
void lay_with(const Patch& p, std::size_t nu, Fu fu, std::size_t nv, Fv fv, const room::Face& face,
              std::vector<V3>& out) {
    out.clear();
    if (nu > 0 && nv > 0) {
        const double du = p.u_max - p.u_min;
        const double dv = p.v_max - p.v_min;
        for (std::size_t i = 0; i < nu; ++i) {
            const double a = p.u_min + du * fu(i);
            for (std::size_t k = 0; k < nv; ++k) {
                const double b = p.v_min + dv * fv(k);
                // A full patch skips the containment test.
                if (p.full || face.contains(a, b)) out.push_back(face.at(a, b));
            }
        }
        if (!out.empty()) return;
    }
    out.push_back(fallback_point(p, face));
}

}  // namespace

void lay(const Patch& p, std::span<const double> us, std::span<const double> vs, const room::Face& face,
         std::vector<V3>& out) {
    lay_with(
        p, us.size(), [us](std::size_t i) { return us[i]; }, vs.size(), [vs](std::size_t k) { return vs[k]; }, face,
        out);
}

void samples(const Patch& p, std::size_t nu, std::size_t nv, const room::Face& face, std::vector<V3>& out) {
    const double cu = static_cast<double>(nu);
    const double cv = static_cast<double>(nv);
    // Four samples along an axis fall at 0.125, 0.375, 0.625 and 0.875.
    lay_with(
        p, nu, [cu](std::size_t i) { return (static_cast<double>(i) + 0.5) / cu; }, nv,
        [cv](std::size_t k) { return (static_cast<double>(k) + 0.5) / cv; }, face, out);
}

void gauss_samples(const Patch& p, std::size_t nu, std::size_t nv, const room::Face& face, std::vector<V3>& out) {
    const double cu = static_cast<double>(nu);
    const double cv = static_cast<double>(nv);
    // Sub-cell i holds fractions 2i and 2i + 1.
    const auto gauss = [](std::size_t k, double n) {
        // With n = 2, k = 3 is the second point of sub-cell 1: (1 + 0.7887) / 2, about 0.894.
        const double base = static_cast<double>(k / 2);
        return (base + (k % 2 == 0 ? 0.21132486540518708 : 0.7886751345948129)) / n;
    };
    // Two points per sub-cell on each axis give up to 4·nu·nv points, all of equal weight in this
    // rule.
    lay_with(
        p, 2 * nu, [&](std::size_t i) { return gauss(i, cu); }, 2 * nv, [&](std::size_t k) { return gauss(k, cv); },
        face, out);
}

}  // namespace oreth::radiosity::patch
