#include "world/world.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include <tbb/parallel_invoke.h>

#include "base/parallel.h"

namespace oreth::world {
namespace {

using room::Face;

inline double lo_of(double a, double b) noexcept { return b < a ? b : a; }
inline double hi_of(double a, double b) noexcept { return a < b ? b : a; }

// One axis of the box test: the interval [lower, upper] of the ray parameter is narrowed to the
// slab; an axis the ray does not move along must hold the origin.
inline bool slab(double o, double inv, double mn, double mx, double& lower, double& upper) noexcept {
    if (std::isinf(inv)) return o >= mn && o <= mx;
    const double t1 = (mn - o) * inv;
    const double t2 = (mx - o) * inv;
    lower = hi_of(lower, lo_of(t1, t2));
    upper = lo_of(upper, hi_of(t1, t2));
    return !(upper < lower);
}

struct Span {
    double enter;
    bool hit;
};

inline Span enter_box(const V3& mn, const V3& mx, const V3& o, const V3& inv, double upper) noexcept {
    double lower = 0.0;
    const bool in = slab(o.x, inv.x, mn.x, mx.x, lower, upper) && slab(o.y, inv.y, mn.y, mx.y, lower, upper) &&
                    slab(o.z, inv.z, mn.z, mx.z, lower, upper);
    return {lower, in};
}

// The bounds {u_lo, u_hi, v_lo, v_hi} when the polygon is four points with alternately
// horizontal and vertical edges and no hole has points. The even-odd count then toggles on the
// two vertical edges only, and for one at u = a spanning [v_lo, v_hi) the crossing abscissa
// a + (v − v_i)·0/(v_j − v_i) is a itself: the count is odd exactly when
// u_lo <= u < u_hi and v_lo <= v < v_hi. Coordinates are bounded so that v − v_i stays finite.
std::optional<std::array<double, 4>> rectangle(const Face& f) {
    if (f.outline.size() != 4) return std::nullopt;
    for (const auto& h : f.holes)
        if (!h.empty()) return std::nullopt;
    for (const geom::P2& p : f.outline)
        if (!(std::fabs(p.x) <= 1e300 && std::fabs(p.y) <= 1e300)) return std::nullopt;
    const geom::P2 p0 = f.outline[0], p1 = f.outline[1], p2 = f.outline[2], p3 = f.outline[3];
    double a = 0, b = 0, c = 0, d = 0;
    if (p0.y == p1.y && p1.x == p2.x && p2.y == p3.y && p3.x == p0.x) {
        a = p0.x, b = p1.x, c = p1.y, d = p2.y;
    } else if (p0.x == p1.x && p1.y == p2.y && p2.x == p3.x && p3.y == p0.y) {
        a = p0.x, b = p2.x, c = p0.y, d = p1.y;
    } else {
        return std::nullopt;
    }
    return std::array<double, 4>{lo_of(a, b), hi_of(a, b), lo_of(c, d), hi_of(c, d)};
}

inline __m128d splat(double x) noexcept { return _mm_set1_pd(x); }
inline __m128d absolute(__m128d x) noexcept { return _mm_andnot_pd(_mm_set1_pd(-0.0), x); }

// Two lanes of a·x + b·y + c·z, summed left to right as `dot` does.
inline __m128d dot2(__m128d a, __m128d b, __m128d c, __m128d x, __m128d y, __m128d z) noexcept {
    return _mm_add_pd(_mm_add_pd(_mm_mul_pd(a, x), _mm_mul_pd(b, y)), _mm_mul_pd(c, z));
}

// The one-face ray test on all four lanes of a leaf at once, with its arithmetic
// (n·(origin − o)/(n·d), then the frame coordinates of o + t·d): stores each lane's t, (u, v)
// and, when `Normals`, n·d, and returns the bit mask of the used lanes whose plane the ray is not
// parallel to, with 1e-9 < t <= upper, and whose rectangle holds (u, v) or whose polygon needs
// `Face::contains`. Decisions that may lower `upper` are the caller's, lane by lane.
template <bool Normals, class L>
inline unsigned ray_lanes(const L& leaf, __m128d ox, __m128d oy, __m128d oz, __m128d dx, __m128d dy, __m128d dz,
                          double upper, double* ts, double* us, double* vs, double* nds) noexcept {
    unsigned pass = 0;
    for (int h = 0; h < 4; h += 2) {
        const __m128d nx = _mm_load_pd(leaf.nx + h), ny = _mm_load_pd(leaf.ny + h), nz = _mm_load_pd(leaf.nz + h);
        const __m128d px = _mm_load_pd(leaf.ox + h), py = _mm_load_pd(leaf.oy + h), pz = _mm_load_pd(leaf.oz + h);
        const __m128d nd = dot2(nx, ny, nz, dx, dy, dz);
        const __m128d num = dot2(nx, ny, nz, _mm_sub_pd(px, ox), _mm_sub_pd(py, oy), _mm_sub_pd(pz, oz));
        const __m128d t = _mm_div_pd(num, nd);
        const __m128d rx = _mm_sub_pd(_mm_add_pd(ox, _mm_mul_pd(dx, t)), px);
        const __m128d ry = _mm_sub_pd(_mm_add_pd(oy, _mm_mul_pd(dy, t)), py);
        const __m128d rz = _mm_sub_pd(_mm_add_pd(oz, _mm_mul_pd(dz, t)), pz);
        const __m128d u = dot2(rx, ry, rz, _mm_load_pd(leaf.ux + h), _mm_load_pd(leaf.uy + h), _mm_load_pd(leaf.uz + h));
        const __m128d v = dot2(rx, ry, rz, _mm_load_pd(leaf.vx + h), _mm_load_pd(leaf.vy + h), _mm_load_pd(leaf.vz + h));
        const __m128d cand = _mm_and_pd(_mm_and_pd(_mm_cmpnlt_pd(absolute(nd), splat(1e-15)), _mm_cmpgt_pd(t, splat(1e-9))),
                                        _mm_cmple_pd(t, splat(upper)));
        const __m128d rect = _mm_and_pd(_mm_and_pd(_mm_cmple_pd(_mm_load_pd(leaf.ulo + h), u), _mm_cmplt_pd(u, _mm_load_pd(leaf.uhi + h))),
                                        _mm_and_pd(_mm_cmple_pd(_mm_load_pd(leaf.vlo + h), v), _mm_cmplt_pd(v, _mm_load_pd(leaf.vhi + h))));
        const unsigned c = static_cast<unsigned>(_mm_movemask_pd(cand));
        const unsigned r = static_cast<unsigned>(_mm_movemask_pd(rect));
        pass |= (c & (r | (leaf.general >> h))) << h;
        _mm_store_pd(ts + h, t);
        _mm_store_pd(us + h, u);
        _mm_store_pd(vs + h, v);
        if constexpr (Normals) _mm_store_pd(nds + h, nd);
    }
    return pass & leaf.lanes;
}

}  // namespace

World::World(std::vector<room::Face> faces) : faces_(std::move(faces)) {
    const auto n = static_cast<std::uint32_t>(faces_.size());
    std::vector<Box> boxes(n);
    order_.resize(n);
    base::parallel_for(n, [&](std::size_t i) {
        boxes[i] = {faces_[i].min, faces_[i].max};
        order_[i] = static_cast<std::uint32_t>(i);
    });
    nodes_.reserve(std::max<std::size_t>(2, 2 * static_cast<std::size_t>(n)));
    if (n == 0) return;
    // The search hierarchy does not depend on the leaf order; only its leaves need it.
    std::vector<LeafRun> runs;
    std::vector<std::uint32_t> members;
    tbb::parallel_invoke([&] { bvh::build(boxes, order_, 0, n, nodes_); }, [&] { build_search(boxes, runs, members); });
    std::vector<std::uint32_t> position(n);
    base::parallel_for(n, [&](std::size_t k) { position[order_[k]] = static_cast<std::uint32_t>(k); });
    leaves_.resize(runs.size());
    base::parallel_for(runs.size(), [&](std::size_t i) { fill_leaf(leaves_[i], runs[i], members, position); });
}

namespace {

// A face in the search hierarchy's build: its box, twice its box centre, and its index.
struct Prim {
    Box box;
    V3 centre;
    std::uint32_t face;
};

inline double axis_of(const V3& p, int axis) noexcept { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }

inline void grow(Box& b, const Box& o) noexcept {
    b.min = {lo_of(b.min.x, o.min.x), lo_of(b.min.y, o.min.y), lo_of(b.min.z, o.min.z)};
    b.max = {hi_of(b.max.x, o.max.x), hi_of(b.max.y, o.max.y), hi_of(b.max.z, o.max.z)};
}

inline Box empty_box() noexcept {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return {{inf, inf, inf}, {-inf, -inf, -inf}};
}

inline double half_area(const Box& b) noexcept {
    const double x = b.max.x - b.min.x, y = b.max.y - b.min.y, z = b.max.z - b.min.z;
    return x * y + y * z + z * x;
}

constexpr int kBins = 16;

// The bin of a centre coordinate; a not-a-number centre falls in the first bin.
inline int bin_of(double c, double c0, double scale) noexcept {
    const double b = (c - c0) * scale;
    if (!(b >= 0.0)) return 0;
    return b >= kBins - 1 ? kBins - 1 : static_cast<int>(b);
}

// Deeper ranges are halved, so that the walk's stack never fills: 24 levels of surface-area
// splits and at most 32 of halving.
constexpr std::uint32_t kAreaDepth = 24;

// Ranges of more faces than this build their halves side by side.
constexpr std::uint32_t kParallelRange = 4096;

// The union of a range's face boxes and the box of their centres.
struct Bounds {
    Box box = empty_box();
    Box cbox = empty_box();
};

Bounds bounds_of(const std::vector<Prim>& prims, std::uint32_t lo, std::uint32_t hi) {
    Bounds b;
    for (std::uint32_t k = lo; k < hi; ++k) {
        grow(b.box, prims[k].box);
        grow(b.cbox, {prims[k].centre, prims[k].centre});
    }
    return b;
}

// Where a range of faces is cut, with the bounds of both parts: the bin boundary of least
// surface-area cost along any axis, or the middle of the range when no bin boundary separates
// them.
std::uint32_t cut_range(std::vector<Prim>& prims, std::uint32_t lo, std::uint32_t hi, std::uint32_t depth, const Bounds& all,
                        Bounds& left, Bounds& right) {
    const std::uint32_t n = hi - lo;
    const std::uint32_t half = lo + n / 2;
    const auto halve = [&] {
        left = bounds_of(prims, lo, half);
        right = bounds_of(prims, half, hi);
        return half;
    };
    if (depth >= kAreaDepth) return halve();
    const Box& cbox = all.cbox;
    Box bin[3][kBins];
    for (auto& row : bin)
        for (Box& b : row) b = empty_box();
    double best = std::numeric_limits<double>::infinity();
    int a = -1;
    int cut = -1;
    double c0 = 0.0, scale = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double lo_c = axis_of(cbox.min, axis);
        const double ext = axis_of(cbox.max, axis) - lo_c;
        if (!(ext > 0.0) || std::isinf(ext)) continue;
        const double s = kBins / ext;
        Box* bins = bin[axis];
        std::uint32_t bin_n[kBins] = {};
        for (std::uint32_t k = lo; k < hi; ++k) {
            const Prim& p = prims[k];
            const int b = bin_of(axis_of(p.centre, axis), lo_c, s);
            grow(bins[b], p.box);
            ++bin_n[b];
        }
        double right_cost[kBins] = {};
        Box acc = empty_box();
        std::uint32_t cnt = 0;
        for (int b = kBins - 1; b > 0; --b) {
            grow(acc, bins[b]);
            cnt += bin_n[b];
            right_cost[b] = cnt > 0 ? half_area(acc) * cnt : 0.0;
        }
        acc = empty_box();
        cnt = 0;
        for (int b = 1; b < kBins; ++b) {
            grow(acc, bins[b - 1]);
            cnt += bin_n[b - 1];
            if (cnt == 0 || cnt == n) continue;
            const double cost = half_area(acc) * cnt + right_cost[b];
            if (cost < best) {
                best = cost;
                a = axis;
                cut = b;
                c0 = lo_c;
                scale = s;
            }
        }
    }
    if (cut < 0) return halve();
    const auto split_at = std::partition(prims.begin() + lo, prims.begin() + hi,
                                         [&](const Prim& p) { return bin_of(axis_of(p.centre, a), c0, scale) < cut; });
    const auto mid = static_cast<std::uint32_t>(split_at - prims.begin());
    if (mid == lo || mid == hi) return halve();
    left = right = Bounds{};
    for (int b = 0; b < kBins; ++b) grow(b < cut ? left.box : right.box, bin[a][b]);
    for (std::uint32_t k = lo; k < hi; ++k) grow(k < mid ? left.cbox : right.cbox, {prims[k].centre, prims[k].centre});
    return mid;
}

}  // namespace

void World::build_search(const std::vector<Box>& boxes, std::vector<LeafRun>& runs, std::vector<std::uint32_t>& members) {
    std::vector<Prim> prims;
    prims.reserve(boxes.size());
    for (std::uint32_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        // A face without outline points has an empty box and contains no point.
        if (!(b.min.x <= b.max.x && b.min.y <= b.max.y && b.min.z <= b.max.z)) continue;
        prims.push_back({b, {b.min.x + b.max.x, b.min.y + b.max.y, b.min.z + b.max.z}, i});
    }
    if (prims.empty()) return;
    constexpr double pad = 1e-9;
    const auto widen = [](const Box& b) {
        return Box{{b.min.x - pad, b.min.y - pad, b.min.z - pad}, {b.max.x + pad, b.max.y + pad, b.max.z + pad}};
    };

    // A subtree under construction: inner nodes and leaf runs numbered from 0, root first.
    struct Part {
        std::vector<Inner> inner;
        std::vector<LeafRun> runs;
    };
    // Appends the subtree over prims[lo, hi), whose bounds are `all`, to `out` and returns its
    // reference.
    const auto split = [&](auto& self, std::uint32_t lo, std::uint32_t hi, std::uint32_t depth, const Bounds& all,
                           Part& out) -> std::uint32_t {
        if (hi - lo <= bvh::kLeafSize) {
            out.runs.push_back({lo, hi});
            return kLeafRef | static_cast<std::uint32_t>(out.runs.size() - 1);
        }
        Bounds lb, rb;
        const std::uint32_t mid = cut_range(prims, lo, hi, depth, all, lb, rb);
        const auto self_index = static_cast<std::uint32_t>(out.inner.size());
        out.inner.emplace_back();
        std::uint32_t l = 0, r = 0;
        if (hi - lo > kParallelRange) {
            Part left, right;
            left.inner.reserve((mid - lo) / 2 + 1);
            left.runs.reserve((mid - lo) / 2 + 1);
            right.inner.reserve((hi - mid) / 2 + 1);
            right.runs.reserve((hi - mid) / 2 + 1);
            tbb::parallel_invoke([&] { l = self(self, lo, mid, depth + 1, lb, left); },
                                 [&] { r = self(self, mid, hi, depth + 1, rb, right); });
            for (Part* part : {&left, &right}) {
                const auto inner_at = static_cast<std::uint32_t>(out.inner.size());
                const auto runs_at = static_cast<std::uint32_t>(out.runs.size());
                const auto move = [&](std::uint32_t ref) { return (ref & kLeafRef) ? ref + runs_at : ref + inner_at; };
                for (Inner c : part->inner) {
                    c.child[0] = move(c.child[0]);
                    c.child[1] = move(c.child[1]);
                    out.inner.push_back(c);
                }
                out.runs.insert(out.runs.end(), part->runs.begin(), part->runs.end());
                (part == &left ? l : r) = move(part == &left ? l : r);
            }
        } else {
            l = self(self, lo, mid, depth + 1, lb, out);
            r = self(self, mid, hi, depth + 1, rb, out);
        }
        const Box wl = widen(lb.box), wr = widen(rb.box);
        Inner& c = out.inner[self_index];
        c.min[0] = Lanes{wl.min.x, wr.min.x};
        c.min[1] = Lanes{wl.min.y, wr.min.y};
        c.min[2] = Lanes{wl.min.z, wr.min.z};
        c.max[0] = Lanes{wl.max.x, wr.max.x};
        c.max[1] = Lanes{wl.max.y, wr.max.y};
        c.max[2] = Lanes{wl.max.z, wr.max.z};
        c.child[0] = l;
        c.child[1] = r;
        return self_index;
    };
    const Bounds root_bounds = bounds_of(prims, 0, static_cast<std::uint32_t>(prims.size()));
    Part whole;
    whole.inner.reserve(prims.size() / 2 + 1);
    whole.runs.reserve(prims.size() / 2 + 1);
    root_ = split(split, 0, static_cast<std::uint32_t>(prims.size()), 0, root_bounds, whole);
    const Box w = widen(root_bounds.box);
    root_min_ = w.min;
    root_max_ = w.max;
    inner_ = std::move(whole.inner);
    runs = std::move(whole.runs);
    members.resize(prims.size());
    for (std::size_t k = 0; k < prims.size(); ++k) members[k] = prims[k].face;
}

void World::fill_leaf(Leaf& leaf, const LeafRun& run, const std::vector<std::uint32_t>& members,
                      const std::vector<std::uint32_t>& position) const {
    // Lanes in leaf order, though the tie rule does not rely on it.
    std::uint32_t pos[4];
    const std::uint32_t count = run.hi - run.lo;
    for (std::uint32_t k = 0; k < count; ++k) pos[k] = position[members[run.lo + k]];
    for (std::uint32_t k = 1; k < count; ++k)
        for (std::uint32_t j = k; j > 0 && pos[j] < pos[j - 1]; --j) std::swap(pos[j], pos[j - 1]);
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (int k = 0; k < 4; ++k) {
        leaf.nx[k] = leaf.ny[k] = leaf.nz[k] = 0.0;
        leaf.ox[k] = leaf.oy[k] = leaf.oz[k] = 0.0;
        leaf.ux[k] = leaf.uy[k] = leaf.uz[k] = 0.0;
        leaf.vx[k] = leaf.vy[k] = leaf.vz[k] = 0.0;
        leaf.ulo[k] = leaf.uhi[k] = leaf.vlo[k] = leaf.vhi[k] = nan;
    }
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t face = order_[pos[k]];
        const Face& f = faces_[face];
        leaf.nx[k] = f.normal.x, leaf.ny[k] = f.normal.y, leaf.nz[k] = f.normal.z;
        leaf.ox[k] = f.origin.x, leaf.oy[k] = f.origin.y, leaf.oz[k] = f.origin.z;
        leaf.ux[k] = f.u.x, leaf.uy[k] = f.u.y, leaf.uz[k] = f.u.z;
        leaf.vx[k] = f.v.x, leaf.vy[k] = f.v.y, leaf.vz[k] = f.v.z;
        leaf.pos[k] = pos[k];
        leaf.face[k] = face;
        leaf.lanes |= 1u << k;
        if (const auto rect = rectangle(f)) {
            leaf.ulo[k] = (*rect)[0], leaf.uhi[k] = (*rect)[1], leaf.vlo[k] = (*rect)[2], leaf.vhi[k] = (*rect)[3];
        } else {
            leaf.general |= 1u << k;
        }
    }
}

// Depth-first walk over the boxes the ray o + t·inv⁻¹ enters with 0 ≤ t ≤ upper, the nearer
// child first. `visit(leaf)` tests a leaf's faces and may lower `upper`, or return true to stop.
// A box is entered only when the ray's interval meets it, as in the plain left-first walk; the
// order differs, which the callers account for.
template <bool Finite, class Visit>
void World::walk(V3 o, V3 inv, double& upper, Visit&& visit) const noexcept {
    struct Entry {
        std::uint32_t ref;
        double enter;
    };
    Entry stack[kStackSize];
    std::size_t sp = 0;
    if (leaves_.empty()) return;
    const Span root = enter_box(root_min_, root_max_, o, inv, upper);
    if (!root.hit) return;

    const Lanes ov[3] = {{o.x, o.x}, {o.y, o.y}, {o.z, o.z}};
    const Lanes iv[3] = {{inv.x, inv.x}, {inv.y, inv.y}, {inv.z, inv.z}};
    // The nearer child met is walked on at once rather than through the stack; a node taken
    // from the stack is dropped when `upper` has fallen below its entry meanwhile.
    std::uint32_t ref = root_;
    for (;;) {
        bool next = false;
        if (ref & kLeafRef) {
            if (visit(leaves_[ref & ~kLeafRef])) return;
        } else {
            const Inner& c = inner_[ref];
            double enter_l = 0.0, enter_r = 0.0;
            bool hit_l = false, hit_r = false;
            if constexpr (Finite) {
                Lanes lower = {0.0, 0.0};
                Lanes up = {upper, upper};
                for (int a = 0; a < 3; ++a) {
                    const Lanes t1 = (c.min[a] - ov[a]) * iv[a];
                    const Lanes t2 = (c.max[a] - ov[a]) * iv[a];
                    const Lanes near = t2 < t1 ? t2 : t1;
                    const Lanes far = t1 < t2 ? t2 : t1;
                    lower = lower < near ? near : lower;
                    up = far < up ? far : up;
                }
                hit_l = !(up[0] < lower[0]);
                hit_r = !(up[1] < lower[1]);
                enter_l = lower[0];
                enter_r = lower[1];
            } else {
                const Span sl = enter_box({c.min[0][0], c.min[1][0], c.min[2][0]}, {c.max[0][0], c.max[1][0], c.max[2][0]},
                                          o, inv, upper);
                const Span sr = enter_box({c.min[0][1], c.min[1][1], c.min[2][1]}, {c.max[0][1], c.max[1][1], c.max[2][1]},
                                          o, inv, upper);
                hit_l = sl.hit;
                hit_r = sr.hit;
                enter_l = sl.enter;
                enter_r = sr.enter;
            }
            if (hit_l && hit_r) {
                // The search hierarchy is at most 55 levels deep (24 area splits, then halving
                // of fewer than 2^32 faces), so the stack never fills.
                assert(sp < kStackSize);
                const bool right_first = enter_r < enter_l;
                if (sp < kStackSize) stack[sp++] = right_first ? Entry{c.child[0], enter_l} : Entry{c.child[1], enter_r};
                ref = right_first ? c.child[1] : c.child[0];
                next = true;
            } else if (hit_l || hit_r) {
                ref = hit_l ? c.child[0] : c.child[1];
                next = true;
            }
        }
        if (next) continue;
        for (;;) {
            if (sp == 0) return;
            const Entry e = stack[--sp];
            if (!(e.enter > upper)) {
                ref = e.ref;
                break;
            }
        }
    }
}

std::optional<Hit> World::hit(V3 o, V3 d, double t_max) const noexcept {
    if (nodes_.empty()) return std::nullopt;
    const V3 inv{1.0 / d.x, 1.0 / d.y, 1.0 / d.z};

    // Children are visited nearer first. Faces hit at the same t then need not come in leaf
    // order, so an equal t replaces the best only from an earlier leaf position: the answer is
    // the one a left-first walk gives.
    double best = t_max;
    std::uint32_t best_pos = 0;
    bool found = false;
    const __m128d ox = splat(o.x), oy = splat(o.y), oz = splat(o.z);
    const __m128d dx = splat(d.x), dy = splat(d.y), dz = splat(d.z);
    const auto visit = [&](const Leaf& leaf) {
        alignas(16) double ts[4], us[4], vs[4];
        unsigned pass = ray_lanes<false>(leaf, ox, oy, oz, dx, dy, dz, best, ts, us, vs, nullptr);
        while (pass != 0) {
            const unsigned k = static_cast<unsigned>(__builtin_ctz(pass));
            pass &= pass - 1;
            const double t = ts[k];
            const std::uint32_t pos = leaf.pos[k];
            if (!(t < best || (found && t == best && pos < best_pos))) continue;
            if ((leaf.general >> k & 1u) && !faces_[leaf.face[k]].contains(us[k], vs[k])) continue;
            best = t;
            best_pos = pos;
            found = true;
        }
        return false;
    };
    if (std::isinf(inv.x) || std::isinf(inv.y) || std::isinf(inv.z)) {
        walk<false>(o, inv, best, visit);
    } else {
        walk<true>(o, inv, best, visit);
    }
    if (!found) return std::nullopt;
    return Hit{order_[best_pos], best};
}

std::optional<Hit> World::hit_facing(V3 o, V3 d, double t_max) const noexcept {
    if (nodes_.empty()) return std::nullopt;
    const V3 inv{1.0 / d.x, 1.0 / d.y, 1.0 / d.z};
    constexpr double window = 1e-9;

    // `best` is the nearest hit of either side as `hit` finds it; the walk goes on to best + window
    // so that a front face just beyond it is seen too. Front faces met on the way are kept while
    // they lie within the window of the best so far; the best only falls, so a kept one may drop
    // out later, and the choice among them is made at the end. Should more front faces crowd into
    // the window than are kept, a second walk over the final window settles it.
    double best = std::numeric_limits<double>::infinity();
    std::uint32_t best_pos = 0;
    bool found = false;
    double upper = t_max;
    struct Front {
        double t;
        std::uint32_t pos;
    };
    constexpr std::size_t kKept = 8;
    Front kept[kKept];
    std::size_t n_kept = 0;
    bool crowded = false;
    const __m128d ox = splat(o.x), oy = splat(o.y), oz = splat(o.z);
    const __m128d dx = splat(d.x), dy = splat(d.y), dz = splat(d.z);
    const auto visit = [&](const Leaf& leaf) {
        alignas(16) double ts[4], us[4], vs[4], nds[4];
        unsigned pass = ray_lanes<true>(leaf, ox, oy, oz, dx, dy, dz, upper, ts, us, vs, nds);
        while (pass != 0) {
            const unsigned k = static_cast<unsigned>(__builtin_ctz(pass));
            pass &= pass - 1;
            const double t = ts[k];
            if (!(t < t_max && t <= best + window)) continue;
            if ((leaf.general >> k & 1u) && !faces_[leaf.face[k]].contains(us[k], vs[k])) continue;
            const std::uint32_t pos = leaf.pos[k];
            if (t < best || (t == best && pos < best_pos)) {
                best = t;
                best_pos = pos;
                found = true;
                upper = std::min(t_max, best + window);
            }
            if (nds[k] < 0.0) {
                if (n_kept == kKept) {
                    std::size_t w = 0;
                    for (std::size_t i = 0; i < n_kept; ++i)
                        if (kept[i].t <= best + window) kept[w++] = kept[i];
                    n_kept = w;
                }
                if (n_kept < kKept) kept[n_kept++] = {t, pos};
                else crowded = true;
            }
        }
        return false;
    };
    if (std::isinf(inv.x) || std::isinf(inv.y) || std::isinf(inv.z)) {
        walk<false>(o, inv, upper, visit);
    } else {
        walk<true>(o, inv, upper, visit);
    }
    if (!found) return std::nullopt;
    const double limit = best + window;
    bool front = false;
    double front_t = 0.0;
    std::uint32_t front_pos = 0;
    const auto take = [&](double t, std::uint32_t pos) {
        if (t <= limit && (!front || pos < front_pos)) {
            front = true;
            front_t = t;
            front_pos = pos;
        }
    };
    if (!crowded) {
        for (std::size_t i = 0; i < n_kept; ++i) take(kept[i].t, kept[i].pos);
    } else {
        double bound = std::min(t_max, limit);
        const auto again = [&](const Leaf& leaf) {
            alignas(16) double ts[4], us[4], vs[4], nds[4];
            unsigned pass = ray_lanes<true>(leaf, ox, oy, oz, dx, dy, dz, bound, ts, us, vs, nds);
            while (pass != 0) {
                const unsigned k = static_cast<unsigned>(__builtin_ctz(pass));
                pass &= pass - 1;
                if (!(nds[k] < 0.0 && ts[k] < t_max)) continue;
                if ((leaf.general >> k & 1u) && !faces_[leaf.face[k]].contains(us[k], vs[k])) continue;
                take(ts[k], leaf.pos[k]);
            }
            return false;
        };
        if (std::isinf(inv.x) || std::isinf(inv.y) || std::isinf(inv.z)) {
            walk<false>(o, inv, bound, again);
        } else {
            walk<true>(o, inv, bound, again);
        }
    }
    if (front) return Hit{order_[front_pos], front_t};
    return Hit{order_[best_pos], best};
}

bool World::blocked(V3 p, V3 q) const noexcept {
    if (nodes_.empty()) return false;
    const V3 dir = q - p;
    const V3 inv{1.0 / dir.x, 1.0 / dir.y, 1.0 / dir.z};
    double upper = 1.0;
    bool crossed = false;
    const __m128d px = splat(p.x), py = splat(p.y), pz = splat(p.z);
    const __m128d qx = splat(q.x), qy = splat(q.y), qz = splat(q.z);
    const __m128d ex = splat(dir.x), ey = splat(dir.y), ez = splat(dir.z);
    const auto visit = [&](const Leaf& leaf) {
        // `Face::crossed_by` on all lanes with its own arithmetic: plane sides of both ends,
        // the crossing p + (q − p)·dp/(dp − dq) and its frame coordinates.
        alignas(16) double us[4], vs[4];
        unsigned pass = 0;
        for (int h = 0; h < 4; h += 2) {
            const __m128d nx = _mm_load_pd(leaf.nx + h), ny = _mm_load_pd(leaf.ny + h), nz = _mm_load_pd(leaf.nz + h);
            const __m128d ax = _mm_load_pd(leaf.ox + h), ay = _mm_load_pd(leaf.oy + h), az = _mm_load_pd(leaf.oz + h);
            const __m128d dp = dot2(nx, ny, nz, _mm_sub_pd(px, ax), _mm_sub_pd(py, ay), _mm_sub_pd(pz, az));
            const __m128d dq = dot2(nx, ny, nz, _mm_sub_pd(qx, ax), _mm_sub_pd(qy, ay), _mm_sub_pd(qz, az));
            const __m128d zero = _mm_setzero_pd();
            const __m128d off = _mm_and_pd(_mm_cmpnlt_pd(absolute(dp), splat(1e-9)), _mm_cmpnlt_pd(absolute(dq), splat(1e-9)));
            const __m128d same = _mm_or_pd(_mm_and_pd(_mm_cmpgt_pd(dp, zero), _mm_cmpgt_pd(dq, zero)),
                                           _mm_and_pd(_mm_cmplt_pd(dp, zero), _mm_cmplt_pd(dq, zero)));
            const unsigned c = static_cast<unsigned>(_mm_movemask_pd(_mm_andnot_pd(same, off)));
            if (c == 0) continue;
            const __m128d t = _mm_div_pd(dp, _mm_sub_pd(dp, dq));
            const __m128d rx = _mm_sub_pd(_mm_add_pd(px, _mm_mul_pd(ex, t)), ax);
            const __m128d ry = _mm_sub_pd(_mm_add_pd(py, _mm_mul_pd(ey, t)), ay);
            const __m128d rz = _mm_sub_pd(_mm_add_pd(pz, _mm_mul_pd(ez, t)), az);
            const __m128d u = dot2(_mm_load_pd(leaf.ux + h), _mm_load_pd(leaf.uy + h), _mm_load_pd(leaf.uz + h), rx, ry, rz);
            const __m128d v = dot2(_mm_load_pd(leaf.vx + h), _mm_load_pd(leaf.vy + h), _mm_load_pd(leaf.vz + h), rx, ry, rz);
            const __m128d rect = _mm_and_pd(_mm_and_pd(_mm_cmple_pd(_mm_load_pd(leaf.ulo + h), u), _mm_cmplt_pd(u, _mm_load_pd(leaf.uhi + h))),
                                            _mm_and_pd(_mm_cmple_pd(_mm_load_pd(leaf.vlo + h), v), _mm_cmplt_pd(v, _mm_load_pd(leaf.vhi + h))));
            const unsigned r = static_cast<unsigned>(_mm_movemask_pd(rect));
            const unsigned g = (leaf.general >> h) & 3u;
            if ((c & r & ~g & (leaf.lanes >> h)) != 0) {
                crossed = true;
                return true;
            }
            pass |= (c & g) << h;
            _mm_store_pd(us + h, u);
            _mm_store_pd(vs + h, v);
        }
        pass &= leaf.lanes;
        while (pass != 0) {
            const unsigned k = static_cast<unsigned>(__builtin_ctz(pass));
            pass &= pass - 1;
            if (faces_[leaf.face[k]].contains(us[k], vs[k])) {
                crossed = true;
                return true;
            }
        }
        return false;
    };
    if (std::isinf(inv.x) || std::isinf(inv.y) || std::isinf(inv.z)) {
        walk<false>(p, inv, upper, visit);
    } else {
        walk<true>(p, inv, upper, visit);
    }
    return crossed;
}

}  // namespace oreth::world
