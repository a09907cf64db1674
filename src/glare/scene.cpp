/*
 * Computes a glare rating for each observer of a room and the worst of them. Emitters are first
 * flattened into samples, which do not depend on the observer and so are built once. For each
 * observer, terms turns the samples it can see into luminance, solid angle and position index, and
 * rate sums these against the background luminance. An observer without a rating carries a reason
 * instead and does not affect the maximum.
 */
#include "glare/scene.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "glare/guth.h"
#include "space/model.h"

namespace oreth::glare::scene {

using geom::V3;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegPerRad = 180.0 / kPi;
constexpr double kMinArea = 0.005;

}  // namespace

std::vector<Sample> samples(std::span<const direct::Emitter> emitters, std::span<const std::optional<double>> areas) {
    std::vector<Sample> out;
    const std::size_t n = std::min(emitters.size(), areas.size());
    for (std::size_t e = 0; e < n; ++e) {
        const direct::Emitter& em = emitters[e];
        const std::optional<double>& area = areas[e];
        Sample base;
        // A borrowed pointer: the table must outlive the samples.
        base.table = em.table.get();
        base.scale = em.scale;
        if (const auto* p = std::get_if<direct::Point>(&em.shape)) {
            base.point = p->centre;
            base.frame = p->frame;
            base.sized = area.has_value();
            base.area = area.value_or(0.0);
            out.push_back(base);
        } else if (const auto* r = std::get_if<direct::Rect>(&em.shape)) {
            base.point = r->centre;
            base.frame = r->frame;
            base.sized = true;
            base.area = r->length * r->width;
            out.push_back(base);
        } else if (const auto* d = std::get_if<direct::Disk>(&em.shape)) {
            base.point = d->centre;
            base.frame = d->frame;
            base.sized = true;
            base.area = kPi * d->radius * d->radius;
            out.push_back(base);
        } else if (const auto* path = std::get_if<direct::Path>(&em.shape)) {
            for (const direct::Segment& seg : path->segments) {
                // A segment of 1.2 m gives ceil(2.4) = 3 pieces of 0.4 m, sampled at 0.2, 0.6 and
                // 1.0 m.
                double q = std::ceil(2.0 * seg.length);
                // Catches zero length and NaN, which must not reach the integer cast below.
                if (!(q >= 1.0)) q = 1.0;
                if (q > 1e6) q = 1e6;  // a line longer than any room: keep the sample count bounded
                const std::size_t m = static_cast<std::size_t>(q);
                const double fm = static_cast<double>(m);
                for (std::size_t k = 0; k < m; ++k) {
                    Sample s = base;
                    s.point = seg.start + (seg.end - seg.start) * ((static_cast<double>(k) + 0.5) / fm);
                    s.frame = seg.frame;
                    // The weights of a segment's samples add up to its length, so its total light
                    // does not depend on how finely it is cut.
                    s.weight = seg.length / fm;
                    s.sized = area.has_value();
                    // With 0.05 m² per metre, a 0.4 m piece gets 0.02 m².
                    s.area = area.value_or(0.0) * (seg.length / fm);
                    out.push_back(s);
                }
            }
        }
    }
    return out;
}

std::vector<Term> terms(const room::Sight& sight, const Observer& observer, std::span<const Sample> samples) {
    std::vector<Term> out;
    const V3 eye = observer.eye;
    for (const Sample& s : samples) {
        if (!sight.visible(eye, s.point)) continue;
        const auto angles = guth::observer_angles(eye, observer.view, s.point);
        if (!angles) continue;
        const V3 toward = eye - s.point;
        // D is the squared distance. It cannot be zero here, because observer_angles has already
        // turned away points closer than 1e-9 m, so this must stay after that call.
        const double D = geom::dot(toward, toward);
        const V3 u = toward / std::sqrt(D);
        // u points from the source to the eye, the direction in which the light leaves, so gamma
        // is measured from the luminaire's own axis.
        const double cos_g = geom::dot(s.frame.axis, u);
        const double gamma = std::acos(std::clamp(cos_g, -1.0, 1.0)) * kDegPerRad;
        double c = 0.0;
        // A rotational table is the same in every C plane, so c stays 0 for it. Otherwise negative
        // angles from atan2 are shifted up by a full turn: -90° becomes 270°.
        if (s.table && s.table->symmetry() != photometry::Symmetry::Rotational) {
            c = std::atan2(geom::dot(u, s.frame.c90), geom::dot(u, s.frame.c0)) * kDegPerRad;
            if (c < 0.0) c += 360.0;
        }
        const double I = s.table ? s.table->sample(c, gamma) : 0.0;
        const double B = s.weight * s.scale * I;
        // Drops samples without a table, whose intensity is 0, and also NaN results.
        if (!(B > 0.0)) continue;
        double A = kMinArea;
        // The area shrinks with the viewing angle: 0.02 m² seen at 60° counts as 0.01, but at 80°
        // it would be about 0.0035, so the minimum of 0.005 applies. This keeps B / A finite when
        // a flat source is seen edge-on.
        if (s.sized) {
            const double a = s.area * std::abs(cos_g);
            if (a >= kMinArea) A = a;
        }
        // An intensity of 100 cd over 0.005 m² at 2 m gives luminance 20000 and solid angle 0.005
        // / 4 = 0.00125.
        out.push_back(Term{B / A, A / D, guth::position_index(angles->sigma, angles->tau)});
    }
    return out;
}

GlareObserver rate(const Observer& observer, std::span<const Term> terms, double reflected) {
    GlareObserver r;
    r.wall = observer.wall;
    r.eye_mm = {observer.eye.x * 1000.0, observer.eye.y * 1000.0};
    r.view_deg = std::atan2(observer.view.y, observer.view.x) * kDegPerRad;
    double lb = reflected / kPi;
    if (!std::isfinite(lb)) lb = 0.0;
    r.background = lb;
    r.sources = terms.size();
    // Checked first, so a dark background is the reason reported even when there are no terms
    // either. It also keeps lb away from zero for the division below. Background and source count
    // are already filled in for unrated observers.
    if (lb <= 1e-6) {
        r.reason = GlareReason::DarkBackground;
        return r;
    }
    if (terms.empty()) {
        r.reason = GlareReason::NoSourceInView;
        return r;
    }
    // Negative zero is the exact identity of floating-point addition.
    double sum = -0.0;
    for (const Term& t : terms) {
        if (!(t.position > 0.0)) continue;
        const double x = t.luminance * t.luminance * t.omega / (t.position * t.position);
        if (std::isfinite(x)) sum += x;
    }
    if (sum <= 1e-6) {
        r.reason = GlareReason::NoSourceInView;
        return r;
    }
    // A sum of 500000 over a background of 20 gives 8 log10(6250), about 30.4. The inner minimum
    // keeps the logarithm finite and the rating no lower than -48.
    r.ugr = 8.0 * std::log10(std::max(0.25 * sum / lb, 1e-6));
    return r;
}

GlareResult space_glare(const room::Room& room, std::span<const direct::Emitter> emitters,
                        std::span<const std::optional<double>> areas, std::span<const Observer> observers,
                        std::span<const double> reflected) {
    GlareResult g;
    const std::vector<Sample> all = samples(emitters, areas);
    // Observers and reflected values are paired by index, so both lists must be in the same order.
    const std::size_t n = std::min(observers.size(), reflected.size());
    g.observers.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::vector<Term> t = terms(room, observers[i], all);
        g.observers.push_back(rate(observers[i], t, reflected[i]));
        const auto& u = g.observers.back().ugr;
        // Unrated observers are skipped, so the overall rating stays unset when nobody has one.
        if (u && (!g.ugr || *u > *g.ugr)) g.ugr = u;
    }
    const std::size_t pairs = std::min(emitters.size(), areas.size());
    for (std::size_t e = 0; e < pairs; ++e) {
        if (areas[e]) continue;
        const direct::Emitter& em = emitters[e];
        bool gives = false;
        if (std::holds_alternative<direct::Point>(em.shape)) {
            // Rect and disk emitters leave gives false because their shape supplies the area. A
            // path is judged by its total length, so one with no length is not listed.
            gives = em.scale * 1000.0 > 0.0;
        } else if (const auto* path = std::get_if<direct::Path>(&em.shape)) {
            double length = -0.0;
            for (const direct::Segment& seg : path->segments) length += seg.length;
            gives = em.scale * 1000.0 * length > 0.0;
        }
        if (gives) g.lights_without_size.push_back(em.id);
    }
    // The eye height in millimetres, written out on its own: it has to change together with
    // kEyeHeight.
    g.eye_height_mm = 1200.0;
    return g;
}

}  // namespace oreth::glare::scene

namespace oreth::glare::scene {

GlareResult space_glare(const space::SpaceModel& model, std::span<const direct::Emitter> emitters,
                        std::span<const std::optional<double>> areas, std::span<const Observer> observers,
                        std::span<const double> reflected) {
    return space_glare(model.room, emitters, areas, observers, reflected);
}

}  // namespace oreth::glare::scene
