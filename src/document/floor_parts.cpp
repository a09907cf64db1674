#include "document/floor_parts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>

#include "base/format.h"
#include "document/adapter.h"
#include "space/model.h"

namespace oreth::document {

namespace {

constexpr double kParallel = 0.01;  // sine of the largest angle between joined edges
constexpr double kClose = 25.0;     // mm, ends of the second edge from the first's line
constexpr double kOverlap = 1.0;    // mm, shortest stretch that joins

/// +1 for a counter-clockwise outline, -1 for a clockwise one, 0 when it has no area (or no
/// finite area) and so no inside.
int orientation(const std::vector<space::PointMm>& outline) {
    if (outline.size() < 3) return 0;
    const space::PointMm o = outline.front();
    double twice = 0.0;
    for (std::size_t m = 1; m + 1 < outline.size(); ++m) {
        const double ax = outline[m].x - o.x, ay = outline[m].y - o.y;
        const double bx = outline[m + 1].x - o.x, by = outline[m + 1].y - o.y;
        twice += ax * by - ay * bx;
    }
    if (twice > 0.0) return 1;
    if (twice < 0.0) return -1;
    return 0;
}

struct EdgeMm {
    geom::P2 p;  // first point
    geom::P2 q;  // second point
};

EdgeMm edge_of(const std::vector<space::PointMm>& outline, std::size_t m) {
    const space::PointMm& a = outline[m];
    const space::PointMm& b = outline[(m + 1) % outline.size()];
    return EdgeMm{{a.x, a.y}, {b.x, b.y}};
}

/// The join of edge E of space i (sense si) with edge F of space j (sense sj), when they meet.
std::optional<SharedEdge> join(const EdgeMm& E, const EdgeMm& F, int si, int sj) {
    const double ex = E.q.x - E.p.x, ey = E.q.y - E.p.y;
    const double fx = F.q.x - F.p.x, fy = F.q.y - F.p.y;
    const double li = std::hypot(ex, ey), lj = std::hypot(fx, fy);
    if (!(li > 0.0) || !(lj > 0.0) || !std::isfinite(li) || !std::isfinite(lj)) return std::nullopt;
    const geom::P2 u{ex / li, ey / li};
    const geom::P2 w{fx / lj, fy / lj};
    if (!(std::fabs(u.x * w.y - u.y * w.x) <= kParallel)) return std::nullopt;
    const geom::P2 P = E.p, Q0 = F.p, Q1 = F.q;
    const double d0 = std::fabs(u.y * (Q0.x - P.x) - u.x * (Q0.y - P.y));
    const double d1 = std::fabs(u.y * (Q1.x - P.x) - u.x * (Q1.y - P.y));
    if (!(d0 <= kClose) || !(d1 <= kClose)) return std::nullopt;
    const double t0 = u.x * (Q0.x - P.x) + u.y * (Q0.y - P.y);
    const double t1 = u.x * (Q1.x - P.x) + u.y * (Q1.y - P.y);
    const double lo = std::max(std::min(t0, t1), 0.0);
    const double hi = std::min(std::max(t0, t1), li);
    if (!(hi - lo > kOverlap)) return std::nullopt;
    // The spaces must lie on opposite sides of the stretch: an edge of a room drawn inside
    // another along its outer wall runs just as close and parallel, but both insides are on the
    // same side and nothing joins them.
    const double facing = static_cast<double>(si * sj) * (u.x * w.x + u.y * w.y);
    if (!(facing < 0.0)) return std::nullopt;
    const auto along_f = [&](double t) {
        const double x = P.x + u.x * t - Q0.x, y = P.y + u.y * t - Q0.y;
        return std::clamp(w.x * x + w.y * y, 0.0, lj);
    };
    const double s0 = along_f(lo), s1 = along_f(hi);
    SharedEdge out;
    out.lo = lo;
    out.hi = hi;
    out.f_from = std::min(s0, s1);
    out.f_to = std::max(s0, s1);
    return out;
}

/// Room around an edge's box for the search: half of the closeness, rounded well up, so two
/// edges that can join always have overlapping boxes, with a share of their coordinates for
/// rounding far from the origin.
Box search_box(const EdgeMm& e) {
    const double scale = std::max({std::fabs(e.p.x), std::fabs(e.p.y), std::fabs(e.q.x), std::fabs(e.q.y)});
    const geom::P2 pts[2] = {e.p, e.q};
    return Box::around(pts, kClose / 2.0 + 1.0 + 1e-9 * scale);
}

/// The position k of a light label "{floor}.lights[k]", when it is one.
std::optional<std::size_t> light_position(std::string_view label, std::string_view floor_label) {
    if (!label.starts_with(floor_label)) return std::nullopt;
    label.remove_prefix(floor_label.size());
    constexpr std::string_view head = ".lights[";
    if (!label.starts_with(head) || !label.ends_with("]")) return std::nullopt;
    label.remove_prefix(head.size());
    label.remove_suffix(1);
    std::size_t k = 0;
    const auto [end, ec] = std::from_chars(label.data(), label.data() + label.size(), k);
    if (ec != std::errc() || end != label.data() + label.size()) return std::nullopt;
    return k;
}

floor::spec::PortalSide side_of(const space::ApertureDto& a, std::size_t space) {
    return floor::spec::PortalSide{a.from_mm * 0.001, a.to_mm * 0.001, a.sill_mm * 0.001,
                                   a.head_mm * 0.001, space, static_cast<std::size_t>(a.edge)};
}

double clear_height(const DocSpace& s) { return s.ceiling.height_mm - (s.ceiling.drop ? s.ceiling.drop->mm : 0.0); }

}  // namespace

std::vector<SharedEdge> shared_edges(const std::vector<DocSpace>& spaces, Lookup lookup) {
    std::vector<SharedEdge> out;
    std::vector<int> sense(spaces.size());
    for (std::size_t s = 0; s < spaces.size(); ++s) sense[s] = orientation(spaces[s].outline);

    if (lookup == Lookup::plain) {
        for (std::size_t i = 0; i < spaces.size(); ++i) {
            if (sense[i] == 0) continue;
            for (std::size_t j = i + 1; j < spaces.size(); ++j) {
                if (sense[j] == 0) continue;
                const auto& a = spaces[i].outline;
                const auto& b = spaces[j].outline;
                for (std::size_t e = 0; e < a.size(); ++e)
                    for (std::size_t f = 0; f < b.size(); ++f)
                        if (auto joined = join(edge_of(a, e), edge_of(b, f), sense[i], sense[j])) {
                            joined->i = i, joined->j = j, joined->e = e, joined->f = f;
                            out.push_back(*joined);
                        }
            }
        }
        return out;
    }

    // Every edge of every space with an inside, filed by its box.
    std::vector<std::pair<std::size_t, std::size_t>> owner;  // (space, edge) per filed edge
    std::vector<Box> boxes;
    for (std::size_t s = 0; s < spaces.size(); ++s) {
        if (sense[s] == 0) continue;
        for (std::size_t m = 0; m < spaces[s].outline.size(); ++m) {
            owner.emplace_back(s, m);
            boxes.push_back(search_box(edge_of(spaces[s].outline, m)));
        }
    }
    const std::vector<Box> queries = boxes;
    const BoxGrid grid(std::move(boxes));
    std::vector<std::size_t> near;
    std::vector<SharedEdge> found;
    for (std::size_t first = 0; first < owner.size();) {
        const std::size_t i = owner[first].first;
        std::size_t last = first;
        while (last < owner.size() && owner[last].first == i) ++last;
        found.clear();
        for (std::size_t at = first; at < last; ++at) {
            const std::size_t e = owner[at].second;
            grid.find(queries[at], near);
            for (const std::size_t other : near) {
                const auto [j, f] = owner[other];
                if (j <= i) continue;
                if (auto joined = join(edge_of(spaces[i].outline, e), edge_of(spaces[j].outline, f), sense[i],
                                       sense[j])) {
                    joined->i = i, joined->j = j, joined->e = e, joined->f = f;
                    found.push_back(*joined);
                }
            }
        }
        // The plain search's order: by the other space, then this space's edge, then the other's.
        std::sort(found.begin(), found.end(), [](const SharedEdge& x, const SharedEdge& y) {
            return std::tie(x.j, x.e, x.f) < std::tie(y.j, y.e, y.f);
        });
        out.insert(out.end(), found.begin(), found.end());
        first = last;
    }
    return out;
}

space::Result<floor::spec::FloorModel> FloorParts::model() const {
    floor::spec::FloorModel out;
    out.spaces.reserve(spaces.size());
    for (const Adapted& a : spaces) {
        auto model = space::SpaceModel::from_request(a.request);
        if (!model) return space::Err{a.relabel(std::move(model).error())};
        out.spaces.push_back(std::move(model).value());
    }
    out.portals = portals;
    return out;
}

space::Result<FloorParts> floor_parts(FloorRequest request) {
    DocRequest doc_request;
    doc_request.options = request.options.doc_options();
    const std::vector<std::string> closed = std::move(request.options.closed);
    doc_request.doc = std::move(request.doc);
    doc_request.floor_id = request.floor_id;
    for (auto& [id, text] : request.files) doc_request.files.emplace(id, space::SharedText(std::move(text)));
    request.files.clear();

    const ProjectDoc& doc = doc_request.doc;
    std::size_t floor_at = 0;
    while (floor_at < doc.floors.size() && doc.floors[floor_at].id != doc_request.floor_id) ++floor_at;
    if (floor_at == doc.floors.size())
        return space::Err{
            space::InputError::not_found("floorId", base::fill("no floor '{}'", {doc_request.floor_id}))};
    const DocFloor& floor = doc.floors[floor_at];
    const std::string floor_label = "doc.floors[" + std::to_string(floor_at) + "]";

    // Space ids, each of which must name one space only: the adapter finds a space by its id, so
    // a repeated id would compute the first space twice.
    std::vector<std::string> ids;
    ids.reserve(floor.spaces.size());
    std::map<std::string_view, std::size_t> first_of;
    for (std::size_t s = 0; s < floor.spaces.size(); ++s) {
        const std::string& id = floor.spaces[s].id;
        if (const auto [at, fresh] = first_of.emplace(id, s); !fresh)
            return space::Err{space::InputError::unsupported(
                floor_label + ".spaces[" + std::to_string(s) + "].id",
                base::fill("the space id '{}' is already used by {}.spaces[{}]",
                           {id, floor_label, std::to_string(at->second)}))};
        ids.push_back(id);
    }

    FloorParts out;
    out.spaces.reserve(ids.size());
    const FloorAdapter adapter(doc_request);
    for (const std::string& id : ids) {
        auto adapted = adapter.adapt(id);
        if (!adapted) return space::Err{std::move(adapted).error()};
        out.spaces.push_back(std::move(adapted).value());
    }

    // A light on the boundary between two spaces stands in both; it shines once, from the first.
    std::vector<bool> taken(floor.lights.size(), false);
    for (Adapted& a : out.spaces) {
        if (a.light_labels.size() != a.request.lights.size() || a.light_ids.size() != a.request.lights.size())
            continue;  // not as the adapter makes them; leave such a space as it is
        std::size_t kept = 0;
        for (std::size_t l = 0; l < a.request.lights.size(); ++l) {
            const std::optional<std::size_t> k = light_position(a.light_labels[l], floor_label);
            if (k && *k < taken.size()) {
                if (taken[*k]) continue;
                taken[*k] = true;
            }
            if (kept != l) {
                a.request.lights[kept] = std::move(a.request.lights[l]);
                a.light_ids[kept] = std::move(a.light_ids[l]);
                a.light_labels[kept] = std::move(a.light_labels[l]);
            }
            ++kept;
        }
        a.request.lights.resize(kept);
        a.light_ids.resize(kept);
        a.light_labels.resize(kept);
    }

    // Opening portals: the openings whose apertures land in exactly two different spaces.
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> made(floor.plan.openings.size());
    for (std::size_t s = 0; s < out.spaces.size(); ++s) {
        const std::vector<std::size_t>& from = out.spaces[s].aperture_openings;
        const std::size_t n = std::min(from.size(), out.spaces[s].request.apertures.size());
        for (std::size_t k = 0; k < n; ++k)
            if (from[k] < made.size()) made[from[k]].emplace_back(s, k);
    }
    for (std::size_t o = 0; o < floor.plan.openings.size(); ++o) {
        const auto& pairs = made[o];
        if (pairs.size() != 2 || pairs[0].first == pairs[1].first) continue;
        const DocOpening& opening = floor.plan.openings[o];
        if (std::find(closed.begin(), closed.end(), opening.id) != closed.end()) continue;
        floor::spec::PortalSpec p;
        p.id = opening.id;
        p.kind = opening.kind ? *opening.kind : "opening";
        p.a = side_of(out.spaces[pairs[0].first].request.apertures[pairs[0].second], pairs[0].first);
        p.b = side_of(out.spaces[pairs[1].first].request.apertures[pairs[1].second], pairs[1].first);
        out.portals.push_back(std::move(p));
    }

    // Open-plan joins, each cut into both spaces from the floor to the lower clear height.
    for (const SharedEdge& shared : shared_edges(floor.spaces)) {
        const double head = std::min(clear_height(floor.spaces[shared.i]), clear_height(floor.spaces[shared.j]));
        const space::ApertureDto ai{shared.e, shared.lo, shared.hi, 0.0, head};
        const space::ApertureDto aj{shared.f, shared.f_from, shared.f_to, 0.0, head};
        out.spaces[shared.i].request.apertures.push_back(ai);
        out.spaces[shared.j].request.apertures.push_back(aj);
        floor::spec::PortalSpec p;
        p.id = ids[shared.i] + "|" + ids[shared.j];
        p.kind = "open-plan";
        p.a = side_of(ai, shared.i);
        p.b = side_of(aj, shared.j);
        out.portals.push_back(std::move(p));
    }

    FloorMeta& meta = out.meta;
    meta.floor_id = std::move(doc_request.floor_id);
    meta.version = doc.version;
    for (const floor::spec::PortalSpec& p : out.portals)
        meta.portals.push_back(PortalDto{p.id, p.kind, {ids[p.a.space], ids[p.b.space]}});
    meta.light_ids.reserve(out.spaces.size());
    meta.notes.reserve(out.spaces.size());
    for (const Adapted& a : out.spaces) {
        meta.light_ids.push_back(a.light_ids);
        meta.notes.push_back(a.notes);
    }
    meta.space_ids = std::move(ids);
    return out;
}

space::Result<std::pair<floor::spec::FloorModel, FloorMeta>> floor_model(FloorRequest request) {
    auto parts = floor_parts(std::move(request));
    if (!parts) return space::Err{std::move(parts).error()};
    auto model = parts->model();
    if (!model) return space::Err{std::move(model).error()};
    return std::pair{std::move(model).value(), std::move(parts->meta)};
}

}  // namespace oreth::document
