/*
 * Turns a list of lights into tables for random emission and draws photons from them. The
 * constructor drops lights that cannot emit and records for each remaining one its flux, the
 * running flux sum and the index of its direction table. Emission then picks a light by searching
 * the running sums, a point on its shape, and a direction that the frame at that point turns into
 * world space. The entries of the source list and of the running sums must stay in step, as one
 * index serves both.
 */
#include "montecarlo/emit.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace oreth::montecarlo {

namespace {

constexpr double kPi = 3.141592653589793;

V3 normalised(V3 v) noexcept {
    const double l2 = geom::dot(v, v);
    return l2 > 0.0 ? v / std::sqrt(l2) : v;
}

double path_length(const direct::Shape& shape) noexcept {
    const auto* path = std::get_if<direct::Path>(&shape);
    if (!path) return 0.0;
    double sum = 0.0;
    for (const direct::Segment& s : path->segments) sum += s.length;
    return sum;
}

// The point on a path at arc length u·L and the frame of its segment.
void on_path(const direct::Path& path, double length, double u, V3& origin, const direct::Frame*& frame) noexcept {
    // With segments of 1 m and 3 m and u = 0.5, rest starts at 2 m, drops to 1 m after the first
    // segment, and the point lies a third of the way along the second.
    double rest = u * length;
    for (const direct::Segment& s : path.segments) {
        if (rest <= s.length) {
            // A zero-length segment is reached only with nothing left over: its start point.
            const double f = s.length > 0.0 ? rest / s.length : 0.0;
            origin = s.start + (s.end - s.start) * f;
            frame = &s.frame;
            return;
        }
        rest -= s.length;
    }
    // Rounding in the subtractions can leave a little over after the last segment; the photon then
    // starts at its end.
    origin = path.segments.back().end;
    frame = &path.segments.back().frame;
}

}  // namespace

Sources::Sources(const std::vector<direct::Emitter>& emitters) {
    // The tables already sampled, by the distribution they came from.
    std::vector<const photometry::IntensityTable*> seen;
    for (const direct::Emitter& e : emitters) {
        if (!e.table || e.table->gamma_deg().size() < 2) continue;
        const double length = path_length(e.shape);
        // Shape index 1 is a path, whose scale counts per metre: scale 2 over 1.5 m gives 3000 lm.
        const double flux = e.shape.index() == 1 ? e.scale * 1000.0 * length : e.scale * 1000.0;
        // Written so that not-a-number fails too. A path with no segments has length 0 and is
        // dropped here, so on_path can rely on there being a last segment.
        if (!(flux > 0.0) || !std::isfinite(flux)) continue;
        std::size_t t = 0;
        while (t < seen.size() && seen[t] != e.table.get() && !(*seen[t] == *e.table)) ++t;
        // seen and tables_ grow together, so t is the table's index in both.
        if (t == seen.size()) {
            seen.push_back(e.table.get());
            tables_.emplace_back(*e.table);
        }
        sources_.push_back(Source{e.shape, flux, length, t});
        total_ += flux;
        cdf_.push_back(total_);
    }
}

Photon Sources::emit(Stream& stream) const noexcept {
    const double pick = stream.uniform() * total_;
    // Finds the first sum above pick. With fluxes 1000 and 3000 the sums are 1000 and 4000: a pick
    // of 800 takes the first light, a pick of 1000 the second.
    auto it = std::upper_bound(cdf_.begin(), cdf_.end(), pick);
    // A pick equal to the total lies past every sum and goes to the last light.
    if (it == cdf_.end()) --it;
    const Source& src = sources_[static_cast<std::size_t>(it - cdf_.begin())];

    V3 origin;
    const direct::Frame* frame = nullptr;
    // The case numbers follow the order of the alternatives in direct::Shape. If that order
    // changed, get_if would return null and the dereferences would fail.
    switch (src.shape.index()) {
        case 0: {
            const auto& p = *std::get_if<direct::Point>(&src.shape);
            origin = p.centre;
            frame = &p.frame;
            break;
        }
        case 1:
            on_path(*std::get_if<direct::Path>(&src.shape), src.path_length, stream.uniform(), origin, frame);
            break;
        case 2: {
            const auto& r = *std::get_if<direct::Rect>(&src.shape);
            // Separate statements fix the order of the two draws, which C++ leaves open for
            // operands within one expression.
            const double u1 = stream.uniform();
            const double u2 = stream.uniform();
            origin = r.centre + r.frame.c0 * ((u1 - 0.5) * r.length) + r.frame.c90 * ((u2 - 0.5) * r.width);
            frame = &r.frame;
            break;
        }
        default: {
            const auto& d = *std::get_if<direct::Disk>(&src.shape);
            const double u1 = stream.uniform();
            const double u2 = stream.uniform();
            // The square root spreads points evenly by area: u1 = 0.25 gives half the radius,
            // which encloses a quarter of the disk.
            const double r = d.radius * std::sqrt(u1);
            const double th = 2.0 * kPi * u2;
            origin = d.centre + d.frame.c0 * (r * std::cos(th)) + d.frame.c90 * (r * std::sin(th));
            frame = &d.frame;
            break;
        }
    }

    const Angles a = tables_[src.table].draw(stream);
    const double g = a.gamma_deg * (kPi / 180.0);
    const double c = a.c_deg * (kPi / 180.0);
    // Gamma is measured from the axis and C from c0 towards c90, so gamma 0 gives the axis, and
    // gamma 90 with C 0 gives c0.
    const V3 dir = frame->axis * std::cos(g) + (frame->c0 * std::cos(c) + frame->c90 * std::sin(c)) * std::sin(g);
    return Photon{origin, normalised(dir)};
}

}  // namespace oreth::montecarlo
