/*
 * Cuts the edges of two polygons where they meet and turns each polygon into a chain of directed
 * pieces. Crossings and touching corners are first appended to one list per edge, in no set order.
 * Tidying then sorts each list along its edge and drops near-copies; it must come before the
 * pieces are built, because they follow the lists as they stand. Nothing here sizes the outer
 * lists, so they need an entry for every edge beforehand.
 */
#include "geom/split.h"

#include <algorithm>
#include <cmath>

#include "base/order.h"

namespace oreth::geom::split {
void crossings(std::span<const P2> a, std::span<const P2> b, SplitLists& sa, SplitLists& sb) {
    const std::size_t na = a.size();
    const std::size_t nb = b.size();
    for (std::size_t i = 0; i < na; ++i) {
        const P2 a0 = a[i];
        const P2 da = a[(i + 1) % na] - a0;
        const double la = len(da);
        for (std::size_t j = 0; j < nb; ++j) {
            const P2 b0 = b[j];
            const P2 db = b[(j + 1) % nb] - b0;
            const double lb = len(db);
            const double den = cross(da, db);
            if (std::fabs(den) < 1e-12 * la * lb) continue;
            const P2 w = (b0 - a0);
            const double t = cross(w, db) / den;
            const double u = cross(w, da) / den;
            // The weld distance divided by the edge length is a parameter margin. A crossing this
            // close to an end is not recorded here; touch handles corners lying on the other
            // polygon's edges.
            const bool inside_a = kWeld / la < t && t < 1.0 - kWeld / la;
            const bool inside_b = kWeld / lb < u && u < 1.0 - kWeld / lb;
            if (!inside_a || !inside_b) continue;
            const P2 p = a0 + t * da;
            // Both lists receive the same computed point, so the pieces of the two polygons meet
            // in identical coordinates.
            sa[i].push_back({t, p});
            sb[j].push_back({u, p});
        }
    }
}

// One call cuts only the edges of other, so covering both polygons takes a second call with the
// roles swapped.
void touch(std::span<const P2> vertices, std::span<const P2> other, SplitLists& other_splits) {
    const std::size_t n = other.size();
    for (const P2 c : vertices) {
        for (std::size_t j = 0; j < n; ++j) {
            const P2 p = other[j];
            const P2 q = other[(j + 1) % n];
            if (!(segment_foot(c, p, q).distance <= kWeld)) continue;
            if (!(len((c - p)) > kWeld) || !(len((c - q)) > kWeld)) continue;
            const P2 e = (q - p);
            // The corner itself is stored, not its foot on the edge, so both polygons share that
            // exact point. For the edge (0, 0)–(4, 0) and c = (1, 0) the parameter is 4 / 16 =
            // 0.25.
            other_splits[j].push_back({dot((c - p), e) / dot(e, e), c});
        }
    }
}

void tidy(SplitLists& splits) {
    for (auto& list : splits) {
        std::stable_sort(list.begin(), list.end(),
                         [](const SplitPoint& l, const SplitPoint& r) { return base::total_less(l.t, r.t); });
        std::size_t kept = 0;
        for (std::size_t k = 0; k < list.size(); ++k) {
            // Comparing with the last kept point lets the first of a cluster survive. kept never
            // exceeds k, so compacting in place overwrites no unread entry.
            if (kept > 0 && len((list[k].p - list[kept - 1].p)) < kWeld) continue;
            list[kept++] = list[k];
        }
        list.resize(kept);
    }
}

std::vector<Piece> pieces(std::span<const P2> polygon, const SplitLists& splits) {
    const std::size_t n = polygon.size();
    std::vector<Piece> out;
    // An edge with m splits yields m + 1 pieces: a square with two splits on one side gives 4 + 2
    // = 6.
    std::size_t total = n;
    for (const auto& list : splits) total += list.size();
    out.reserve(total);
    for (std::size_t j = 0; j < n; ++j) {
        P2 from = polygon[j];
        for (const SplitPoint& s : splits[j]) {
            out.push_back({from, s.p});
            from = s.p;
        }
        out.push_back({from, polygon[(j + 1) % n]});
    }
    return out;
}

}  // namespace oreth::geom::split
