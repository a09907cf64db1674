#include "document/walls.h"

#include <algorithm>
#include <cmath>

namespace oreth::document::walls {

namespace {

using geom::P2;

// Room (mm) around every reach and box below, far above the rounding of the exact tests.
double slack(std::initializer_list<double> coordinates) {
    double m = 0.0;
    for (double c : coordinates) m = std::max(m, std::fabs(c));
    return 1.0 + 1e-9 * m;
}

P2 pt(const space::PointMm& p) { return {p.x, p.y}; }

Box segment_box(P2 a, P2 b, double grow) {
    const P2 pts[2] = {a, b};
    return Box::around(pts, grow);
}

}  // namespace

std::optional<Fit> along(P2 m, P2 n, P2 d, const DocWall& wall) {
    const P2 a = pt(wall.a), b = pt(wall.b);
    const P2 c = b - a;
    const double L = geom::len(c);
    if (!(L > 1e-9) || !std::isfinite(L)) return std::nullopt;
    const P2 u = c / L;
    const double s = wall.arc ? wall.arc->sagitta_mm : 0.0;
    P2 q;
    P2 t;
    double direction_tol = 0.01;
    if (std::fabs(s) > 1e-9 && std::isfinite(s)) {
        const double sigma = s > 0.0 ? 1.0 : -1.0;
        const double r = (L * L / 4.0 + s * s) / (2.0 * std::fabs(s));
        const P2 left{-u.y, u.x};
        const P2 o = (a + b) / 2.0 + left * (s - sigma * r);
        q = o + (m - o) * r / std::max(geom::len(m - o), 1e-9);
        // Off the arc's side of the chord (or not a number): the nearer chord end stands in.
        if (!(sigma * ((-u.y) * (q.x - a.x) + u.x * (q.y - a.y)) >= 0.0))
            q = geom::len(m - a) < geom::len(m - b) ? a : b;
        t = P2{-(q.y - o.y) / r, (q.x - o.x) / r};
        direction_tol = 0.25;
    } else {
        const double w = std::clamp(geom::dot(m - a, u), 0.0, L);
        q = a + u * w;
        t = u;
    }
    const double deviation = std::fabs(geom::dot(q - m, n) - wall.thickness_mm / 2.0);
    if (!(deviation <= 25.0)) return std::nullopt;
    if (!(std::fabs(geom::dot(q - m, d)) <= 25.0)) return std::nullopt;
    if (!(std::fabs(t.x * d.y - t.y * d.x) <= direction_tol)) return std::nullopt;
    return Fit{deviation, wall.thickness_mm};
}

Box along_reach(const DocWall& wall) {
    // An answering wall's nearest point Q lies within |t|/2 + 25 across and 25 along the edge
    // of the midpoint, so within |t|/2 + 50 of it. Q lies on the chord of a straight wall; on a
    // curved wall on the arc or at a chord end: within the chord's box grown by the sagitta for
    // an arc no larger than a half circle, within the circle's box otherwise.
    const P2 a = pt(wall.a), b = pt(wall.b);
    const double L = geom::len(b - a);
    const double reach = std::fabs(wall.thickness_mm) / 2.0 + 50.0 + slack({a.x, a.y, b.x, b.y, wall.thickness_mm});
    const double s = wall.arc ? wall.arc->sagitta_mm : 0.0;
    if (!(std::fabs(s) > 1e-9 && std::isfinite(s) && L > 1e-9 && std::isfinite(L))) return segment_box(a, b, reach);
    const double r = (L * L / 4.0 + s * s) / (2.0 * std::fabs(s));
    // The nearest circle point is found through the far centre of a flat arc: allow for its rounding.
    const double rounding = 1e-12 * r;
    if (std::fabs(s) <= L / 2.0) return segment_box(a, b, reach + std::fabs(s) + rounding);
    const P2 u = (b - a) / L;
    const double sigma = s > 0.0 ? 1.0 : -1.0;
    const P2 o = (a + b) / 2.0 + P2{-u.y, u.x} * (s - sigma * r);
    Box box = segment_box(a, b, reach);
    const double grow = r * (1.0 + 1e-9) + reach + rounding;
    box.x0 = std::min(box.x0, o.x - grow);
    box.y0 = std::min(box.y0, o.y - grow);
    box.x1 = std::max(box.x1, o.x + grow);
    box.y1 = std::max(box.y1, o.y + grow);
    return box;
}

namespace {

std::vector<Edges::Edge> make_edges(const std::vector<space::PointMm>& outline) {
    std::vector<Edges::Edge> edges(outline.size());
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const P2 p = pt(outline[i]);
        const P2 q = pt(outline[(i + 1) % outline.size()]);
        const double length = geom::len(q - p);
        edges[i].p = p;
        edges[i].length = length;
        edges[i].usable = length > 1e-9 && std::isfinite(length);
        edges[i].e = edges[i].usable ? (q - p) / length : P2{0.0, 0.0};
    }
    return edges;
}

std::vector<Box> edge_boxes(const std::vector<Edges::Edge>& edges) {
    std::vector<Box> boxes;
    boxes.reserve(edges.size());
    for (const Edges::Edge& e : edges) {
        const P2 q = e.p + e.e * e.length;
        boxes.push_back(e.usable ? segment_box(e.p, q, slack({e.p.x, e.p.y, q.x, q.y})) : Box{NAN, NAN, NAN, NAN});
    }
    return boxes;
}

}  // namespace

Edges::Edges(const std::vector<space::PointMm>& outline, Lookup lookup)
    : edges_(make_edges(outline)), grid_(edge_boxes(edges_), lookup) {}

Box opening_reach(const DocWall& wall, double offset_mm, double width_mm) {
    const P2 a = pt(wall.a), b = pt(wall.b);
    const double L = geom::len(b - a);
    if (!(L > 1e-9) || !std::isfinite(L)) return Box{NAN, NAN, NAN, NAN};
    const P2 u = (b - a) / L;
    const P2 o0 = a + u * offset_mm;
    const P2 o1 = a + u * (offset_mm + width_mm);
    // A taking edge has a point of the opening's stretch within |t|/2 + 25 + 0.01·offset of it.
    const double reach = std::fabs(wall.thickness_mm) / 2.0 + 25.0 +
                         0.01 * std::max(std::fabs(offset_mm), std::fabs(offset_mm + width_mm)) +
                         slack({a.x, a.y, o0.x, o0.y, o1.x, o1.y, wall.thickness_mm});
    return segment_box(o0, o1, reach);
}

std::vector<Span> opening_spans(const Edges& edges, const DocWall& wall, double offset_mm, double width_mm) {
    std::vector<Span> spans;
    const P2 a = pt(wall.a), b = pt(wall.b);
    const double L = geom::len(b - a);
    if (!(L > 1e-9) || !std::isfinite(L)) return spans;
    const P2 u = (b - a) / L;
    std::vector<std::size_t> near;
    edges.near(opening_reach(wall, offset_mm, width_mm), near);
    for (std::size_t i : near) {
        const Edges::Edge& edge = edges.list()[i];
        if (!edge.usable) continue;
        const P2 e = edge.e;
        const double s0 = geom::dot(a + u * offset_mm - edge.p, e);
        const double s1 = geom::dot(a + u * (offset_mm + width_mm) - edge.p, e);
        const double from = std::max(std::min(s0, s1), 0.0);
        const double to = std::min(std::max(s0, s1), edge.length);
        const P2 ap = a - edge.p;
        if (!(std::fabs(u.x * e.y - u.y * e.x) <= 0.01)) continue;
        if (!(std::fabs(std::fabs(ap.x * e.y - ap.y * e.x) - wall.thickness_mm / 2.0) <= 25.0)) continue;
        if (!(to - from > 1.0)) continue;
        spans.push_back({i, from, to});
    }
    return spans;
}

namespace {

// The wall fits edge `edge` for a per-wall reflectance.
bool covers(const Edges::Edge& edge, const DocWall& wall) {
    const P2 a = pt(wall.a), b = pt(wall.b);
    const double L = geom::len(b - a);
    if (!(L > 1e-9) || !std::isfinite(L) || !edge.usable) return false;
    const P2 u = (b - a) / L;
    const P2 e = edge.e;
    if (!(std::fabs(u.x * e.y - u.y * e.x) <= 0.01)) return false;
    const P2 ap = a - edge.p;
    if (!(std::fabs(std::fabs(ap.x * e.y - ap.y * e.x) - wall.thickness_mm / 2.0) <= 25.0)) return false;
    const double t0 = std::clamp(geom::dot(a - edge.p, e), 0.0, edge.length);
    const double t1 = std::clamp(geom::dot(b - edge.p, e), 0.0, edge.length);
    const double overlap = std::fabs(t1 - t0);
    return overlap > 1.0 && overlap > edge.length / 2.0;
}

}  // namespace

Named::Named(const std::vector<DocWall>& walls, const std::map<std::string, double>& reflectances, Lookup lookup)
    : walls_(&walls), grid_({}, lookup), none_(reflectances.empty()) {
    if (none_) return;
    // Only walls named in the options can give a value; file them by where they can reach.
    std::vector<Box> reach;
    for (std::size_t w = 0; w < walls.size(); ++w) {
        const auto it = reflectances.find(walls[w].id);
        if (it == reflectances.end()) continue;
        const P2 a = pt(walls[w].a), b = pt(walls[w].b);
        const double grow = std::fabs(walls[w].thickness_mm) / 2.0 + 25.0 + 0.01 * geom::len(b - a) +
                            slack({a.x, a.y, b.x, b.y, walls[w].thickness_mm});
        named_.push_back(w);
        value_.push_back(it->second);
        reach.push_back(segment_box(a, b, grow));
    }
    grid_ = BoxGrid(std::move(reach), lookup);
}

std::optional<std::vector<std::optional<double>>> per_wall(const Edges& edges, const Named& named) {
    if (named.none()) return std::nullopt;
    const std::vector<DocWall>& walls = named.walls();
    std::vector<std::optional<double>> entries(edges.list().size());
    bool any = false;
    std::vector<std::size_t> near;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Edges::Edge& edge = edges.list()[i];
        if (!edge.usable) continue;
        named.near(segment_box(edge.p, edge.p + edge.e * edge.length, 0.0), near);
        for (std::size_t k : near) {
            if (!covers(edge, walls[named.wall(k)])) continue;
            entries[i] = named.value(k);
            any = true;
            break;
        }
    }
    if (!any) return std::nullopt;
    return entries;
}

}  // namespace oreth::document::walls
