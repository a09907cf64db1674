/*
 * Computes the union, intersection or difference of two polygons by cutting each outline where it
 * meets the other, keeping the pieces that bound the result and tracing them into rings. `combine`
 * runs the whole chain, and its order matters: both outlines are rounded, oriented alike and
 * welded before they are cut, and only cut pieces can be judged by their midpoint alone.
 * `overlap_area` sums the rings of an intersection.
 */
#include "geom/boolean.h"

#include <algorithm>
#include <cmath>

#include "geom/split.h"
#include "geom/trace.h"

namespace oreth::geom::boolean {
namespace {

double snap(double c) noexcept { return std::round(c * 1e6) / 1e6; }

// A stretch shared by both outlines yields a piece from each, so only a's copy may stay. In a
// difference it stays only when the outlines run opposite ways there, because then b lies on the
// far side and removes nothing.
bool keep(BoolOp op, bool from_a, Place place) noexcept {
    switch (op) {
        case BoolOp::Union:
            return place == Place::Outside || (from_a && place == Place::Same);
        case BoolOp::Intersection:
            return place == Place::Inside || (from_a && place == Place::Same);
        case BoolOp::Difference:
            return from_a ? (place == Place::Outside || place == Place::Opposite) : place == Place::Inside;
    }
    return false;
}

}  // namespace

Ring rounded(std::span<const P2> polygon) {
    Ring out;
    out.reserve(polygon.size());
    for (const P2 p : polygon) {
        const P2 s{snap(p.x), snap(p.y)};
        if (!out.empty() && s == out.back()) continue;
        out.push_back(s);
    }
    while (out.size() > 1 && out.back() == out.front()) out.pop_back();
    return out;
}

Place place_of(std::span<const P2> q, P2 s, P2 e) {
    const std::size_t n = q.size();
    if (n == 0) return Place::Outside;
    const P2 m = (s + e) / 2.0;
    const P2 dir = (e - s);
    // The edges are tried first, since an even-odd test is unreliable for a midpoint on the
    // outline.
    for (std::size_t i = 0; i < n; ++i) {
        const P2 a = q[i];
        const P2 b = q[(i + 1) % n];
        if (segment_foot(m, a, b).distance <= split::kWeld) return dot(dir, (b - a)) > 0.0 ? Place::Same : Place::Opposite;
    }
    return inside_even_odd(q, m.x, m.y) ? Place::Inside : Place::Outside;
}

std::optional<std::vector<Ring>> combine(std::span<const P2> a, std::span<const P2> b, BoolOp op) {
    Ring pa = rounded(a);
    Ring pb = rounded(b);
    if (pa.size() < 3 || pb.size() < 3) return std::nullopt;
    // `Same` and `Opposite` tell on which side the interiors lie only if both outlines turn the
    // same way.
    if (signed_area(pa) < 0.0) std::reverse(pa.begin(), pa.end());
    if (signed_area(pb) < 0.0) std::reverse(pb.begin(), pb.end());

    // Near-coincident vertices of b become exact copies of a's, so that shared corners meet bit
    // for bit when the pieces are traced.
    for (P2& p : pb) {
        for (const P2 q : pa) {
            if (len((p - q)) < split::kWeld) {
                p = q;
                break;
            }
        }
    }

    split::SplitLists sa(pa.size());
    split::SplitLists sb(pb.size());
    split::crossings(pa, pb, sa, sb);
    split::touch(pa, pb, sb);
    split::touch(pb, pa, sa);
    split::tidy(sa);
    split::tidy(sb);

    std::vector<split::Piece> kept;
    for (const split::Piece& piece : split::pieces(pa, sa)) {
        if (keep(op, true, place_of(pb, piece.start, piece.end))) kept.push_back(piece);
    }
    for (const split::Piece& piece : split::pieces(pb, sb)) {
        if (!keep(op, false, place_of(pa, piece.start, piece.end))) continue;
        // Inside a, the edge of b bounds what is left from the other side, so its direction is
        // reversed.
        kept.push_back(op == BoolOp::Difference ? split::Piece{piece.end, piece.start} : piece);
    }
    if (kept.empty()) return std::vector<Ring>{};

    auto traced = trace::rings(kept);
    if (!traced) return std::nullopt;
    std::vector<Ring> out;
    out.reserve(traced->size());
    for (Ring& ring : *traced) {
        if (!trace::clean(ring)) continue;
        if (std::fabs(signed_area(ring)) > 1e-12) out.push_back(std::move(ring));
    }
    return out;
}

double overlap_area(std::span<const P2> a, std::span<const P2> b) {
    const auto rings = combine(a, b, BoolOp::Intersection);
    // A failed combination counts as no overlap.
    if (!rings) return 0.0;
    double sum = -0.0;
    for (const Ring& ring : *rings) sum += signed_area(ring);
    return sum;
}

}  // namespace oreth::geom::boolean
