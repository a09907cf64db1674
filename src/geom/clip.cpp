/*
 * Cuts polygons down to one side of a plane or line, walking once round the corners per pass. A
 * pass keeps corners whose side value is at least zero and adds a crossing point wherever an edge
 * changes side. The box cut chains four passes, each working on what the previous one left.
 */
#include "geom/clip.h"

namespace oreth::geom {

void clip_front(std::span<const V3> poly, V3 o, V3 n, std::vector<V3>& out) {
    // poly must not view the storage of out, which is emptied before any corner is read.
    out.clear();
    const std::size_t count = poly.size();
    for (std::size_t i = 0; i < count; ++i) {
        const V3 p = poly[i];
        const V3 q = poly[(i + 1) % count];
        const double sp = dot(n, p - o);
        const double sq = dot(n, q - o);
        const bool in_p = sp >= 0.0;
        const bool in_q = sq >= 0.0;
        if (in_p) out.push_back(p);
        if (in_p != in_q) out.push_back(p + (q - p) * sp / (sp - sq));
    }
}

namespace {

/// One Sutherland–Hodgman pass of a plan polygon against the half-plane side(p) ≥ 0.
template <class Side>
std::vector<P2> clip_pass(const std::vector<P2>& in, Side side) {
    std::vector<P2> out;
    out.reserve(in.size() + 4);
    const std::size_t count = in.size();
    for (std::size_t i = 0; i < count; ++i) {
        const P2 p = in[i];
        const P2 q = in[(i + 1) % count];
        const double sp = side(p);
        const double sq = side(q);
        const bool in_p = sp >= 0.0;
        const bool in_q = sq >= 0.0;
        if (in_p) out.push_back(p);
        // The signs differ here, so finite values never give a zero divisor: sp = 3 and sq = -1
        // put the new corner 3/4 of the way from p to q.
        if (in_p != in_q) out.push_back(p + (q - p) * sp / (sp - sq));
    }
    return out;
}

}  // namespace

std::vector<P2> clip_rect(std::span<const P2> poly, double x0, double y0, double x1, double y1) {
    std::vector<P2> cur(poly.begin(), poly.end());
    if (cur.empty()) return cur;
    cur = clip_pass(cur, [x0](P2 p) { return p.x - x0; });
    if (cur.empty()) return cur;
    cur = clip_pass(cur, [x1](P2 p) { return x1 - p.x; });
    if (cur.empty()) return cur;
    cur = clip_pass(cur, [y0](P2 p) { return p.y - y0; });
    if (cur.empty()) return cur;
    return clip_pass(cur, [y1](P2 p) { return y1 - p.y; });
}

}  // namespace oreth::geom
