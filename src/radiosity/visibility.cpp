/*
 * Prepares the data that decides which walls and occluders can block sight between patches and
 * points. In plan, `PlanWalls` keeps the outline edges that test points can straddle, and
 * `site_visibility` counts the open pairs of site points with them. In space, `OccluderIndex` is a
 * box tree that lists the occluders near a box, while `OccluderSides` stores, as one bit per
 * occluder, how patches and their samples lie to each occluder's plane and box. Both space
 * structures keep a pointer to the face list, which must outlive them and stay unchanged.
 */
#include "radiosity/visibility.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/parallel.h"
#include "room/occlude.h"

namespace oreth::radiosity::visibility {

namespace {

/// The table with crossed(a, i, b, k) telling whether the plan segment from point i of site a to
/// point k of site b crosses a wall.
template <class Crossed>
std::optional<SiteTable> table_of(const geom::Outline& outline, const std::vector<std::vector<P2>>& sites,
                                  Crossed crossed) {
    if (outline.convex) return std::nullopt;
    SiteTable t;
    t.n = sites.size();
    t.values.assign(t.n * t.n, 0.0);
    // Each task writes its own row of the table, so the rows need no locking.
    base::parallel_for(t.n, [&](std::size_t a) {
        const std::vector<P2>& sa = sites[a];
        double* row = t.values.data() + a * t.n;
        if (sa.empty()) {
            // A site without points has no fraction to give, so its whole row is marked
            // not-a-number.
            std::fill(row, row + t.n, NAN);
            return;
        }
        for (std::size_t b = 0; b < t.n; ++b) {
            const std::vector<P2>& sb = sites[b];
            std::size_t open = 0;
            for (std::size_t i = 0; i < sa.size(); ++i)
                for (std::size_t k = 0; k < sb.size(); ++k)
                    if (!crossed(a, i, b, k)) ++open;
            // With 4 and 5 points and 15 open pairs the entry is 15 / 20 = 0.75. An empty `sb`
            // makes this 0 / 0, which is not-a-number like the row of an empty site.
            row[b] = static_cast<double>(open) / static_cast<double>(sa.size() * sb.size());
        }
    });
    return t;
}

}  // namespace

std::optional<SiteTable> site_visibility(const geom::Outline& outline, const std::vector<std::vector<P2>>& sites) {
    return table_of(outline, sites, [&](std::size_t a, std::size_t i, std::size_t b, std::size_t k) {
        const P2 s = sites[a][i], q = sites[b][k];
        return room::plan::outline_crossed(outline, s.x, s.y, q.x, q.y);
    });
}

std::optional<SiteTable> site_visibility(const geom::Outline& outline, const std::vector<std::vector<P2>>& sites,
                                         const PlanWalls& walls) {
    // Returns before the side masks are built, since `table_of` would give no table for a convex
    // outline anyway.
    if (outline.convex) return std::nullopt;
    if (!walls.sided())
        return table_of(outline, sites, [&](std::size_t a, std::size_t i, std::size_t b, std::size_t k) {
            const P2 s = sites[a][i], q = sites[b][k];
            return walls.crossed(s.x, s.y, q.x, q.y);
        });
    // Each point's side of every wall line once, then per pair of points only the walls whose
    // line they straddle.
    std::vector<std::size_t> first(sites.size() + 1, 0);
    // Running offsets into one flat array: sites of 3, 0 and 2 points give `first` = 0, 3, 3, 5,
    // so point k of site a is at first[a] + k.
    for (std::size_t a = 0; a < sites.size(); ++a) first[a + 1] = first[a] + sites[a].size();
    std::vector<PlanWalls::Side> sides(first.back());
    for (std::size_t a = 0; a < sites.size(); ++a)
        for (std::size_t k = 0; k < sites[a].size(); ++k) sides[first[a] + k] = walls.side_of(sites[a][k].x, sites[a][k].y);
    return table_of(outline, sites, [&](std::size_t a, std::size_t i, std::size_t b, std::size_t k) {
        return walls.crossed(sites[a][i], sides[first[a] + i], sites[b][k], sides[first[b] + k]);
    });
}

PlanWalls::PlanWalls(const geom::Outline& outline, const mesh::Mesh& mesh) {
    // Leaves the wall list empty, so the point-to-point `crossed` finds nothing to cross.
    if (outline.convex) return;
    const std::vector<P2>& pts = outline.points;
    const std::size_t n = pts.size();
    for (std::size_t k = 0; k < n; ++k) {
        const P2 f = pts[k];
        // The last point joins back to the first, which closes the outline.
        const P2 h = pts[k + 1 == n ? 0 : k + 1];
        const P2 e = h - f;
        // Every test point of a patch lies in its box or off it along the normal by at most
        // 1e-4 m (the sites); the orientation is linear, so the corners of both boxes bound it.
        // An edge is crossed only between points strictly on both sides of its line.
        bool left = false, right = false;
        for (const patch::Patch& p : mesh.patches) {
            const P2 shift{1e-4 * p.normal.x, 1e-4 * p.normal.y};
            for (const P2 c : {P2{p.min.x, p.min.y}, P2{p.max.x, p.min.y}, P2{p.min.x, p.max.y}, P2{p.max.x, p.max.y}}) {
                for (const double o : {geom::cross(e, c - f), geom::cross(e, c + shift - f)}) {
                    // The limit is half the 1e-10 used in `side_of`, so rounding cannot drop an
                    // edge that a point there would count as straddled: a corner at 0.7e-10
                    // already sets `left`.
                    left |= !(o <= 0.5e-10);  // not-a-number keeps the edge
                    right |= !(o >= -0.5e-10);
                }
            }
            // Both sides are known, so the remaining patches cannot change the outcome for this
            // edge.
            if (left && right) break;
        }
        if (left && right) {
            // `from_` and `to_` grow together; their shared position k is the wall's bit number in
            // a `Side`.
            from_.push_back(f);
            to_.push_back(h);
        }
    }
}

bool PlanWalls::crossed(double px, double py, double qx, double qy) const noexcept {
    const P2 p{px, py};
    const P2 q{qx, qy};
    // Tests the kept walls alone, so the answer holds for points within the patch boxes and the
    // 1e-4 shift that the constructor allowed for, not for arbitrary points.
    for (std::size_t k = 0; k < from_.size(); ++k)
        if (room::plan::crosses_properly(p, q, from_[k], to_[k])) return true;
    return false;
}

PlanWalls::Side PlanWalls::side_of(double x, double y) const noexcept {
    Side s;
    // The shifts below need k under 64, so this must not be called with more than 64 kept walls.
    for (std::size_t k = 0; k < from_.size(); ++k) {
        const P2& a = from_[k];
        const P2& b = to_[k];
        // The orientation exactly as `room::plan::crosses_properly` works it out.
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double o = ex * (y - a.y) - ey * (x - a.x);
        // A point within 1e-10 of the line sets neither bit, so it does not count as straddling
        // that wall with any other point.
        s.left |= static_cast<std::uint64_t>(o > 1e-10) << k;
        s.right |= static_cast<std::uint64_t>(o < -1e-10) << k;
    }
    return s;
}

namespace {

constexpr std::uint32_t leaf_size = 4;

// Tells whether a face's box can go into the tree. The comparisons fail for a not-a-number and for
// an inverted box, and infinite bounds are refused because they would spoil the centres used for
// splitting.
bool indexable(const room::Face& f) noexcept {
    const V3& a = f.min;
    const V3& b = f.max;
    return a.x <= b.x && a.y <= b.y && a.z <= b.z && std::isfinite(a.x) && std::isfinite(a.y) &&
           std::isfinite(a.z) && std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.z);
}

double axis(const V3& v, int k) noexcept { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

}  // namespace

OccluderIndex::OccluderIndex(const room::Occluders& occ, const std::vector<room::Face>& faces)
    : faces_(&faces), any_(occ.any), min_(occ.min), max_(occ.max) {
    // Faces with unusable boxes go to `loose_`, which `relevant` scans one by one, so they are
    // still considered.
    for (const std::size_t id : occ.ids) (indexable(faces[id]) ? order_ : loose_).push_back(id);
    // Without tree faces `nodes_` stays empty, which `relevant` checks before it reads the root.
    if (order_.empty()) return;
    nodes_.reserve(2 * (order_.size() / leaf_size + 1));
    nodes_.push_back(Node{});
    build(0, 0, static_cast<std::uint32_t>(order_.size()));
}

void OccluderIndex::build(std::uint32_t node, std::uint32_t begin, std::uint32_t end) {
    // Starts from an inverted infinite box so that the first face sets all the bounds.
    V3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
    V3 clo = lo, chi = hi;  // box of the centres
    for (std::uint32_t k = begin; k < end; ++k) {
        const room::Face& f = (*faces_)[order_[k]];
        lo = V3{std::fmin(lo.x, f.min.x), std::fmin(lo.y, f.min.y), std::fmin(lo.z, f.min.z)};
        hi = V3{std::fmax(hi.x, f.max.x), std::fmax(hi.y, f.max.y), std::fmax(hi.z, f.max.z)};
        const V3 c = (f.min + f.max) * 0.5;
        clo = V3{std::fmin(clo.x, c.x), std::fmin(clo.y, c.y), std::fmin(clo.z, c.z)};
        chi = V3{std::fmax(chi.x, c.x), std::fmax(chi.y, c.y), std::fmax(chi.z, c.z)};
    }
    nodes_[node].min = lo;
    nodes_[node].max = hi;
    // A leaf refers to a range of `order_`. Its count is at least 1, since `build` is never given
    // an empty range, which leaves 0 free to mark an inner node.
    if (end - begin <= leaf_size) {
        nodes_[node].first = begin;
        nodes_[node].count = end - begin;
        return;
    }
    const V3 ext = chi - clo;
    // Splits along the axis on which the centres spread widest; on a tie x goes before y and y
    // before z.
    const int k = ext.x >= ext.y && ext.x >= ext.z ? 0 : (ext.y >= ext.z ? 1 : 2);
    // Halving by count keeps the tree balanced even when all centres coincide: 10 faces become 5
    // and 5, and each 5 becomes 2 and 3.
    const std::uint32_t mid = begin + (end - begin) / 2;
    std::nth_element(order_.begin() + begin, order_.begin() + mid, order_.begin() + end,
                     [&](std::size_t a, std::size_t b) {
                         const room::Face& fa = (*faces_)[a];
                         const room::Face& fb = (*faces_)[b];
                         // The sum of the bounds is twice the centre, which orders the faces the
                         // same way without the halving.
                         const double ca = axis(fa.min, k) + axis(fa.max, k);
                         const double cb = axis(fb.min, k) + axis(fb.max, k);
                         // The id settles equal centres, so the split does not depend on the order
                         // in which they arrive.
                         return ca < cb || (ca == cb && a < b);
                     });
    const auto left = static_cast<std::uint32_t>(nodes_.size());
    // The two children sit side by side, so `first` alone locates both. Nodes are reached by index
    // here because push_back may move the array and invalidate references.
    nodes_.push_back(Node{});
    nodes_.push_back(Node{});
    nodes_[node].first = left;
    nodes_[node].count = 0;
    build(left, begin, mid);
    build(left + 1, mid, end);
}

void OccluderIndex::relevant(const V3& lo, const V3& hi, std::size_t skip1, std::size_t skip2,
                             std::vector<std::size_t>& out) const {
    // Cleared before the early exit, so a reused buffer never returns ids from an earlier query.
    out.clear();
    if (!any_ || !room::boxes_overlap(min_, max_, lo, hi)) return;
    const std::vector<room::Face>& faces = *faces_;
    for (const std::size_t id : loose_) {
        // A caller with one face to leave out passes its id twice.
        if (id == skip1 || id == skip2) continue;
        if (room::boxes_overlap(faces[id].min, faces[id].max, lo, hi)) out.push_back(id);
    }
    if (!nodes_.empty()) {
        // A child box lies inside its parent's, so a box that misses a node misses all below it.
        std::uint32_t stack[64];
        // Each level leaves at most one sibling waiting, and halving a 32-bit count gives far
        // fewer than 64 levels, so the stack cannot overflow.
        std::size_t top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& nd = nodes_[stack[--top]];
            if (!room::boxes_overlap(nd.min, nd.max, lo, hi)) continue;
            if (nd.count == 0) {
                stack[top++] = nd.first;
                stack[top++] = nd.first + 1;
                continue;
            }
            for (std::uint32_t k = nd.first; k < nd.first + nd.count; ++k) {
                const std::size_t id = order_[k];
                if (id == skip1 || id == skip2) continue;
                // The leaf's box covers several faces, so overlapping it does not prove that this
                // face's own box overlaps.
                if (room::boxes_overlap(faces[id].min, faces[id].max, lo, hi)) out.push_back(id);
            }
        }
    }
    // Loose and tree faces were gathered in tree order; sorting makes the list ascending by id,
    // whatever the shape of the tree.
    std::sort(out.begin(), out.end());
}

BoxSide box_side(const room::Face& face, const V3& lo, const V3& hi) noexcept {
    constexpr double grow = 1e-5;
    constexpr double margin = 1e-10;
    const V3& n = face.normal;
    const V3 c = (lo + hi) * 0.5;
    const V3 h = (hi - lo) * 0.5;
    const double d = geom::dot(n, c - face.origin);
    // `r` is the grown box's half extent along the normal. For normal (0, 0, 1), origin height 0
    // and a box from z = 1 to 3, d is 2 and r is 1.00001, so it is in front. From z = 0 to 2, d is
    // 1 and d − r is negative, so it is on neither side.
    const double r = std::fabs(n.x) * (h.x + grow) + std::fabs(n.y) * (h.y + grow) + std::fabs(n.z) * (h.z + grow);
    return BoxSide{d - r > margin, d + r < -margin};
}

namespace {

// The occluder's `room::crossing_box` into box[0 … 3]; unbounded when the frame's axes are not
// unit-bounded or the box is not finite within reach, so that it settles nothing.
void frame_box(const room::Face& f, double* box) noexcept {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::array<double, 4> b = room::crossing_box(f);
    const auto unit = [](const V3& a) { return std::fabs(a.x) <= 1.0 && std::fabs(a.y) <= 1.0 && std::fabs(a.z) <= 1.0; };
    bool usable = unit(f.u) && unit(f.v);
    // Written as "within reach" so that a not-a-number bound also makes the box unusable.
    for (const double x : b) usable = usable && std::fabs(x) <= OccluderSides::kReach;
    // Even entries are lower bounds and odd ones upper bounds, so the fallback covers the whole
    // plane.
    for (int k = 0; k < 4; ++k) box[k] = usable ? b[k] : (k % 2 == 0 ? -inf : inf);
}

bool finite_box(const V3& lo, const V3& hi) noexcept {
    return std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(lo.z) && std::isfinite(hi.x) &&
           std::isfinite(hi.y) && std::isfinite(hi.z) && lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z;
}

}  // namespace

OccluderSides::OccluderSides(const room::Occluders& occ, const std::vector<room::Face>& faces,
                             const mesh::Mesh& mesh)
    : faces_(&faces) {
    const std::vector<patch::Patch>& patches = mesh.patches;
    // Filled with 0 before the exit below, so with too many occluders for the masks no patch is
    // marked as sound.
    sound_.assign(patches.size(), 0);
    if (occ.ids.size() > max_occluders) return;
    count_ = occ.ids.size();
    // Bit k in the masks stands for the occluder face_[k], not for face number k.
    face_ = occ.ids;
    // The bit stays clear for a face whose x bounds are inverted or not a number.
    for (std::size_t k = 0; k < count_; ++k)
        valid_ |= static_cast<std::uint64_t>(faces[face_[k]].min.x <= faces[face_[k]].max.x) << k;
    frame_box_.resize(4 * count_);
    for (std::size_t k = 0; k < count_; ++k) frame_box(faces[face_[k]], frame_box_.data() + 4 * k);
    boxes_.resize(patches.size());
    first_.resize(patches.size() + 1);
    std::size_t points = 0;
    for (std::size_t p = 0; p < patches.size(); ++p) {
        first_[p] = points;
        points += patches[p].samples.size();
    }
    // The extra last entry closes the final patch's range. All offsets must be complete before the
    // parallel loop, which uses them to find its slots.
    first_[patches.size()] = points;
    points_.resize(points);
    dist_.resize(points * stride());
    const std::uint64_t every = all();
    // Each patch writes only its own entries.
    base::parallel_for(patches.size(), [&](std::size_t p) {
        const patch::Patch& pa = patches[p];
        // Over a finite box the union box of two patches splits per patch: min(a, b) < c when
        // a < c or b < c, and max(a, b) − 1e-9 is the larger of a − 1e-9 and b − 1e-9.
        sound_[p] = finite_box(pa.min, pa.max) ? 1 : 0;
        PatchBox& b = boxes_[p];
        for (std::size_t k = 0; k < count_; ++k) {
            const room::Face& f = faces[face_[k]];
            const auto bit = [k](bool c) { return static_cast<std::uint64_t>(c) << k; };
            // `above` and `below` hold the two halves of an overlap test on each axis. A patch
            // spanning x 0 to 1 and a face spanning 0.5 to 2 set both bits; a face starting at x =
            // 1 merely touches and leaves `above` clear.
            b.above[0] |= bit(f.min.x < pa.max.x - 1e-9);
            b.above[1] |= bit(f.min.y < pa.max.y - 1e-9);
            b.above[2] |= bit(f.min.z < pa.max.z - 1e-9);
            b.below[0] |= bit(pa.min.x < f.max.x - 1e-9);
            b.below[1] |= bit(pa.min.y < f.max.y - 1e-9);
            b.below[2] |= bit(pa.min.z < f.max.z - 1e-9);
            const BoxSide side = box_side(f, pa.min, pa.max);
            b.front |= bit(side.front);
            b.back |= bit(side.back);
            // Records the patch's own face among the occluders, so that it can be told apart from
            // real obstacles.
            b.self |= bit(face_[k] == pa.face);
        }
        for (std::size_t k = 0; k < pa.samples.size(); ++k)
            point(pa.samples[k], every, points_[first_[p] + k], dist_.data() + (first_[p] + k) * stride());
    });
}

void OccluderSides::point(const V3& x, std::uint64_t ids, Point& out, double* dist) const noexcept {
    // Clears the masks first, because `Sided` in points.cpp reuses the same `Point` for one
    // receiver after another.
    out = Point{};
    // A point with a not-a-number coordinate gives a segment box that overlaps nothing; it is
    // left on neither side of any plane, so that no segment from it is tested.
    if (std::isnan(x.x) || std::isnan(x.y) || std::isnan(x.z)) return;
    const std::vector<room::Face>& faces = *faces_;
    // Beyond `kReach` the in-plane figures are stored as not-a-number, while the side of the plane
    // is still marked.
    const bool near = std::fabs(x.x) <= kReach && std::fabs(x.y) <= kReach && std::fabs(x.z) <= kReach;
    while (ids != 0) {
        const int k = std::countr_zero(ids);
        // Clears the lowest set bit, so the loop visits just the requested occluders: binary 1010
        // gives k = 1, then k = 3. Entries of `dist` for the others are left as they were.
        ids &= ids - 1;
        const auto at = static_cast<std::size_t>(k);
        const room::Face& f = faces[face_[at]];
        double* fig = dist + kFigures * at;
        // `mark_sides` also receives the bit position and `out`, so this call fills the masks as
        // well as the first of the occluder's figures.
        fig[0] = room::mark_sides(f, x, at, out);
        fig[1] = near ? geom::dot(f.u, x - f.origin) : std::numeric_limits<double>::quiet_NaN();
        fig[2] = near ? geom::dot(f.v, x - f.origin) : std::numeric_limits<double>::quiet_NaN();
    }
}

}  // namespace oreth::radiosity::visibility
